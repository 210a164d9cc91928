#include "bookstore.h"

#include "paths.h"
#include "phonerules.h"
#include "settingsstore.h"
#include "textfile.h"
#include "veluralng.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringEncoder>

namespace {

const QString kTxt = QStringLiteral(".txt");
const QString kOldListSection = QStringLiteral("Phone");

QString ErrorText(const QString& key, const QString& def, const QString& value) {
    return FormatLangText(LangString(QStringLiteral("PhoneBook"), key, def), {value});
}

} // namespace

QString ReadTextFileWhole(const QString& path, bool* ok, QString* error) {
    *ok = false;
    QByteArray bytes;
    switch (ReadRegularFile(path, kMaxTextFileBytes, bytes)) {
    case TFileRead::Ok:
        *ok = true;
        return DecodeText(bytes);
    case TFileRead::TooLarge:
        *error =
            ErrorText(QStringLiteral("ErrTooLarge"), QStringLiteral("The file %s is too large."),
                      QDir::toNativeSeparators(path));
        return {};
    case TFileRead::NotRegular:
        *error =
            ErrorText(QStringLiteral("ErrNotRegular"), QStringLiteral("%s is not a regular file."),
                      QDir::toNativeSeparators(path));
        return {};
    case TFileRead::Missing:
    case TFileRead::Failed:
        break;
    }
    *error = ErrorText(QStringLiteral("ErrRead"), QStringLiteral("Cannot read the file %s."),
                       QDir::toNativeSeparators(path));
    return {};
}

QString BookFolder(const QString& login) {
    return GetUserDataDir(login) + QStringLiteral("Book/");
}

bool EnsureBookFolder(const QString& login) {
    return QDir().mkpath(BookFolder(login));
}

QString CheckBookName(const QString& name) {
    const auto refuse = [&name](const QString& key, const QString& def) {
        return FormatLangText(LangString(QStringLiteral("PhoneBook"), key, def), {name});
    };
    if (name.trimmed().isEmpty())
        return refuse(QStringLiteral("ErrNameEmpty"), QStringLiteral("Enter a name for the book."));
    const bool badChar = std::any_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == u'/' || c == u'\\' || c.unicode() < 0x20;
    });
    // The file name must fit the usual 255-byte limit with its extension.
    if (badChar || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.toUtf8().size() + kTxt.size() > 255)
        return refuse(QStringLiteral("ErrNameRefused"),
                      QStringLiteral("\"%s\" cannot be used as a file name."));
    return {};
}

QString BookFilePath(const QString& login, const QString& name) {
    if (!CheckBookName(name).isEmpty())
        return {};
    return BookFolder(login) + name + kTxt;
}

QStringList ListLocalBooks(const QString& login) {
    // Case-sensitive, as BookFilePath adds ".txt" in small letters.
    QStringList names = QDir(BookFolder(login))
                            .entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::CaseSensitive,
                                       QDir::Unsorted);
    for (QString& name : names)
        name.chop(kTxt.size());
    return names;
}

QString SanitizeBookName(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (QStringView(u"\\/:*?\"'<>|").contains(c))
            c = u'_';
    return out;
}

QString NewBookName() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yy-MM-dd_HH-mm-ss-zzz"));
}

bool CreateBook(const QString& login, const QString& name) {
    const QString path = BookFilePath(login, name);
    if (path.isEmpty() || !EnsureBookFolder(login))
        return false;
    // NewOnly: never empties a book another window made meanwhile.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool RenameBook(const QString& login, const QString& oldName, const QString& newName) {
    const QString from = BookFilePath(login, oldName);
    const QString to = BookFilePath(login, newName);
    if (from.isEmpty() || to.isEmpty() || !QFile::exists(from) || QFile::exists(to))
        return false;
    return QFile::rename(from, to);
}

bool DeleteBook(const QString& login, const QString& name) {
    const QString path = BookFilePath(login, name);
    return !path.isEmpty() && QFile::remove(path);
}

qsizetype CountBookLines(const QString& path) {
    if (!QFile::exists(path))
        return 0;
    bool ok = false;
    QString error;
    const QString text = ReadTextFileWhole(path, &ok, &error);
    qsizetype lines = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || c == u'\r') {
            ++lines;
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        }
    }
    if (!text.isEmpty() && !text.endsWith(u'\n') && !text.endsWith(u'\r'))
        ++lines;
    return lines;
}

QStringList ReadBookLines(const QString& path, bool* ok, QString* error) {
    bool read = true;
    QString message;
    QStringList lines;
    if (QFile::exists(path))
        lines = SplitTextLines(ReadTextFileWhole(path, &read, &message));
    if (ok)
        *ok = read;
    if (error)
        *error = message;
    return lines;
}

QStringList ReadRowsFromText(const QString& path, bool* ok, QString* error) {
    QStringList rows = ReadBookLines(path, ok, error);
    for (QString& row : rows)
        for (QChar& c : row)
            if (c == u'\t' || c == u',')
                c = u';';
    return rows;
}

QString FitColumns(const QString& row, int n) {
    QStringList fields = SplitRowFields(row);
    fields.resize(n);
    return JoinRowFields(fields);
}

QString CleanBookPhone(const QString& row) {
    qsizetype end = row.indexOf(u';');
    if (end < 0)
        end = row.size();
    QString phone = row.left(end);
    phone.removeIf([](QChar c) { return QStringView(u"'\"<>(){}[] ").contains(c); });
    return phone + row.mid(end);
}

QString MergeBookRow(const QString& storedRow, const QString& phone, const QString& name) {
    return JoinRowFields(QStringList{phone, name} + SplitRowFields(storedRow).mid(2));
}

bool WriteBookLines(const QString& path, const QStringList& lines) {
    return WriteTextLines(path, lines);
}

QString MigrateOldRecipientList(TSettingsStore& store, const QString& login) {
    QStringList list;
    ReadStringList(store, kOldListSection, kOldListSection, list);
    if (list.isEmpty() || !EnsureBookFolder(login))
        return {};
    const QString name = NewBookName();
    // This one book keeps the older versions' UTF-16 with byte-order mark.
    TSafeSaveFile file(BookFilePath(login, name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QStringEncoder utf16(QStringConverter::Utf16LE);
    file.write("\xFF\xFE", 2);
    for (const QString& line : list)
        file.write(utf16(line + QStringLiteral("\r\n")));
    if (!file.commit())
        return {};
    store.EraseSection(kOldListSection);
    store.Flush();
    return name;
}
