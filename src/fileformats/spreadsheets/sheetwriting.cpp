// The spreadsheet writers proper, in the spreadsheets module: the xlsx and
// zip libraries are mapped only once a workbook is written.
#include "fileformats/csvtext.h"
#include "fileformats/spreadsheets/sheetparts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>

#include <cmath>
#include <cstdio>

namespace {

// The xlsx limit on the text of one cell (Excel refuses a longer one); ods
// has none.
constexpr qsizetype kMaxXlsxCellText = 32767;
// Column widths in characters.
constexpr int kMinWidth = 6;
// Caps both the characters counted for a column and the final width, so one long line cannot make
// a column wider than this.
constexpr int kMaxWidth = 60;

// A value as its column types it.
struct TTypedCell {
    // Empty is the default and is kept only for an empty input string; any other value is at least
    // Text, and becomes one of the other types only when its column's kind parses.
    enum Type { Empty, Text, Number, DateTime, Date } type = Empty;
    // Line breaks here are already normalised to LF; writers use this text for Text cells and for
    // the shown width of Date and DateTime cells.
    QString text; // as written; the shown text of the other types
    double number = 0;
    QDateTime time;
    // Empty for a plain number; for money it is what is left around the amount, trimmed, for
    // example "UAH" for "12.50 UAH".
    QString unit;     // money: the currency after (or before) the amount
    // Stays 0 outside the Money case, so the writers use decimals > 0 as the test for a money cell
    // and its number format.
    int decimals = 0; // money: as written, at least two
};

// Parses only what IsPlainNumber accepts; a comma is read as the decimal point ("3,5" gives 3.5),
// and an infinite or NaN result is refused so it never reaches a sheet as a number.
bool ReadNumber(QStringView text, double* number) {
    if (!IsPlainNumber(text))
        return false;
    bool ok = false;
    *number = text.toString().replace(u',', u'.').toDouble(&ok);
    return ok && std::isfinite(*number);
}

// Types one raw value by the kind of its column; whenever parsing fails the cell falls back to
// Text with its original text, so no value is lost.
TTypedCell TypeCell(const QString& value, TCellKind kind) {
    TTypedCell cell;
    // A line break in a cell is LF alone; a CR would stay in the file as a
    // code (_x000D_) some readers show.
    cell.text = value;
    // CRLF is replaced before lone CR; in the other order "\r\n" would become two line breaks.
    cell.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cell.text.replace(u'\r', u'\n');
    // Only a truly empty string is Empty; whitespace alone is kept as Text, because the test is on
    // the untrimmed value.
    if (value.isEmpty())
        return cell;
    cell.type = TTypedCell::Text;
    // Parsing works on the trimmed value while cell.text keeps the value as written.
    const QString trimmed = value.trimmed();
    switch (kind) {
    case TCellKind::Text:
        break;
    case TCellKind::Number:
        if (ReadNumber(trimmed, &cell.number))
            cell.type = TTypedCell::Number;
        break;
    case TCellKind::Money: {
        // The amount is the run of digits, sign and separator; the rest is the
        // currency, before or after it.
        qsizetype from = 0;
        // Skips the leading currency up to the first digit or minus sign; for "$5" from stops at
        // 1, and for "12.50 UAH" it stays 0.
        while (from < trimmed.size() && !trimmed.at(from).isDigit() && trimmed.at(from) != u'-')
            ++from;
        qsizetype to = from;
        // The amount may hold no space, so "1 234,50 UAH" gives the amount "1" and the unit
        // "234,50 UAH", whose digits keep the cell as text.
        while (to < trimmed.size() &&
               (trimmed.at(to).isDigit() || QStringView(u"-.,").contains(trimmed.at(to))))
            ++to;
        const QString amount = trimmed.mid(from, to - from);
        const QString unit = (trimmed.left(from) + trimmed.mid(to)).trimmed();
        // A second amount ("2.00 EUR + 1.87 $") is no currency: the sum stays text.
        if (!ReadNumber(amount, &cell.number) ||
            std::any_of(unit.cbegin(), unit.cend(), [](QChar c) { return c.isDigit(); }))
            break;
        cell.type = TTypedCell::Number;
        cell.unit = unit;
        // Whichever separator comes later marks the decimals: for "12.5" point is 2 and 4 - 2 - 1
        // gives 1, raised to the minimum of 2; "1.234" keeps 3; "5" has no point and gets 2.
        const qsizetype point = std::max(amount.indexOf(u'.'), amount.indexOf(u','));
        cell.decimals = std::max<int>(2, point < 0 ? 0 : int(amount.size() - point - 1));
        break;
    }
    case TCellKind::DateTime:
        // Only this exact form with a space and seconds is a DateTime; failing that, a bare date
        // is tried, and anything else stays Text.
        cell.time = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (cell.time.isValid()) {
            cell.type = TTypedCell::DateTime;
        } else if (const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
                   date.isValid()) {
            // A date alone is stored as midnight of that day, so writers can treat both types
            // through one QDateTime.
            cell.time = date.startOfDay();
            cell.type = TTypedCell::Date;
        }
        break;
    }
    return cell;
}

// Header rows are always text. When valueKinds is set, the sheet is typed by row and only column 1
// takes that row's kind; otherwise each column has one kind. Indices past either list fall back to
// Text.
TCellKind KindOf(const TSheetData& data, qsizetype row, qsizetype col) {
    if (row < data.headerRows)
        return TCellKind::Text;
    if (!data.valueKinds.isEmpty())
        return col == 1 ? data.valueKinds.value(row, TCellKind::Text) : TCellKind::Text;
    return data.kinds.value(col, TCellKind::Text);
}

// The widest line of each column, in characters.
class TWidths {
public:
    // Grows the list on demand, so columns first seen in a later, longer row are still measured;
    // each line of a multi-line cell counts on its own, and no line counts past kMaxWidth.
    void Add(qsizetype col, const QString& shown) {
        if (col >= m_chars.size())
            m_chars.resize(col + 1, 0);
        qsizetype widest = 0;
        for (const QStringView line : QStringView(shown).split(u'\n'))
            widest = std::max(widest, line.size());
        m_chars[col] = std::max(m_chars.at(col), int(std::min<qsizetype>(widest, kMaxWidth)));
    }
    qsizetype Count() const { return m_chars.size(); }
    // Adds two characters of padding and clamps: 3 characters give 5, raised to 6; a capped 60
    // gives 62, lowered to 60.
    int Width(qsizetype col) const { return std::clamp(m_chars.at(col) + 2, kMinWidth, kMaxWidth); }

private:
    QList<int> m_chars;
};

// The number format of money with its currency: 0.00" UAH".
QString MoneyFormat(const TTypedCell& cell) {
    // Each decimal adds a 0 to the pattern, for example 3 decimals give "0.000". WriteOdsStyles
    // later reads the decimal count back from this exact layout.
    QString format = QStringLiteral("0.") + QString(cell.decimals, u'0');
    if (cell.unit.isEmpty())
        return format;
    // Quotes are removed from the unit because the unit itself is wrapped in quotes as literal
    // text in the format.
    return format + QStringLiteral(" \"") + QString(cell.unit).remove(u'"') + u'"';
}

// --- xlsx ----------------------------------------------------------------------------

QByteArray SheetName(lxw_workbook* workbook, const QString& name) {
    // A name libxlsxwriter accepts is used unchanged; only a refused name is altered.
    QByteArray utf8 = name.toUtf8();
    if (workbook_validate_sheet_name(workbook, utf8.constData()) == LXW_NO_ERROR)
        return utf8;
    QString fixed = name;
    for (QChar& c : fixed)
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    // The 31-character cut is done after replacing characters and before stripping apostrophes, so
    // an apostrophe made final by the cut is also dropped.
    fixed = fixed.left(31);
    while (fixed.startsWith(u'\''))
        fixed.remove(0, 1);
    while (fixed.endsWith(u'\''))
        fixed.chop(1);
    utf8 = fixed.toUtf8();
    // A name still refused becomes "Sheet1". If that name is already taken, workbook_add_worksheet
    // returns null and WriteXlsx reports failure.
    return workbook_validate_sheet_name(workbook, utf8.constData()) == LXW_NO_ERROR
               ? utf8
               : QByteArray("Sheet1");
}

// The workbook's formats, made once each.
class TXlsxFormats {
public:
    // The formats belong to the workbook, so this cache holds only pointers and must not outlive
    // it.
    explicit TXlsxFormats(lxw_workbook* workbook) : m_workbook(workbook) {}
    lxw_format* Bold() {
        if (m_bold == nullptr) {
            m_bold = workbook_add_format(m_workbook);
            format_set_bold(m_bold);
        }
        return m_bold;
    }
    lxw_format* Numbers(const QString& numberFormat) {
        // operator[] inserts a null entry for a new format text, and the reference lets that entry
        // be filled in place, so each distinct number format is added to the workbook only once.
        lxw_format*& format = m_numbers[numberFormat];
        if (format == nullptr) {
            format = workbook_add_format(m_workbook);
            format_set_num_format(format, numberFormat.toUtf8().constData());
        }
        return format;
    }

private:
    lxw_workbook* m_workbook;
    lxw_format* m_bold = nullptr;
    QHash<QString, lxw_format*> m_numbers;
};

// Writes one typed cell; the result is false only when libxlsxwriter refuses the write. Only text
// cells in header rows are bold.
bool WriteXlsxCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const TTypedCell& cell,
                   bool header, TXlsxFormats& formats, qsizetype* cut) {
    switch (cell.type) {
    case TTypedCell::Empty:
        return true;
    case TTypedCell::Text: {
        QString text = cell.text;
        // The limit counts UTF-16 units, and each cut cell adds one to *cut for the caller to
        // report.
        if (text.size() > kMaxXlsxCellText) {
            ++*cut;
            text.truncate(kMaxXlsxCellText);
            // Not half a character.
            if (text.back().isHighSurrogate())
                text.chop(1);
        }
        return worksheet_write_string(sheet, row, col, text.toUtf8().constData(),
                                      header ? formats.Bold() : nullptr) == LXW_NO_ERROR;
    }
    case TTypedCell::Number:
        // Plain numbers get no format; money gets its currency format, shared through the cache
        // with every other cell of the same decimals and unit.
        return worksheet_write_number(sheet, row, col, cell.number,
                                      cell.decimals > 0 ? formats.Numbers(MoneyFormat(cell))
                                                        : nullptr) == LXW_NO_ERROR;
    case TTypedCell::DateTime:
    case TTypedCell::Date: {
        const QDate date = cell.time.date();
        const QTime time = cell.time.time();
        // Date cells carry 00:00:00 here, from startOfDay, and differ from DateTime only in the
        // display format.
        lxw_datetime when{date.year(), date.month(),  date.day(),
                          time.hour(), time.minute(), double(time.second())};
        const QString format = cell.type == TTypedCell::Date
                                   ? QStringLiteral("yyyy-mm-dd")
                                   : QStringLiteral("yyyy-mm-dd hh:mm:ss");
        return worksheet_write_datetime(sheet, row, col, &when, formats.Numbers(format)) ==
               LXW_NO_ERROR;
    }
    }
    // Reached only for a type value outside the enum.
    return false;
}

QString ShownText(const TTypedCell& cell) {
    return cell.type == TTypedCell::Number && cell.decimals > 0
               ? QString::number(cell.number, 'f', cell.decimals) + u' ' + cell.unit
               : cell.text;
}

// Rows are written strictly in increasing order, which the constant_memory mode of WriteXlsx
// needs; the first failed write stops the whole sheet.
bool WriteCells(lxw_worksheet* sheet, const TSheetData& data, TXlsxFormats& formats,
                qsizetype* cut) {
    TWidths widths;
    for (qsizetype r = 0; r < data.rows; ++r) {
        const QStringList row = data.row(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            const TTypedCell cell = TypeCell(row.at(c), KindOf(data, r, c));
            if (!WriteXlsxCell(sheet, lxw_row_t(r), lxw_col_t(c), cell, r < data.headerRows,
                               formats, cut))
                return false;
            // Widths are measured only for cells that were written, so a failure leaves the column
            // sizes unset.
            widths.Add(c, ShownText(cell));
        }
    }
    // The column list goes before the rows in the file, but libxlsxwriter
    // writes it when the workbook closes, so it may come last here.
    for (qsizetype c = 0; c < widths.Count(); ++c)
        if (worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths.Width(c), nullptr) !=
            LXW_NO_ERROR)
            return false;
    return true;
}

bool WriteXlsx(const QByteArray& fileName, const QList<TSheetData>& sheets, qsizetype* cut) {
    lxw_workbook_options options{};
    // In this mode libxlsxwriter can no longer go back to a row it has passed, which WriteCells
    // respects by writing rows top to bottom.
    options.constant_memory = LXW_TRUE; // rows go out as they are written
    lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &options);
    if (workbook == nullptr)
        return false;
    TXlsxFormats formats(workbook);
    bool written = true;
    for (const TSheetData& data : sheets) {
        lxw_worksheet* sheet =
            workbook_add_worksheet(workbook, SheetName(workbook, data.name).constData());
        // After a failure later sheets are still added, but their cells are no longer written.
        written = written && sheet != nullptr && WriteCells(sheet, data, formats, cut);
    }
    // The workbook is closed even after a failure, which frees it; the file is complete only when
    // both steps succeed.
    const bool closed = workbook_close(workbook) == LXW_NO_ERROR;
    return written && closed;
}

// --- ods -----------------------------------------------------------------------------

const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kNumber = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");

// What the styles of content.xml must hold: each sheet's column widths and
// every money format used. Found by a first pass over the rows.
struct TOdsLayout {
    // One entry per sheet, in the order of the sheets, so index s names style "co<s>_<c>" for
    // column c of sheet s.
    QList<TWidths> widths;
    QStringList moneyFormats; // MoneyFormat texts, style "m<index>"
};

// content.xml declares its styles before the table body, so every width and money format must be
// known before the first cell is written; this pass types each cell exactly as WriteOdsContent
// will.
TOdsLayout MeasureOds(const QList<TSheetData>& sheets) {
    TOdsLayout layout;
    for (const TSheetData& data : sheets) {
        TWidths widths;
        for (qsizetype r = 0; r < data.rows; ++r) {
            const QStringList row = data.row(r);
            for (qsizetype c = 0; c < row.size(); ++c) {
                const TTypedCell cell = TypeCell(row.at(c), KindOf(data, r, c));
                widths.Add(c, ShownText(cell));
                // Kept in first-seen order without duplicates, so a format's index is a stable
                // style number.
                if (cell.decimals > 0 && !layout.moneyFormats.contains(MoneyFormat(cell)))
                    layout.moneyFormats.append(MoneyFormat(cell));
            }
        }
        layout.widths.append(widths);
    }
    return layout;
}

// Both date styles show the same year-month-day order as the xlsx formats, and add the time after
// a space when withTime is set.
void WriteDateStyle(QXmlStreamWriter& xml, const QString& name, bool withTime) {
    xml.writeStartElement(kNumber, QStringLiteral("date-style"));
    xml.writeAttribute(kStyle, QStringLiteral("name"), name);
    const auto part = [&xml](const char* element) {
        xml.writeEmptyElement(kNumber, QLatin1String(element));
        xml.writeAttribute(kNumber, QStringLiteral("style"), QStringLiteral("long"));
    };
    const auto text = [&xml](const char* between) {
        xml.writeTextElement(kNumber, QStringLiteral("text"), QLatin1String(between));
    };
    part("year");
    text("-");
    part("month");
    text("-");
    part("day");
    if (withTime) {
        text(" ");
        part("hours");
        text(":");
        part("minutes");
        text(":");
        part("seconds");
    }
    xml.writeEndElement();
}

void WriteCellStyle(QXmlStreamWriter& xml, const QString& name, const QString& dataStyle) {
    xml.writeEmptyElement(kStyle, QStringLiteral("style"));
    xml.writeAttribute(kStyle, QStringLiteral("name"), name);
    xml.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-cell"));
    xml.writeAttribute(kStyle, QStringLiteral("data-style-name"), dataStyle);
}

// Styles come in a fixed order: column widths, the bold header, the two date styles with their
// cell styles, and then one number style and one cell style per money format.
void WriteOdsStyles(QXmlStreamWriter& xml, const TOdsLayout& layout) {
    xml.writeStartElement(kOffice, QStringLiteral("automatic-styles"));
    for (qsizetype s = 0; s < layout.widths.size(); ++s)
        for (qsizetype c = 0; c < layout.widths.at(s).Count(); ++c) {
            xml.writeStartElement(kStyle, QStringLiteral("style"));
            xml.writeAttribute(kStyle, QStringLiteral("name"),
                               QStringLiteral("co%1_%2").arg(s).arg(c));
            xml.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-column"));
            xml.writeEmptyElement(kStyle, QStringLiteral("table-column-properties"));
            // About a fifth of a centimetre per character of the default font.
            xml.writeAttribute(
                kStyle, QStringLiteral("column-width"),
                QStringLiteral("%1cm").arg(layout.widths.at(s).Width(c) * 0.2, 0, 'f', 2));
            xml.writeEndElement();
        }
    xml.writeStartElement(kStyle, QStringLiteral("style"));
    xml.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("bold"));
    xml.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-cell"));
    xml.writeEmptyElement(kStyle, QStringLiteral("text-properties"));
    xml.writeAttribute(kFo, QStringLiteral("font-weight"), QStringLiteral("bold"));
    xml.writeEndElement();
    WriteDateStyle(xml, QStringLiteral("Ndt"), true);
    WriteCellStyle(xml, QStringLiteral("dt"), QStringLiteral("Ndt"));
    WriteDateStyle(xml, QStringLiteral("Nd"), false);
    WriteCellStyle(xml, QStringLiteral("d"), QStringLiteral("Nd"));
    for (qsizetype m = 0; m < layout.moneyFormats.size(); ++m) {
        const QString format = layout.moneyFormats.at(m);
        // Decodes the MoneyFormat text: for `0.00 "UAH"` the space is at 4, so 4 - 2 gives 2
        // decimals, and mid(6) without its closing quote gives " UAH" as the text after the
        // number.
        const qsizetype space = format.indexOf(u' ');
        xml.writeStartElement(kNumber, QStringLiteral("number-style"));
        xml.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("Nm%1").arg(m));
        xml.writeEmptyElement(kNumber, QStringLiteral("number"));
        xml.writeAttribute(kNumber, QStringLiteral("decimal-places"),
                           QString::number((space < 0 ? format.size() : space) - 2));
        xml.writeAttribute(kNumber, QStringLiteral("min-integer-digits"), QStringLiteral("1"));
        if (space >= 0)
            xml.writeTextElement(kNumber, QStringLiteral("text"),
                                 u' ' + format.mid(space + 2).chopped(1));
        xml.writeEndElement();
        WriteCellStyle(xml, QStringLiteral("m%1").arg(m), QStringLiteral("Nm%1").arg(m));
    }
    xml.writeEndElement();
}

// An Empty cell still writes an empty table-cell, so later cells in the row keep their column
// positions.
void WriteOdsCell(QXmlStreamWriter& xml, const TTypedCell& cell, bool header,
                  const TOdsLayout& layout) {
    if (cell.type == TTypedCell::Empty) {
        xml.writeEmptyElement(kTable, QStringLiteral("table-cell"));
        return;
    }
    xml.writeStartElement(kTable, QStringLiteral("table-cell"));
    switch (cell.type) {
    case TTypedCell::Empty:
    case TTypedCell::Text:
        xml.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("string"));
        if (header)
            xml.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("bold"));
        break;
    case TTypedCell::Number:
        xml.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("float"));
        xml.writeAttribute(kOffice, QStringLiteral("value"), FormatSheetNumber(cell.number));
        if (cell.decimals > 0)
            xml.writeAttribute(
                kTable, QStringLiteral("style-name"),
                QStringLiteral("m%1").arg(layout.moneyFormats.indexOf(MoneyFormat(cell))));
        break;
    case TTypedCell::DateTime:
    case TTypedCell::Date:
        xml.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("date"));
        xml.writeAttribute(kOffice, QStringLiteral("date-value"),
                           cell.time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        xml.writeAttribute(kTable, QStringLiteral("style-name"),
                           cell.type == TTypedCell::Date ? QStringLiteral("d")
                                                         : QStringLiteral("dt"));
        break;
    }
    // Each line of the shown text becomes its own paragraph, which is how a multi-line cell is
    // kept.
    for (const QString& line : ShownText(cell).split(u'\n'))
        xml.writeTextElement(kText, QStringLiteral("p"), line);
    xml.writeEndElement();
}

bool WriteOdsContent(QIODevice& device, const QList<TSheetData>& sheets) {
    // The layout pass reads all rows once more before anything is written, so rows are read twice
    // for ods.
    const TOdsLayout layout = MeasureOds(sheets);
    QXmlStreamWriter xml(&device);
    xml.writeStartDocument();
    xml.writeNamespace(kOffice, QStringLiteral("office"));
    xml.writeNamespace(kStyle, QStringLiteral("style"));
    xml.writeNamespace(kText, QStringLiteral("text"));
    xml.writeNamespace(kTable, QStringLiteral("table"));
    xml.writeNamespace(kNumber, QStringLiteral("number"));
    xml.writeNamespace(kFo, QStringLiteral("fo"));
    xml.writeStartElement(kOffice, QStringLiteral("document-content"));
    xml.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));
    WriteOdsStyles(xml, layout);
    xml.writeStartElement(kOffice, QStringLiteral("body"));
    xml.writeStartElement(kOffice, QStringLiteral("spreadsheet"));
    QStringList names;
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        const TSheetData& data = sheets.at(s);
        // Sheet names are unique in a workbook, and some characters are refused.
        QString name = data.name;
        // Characters refused in sheet names become underscores; a name left empty or equal,
        // ignoring case, to an earlier one is replaced, so sheets "Data" and "data" become "Data"
        // and "Sheet2".
        name.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral("_"));
        if (name.isEmpty() || names.contains(name, Qt::CaseInsensitive))
            name = QStringLiteral("Sheet%1").arg(s + 1);
        names.append(name);
        xml.writeStartElement(kTable, QStringLiteral("table"));
        xml.writeAttribute(kTable, QStringLiteral("name"), name);
        // Column declarations come before the rows and take their style names from the sheet's
        // index s, matching WriteOdsStyles.
        for (qsizetype c = 0; c < layout.widths.at(s).Count(); ++c) {
            xml.writeEmptyElement(kTable, QStringLiteral("table-column"));
            xml.writeAttribute(kTable, QStringLiteral("style-name"),
                               QStringLiteral("co%1_%2").arg(s).arg(c));
        }
        for (qsizetype r = 0; r < data.rows; ++r) {
            xml.writeStartElement(kTable, QStringLiteral("table-row"));
            const QStringList row = data.row(r);
            for (qsizetype c = 0; c < row.size(); ++c)
                WriteOdsCell(xml, TypeCell(row.at(c), KindOf(data, r, c)), r < data.headerRows,
                             layout);
            // A row with no values still gets one empty cell.
            if (row.isEmpty())
                xml.writeEmptyElement(kTable, QStringLiteral("table-cell"));
            xml.writeEndElement();
        }
        // A sheet needs a row.
        if (data.rows == 0) {
            xml.writeStartElement(kTable, QStringLiteral("table-row"));
            xml.writeEmptyElement(kTable, QStringLiteral("table-cell"));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    // writeEndDocument also closes the spreadsheet, body and document-content elements still open;
    // hasError reports a failed write to the device.
    xml.writeEndDocument();
    return !xml.hasError();
}

const QByteArray kOdsMime = QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet");
// Lists only the package root and content.xml, the two parts besides mimetype that this writer
// adds.
const QByteArray kOdsManifest = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>");

// On success the archive owns the source; when zip_file_add fails it does not, so the source is
// freed here. A null source from the caller counts as a failure.
bool AddZipEntry(zip_t* zip, const char* name, zip_source_t* source, bool stored) {
    if (source == nullptr)
        return false;
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    // A stored entry is written without compression; the others keep libzip's default.
    return !stored || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
}

bool WriteOds(const QByteArray& fileName, const QList<TSheetData>& sheets) {
    // content.xml goes to a file of its own first: a long table is not held
    // in memory as XML.
    QTemporaryFile content;
    // The flush puts all of content.xml into the file before libzip reads it by name.
    if (!content.open() || !WriteOdsContent(content, sheets) || !content.flush())
        return false;
    int error = 0;
    // An existing file at this name is emptied rather than updated.
    zip_t* zip = zip_open(fileName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr)
        return false;
    // The mimetype first and stored, so the file tells what it is.
    const bool added =
        AddZipEntry(zip, "mimetype",
                    zip_source_buffer(zip, kOdsMime.constData(), zip_uint64_t(kOdsMime.size()), 0),
                    true) &&
        AddZipEntry(
            zip, "META-INF/manifest.xml",
            zip_source_buffer(zip, kOdsManifest.constData(), zip_uint64_t(kOdsManifest.size()), 0),
            false) &&
        AddZipEntry(zip, "content.xml",
                    zip_source_file(zip, QFile::encodeName(content.fileName()).constData(), 0, -1),
                    false);
    // zip_discard drops the archive without writing it.
    if (!added) {
        zip_discard(zip);
        return false;
    }
    // libzip reads the sources only when the archive is closed, so the buffers and the temporary
    // content file must still exist here; both do until this function returns.
    return zip_close(zip) == 0;
}

} // namespace

// Writes an ods or xlsx workbook to path; *cut is reset first and counts text cells shortened,
// which only the xlsx writer does.
bool WriteSheets(const QString& path, bool ods, const QList<TSheetData>& sheets, qsizetype* cut) {
    // Written beside the target and moved over it, so a failed write keeps the
    // old file.
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    // Creating the file reserves a unique name in the target's folder; it is closed again so the
    // library can create the file itself under that name.
    if (!temp.open())
        return false;
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    *cut = 0;
    // On failure the QTemporaryFile removes the partly written file when it goes out of scope,
    // leaving the target unchanged.
    if (!(ods ? WriteOds(tempName, sheets) : WriteXlsx(tempName, sheets, cut)))
        return false;
    // Within one folder rename replaces the target in a single step, so readers see either the old
    // file or the new one.
    if (std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    // The file now lives under path, so the temporary object must not try to remove it.
    temp.setAutoRemove(false);
    return true;
}
