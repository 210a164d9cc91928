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

// The value of NAME=@FILE: the one place such a file is read. A phone list in a
// CSV or spreadsheet file gives its phones, one per line; any other file gives
// its text as UTF-8, decoded as the phone books decode theirs (UTF-16 without
// byte-order mark included). Only regular files are read: a FIFO or a device
// would wait for a writer or never end. A UTF-8 file (a list of millions of
// phones) is mapped, not copied: its pages are read as the request is made,
// and *mapped keeps them while the value is used.
bool ReadFileInput(const QString& path, QByteArray* value, std::shared_ptr<QFile>* mapped,
                   QString* error) {
    if (IsPhoneListFile(path))
        return ReadPhonesFromListFile(path, value, error);
    auto file = std::make_shared<QFile>();
    TFileRead read = OpenRegularFile(path, *file);
    if (read == TFileRead::Ok && file->size() > kMaxFileInput)
        read = TFileRead::TooLarge;
    uchar* const map =
        read == TFileRead::Ok && file->size() > 0 ? file->map(0, file->size()) : nullptr;
    if (map != nullptr) {
        const QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char*>(map), qsizetype(file->size()));
        *value = TextAsUtf8(bytes);
        if (value->constData() == bytes.constData())
            *mapped = std::move(file);
        return true;
    }
    // Not mappable (a file of the kernel's that tells no size): read.
    file.reset();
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
        if (m_values.contains(name)) {
            *error = QStringLiteral("%1 given twice").arg(name);
            return false;
        }
        const QStringView value = QStringView(argument).sliced(eq + 1);
        QByteArray bytes;
        if (value.startsWith(u'@')) {
            std::shared_ptr<QFile> mapped;
            if (!ReadFileInput(value.sliced(1).toString(), &bytes, &mapped, error))
                return false;
            if (mapped)
                m_mapped.push_back(std::move(mapped));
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
    return TTextList::FromLines(m_values.value(name));
}
