/*
 * Picks a list kind from a file name or dialog filter, and reads and writes phone lists as text
 * and CSV. Every file read goes through ReadCsvFile: ReadTextFileWhole loads and decodes the whole
 * file, the separator is detected once, and each record goes to a sink. ReadPhonesFromCsv's sink
 * gathers phones with AppendPhonesFromLine, and ReadRowsFromCsv's sink builds book rows with
 * RecordToBookRow. Writers bring each row to n fields with FitColumns and SplitRowFields and
 * neutralize formulas before anything is written.
 */
#include "fileformats/phonelistio.h"

#include "core/phonetext.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "fileformats/csvtext.h"
#include "fileformats/outsidetext.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>

namespace {

// known ends up false for any suffix other than CSV, XLSX, XLS, ODS, TXT and VCF, an empty one
// included. Text is still returned then, and ChooseImportKind ignores it.
TListKind KindOfSuffix(const QString& suffix, bool* known) {
    const QString s = suffix.toUpper();
    *known = true;
    if (s == QLatin1String("CSV"))
        return TListKind::Csv;
    if (s == QLatin1String("XLSX") || s == QLatin1String("XLS") || s == QLatin1String("ODS"))
        return TListKind::Spreadsheet;
    // Contact cards are text; the reader knows them by their first line.
    *known = s == QLatin1String("TXT") || s == QLatin1String("VCF");
    return TListKind::Text;
}

// Position of the save filter's entries; the open filter has "all
// supported" before them.
TListKind KindOfSaveFilter(int filterIndex) {
    // Indices are those of the save filter: 2 is CSV, 3 is spreadsheet, and anything else, 1, 4, 0
    // or out of range, is Text.
    return filterIndex == 2   ? TListKind::Csv
           : filterIndex == 3 ? TListKind::Spreadsheet
                              : TListKind::Text;
}

// The suffix after the last "." of the file name (not of a folder).
QString Suffix(const QString& path) {
    // Taking fileName first means a dot in a folder, as in "/a.b/list", gives no suffix. "list."
    // gives an empty one, the same as no dot.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

// Both language strings are joined with "|", so the result stays one flat description/pattern
// sequence with "all supported" first.
QString PhoneListFilter() {
    // Its own key: a language file of an older version keeps its "filter".
    return LangString(QStringLiteral("PhoneBook"), QStringLiteral("filterAll"),
                      QStringLiteral("All supported files (*.csv *.txt *.xlsx *.xls *.ods *.vcf)|"
                                     "*.csv;*.txt;*.xlsx;*.xls;*.ods;*.vcf")) +
           u'|' +
           LangString(QStringLiteral("PhoneBook"), QStringLiteral("filter"),
                      QStringLiteral("Text files (*.txt)|*.txt|CSV files (*.csv)|*.csv|"
                                     "Spreadsheets (*.xls, *.xlsx, *.ods)|*.xls;*.xlsx;*.ods|"
                                     "Contact cards (*.vcf)|*.vcf|Any file (*.*)|*.*"));
}

QString PhoneListSaveFilter() {
    return LangString(QStringLiteral("PhoneBook"), QStringLiteral("saveFilter"),
                      QStringLiteral("Text files (*.txt)|*.txt|CSV files (*.csv)|*.csv|"
                                     "Spreadsheets (*.xlsx, *.ods)|*.xlsx;*.ods|"
                                     "Any file (*.*)|*.*"));
}

QString QtFileFilter(const QString& filter) {
    // Parts are read as description/pattern pairs, and a lone last part is dropped. "Spreadsheets
    // (*.xls, *.xlsx, *.ods)|*.xls;*.xlsx;*.ods" becomes "Spreadsheets (*.xls *.xlsx *.ods)". A
    // "(" at position 0 is left in place, and entries are joined by ";;".
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        const qsizetype paren = description.lastIndexOf(u'(');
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
    // A known extension wins over the filter. For other names the open index is shifted down by
    // one to match the save filter, so "list.dat" with open index 3 reads as CSV.
    const TListKind kind = KindOfSuffix(Suffix(path), &known);
    return known ? kind : KindOfSaveFilter(filterIndex - 1);
}

TExportChoice ChooseExportKind(const QString& path, int filterIndex) {
    const QString suffix = Suffix(path);
    // A name ending in "." counts as having an extension, an empty one. "list." is therefore
    // written as text under that exact name, with nothing appended.
    if (!suffix.isEmpty() || QFileInfo(path).fileName().endsWith(u'.')) {
        const QString s = suffix.toUpper();
        if (s == QLatin1String("CSV"))
            return {TListKind::Csv, path};
        if (s == QLatin1String("XLSX") || s == QLatin1String("ODS"))
            return {TListKind::Spreadsheet, path};
        if (s == QLatin1String("XLS"))
            return {TListKind::Spreadsheet, path.chopped(suffix.size()) + QStringLiteral("xlsx")};
        return {TListKind::Text, path};
    }
    const TListKind kind = KindOfSaveFilter(filterIndex);
    const QString added = kind == TListKind::Csv           ? QStringLiteral(".csv")
                          : kind == TListKind::Spreadsheet ? QStringLiteral(".xlsx")
                                                           : QStringLiteral(".txt");
    // Without an extension, the filter's kind adds its own: "list" with save index 2 becomes
    // "list.csv".
    return {kind, path + added};
}

void AppendPhonesFromLine(QStringView line, QStringList& phones) {
    // The loop runs one step past the end so the last piece is closed as if a separator followed.
    // "1; +380671234567" gives the trimmed pieces "1" and "+380671234567", each kept only when
    // IsValidPhone accepts it. Empty pieces between adjacent separators are tested too.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i < line.size()) {
            const QChar c = line.at(i);
            if (c != u'\t' && c != u';' && c != u',' && c != u'\n' && c != u'\r')
                continue;
        }
        const QStringView piece = line.mid(start, i - start).trimmed();
        if (IsValidPhone(piece))
            phones.append(piece.toString());
        start = i + 1;
    }
}

// The line number fills %d and the native path fills %s, in that order.
QString UnclosedQuoteError(const QString& path, qint64 line) {
    return FormatLangText(LangString(QStringLiteral("PhoneBook"), QStringLiteral("ErrQuote"),
                                     QStringLiteral("A quote opened on line %d of the file %s "
                                                    "never closes.")),
                          {QString::number(line), QDir::toNativeSeparators(path)});
}

TReadResult ReadCsvFile(const QString& path, const TRecordSink& record,
                        const TReadProgress& progress, qsizetype maxFields, qsizetype* widest) {
    TReadResult result;
    bool ok = false;
    // When the read fails, ReadTextFileWhole has already put the message naming the file into
    // result.error.
    const QString text = ReadTextFileWhole(path, &ok, &result.error);
    if (!ok) {
        result.status = TReadStatus::Failed;
        return result;
    }
    TCsvReader reader(text, DetectCsvSeparator(text));
    reader.SetFieldLimit(maxFields);
    QStringList fields;
    // Progress every few thousand records: cheap, and often enough to cancel.
    for (qint64 count = 0; reader.Next(fields); ++count) {
        // Progress is asked on the first record and on every 4096th after it, as characters read
        // over text size. Position 50000 of 200000 reports 25. An empty text reports 0 rather than
        // divide by zero.
        if (count % 4096 == 0 && progress &&
            !progress(text.isEmpty() ? 0 : int(reader.Position() * 100 / text.size()))) {
            result.status = TReadStatus::Cancelled;
            return result;
        }
        // The reader sets this only once the record that ran to the end of the text has been read,
        // so that record never reaches the sink.
        if (reader.UnclosedQuoteLine() > 0) {
            result.status = TReadStatus::Failed;
            result.error = UnclosedQuoteError(path, reader.UnclosedQuoteLine());
            return result;
        }
        // widest is only ever raised, never reset, so the caller's starting value is its floor.
        if (widest)
            *widest = std::max(*widest, reader.Width());
        // A false from the sink ends the loop with status still Ok, and the final progress call
        // still follows.
        if (!record(fields, reader.Line()))
            break;
    }
    // The closing 100 is sent after every complete read, so a false here marks Cancelled even
    // though every record was passed on.
    if (progress && !progress(100))
        result.status = TReadStatus::Cancelled;
    return result;
}

QStringList ReadPhonesFromCsvText(const QString& text) {
    QStringList phones;
    // Collects phones the same way as ReadPhonesFromCsv, but from a text already in memory, with
    // no progress, no error and no failure result.
    TCsvReader reader(text, DetectCsvSeparator(text));
    QStringList fields;
    while (reader.Next(fields))
        for (const QString& field : fields)
            AppendPhonesFromLine(field, phones);
    return phones;
}

TReadResult ReadPhonesFromCsv(const QString& path, QStringList& phones,
                              const TReadProgress& progress) {
    return ReadCsvFile(
        path,
        [&phones](const QStringList& fields, qint64) {
            for (const QString& field : fields)
                AppendPhonesFromLine(field, phones);
            return true;
        },
        progress);
}

QStringList ReadPhonesFromText(const QString& path, bool* ok, QString* error) {
    QStringList phones;
    // ok and error are optional. Phones gathered before an unclosed quote ended the read are still
    // returned.
    const TReadResult result = ReadPhonesFromCsv(path, phones);
    if (ok)
        *ok = result.Ok();
    if (error)
        *error = result.error;
    return phones;
}

void AppendBookField(QString& row, QStringView field) {
    // Only ";", CR and LF need rewriting; any other character is copied as it is.
    const auto special = [](QChar c) { return c == u';' || c == u'\r' || c == u'\n'; };
    // Most fields have nothing to change: appended in one go.
    if (std::none_of(field.begin(), field.end(), special)) {
        row += field;
        return;
    }
    // "1;2\r\nx" is appended as "1,2 x": the ";" becomes "," and the CR LF pair one blank.
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c == u';')
            row += u',';
        else if (c == u'\r' || c == u'\n')
            row += u' ';
        else
            row += c;
        // CR LF is one line break.
        if (c == u'\r' && i + 1 < field.size() && field.at(i + 1) == u'\n')
            ++i;
    }
}

// {"Ann", "1;2"} gives "Ann;1,2", and an empty list gives an empty row.
QString RecordToBookRow(const QStringList& fields) {
    QString row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row.append(u';');
        AppendBookField(row, fields.at(i));
    }
    return row;
}

QStringList ReadRowsFromCsv(const QString& path, TReadResult* result,
                            const TReadProgress& progress) {
    QStringList rows;
    const TReadResult read = ReadCsvFile(
        path,
        [&rows](const QStringList& fields, qint64) {
            rows.append(RecordToBookRow(fields));
            return true;
        },
        progress);
    if (result)
        *result = read;
    // After a failure or cancel, the rows gathered so far are dropped; only result tells why.
    return read.Ok() ? rows : QStringList();
}

bool WriteRowsToText(const QString& path, const QStringList& rows, int n) {
    QStringList lines;
    lines.reserve(rows.size());
    for (const QString& row : rows) {
        // FitColumns brings the row to n fields before it is split, so every line of the file has
        // the same width.
        QStringList fields = SplitRowFields(FitColumns(row, n));
        for (QString& field : fields)
            field = NeutralizeFormula(field);
        lines.append(JoinRowFields(fields));
    }
    return WriteTextLines(path, lines, TFileAccess::AsUmask);
}

bool WriteRowsToCsv(const QString& path, const QStringList& rows, int n) {
    TSafeSaveFile file(path, TFileAccess::AsUmask);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The two bytes FF FE written first are the UTF-16 LE byte-order mark.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    bool written = file.write("\xFF\xFE", 2) == 2;
    // The loop stops at the first short write. commit is reached only when every write was whole.
    for (qsizetype i = 0; written && i < rows.size(); ++i) {
        // Each line is its tab-joined, neutralized cells, then a trailing tab and CR LF, encoded
        // to UTF-16 one line at a time.
        const QByteArray line = utf16(ExportLine(SplitRowFields(FitColumns(rows.at(i), n)), u'\t') +
                                      u'\t' + QStringLiteral("\r\n"));
        written = file.write(line) == line.size();
    }
    return written && file.commit();
}

// The question text names the file with native separators.
QString FileExistsQuestion(const QString& path) {
    return FormatLangText(LangString(QStringLiteral("PhoneBook"), QStringLiteral("FileExists"),
                                     QStringLiteral("%s file exists. Would you like to replace "
                                                    "it?")),
                          {QDir::toNativeSeparators(path)});
}
