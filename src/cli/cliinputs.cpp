#include "cliinputs.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The value of NAME=@FILE: the one place such a file is read. Only a regular
// file is read: a FIFO or a device would wait for a writer or never end. A
// UTF-8 byte-order mark is not part of the value.
bool ReadFileInput(const QString& path, QByteArray* value, QString* error) {
    // Opened without waiting, so a FIFO cannot hold the open itself.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("%1: not a regular file").arg(path);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    *value = file.readAll();
    if (value->startsWith("\xEF\xBB\xBF"))
        value->remove(0, 3);
    return true;
}

// Calls line(bytes) for every line of text; CR LF, CR and LF each end a line.
// A final line break ends the last line instead of starting an empty one.
template <class Line> void ForEachLine(const QByteArray& text, Line line) {
    const char* begin = text.constData();
    const char* const end = begin + text.size();
    while (begin < end) {
        const char* stop = begin;
        while (stop < end && *stop != '\n' && *stop != '\r')
            ++stop;
        line(QByteArrayView(begin, stop - begin));
        if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n')
            ++stop;
        begin = stop + 1;
    }
}

} // namespace

bool TCliInputs::Read(const QStringList& arguments, QString* error) {
    for (const QString& argument : arguments) {
        const qsizetype eq = argument.indexOf(u'=');
        if (eq <= 0) {
            *error = QStringLiteral("expected NAME=VALUE, got \"%1\"").arg(argument);
            return false;
        }
        const QString name = argument.left(eq);
        if (m_values.contains(name)) {
            *error = QStringLiteral("%1 given twice").arg(name);
            return false;
        }
        const QStringView value = QStringView(argument).sliced(eq + 1);
        QByteArray bytes;
        if (value.startsWith(u'@')) {
            if (!ReadFileInput(value.sliced(1).toString(), &bytes, error))
                return false;
        } else {
            bytes = value.toUtf8();
        }
        m_values.insert(name, bytes);
    }
    return true;
}

QString TCliInputs::Value(const QString& name) const {
    const QByteArray bytes = m_values.value(name);
    if (name == QLatin1String("text")) {
        QByteArray text;
        text.reserve(bytes.size() + bytes.size() / 8);
        bool first = true;
        ForEachLine(bytes, [&](QByteArrayView line) {
            if (!first)
                text += "\r\n";
            first = false;
            text += line;
        });
        // A final line break is part of the text.
        if (bytes.endsWith('\n') || bytes.endsWith('\r'))
            text += "\r\n";
        return QString::fromUtf8(text);
    }
    QByteArrayView value = bytes;
    if (value.endsWith('\n'))
        value.chop(1);
    if (value.endsWith('\r'))
        value.chop(1);
    return QString::fromUtf8(value);
}

QStringList TCliInputs::List(const QString& name) const {
    QStringList items;
    ForEachLine(m_values.value(name),
                [&](QByteArrayView line) { items.append(QString::fromUtf8(line)); });
    return items;
}
