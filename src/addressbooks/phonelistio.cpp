/*
 * Picks a list kind for a chosen file name and dialog filter index, turns the language file's
 * filter string into Qt's filter form, and reads and writes phone lists. Import and export both go
 * by the extension first and fall back to the filter index, and export appends an extension when
 * the name had none. Reading splits text at line breaks and separators and keeps the pieces
 * IsValidPhone accepts. Writing fits each row to n fields, then either hands the lines to
 * WriteTextLines or writes a tab-separated UTF-16 LE file through QSaveFile.
 */
#include "phonelistio.h"

#include "bookstore.h"
#include "phonerules.h"
#include "textfile.h"
#include "veluralng.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

namespace {

// The suffix is compared without regard to case. Any other suffix still returns Text but clears
// *known, so the caller must check known: "md" gives Text with known false, "txt" gives Text with
// known true.
TListKind KindOfSuffix(const QString& suffix, bool* known) {
    const QString s = suffix.toUpper();
    *known = true;
    if (s == QLatin1String("CSV"))
        return TListKind::Csv;
    if (s == QLatin1String("XLSX") || s == QLatin1String("XLS") || s == QLatin1String("ODS"))
        return TListKind::Spreadsheet;
    *known = s == QLatin1String("TXT");
    return TListKind::Text;
}

// The index is 1-based: 2 is CSV, 3 is spreadsheet, and 1, 4 or any other value gives Text.
TListKind KindOfFilter(int filterIndex) {
    return filterIndex == 2   ? TListKind::Csv
           : filterIndex == 3 ? TListKind::Spreadsheet
                              : TListKind::Text;
}

// The suffix after the last "." of the file name (not of a folder).
QString Suffix(const QString& path) {
    // Taking the file name first means a dot in a folder, as in "a.b/list", yields no suffix.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // "list." yields an empty suffix just like "list"; ChooseExportKind tells the two apart.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

QString PhoneListFilter() {
    return LangString(QStringLiteral("PhoneBook"), QStringLiteral("filter"),
                      QStringLiteral("Text files (*.txt)|*.txt|CSV files (*.csv)|*.csv|"
                                     "Spreadsheets (*.xls, *.xlsx, *.ods)|*.xls;*.xlsx;*.ods|"
                                     "Any file (*.*)|*.*"));
}

// Walks the parts in pairs and ignores an unpaired last part. "Spreadsheets (*.xls, *.xlsx,
// *.ods)|*.xls;*.xlsx;*.ods" becomes "Spreadsheets (*.xls *.xlsx *.ods)".
QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        const qsizetype paren = description.lastIndexOf(u'(');
        // Requiring paren > 0 keeps a description that starts with "(" whole.
        if (paren > 0)
            description = description.left(paren).trimmed();
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        entries << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

TListKind ChooseImportKind(const QString& path, int filterIndex) {
    bool known = false;
    const TListKind kind = KindOfSuffix(Suffix(path), &known);
    return known ? kind : KindOfFilter(filterIndex);
}

TExportChoice ChooseExportKind(const QString& path, int filterIndex) {
    const QString suffix = Suffix(path);
    // A name ending in "." counts as having an (empty) extension, so it is kept as typed and
    // written as text.
    if (!suffix.isEmpty() || QFileInfo(path).fileName().endsWith(u'.')) {
        const QString s = suffix.toUpper();
        if (s == QLatin1String("CSV"))
            return {TListKind::Csv, path};
        // ODS is not matched here as it is on import, so "x.ods" is exported as text under that
        // name.
        if (s == QLatin1String("XLSX") || s == QLatin1String("XLS"))
            return {TListKind::Spreadsheet, path};
        return {TListKind::Text, path};
    }
    const TListKind kind = KindOfFilter(filterIndex);
    const QString added = kind == TListKind::Csv           ? QStringLiteral(".csv")
                          : kind == TListKind::Spreadsheet ? QStringLiteral(".xlsx")
                                                           : QStringLiteral(".txt");
    // For example, "calls" with filter index 2 gives {Csv, "calls.csv"}.
    return {kind, path + added};
}

void AppendPhonesFromLine(QStringView line, QStringList& phones) {
    qsizetype start = 0;
    // Letting i reach line.size() closes the last piece, which has no separator after it. Adjacent
    // separators give an empty piece, which goes to IsValidPhone like any other.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i < line.size()) {
            const QChar c = line.at(i);
            if (c != u'\t' && c != u';' && c != u',')
                continue;
        }
        const QStringView piece = line.mid(start, i - start).trimmed();
        if (IsValidPhone(piece))
            phones.append(piece.toString());
        start = i + 1;
    }
}

QStringList ReadPhonesFromLines(const QStringList& lines) {
    QStringList phones;
    for (const QString& line : lines)
        AppendPhonesFromLine(line, phones);
    return phones;
}

QStringList ReadPhonesFromText(const QString& path, bool* ok, QString* error) {
    bool read = false;
    QString message;
    const QString text = ReadTextFileWhole(path, &read, &message);
    // Both outputs are optional. Parsing goes on with whatever text came back, whether or not the
    // read succeeded.
    if (ok)
        *ok = read;
    if (error)
        *error = message;
    QStringList phones;
    // Line breaks split like the separators, so the text needs no line list.
    qsizetype start = 0;
    const QStringView view(text);
    // CR and LF each end a piece, so a CR LF pair leaves an empty segment between them.
    for (qsizetype i = 0; i <= view.size(); ++i) {
        if (i < view.size() && view.at(i) != u'\n' && view.at(i) != u'\r')
            continue;
        AppendPhonesFromLine(view.mid(start, i - start), phones);
        start = i + 1;
    }
    return phones;
}

bool WriteRowsToText(const QString& path, const QStringList& rows, int n) {
    QStringList lines;
    lines.reserve(rows.size());
    for (const QString& row : rows)
        lines.append(FitColumns(row, n));
    return WriteTextLines(path, lines);
}

bool WriteRowsToCsv(const QString& path, const QStringList& rows, int n) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QStringEncoder utf16(QStringConverter::Utf16LE);
    // The encoder is fed one line at a time with default flags, so the byte-order mark is written
    // once by hand.
    file.write("\xFF\xFE", 2);
    for (const QString& row : rows) {
        QString line = FitColumns(row, n);
        // Every ";" in the fitted line becomes a tab, whether it is a separator or not.
        line.replace(u';', u'\t');
        line += QStringLiteral("\r\n");
        file.write(utf16(line));
    }
    // The target file is replaced only on commit, so a failed write leaves the old file in place.
    return file.commit();
}

QString FileExistsQuestion(const QString& path) {
    return FormatLangText(LangString(QStringLiteral("PhoneBook"), QStringLiteral("FileExists"),
                                     QStringLiteral("%s file exists. Would you like to replace "
                                                    "it?")),
                          {QDir::toNativeSeparators(path)});
}
