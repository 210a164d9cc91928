#include "cli/cliinputs.h"

#include "cli/clifiles.h"
#include "core/textfile.h"

namespace {

// Far above any list a service request takes, below what would exhaust memory.
constexpr qint64 kMaxFileInput = qint64(2) << 30;

// The value of NAME=@FILE: the one place such a file is read. A phone list in a
// CSV or spreadsheet file gives its phones, one per line; any other file gives
// its text as UTF-8, decoded as the phone books decode theirs (UTF-16 without
// byte-order mark included). Only regular files are read: a FIFO or a device
// would wait for a writer or never end.
bool ReadFileInput(const QString& path, QByteArray* value, QString* error) {
    if (IsPhoneListFile(path))
        return ReadPhonesFromListFile(path, value, error);
    switch (ReadRegularFile(path, kMaxFileInput, *value)) {
    case TFileRead::Ok:
        break;
    case TFileRead::Missing:
        *error = QStringLiteral("%1: no such file").arg(path);
        return false;
    case TFileRead::NotRegular:
        *error = QStringLiteral("%1: not a regular file").arg(path);
        return false;
    case TFileRead::TooLarge:
        *error = QStringLiteral("%1: larger than %2 MB").arg(path).arg(kMaxFileInput >> 20);
        return false;
    case TFileRead::Failed:
        *error = QStringLiteral("%1: cannot be read").arg(path);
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
