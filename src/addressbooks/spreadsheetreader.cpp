/*
 * Reads xlsx, ods and xls spreadsheets and hands each non-empty row, as column-numbered cells, to
 * a TSheetSink. ReadSpreadsheet picks a reader from the file's first bytes. Zip packages go
 * through TZipArchive and TZipReader, which stream sheet XML from TZipEntry devices as they
 * inflate; the old binary format goes through freexl. Each reader feeds one TRowFeeder, which
 * trims cells, keeps rows and columns increasing, counts cells against kMaxCells, and calls the
 * sink's Row, then EndSheet after each sheet. TRowsSink joins cells into semicolon-separated lines
 * padded to the sheet's width; TPhonesSink keeps only cells that IsValidPhone accepts.
 */
#include "spreadsheetreader.h"

#include "phonerules.h"
#include "veluralng.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <cmath>

namespace {

// Sheet limits of the formats; larger numbers in a file are damage.
constexpr qint64 kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
// Output cells of one read; more would not fit any book.
constexpr qint64 kMaxCells = 60'000'000;
// Characters of the rows one read returns (a quarter of a GB as UTF-16).
constexpr qint64 kMaxChars = 120'000'000;
// In the zip readers, the callback is asked after every 4096th ended row; in ReadXls, at row
// indices 0, 4096, 8192 and so on.
constexpr int kProgressEvery = 4096; // rows

// Looks up the text under key in the PhoneBook section, with def as the fallback, and passes the
// path in the platform's separators as its argument.
QString Message(const QString& key, const QString& def, const QString& path) {
    return FormatLangText(LangString(QStringLiteral("PhoneBook"), key, def),
                          {QDir::toNativeSeparators(path)});
}

TReadResult Failed(const QString& key, const QString& def, const QString& path) {
    return {TReadStatus::Failed, Message(key, def, path)};
}

// Used for unreadable archives, parts and XML, and for failing freexl calls.
TReadResult Damaged(const QString& path) {
    return Failed(QStringLiteral("ErrDamaged"),
                  QStringLiteral("The file %s is damaged and cannot be read."), path);
}

// Returned when the feeder's EndRow refuses a row: a row number past kMaxRows, the running cell
// count past kMaxCells, or a sink that reports Full.
TReadResult TooLarge(const QString& path) {
    return Failed(QStringLiteral("ErrTooLarge"), QStringLiteral("The file %s is too large."), path);
}

// Collects the cells of one row and hands rows to the sink; counts cells
// against the read's limit.
class TRowFeeder {
public:
    // Keeps a reference, so the sink must outlive the feeder.
    explicit TRowFeeder(TSheetSink& sink) : m_sink(sink) {}

    void Add(int col, QString text) {
        // Trimming comes first, so a cell of spaces counts as empty and is dropped.
        text = text.trimmed();
        if (text.isEmpty() || col < 1 || col > kMaxCols)
            return;
        // Cells out of order in a damaged file go after the last one.
        if (!m_cells.empty() && col <= m_cells.back().col)
            col = m_cells.back().col + 1;
        // Example: cells arriving at columns 3, 3 and 2 are kept as 3, 4 and 5. A column bumped
        // past kMaxCols fails this second check and is dropped.
        if (col <= kMaxCols)
            m_cells.push_back({col, std::move(text)});
    }
    // Ends the row; false when the read must stop (limits).
    bool EndRow(qint64 row) {
        // A row with no kept cells is not passed on and does not advance m_lastRow, so the sink
        // never sees an empty row.
        if (m_cells.empty())
            return true;
        // Row numbers must rise within a sheet: rows numbered 5 and then 3 are passed on as 5 and
        // 6.
        if (row <= m_lastRow)
            row = m_lastRow + 1;
        if (row > kMaxRows)
            return false;
        // The row is counted and handed on before the limits are checked, so the row that crosses
        // kMaxCells or fills the sink is still delivered.
        m_cellCount += qint64(m_cells.size());
        m_sink.Row(row, m_cells);
        m_lastRow = row;
        m_cells.clear();
        return m_cellCount <= kMaxCells && !m_sink.Full();
    }
    // Drops the cells of an unended row and restarts row numbering for the next sheet. m_cellCount
    // is not reset, so the cell limit covers all sheets of one read.
    void EndSheet() {
        m_cells.clear();
        m_lastRow = 0;
        m_sink.EndSheet();
    }

private:
    TSheetSink& m_sink;
    std::vector<TSheetCell> m_cells;
    qint64 m_lastRow = 0;
    qint64 m_cellCount = 0;
};

// An attribute by its local name, whatever prefix the producer chose.
QStringView Attr(const QXmlStreamAttributes& attributes, const char* local) {
    // Only the local name is compared, so both r:id and id match. The first match wins; an absent
    // attribute gives an empty view.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == QLatin1StringView(local))
            return a.value();
    return {};
}

// "_xHHHH_" stands for a character XML cannot carry.
QString DecodeOoxmlEscapes(const QString& text) {
    // Text without "_x" cannot hold an escape and is returned unchanged.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape needs all seven characters, and i + 6 < size keeps the closing underscore
        // inside the text.
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' &&
            text.at(i + 6) == u'_') {
            bool ok = false;
            // The four characters must parse as hex. For example, _x000D_ becomes character 13 and
            // i moves to the closing underscore. Anything that does not parse is copied one
            // character at a time.
            const ushort code = QStringView(text).mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// Column number of a reference such as "AB12"; 0 when it has no letters.
int ColumnOfRef(QStringView ref) {
    int col = 0;
    for (const QChar c : ref) {
        // OR with 0x20 folds ASCII capitals onto lower case. Digits stay outside a..z, so the
        // first digit ends the letters.
        const char16_t u = c.unicode() | 0x20; // lower case
        if (u < u'a' || u > u'z')
            break;
        // Base 26 without a zero digit: "AB12" gives 1, then 1 * 26 + 2 = 28.
        col = col * 26 + (u - u'a' + 1);
        // Stops early on long letter runs. kMaxCols + 1 is out of range, and Add later drops it.
        if (col > kMaxCols)
            return kMaxCols + 1;
    }
    return col;
}

// Up to 15 digits, with an optional leading minus, are kept as written, so "007" keeps its zeros.
// Anything else is parsed as a double and formatted by FormatSheetNumber, so "1.5E3" gives "1500".
// Text that does not parse, including empty text, is returned as is.
QString NumberText(QStringView raw) {
    // Whole numbers as written keep every digit.
    const QStringView digits = raw.startsWith(u'-') ? raw.mid(1) : raw;
    if (!digits.isEmpty() && digits.size() <= 15 &&
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return raw.toString();
    bool ok = false;
    const double value = raw.toDouble(&ok);
    return ok ? FormatSheetNumber(value) : raw.toString();
}

// One entry of an open archive, read as it inflates.
class TZipEntry : public QIODevice {
public:
    // Opens itself read-only at once so QXmlStreamReader can read it. It owns file and closes it
    // on destruction. size is the uncompressed size from zip_stat, or 0 when unknown.
    TZipEntry(zip_file_t* file, qint64 size) : m_file(file), m_size(size) {
        open(QIODevice::ReadOnly);
    }
    ~TZipEntry() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }
    qint64 Done() const { return m_done; }
    qint64 Size() const { return m_size; }

protected:
    // m_done counts the bytes inflated so far, for Report and for ReadAll's completeness check. A
    // negative libzip result passes through as a read error.
    qint64 readData(char* data, qint64 maxSize) override {
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (n > 0)
            m_done += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file;
    qint64 m_size;
    qint64 m_done = 0;
};

// A zip archive from a file or from memory (which must outlive it).
class TZipArchive {
public:
    // A failed open leaves m_zip null, which IsOpen reports; the error code is not asked for.
    explicit TZipArchive(const QString& path) {
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    }
    explicit TZipArchive(const QByteArray& bytes) {
        // With freep 0, libzip neither copies nor frees the bytes, so they must live as long as
        // the archive. On success the archive takes over the source, which is freed here only when
        // opening fails.
        zip_source_t* source =
            zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, nullptr);
        if (source == nullptr)
            return;
        m_zip = zip_open_from_source(source, ZIP_RDONLY, nullptr);
        if (m_zip == nullptr)
            zip_source_free(source);
    }
    // zip_discard closes without writing anything back.
    ~TZipArchive() {
        if (m_zip != nullptr)
            zip_discard(m_zip);
    }
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    // Needs an open archive; TZipReader is only built after ReadZipped has checked IsOpen.
    bool Has(const QString& name) const {
        return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
    }
    // Null when the name is missing or cannot be opened. An unknown size becomes 0, which turns
    // progress off for that entry in Report.
    std::unique_ptr<TZipEntry> Open(const QString& name) const {
        const QByteArray utf8 = name.toUtf8();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip, utf8.constData(), 0, &stat) != 0)
            return nullptr;
        zip_file_t* file = zip_fopen(m_zip, utf8.constData(), 0);
        if (file == nullptr)
            return nullptr;
        const qint64 size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
        return std::make_unique<TZipEntry>(file, size);
    }
    // A small part whole; parts larger than any real one are damage.
    bool ReadAll(const QString& name, QByteArray* bytes) const {
        constexpr qint64 kMaxPart = 64 << 20;
        const auto entry = Open(name);
        if (!entry)
            return false;
        *bytes = entry->read(kMaxPart + 1);
        // Also false when the entry stopped short of its stated size.
        return bytes->size() <= kMaxPart && entry->Done() == entry->Size();
    }

private:
    zip_t* m_zip = nullptr;
};

// Joins a relation target to the folder of the part that names it.
QString ResolvePart(const QString& base, const QString& target) {
    // A leading slash means the package root. Otherwise, base "xl/workbook.xml" and target
    // "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml", and cleanPath folds any "../"
    // steps.
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString folder = base.left(base.lastIndexOf(u'/') + 1);
    return QDir::cleanPath(folder + target);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty part has no slash (-1), which
// gives the package's own "_rels/.rels".
QString RelsOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

struct TRelation {
    QString type;
    QString target;
};

// Maps each Relationship Id to its type and its target resolved against part; a repeated Id keeps
// the last one. A missing or oversized rels part gives an empty map. An XML error ends the loop
// with what was read so far.
QHash<QString, TRelation> ReadRelations(const TZipArchive& zip, const QString& part) {
    QHash<QString, TRelation> relations;
    QByteArray bytes;
    if (!zip.ReadAll(RelsOf(part), &bytes))
        return relations;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const auto a = xml.attributes();
        relations.insert(
            Attr(a, "Id").toString(),
            {Attr(a, "Type").toString(), ResolvePart(part, Attr(a, "Target").toString())});
    }
    return relations;
}

// Text of an element and its runs (<t> of <r>), leaving phonetic runs out.
QString RunText(QXmlStreamReader& xml) {
    // Call with the reader on an element's start tag; it returns at that element's end tag. depth
    // counts the open children below it, and only character data inside a t element is kept.
    // Phonetic rPh and phoneticPr elements are skipped whole.
    QString text;
    int depth = 0;
    bool inT = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"rPh" || xml.name() == u"phoneticPr") {
                xml.skipCurrentElement();
            } else {
                ++depth;
                inT = xml.name() == u"t";
            }
            break;
        case QXmlStreamReader::EndElement:
            // depth 0 here means the end of the element the caller was on.
            if (depth == 0)
                return DecodeOoxmlEscapes(text);
            --depth;
            inT = false;
            break;
        case QXmlStreamReader::Characters:
            if (inT)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    return DecodeOoxmlEscapes(text);
}

// Appends each si item's text in order, so a cell's index finds its string. A missing part is not
// an error. A part that cannot be opened, or an XML error, counts as damage.
bool ReadSharedStrings(const TZipArchive& zip, const QString& part, QStringList* strings) {
    if (!zip.Has(part))
        return true; // no shared strings: every text is inline
    const auto file = zip.Open(part);
    if (!file)
        return false;
    QXmlStreamReader xml(file.get());
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == u"sst") {
                const auto a = xml.attributes();
                const qint64 unique = Attr(a, "uniqueCount").toLongLong();
                // uniqueCount only sizes the reservation, clamped to 0..2^22 entries; the list
                // still grows past that when there are more items.
                strings->reserve(qsizetype(std::clamp<qint64>(unique, 0, 1 << 22)));
            } else if (xml.name() == u"si") {
                strings->append(RunText(xml));
            }
        }
    }
    return !xml.hasError();
}

// Reads one opened package for one sink, by ReadXlsx or ReadOds. m_shared holds the shared strings
// of the whole workbook. The single feeder spans all sheets, so its cell limit counts across them.
class TZipReader {
public:
    TZipReader(const TZipArchive& zip, const QString& name, TSheetSink& sink,
               const TReadProgress& progress)
        : m_zip(zip), m_name(name), m_feeder(sink), m_progress(progress) {}

    TReadResult ReadXlsx();
    TReadResult ReadOds();

private:
    // Streams one sheet part; the share done goes from `from` to `to`.
    TReadResult ReadXlsxSheet(const QString& part, int from, int to);
    bool Report(const TZipEntry& file, int from, int to);

    const TZipArchive& m_zip;
    QString m_name;
    TRowFeeder m_feeder;
    // A reference to the caller's callback, so the reader must not outlive it.
    const TReadProgress& m_progress;
    QStringList m_shared;
    bool m_cancelled = false;
};

// Maps the inflated share of the entry onto from..to. With from 50, to 100 and 300 of 600 bytes
// done, it reports 50 + 50 * 300 / 600 = 75. False means the callback asked to stop.
bool TZipReader::Report(const TZipEntry& file, int from, int to) {
    const qint64 size = file.Size();
    // With no callback or an unknown size there is nothing to report, and the read goes on.
    if (!m_progress || size <= 0)
        return true;
    // Done is capped at the size, so the percentage never passes to.
    const qint64 done = std::min(file.Done(), size);
    if (!m_progress(from + int((to - from) * done / size))) {
        m_cancelled = true;
        return false;
    }
    return true;
}

TReadResult TZipReader::ReadXlsx() {
    // The package's own relations name the workbook part.
    const auto root = ReadRelations(m_zip, QString());
    // Used when the package relations name no office document; otherwise the last matching
    // relation wins.
    QString workbook = QStringLiteral("xl/workbook.xml");
    for (const TRelation& r : root)
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            workbook = r.target;
    QByteArray bytes;
    // Read whole here and parsed below, once the relations and shared strings are loaded, since
    // sheets name their parts by relation id.
    if (!m_zip.ReadAll(workbook, &bytes))
        return Damaged(m_name);
    const auto relations = ReadRelations(m_zip, workbook);
    // Shared strings must be in m_shared before any sheet is read, because s cells index them.
    for (const TRelation& r : relations)
        if (r.type.endsWith(QLatin1String("/sharedStrings")) &&
            !ReadSharedStrings(m_zip, r.target, &m_shared))
            return Damaged(m_name);
    QStringList sheets;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet")
            continue;
        for (const QXmlStreamAttribute& a : xml.attributes()) {
            // Only a prefixed id attribute, the relation reference, is looked up; a plain id is
            // skipped.
            if (a.name() != u"id" || a.prefix().isEmpty())
                continue;
            const TRelation r = relations.value(a.value().toString());
            // Chart sheets hold no cells.
            if (r.type.endsWith(QLatin1String("/worksheet")))
                sheets << r.target;
        }
    }
    if (xml.hasError())
        return Damaged(m_name);
    // Sheets are read in workbook order, each taking an equal share of 0..100. With 3 sheets the
    // shares are 0-33, 33-66 and 66-100.
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const TReadResult result = ReadXlsxSheet(sheets.at(i), int(100 * i / sheets.size()),
                                                 int(100 * (i + 1) / sheets.size()));
        if (!result.Ok())
            return result;
    }
    return {};
}

// Streams the sheet's XML once. Row and cell positions come from r attributes when present, and
// values are turned into text by the cell type.
TReadResult TZipReader::ReadXlsxSheet(const QString& part, int from, int to) {
    const auto file = m_zip.Open(part);
    if (!file)
        return Damaged(m_name);
    QXmlStreamReader xml(file.get());
    qint64 row = 0;
    int col = 0;
    int rowsSeen = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // A row's end hands its collected cells to the feeder, which also raises row numbers that
        // do not increase.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"row") {
            if (!m_feeder.EndRow(row))
                return TooLarge(m_name);
            if (++rowsSeen % kProgressEvery == 0 && !Report(*file, from, to))
                return {TReadStatus::Cancelled, {}};
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"row") {
            const auto a = xml.attributes();
            const qint64 r = Attr(a, "r").toLongLong();
            // A missing or zero r means the row after the last one: a row with r=4 followed by one
            // without r gives row 5.
            row = r > 0 ? r : row + 1;
            col = 0;
        } else if (name == u"c") {
            const auto a = xml.attributes();
            const int c = ColumnOfRef(Attr(a, "r"));
            // The same holds for cells: a cell without a reference takes the column after the
            // previous cell.
            col = c > 0 ? c : col + 1;
            const QStringView type = Attr(a, "t");
            QString value;
            bool haveValue = false;
            // Children: <v>, <f>, <is>; the value is in <v> or <is>.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                    haveValue = true;
                } else if (xml.name() == u"is") {
                    value = RunText(xml);
                    haveValue = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            // Cells with neither v nor is, such as a formula with no cached value, are skipped.
            if (!haveValue)
                continue;
            if (type == u"s") {
                bool ok = false;
                // An index that does not parse or is out of range gives an empty value, which Add
                // drops.
                const qsizetype index = value.toLongLong(&ok);
                value =
                    ok && index >= 0 && index < m_shared.size() ? m_shared.at(index) : QString();
            } else if (type == u"b") {
                value = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == u"str" || type == u"inlineStr") {
                value = DecodeOoxmlEscapes(value);
            } else if (type.isEmpty() || type == u"n") {
                value = NumberText(value);
            }
            m_feeder.Add(col, std::move(value));
        }
    }
    if (xml.hasError())
        return Damaged(m_name);
    // Reached only without an XML error, so a damaged sheet does not end the sheet in the sink.
    m_feeder.EndSheet();
    return {};
}

// Characters of a cell's paragraphs; comments left out.
QString OdsCellText(QXmlStreamReader& xml) {
    // Called on a cell's start tag; it returns at the cell's end tag. Paragraphs after the first
    // are joined with a newline. An s element gives text:c spaces, clamped to 1..1024, so a
    // missing count (0) gives 1. tab and line-break give their characters, and annotation comments
    // are skipped.
    QString text;
    int paragraphs = 0;
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.name();
            if (name == u"annotation") {
                xml.skipCurrentElement();
                break;
            }
            ++depth;
            if (name == u"p" && paragraphs++ > 0)
                text += u'\n';
            else if (name == u"s")
                text += QString(
                    std::clamp(xml.attributes().value(QLatin1String("text:c")).toInt(), 1, 1024),
                    u' ');
            else if (name == u"tab")
                text += u'\t';
            else if (name == u"line-break")
                text += u'\n';
            break;
        }
        case QXmlStreamReader::EndElement:
            // depth 0 is the cell's own end tag; deeper end tags only close a child.
            if (depth-- == 0)
                return text;
            break;
        case QXmlStreamReader::Characters:
            // Character data directly inside the cell, outside any paragraph, is left out.
            if (depth > 0)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// Reads content.xml in one pass over every table. Progress runs from 0 to 100 by the bytes of that
// one part.
TReadResult TZipReader::ReadOds() {
    const auto file = m_zip.Open(QStringLiteral("content.xml"));
    if (!file)
        return Damaged(m_name);
    QXmlStreamReader xml(file.get());
    qint64 row = 0;
    qint64 rowRepeat = 1;
    int col = 0;
    int rowsSeen = 0;
    // Cells of the current row, kept to repeat it.
    std::vector<std::pair<int, QString>> cells;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"table-row") {
                // A row with cells and number-rows-repeated 3 is passed three times, as row, row +
                // 1 and row + 2. A row without cells is passed zero times but still uses up its
                // repeated row numbers.
                for (qint64 k = 0; k < rowRepeat && !cells.empty(); ++k) {
                    for (const auto& [c, text] : cells)
                        m_feeder.Add(c, text);
                    if (!m_feeder.EndRow(row + k))
                        return TooLarge(m_name);
                }
                // row now points at the last repeated row, so the next table-row's ++row continues
                // after it.
                row += rowRepeat - 1;
                if (++rowsSeen % kProgressEvery == 0 && !Report(*file, 0, 100))
                    return {TReadStatus::Cancelled, {}};
            } else if (xml.name() == u"table") {
                m_feeder.EndSheet();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"table") {
            // Row numbers restart for each table, matching the feeder's EndSheet at the previous
            // table's end.
            row = 0;
        } else if (name == u"table-row") {
            const auto a = xml.attributes();
            const qint64 repeat = Attr(a, "number-rows-repeated").toLongLong();
            // Clamped to 1..kMaxRows. A huge repeat of an empty row costs nothing, because the
            // loop above stops when there are no cells.
            rowRepeat = std::clamp<qint64>(repeat, 1, kMaxRows);
            ++row;
            col = 0;
            cells.clear();
        } else if (name == u"table-cell" || name == u"covered-table-cell") {
            const auto a = xml.attributes();
            const int repeat = std::clamp(Attr(a, "number-columns-repeated").toInt(), 1, kMaxCols);
            const QStringView type = Attr(a, "value-type");
            // Numbers from their value, so a narrow column's rounding does not count.
            const QString number = type == u"float" ? NumberText(Attr(a, "value")) : QString();
            QString text = OdsCellText(xml);
            // When the value attribute is missing, NumberText returns empty text and the displayed
            // text is kept.
            if (type == u"float" && !number.isEmpty())
                text = number;
            if (!text.trimmed().isEmpty())
                for (int k = 1; k <= repeat && col + k <= kMaxCols; ++k)
                    cells.emplace_back(col + k, text);
            // Blank and covered cells still advance the column, so later cells keep their place.
            col = std::min(col + repeat, kMaxCols);
        }
    }
    if (xml.hasError())
        return Damaged(m_name);
    return {};
}

// Reads the old binary format through freexl, cell by cell and row by row, over every worksheet in
// index order.
TReadResult ReadXls(const QString& path, TSheetSink& sink, const TReadProgress& progress) {
    const void* handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    // Every return path calls close so the handle is released. The handle may still be null when
    // opening fails.
    const auto close = [&handle] {
        if (handle != nullptr)
            freexl_close(handle);
    };
    if (opened != FREEXL_OK) {
        close();
        return Damaged(path);
    }
    unsigned int info = 0;
    // A password-protected file gets its own message instead of being reported as damaged.
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        close();
        return Failed(QStringLiteral("ErrEncrypted"),
                      QStringLiteral("The file %s is protected with a password. Save it "
                                     "without a password and try again."),
                      path);
    }
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        close();
        return Damaged(path);
    }
    TRowFeeder feeder(sink);
    for (unsigned int s = 0; s < sheets; ++s) {
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(s)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
            close();
            return Damaged(path);
        }
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                // Cells freexl cannot return are skipped. Null and other types leave the text
                // empty, and Add drops empty text.
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                    continue;
                QString text;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = FormatSheetNumber(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    break;
                }
                feeder.Add(c + 1, std::move(text));
            }
            // r + 1 makes row numbers 1-based, as with c + 1 for columns.
            if (!feeder.EndRow(r + 1)) {
                close();
                return TooLarge(path);
            }
            // Counts progress as if every sheet had this sheet's row count. For sheet 1 of 2 with
            // 1000 rows, at r 0 it reports 100 * 1000 / 2000 = 50.
            if (progress && r % kProgressEvery == 0 &&
                !progress(int(100 * (s * qint64(rows) + r) / (qint64(sheets) * rows)))) {
                close();
                return {TReadStatus::Cancelled, {}};
            }
        }
        feeder.EndSheet();
    }
    close();
    return {};
}

// Rows as the phone book window takes them; see ReadRowsFromSpreadsheet.
class TRowsSink : public TSheetSink {
public:
    // One line per sheet row, with fields separated by semicolons. After EndSheet, every line of a
    // sheet has the sheet's field count, and lines left empty are removed.
    QStringList rows;

    void Row(qint64 row, const std::vector<TSheetCell>& cells) override {
        // Rows without cells between rows with cells are rows of the range.
        for (qint64 r = m_lastRow + 1; r < row; ++r) {
            rows.append(QString());
            m_fields.push_back(0);
        }
        m_lastRow = row;
        QString text;
        int fields = 0;
        for (const TSheetCell& cell : cells) {
            // Adds separators up to the cell's column. Cells "a" at column 1 and "c" at column 3
            // give "a;;c", with fields ending at 3.
            while (fields < cell.col) {
                if (++fields > 1)
                    text += u';';
            }
            text += cell.text;
        }
        // Tabs and commas inside cell text also become semicolons, so the line splits there too.
        for (QChar& c : text)
            if (c == u'\t' || c == u',')
                c = u';';
        rows.append(text);
        m_fields.push_back(fields);
        m_maxCol = std::max(m_maxCol, fields);
        // m_chars estimates the output: the line's length plus the widest row so far, for its
        // later padding.
        m_chars += text.size() + m_maxCol;
    }

    void EndSheet() override {
        // Every row of the sheet gets the used range's width.
        qsizetype kept = m_sheetStart;
        for (qsizetype i = m_sheetStart; i < rows.size(); ++i) {
            const int fields = m_fields[size_t(i - m_sheetStart)];
            const int pad = m_maxCol - std::max(fields, 1);
            if (pad > 0)
                rows[i] += QString(pad, u';');
            if (!rows.at(i).isEmpty())
                rows[kept++] = std::move(rows[i]);
        }
        rows.resize(kept);
        // The next sheet's rows start here, and its width and gaps are counted afresh.
        m_sheetStart = rows.size();
        m_fields.clear();
        m_maxCol = 0;
        m_lastRow = 0;
    }

    // Padding a sheet costs its rows times its width.
    bool Full() const override { return qint64(m_fields.size()) * m_maxCol + m_chars > kMaxChars; }

private:
    qsizetype m_sheetStart = 0;
    std::vector<int> m_fields;
    int m_maxCol = 0;
    qint64 m_lastRow = 0;
    qint64 m_chars = 0;
};

class TPhonesSink : public TSheetSink {
public:
    QStringList phones;
    // Keeps each cell that IsValidPhone accepts, in reading order and including duplicates. Row
    // numbers and columns play no part.
    void Row(qint64, const std::vector<TSheetCell>& cells) override {
        for (const TSheetCell& cell : cells)
            if (IsValidPhone(cell.text))
                phones.append(cell.text);
    }
};

} // namespace

// Whole values below 1e15 in magnitude print as integers, so 12345.0 gives "12345". Other values
// print with 15 significant digits, so 0.1 gives "0.1". Infinities and NaN keep QString::number's
// text.
QString FormatSheetNumber(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

static TReadResult ReadZipped(const TZipArchive& zip, const QString& name, TSheetSink& sink,
                              const TReadProgress& progress) {
    if (!zip.IsOpen())
        return Damaged(name);
    TZipReader reader(zip, name, sink, progress);
    QByteArray mimetype;
    // An ods package names its type in its mimetype entry. Any other package with
    // [Content_Types].xml is read as xlsx.
    if (zip.ReadAll(QStringLiteral("mimetype"), &mimetype) &&
        mimetype.trimmed() == "application/vnd.oasis.opendocument.spreadsheet")
        return reader.ReadOds();
    if (zip.Has(QStringLiteral("[Content_Types].xml")))
        return reader.ReadXlsx();
    return Failed(QStringLiteral("ErrNotSpreadsheet"),
                  QStringLiteral("The file %s is not a spreadsheet (xlsx, xls or ods)."), name);
}

// For a package already in memory. The archive is a temporary that lives through the whole read,
// and bytes must stay unchanged until the call returns.
TReadResult ReadZippedSpreadsheet(const QByteArray& bytes, const QString& name, TSheetSink& sink,
                                  const TReadProgress& progress) {
    return ReadZipped(TZipArchive(bytes), name, sink, progress);
}

// The first eight bytes pick the reader: the zip signature goes to the package readers and the
// other signature to ReadXls. Both reopen the path themselves, so the probe file is closed first.
TReadResult ReadSpreadsheet(const QString& path, TSheetSink& sink, const TReadProgress& progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failed(QStringLiteral("ErrRead"), QStringLiteral("Cannot read the file %s."), path);
    const QByteArray magic = file.peek(8);
    if (magic.startsWith("PK\x03\x04")) {
        file.close();
        return ReadZipped(TZipArchive(path), path, sink, progress);
    }
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        file.close();
        return ReadXls(path, sink, progress);
    }
    // An empty file gives no bytes to peek.
    if (magic.isEmpty())
        return Failed(QStringLiteral("ErrEmpty"), QStringLiteral("The file %s is empty."), path);
    return Failed(QStringLiteral("ErrNotSpreadsheet"),
                  QStringLiteral("The file %s is not a spreadsheet (xlsx, xls or ods)."), path);
}

// result is optional. On failure or cancellation, the rows read so far are discarded and an empty
// list is returned.
QStringList ReadRowsFromSpreadsheet(const QString& path, TReadResult* result,
                                    const TReadProgress& progress) {
    TRowsSink sink;
    const TReadResult r = ReadSpreadsheet(path, sink, progress);
    if (result)
        *result = r;
    return r.Ok() ? sink.rows : QStringList();
}

// Same contract as ReadRowsFromSpreadsheet, but returns only the cells that pass IsValidPhone.
QStringList ReadPhonesFromSpreadsheet(const QString& path, TReadResult* result,
                                      const TReadProgress& progress) {
    TPhonesSink sink;
    const TReadResult r = ReadSpreadsheet(path, sink, progress);
    if (result)
        *result = r;
    return r.Ok() ? sink.phones : QStringList();
}
