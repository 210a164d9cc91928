#include "addressbooks/bookstore.h"

#include "core/paths.h"
#include "core/phonetext.h"
#include "core/settingsstore.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "fileformats/outsidetext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringEncoder>

#include <algorithm>

namespace {

const QString kTxt = QStringLiteral(".txt");
const QString kOldListSection = QStringLiteral("Phone");

// Book files. A book whose fields are plain text is written as older versions
// wrote it: a row per line, each field followed by ";", and read as it always
// was, with ",", tab and ";" all separating fields. Once a field holds ";", ",",
// a tab or a line break, or begins with a quote, the file begins with the line
// kQuotedMark and its rows are as JoinRowFields makes them: ";" alone
// separates, such a field is quoted ("" for a quote) and may run over lines.
// The mark, not a quote, tells the two apart, so an older file whose field
// begins with a quote reads as it always did.
const QString kQuotedMark = QStringLiteral("#velura-book;quoted;");

bool IsQuotedBook(QStringView text) {
    return text.startsWith(kQuotedMark) &&
           (text.size() == kQuotedMark.size() || text.at(kQuotedMark.size()) == u'\r' ||
            text.at(kQuotedMark.size()) == u'\n');
}

// Past the line break at pos (CR LF, LF or CR), if any.
qsizetype PastBreak(QStringView text, qsizetype pos) {
    if (pos < text.size() && text.at(pos) == u'\r')
        ++pos;
    if (pos < text.size() && text.at(pos) == u'\n')
        ++pos;
    return pos;
}

// Where the row that starts at `from` ends: at its line break, or the text's
// end. A quote opens a quoted field only where a field begins, as in
// SplitRowFields; a line break inside one belongs to the field.
qsizetype RowEnd(QStringView text, qsizetype from) {
    bool fieldStart = true;
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (c == u'\r' || c == u'\n')
            return i;
        quoted = fieldStart && c == u'"';
        fieldStart = c == u';';
    }
    return text.size();
}

// The rows of a quoted book's text (the mark's line skipped), or only their count.
qsizetype QuotedRows(QStringView text, QStringList* rows) {
    qsizetype count = 0;
    for (qsizetype pos = PastBreak(text, kQuotedMark.size()); pos < text.size(); ++count) {
        const qsizetype end = RowEnd(text, pos);
        if (rows)
            rows->append(text.mid(pos, end - pos).toString());
        pos = PastBreak(text, end);
    }
    return count;
}

// A quote where a field of the row begins.
bool QuoteOpensField(const QString& row) {
    return row.startsWith(u'"') || row.contains(QLatin1StringView(";\""));
}

// A row of an older book: tabs and commas separate fields as ";" does, and
// a quote is text. Made into the row form, quoting a field that begins with one.
void OldBookRow(QString& line) {
    for (QChar& c : line)
        if (c == u'\t' || c == u',')
            c = u';';
    if (!QuoteOpensField(line))
        return;
    QStringList fields = line.split(u';');
    if (line.endsWith(u';'))
        fields.removeLast();
    line = JoinRowFields(fields);
}

// A "," or tab, a line break or a quoted field: an older reader would split
// or misread the row, so the file must be quoted.
bool NeedsQuotedBook(const QString& row) {
    return QuoteOpensField(row) || std::any_of(row.cbegin(), row.cend(), [](QChar c) {
               return c == u',' || c == u'\t' || c == u'\r' || c == u'\n';
           });
}

// The record of creation times: a line per book, the time (UTC, ISO with
// milliseconds), a tab and the name (names hold no control characters). Its
// name does not end in ".txt", so it is never taken for a book.
const QString kCreatedRecord = QStringLiteral(".created");
// Views of both windows and their workers list books; one record at a time.
QMutex g_recordLock;

using TCreated = QHash<QString, QDateTime>;

QString RecordPath(const QString& login) {
    return BookFolder(login) + kCreatedRecord;
}

TCreated ReadCreated(const QString& login) {
    TCreated created;
    if (!QFile::exists(RecordPath(login)))
        return created;
    for (const QString& line : ReadTextLines(RecordPath(login))) {
        const qsizetype tab = line.indexOf(u'\t');
        const QDateTime at =
            QDateTime::fromString(line.left(tab), Qt::ISODateWithMs).toTimeSpec(Qt::UTC);
        if (tab > 0 && at.isValid())
            created.insert(line.mid(tab + 1), at);
    }
    return created;
}

// A record that cannot be written leaves the times to be taken again.
void WriteCreated(const QString& login, const TCreated& created) {
    QStringList lines;
    for (auto it = created.cbegin(); it != created.cend(); ++it)
        lines.append(it.value().toString(Qt::ISODateWithMs) + u'\t' + it.key());
    lines.sort();
    WriteTextLines(RecordPath(login), lines);
}

} // namespace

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

QList<TLocalBook> LocalBooks(const QString& login) {
    // Case-sensitive, as BookFilePath adds ".txt" in small letters.
    QStringList names = QDir(BookFolder(login))
                            .entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::CaseSensitive,
                                       QDir::Unsorted);
    for (QString& name : names)
        name.chop(kTxt.size());
    const QMutexLocker lock(&g_recordLock);
    const TCreated known = ReadCreated(login);
    TCreated created;
    QList<TLocalBook> books;
    for (const QString& name : std::as_const(names)) {
        QDateTime at = known.value(name);
        if (!at.isValid())
            at = QFileInfo(BookFolder(login) + name + kTxt).lastModified().toUTC();
        created.insert(name, at);
        books.append({name, at});
    }
    if (created != known)
        WriteCreated(login, created);
    std::sort(books.begin(), books.end(), [](const TLocalBook& a, const TLocalBook& b) {
        return a.created != b.created ? a.created < b.created : a.name < b.name;
    });
    return books;
}

QStringList ListLocalBooks(const QString& login) {
    QStringList names;
    for (const TLocalBook& book : LocalBooks(login))
        names.append(book.name);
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // A book of that name gone earlier leaves no time behind.
    const QMutexLocker lock(&g_recordLock);
    TCreated created = ReadCreated(login);
    created.insert(name, QDateTime::currentDateTimeUtc());
    WriteCreated(login, created);
    return true;
}

bool RenameBook(const QString& login, const QString& oldName, const QString& newName) {
    const QString from = BookFilePath(login, oldName);
    const QString to = BookFilePath(login, newName);
    if (from.isEmpty() || to.isEmpty() || !QFile::exists(from) || QFile::exists(to) ||
        !QFile::rename(from, to))
        return false;
    // The book keeps its time under its new name.
    const QMutexLocker lock(&g_recordLock);
    TCreated created = ReadCreated(login);
    if (created.contains(oldName)) {
        created.insert(newName, created.take(oldName));
        WriteCreated(login, created);
    }
    return true;
}

bool DeleteBook(const QString& login, const QString& name) {
    const QString path = BookFilePath(login, name);
    if (path.isEmpty() || !QFile::remove(path))
        return false;
    const QMutexLocker lock(&g_recordLock);
    TCreated created = ReadCreated(login);
    if (created.remove(name) > 0)
        WriteCreated(login, created);
    return true;
}

qsizetype CountBookLines(const QString& path) {
    if (!QFile::exists(path))
        return 0;
    bool ok = false;
    QString error;
    const QString text = ReadTextFileWhole(path, &ok, &error);
    if (IsQuotedBook(text))
        return QuotedRows(text, nullptr);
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
    QStringList rows;
    if (QFile::exists(path)) {
        const QString text = ReadTextFileWhole(path, &read, &message);
        if (IsQuotedBook(text)) {
            QuotedRows(text, &rows);
        } else {
            rows = SplitTextLines(text);
            for (QString& row : rows)
                OldBookRow(row);
        }
    }
    if (ok)
        *ok = read;
    if (error)
        *error = message;
    return rows;
}

QString VariableColumnCaption(int k) {
    return QStringLiteral("%%1%").arg(k + 1);
}

QString CleanBookPhone(const QString& row) {
    const auto clean = [](QString phone) {
        return phone.removeIf([](QChar c) { return QStringView(u"'\"<>(){}[] ").contains(c); });
    };
    if (row.startsWith(u'"')) {
        // A quoted phone: its field, not the text up to the first ";".
        QStringList fields = SplitRowFields(row);
        fields[0] = clean(fields.at(0));
        return JoinRowFields(fields);
    }
    qsizetype end = row.indexOf(u';');
    if (end < 0)
        end = row.size();
    return clean(row.left(end)) + row.mid(end);
}

bool WriteBookLines(const QString& path, const QStringList& lines) {
    // A first row that reads as the mark, or that begins with what a reader
    // takes for a byte-order mark, is kept as a row of a quoted book.
    if (std::none_of(lines.cbegin(), lines.cend(), NeedsQuotedBook) &&
        (lines.isEmpty() ||
         (!IsQuotedBook(lines.first()) && !lines.first().startsWith(QChar(0xFEFF)))))
        return WriteTextLines(path, lines);
    QStringList quoted;
    quoted.reserve(lines.size() + 1);
    quoted.append(kQuotedMark);
    for (const QString& line : lines)
        quoted.append(NeedsQuotedBook(line) ? JoinRowFields(SplitRowFields(line)) : line);
    return WriteTextLines(path, quoted);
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
