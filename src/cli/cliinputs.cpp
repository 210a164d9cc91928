#include "cli/cliinputs.h"

#include "cli/clifiles.h"
#include "core/textfile.h"

#include <QFile>

namespace {

// Far above any list a service request takes, below what would exhaust memory.
constexpr qint64 kMaxFileInput = qint64(2) << 30;

QString FileReadError(TFileRead read, const QString& path) {
    switch (read) {
    case TFileRead::Ok:
        break;
    case TFileRead::Missing:
        return QStringLiteral("%1: no such file").arg(path);
    case TFileRead::NotRegular:
        return QStringLiteral("%1: not a regular file").arg(path);
    case TFileRead::TooLarge:
        return QStringLiteral("%1: larger than %2 MB").arg(path).arg(kMaxFileInput >> 20);
    case TFileRead::Failed:
        break;
    }
    return QStringLiteral("%1: cannot be read").arg(path);
}

// A file smaller than this is read whole; a larger one (a list of millions of
// phones) is a list read from the file on each pass, a piece at a time.
constexpr qint64 kWholeFileBytes = 1 << 20;

// The value of NAME=@FILE: the one place such a file is read. A phone list in a
// CSV or spreadsheet file gives its phones, one per line; any other file gives
// its text as UTF-8, decoded as the phone books decode theirs (UTF-16 without
// byte-order mark included). Only regular files are read: a FIFO or a device
// would wait for a writer or never end. A large UTF-8 file is not held: *lines
// reads it as the request is made.
bool ReadFileInput(const QString& path, QByteArray* value, std::optional<TTextList>* lines,
                   QString* error) {
    if (IsPhoneListFile(path))
        return ReadPhonesFromListFile(path, value, error);
    QFile file;
    TFileRead read = OpenRegularFile(path, file);
    if (read == TFileRead::Ok && file.size() > kMaxFileInput)
        read = TFileRead::TooLarge;
    if (read == TFileRead::Ok && file.size() > kWholeFileBytes) {
        bool invalid = false;
        *lines = TTextList::FromFile(path, &invalid);
        if (lines->has_value())
            return true;
        // Not UTF-8: converted whole, as any text file.
        if (!invalid)
            read = TFileRead::Failed;
    }
    file.close();
    if (read == TFileRead::Ok)
        read = ReadRegularFile(path, kMaxFileInput, *value);
    if (read != TFileRead::Ok) {
        *error = FileReadError(read, path);
        return false;
    }
    *value = TextAsUtf8(*value);
    return true;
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
        if (Has(name)) {
            *error = QStringLiteral("%1 given twice").arg(name);
            return false;
        }
        const QStringView value = QStringView(argument).sliced(eq + 1);
        QByteArray bytes;
        if (value.startsWith(u'@')) {
            std::optional<TTextList> lines;
            const QString path = value.sliced(1).toString();
            if (!ReadFileInput(path, &bytes, &lines, error))
                return false;
            if (lines) {
                m_files.insert(name, {path, *lines});
                continue;
            }
        } else {
            bytes = value.toUtf8();
        }
        m_values.insert(name, bytes);
    }
    return true;
}

QByteArray TCliInputs::Bytes(const QString& name) const {
    const auto file = m_files.constFind(name);
    if (file == m_files.constEnd())
        return m_values.value(name);
    // A large file asked as one value: read whole after all.
    QByteArray bytes;
    ReadRegularFile(file->path, kMaxFileInput, bytes);
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

QString TCliInputs::Value(const QString& name) const {
    const QByteArray bytes = Bytes(name);
    if (name == QLatin1String("text")) {
        QByteArray text;
        text.reserve(bytes.size() + bytes.size() / 8);
        const TTextList lines = TTextList::FromLines(bytes);
        TTextList::TReader reader(lines);
        QByteArrayView line;
        for (bool first = true; reader.Next(&line); first = false) {
            if (!first)
                text += "\r\n";
            text += line;
        }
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

TTextList TCliInputs::List(const QString& name) const {
    const auto file = m_files.constFind(name);
    return file != m_files.constEnd() ? file->lines : TTextList::FromLines(m_values.value(name));
}

QString TCliInputs::ChangedFile() const {
    for (const TFileList& file : m_files)
        if (file.lines.ReadFailed())
            return file.path;
    return {};
}
