// The spreadsheet readers proper, in the spreadsheets module: zip, XML and
// BIFF libraries are mapped only once a workbook is read. The zipped formats
// (xlsx, ods) are read here, .xls in sheetxls.cpp.
#include "core/textfile.h"
#include "core/veluralng.h"
#include "fileformats/spreadsheets/sheetcommon.h"
#include "fileformats/spreadsheets/sheetparts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

QString Message(const QString& key, const QString& def, const QString& path) {
    return FormatLangText(LangString(QStringLiteral("PhoneBook"), key, def),
                          {QDir::toNativeSeparators(path)});
}

TReadResult ReadFailed(const QString& key, const QString& def, const QString& path) {
    return {TReadStatus::Failed, Message(key, def, path)};
}

TReadResult Damaged(const QString& path) {
    return ReadFailed(QStringLiteral("ErrDamaged"),
                      QStringLiteral("The file %s is damaged and cannot be read."), path);
}

TReadResult Encrypted(const QString& path) {
    return ReadFailed(QStringLiteral("ErrEncrypted"),
                      QStringLiteral("The file %s is protected with a password. Save it without a "
                                     "password and try again."),
                      path);
}

bool IsEncryptedPackage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString name = QStringLiteral("EncryptedPackage");
    const QByteArray utf16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    QByteArray head;
    return ReadUpTo(file, 4 << 20, file.size(), head) && head.contains(utf16);
}

TReadResult TooLarge(const QString& path) {
    return ReadFailed(QStringLiteral("ErrTooLarge"), QStringLiteral("The file %s is too large."),
                      path);
}

// Collects the cells of one row and hands rows to the sink, checking the

namespace {

// "_xHHHH_" stands for a character XML cannot carry.
QString DecodeOoxmlEscapes(const QString& text) {
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' &&
            text.at(i + 6) == u'_') {
            bool ok = false;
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

QString NumberText(std::string_view raw) {
    // Whole numbers as written keep every digit.
    const std::string_view digits = raw.substr(raw.starts_with('-') ? 1 : 0);
    if (!digits.empty() && digits.size() <= 15 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    bool ok = false;
    const double value = QByteArray(raw.data(), qsizetype(raw.size())).toDouble(&ok);
    return ok ? FormatSheetNumber(value) : QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

// What reading one zipped workbook may cost, in proportion to its size. Real
// sheets inflate to under fifty times their zipped size, a zip bomb to a
// thousand times. Marks (elements and attributes) are what costs expat the
// time: real sheets carry under four per zipped byte, a bomb of tiny elements
// a hundred. A file under 10 MB is thus read or refused within seconds; the
// floors let any small real file through.
class TBudget {
public:
    explicit TBudget(qint64 fileSize) {
        const qint64 size = std::clamp(fileSize, qint64(0), qint64(1) << 32);
        m_bytes = std::clamp(size * 100, qint64(16) << 20, qint64(4) << 30);
        m_marks = std::clamp(size * 4, qint64(12'000'000), qint64(1) << 30);
    }
    // False once the read has gone over any of its limits.
    bool TakeBytes(qint64 n) { return Keep((m_bytes -= n) >= 0); }
    bool TakeMarks(qint64 n) { return Keep((m_marks -= n) >= 0); }
    // A part that says it inflates to more than is left is refused unread.
    bool Fits(qint64 bytes) { return Keep(bytes <= m_bytes); }
    void Exceed() { m_exceeded = true; }
    bool Exceeded() const { return m_exceeded; }

private:
    bool Keep(bool within) {
        m_exceeded = m_exceeded || !within;
        return !m_exceeded;
    }

    qint64 m_bytes;
    qint64 m_marks;
    bool m_exceeded = false;
};

// One entry of an open archive, read as it inflates.
class TZipEntry : public QIODevice {
public:
    TZipEntry(zip_file_t* file, qint64 size, TBudget& budget)
        : m_file(file), m_size(size), m_budget(budget) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~TZipEntry() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }
    qint64 Done() const { return m_done; }
    qint64 Size() const { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (n > 0) {
            m_done += n;
            if (!m_budget.TakeBytes(n))
                return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file;
    qint64 m_size;
    qint64 m_done = 0;
    TBudget& m_budget;
};

// A zip archive from a file or from memory (which must outlive it). Every
// entry read counts against the budget.
class TZipArchive {
public:
    TZipArchive(const QString& path, TBudget& budget) : m_budget(budget) {
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    }
    TZipArchive(const QByteArray& bytes, TBudget& budget) : m_budget(budget) {
        zip_source_t* source =
            zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, nullptr);
        if (source == nullptr)
            return;
        m_zip = zip_open_from_source(source, ZIP_RDONLY, nullptr);
        if (m_zip == nullptr)
            zip_source_free(source);
    }
    ~TZipArchive() {
        if (m_zip != nullptr)
            zip_discard(m_zip);
    }
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    TBudget& Budget() const { return m_budget; }
    bool Has(const QString& name) const {
        return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
    }
    // Nothing for a missing or unreadable entry, or one over the budget.
    std::unique_ptr<TZipEntry> Open(const QString& name) const {
        const QByteArray utf8 = name.toUtf8();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip, utf8.constData(), 0, &stat) != 0)
            return nullptr;
        const qint64 size =
            (stat.valid & ZIP_STAT_SIZE)
                ? qint64(std::min<zip_uint64_t>(stat.size, std::numeric_limits<qint64>::max()))
                : 0;
        if (!m_budget.Fits(size))
            return nullptr;
        zip_file_t* file = zip_fopen(m_zip, utf8.constData(), 0);
        if (file == nullptr)
            return nullptr;
        return std::make_unique<TZipEntry>(file, size, m_budget);
    }
    // A small part whole; one larger than any real one goes over the budget.
    bool ReadAll(const QString& name, QByteArray* bytes) const {
        constexpr qint64 kMaxPart = 16 << 20;
        const auto entry = Open(name);
        if (!entry || !ReadUpTo(*entry, kMaxPart, entry->Size(), *bytes))
            return false;
        if (bytes->size() > kMaxPart) {
            m_budget.Exceed();
            return false;
        }
        return entry->Done() == entry->Size();
    }

private:
    zip_t* m_zip = nullptr;
    TBudget& m_budget;
};

// Joins a relation target to the folder of the part that names it.
QString ResolvePart(const QString& base, const QString& target) {
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString folder = base.left(base.lastIndexOf(u'/') + 1);
    return QDir::cleanPath(folder + target);
}

QString RelsOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

struct TRelation {
    QString id;
    QString type;
    QString target;
};

// The relations of a part in their order; a part without any has none. False
// when they cannot be read: a workbook whose sheets cannot be found is damaged,
// not empty.
bool ReadRelations(const TZipArchive& zip, const QString& part, QList<TRelation>* relations) {
    const QString rels = RelsOf(part);
    if (!zip.Has(rels))
        return true;
    QByteArray bytes;
    if (!zip.ReadAll(rels, &bytes))
        return false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const auto a = xml.attributes();
        relations->append({a.value(QLatin1String("Id")).toString(),
                           a.value(QLatin1String("Type")).toString(),
                           ResolvePart(part, a.value(QLatin1String("Target")).toString())});
    }
    return !xml.hasError();
}

QString FirstTarget(const QList<TRelation>& relations, QLatin1String typeEnd) {
    for (const TRelation& r : relations)
        if (r.type.endsWith(typeEnd))
            return r.target;
    return {};
}

enum class TParse { Ok, Damaged, TooLarge, Cancelled };

TReadResult ResultOf(TParse parse, const QString& name) {
    switch (parse) {
    case TParse::Ok:
        return {};
    case TParse::Cancelled:
        return {TReadStatus::Cancelled, {}};
    case TParse::TooLarge:
        return TooLarge(name);
    case TParse::Damaged:
        break;
    }
    return Damaged(name);
}

// Handlers see local names, the prefix dropped, whatever prefix the producer
// chose.
class TSaxHandler {
public:
    virtual ~TSaxHandler() = default;
    virtual void Start(std::string_view name, const char** attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view text) = 0;
    // Set by a handler to end the parse so; the rest is not read.
    TParse stop = TParse::Ok;
};

std::string_view LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

std::string_view AttributeOf(const char** attributes, std::string_view local) {
    for (; *attributes != nullptr; attributes += 2)
        if (LocalName(attributes[0]) == local)
            return attributes[1];
    return {};
}

// The leading number of an attribute, saturated; 0 without one.
qint64 ToInt(std::string_view text) {
    qint64 value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec ==
        std::errc::result_out_of_range)
        return text.starts_with('-') ? std::numeric_limits<qint64>::min()
                                     : std::numeric_limits<qint64>::max();
    return value;
}

// Text of a cell as it streams in; false once it is longer than a cell can be.
bool AppendCellText(std::string& to, std::string_view text) {
    if (text.size() > kMaxCellBytes - to.size())
        return false;
    to.append(text);
    return true;
}

// Expat's own memory, capped per thread: a tag, name or comment of many
// megabytes (kept whole, and scanned again for every block that follows) or
// nesting without end stops the parse instead of growing the process.
constexpr std::size_t kMaxXmlMemory = 8 << 20;
thread_local std::size_t t_xmlMemory = 0;

struct alignas(std::max_align_t) TXmlBlock {
    std::size_t size;
};

void* XmlMalloc(std::size_t size) {
    if (size > kMaxXmlMemory - t_xmlMemory)
        return nullptr;
    auto* block = static_cast<TXmlBlock*>(std::malloc(sizeof(TXmlBlock) + size));
    if (block == nullptr)
        return nullptr;
    block->size = size;
    t_xmlMemory += size;
    return block + 1;
}

void XmlFree(void* data) {
    if (data == nullptr)
        return;
    TXmlBlock* block = static_cast<TXmlBlock*>(data) - 1;
    t_xmlMemory -= block->size;
    std::free(block);
}

void* XmlRealloc(void* data, std::size_t size) {
    if (data == nullptr)
        return XmlMalloc(size);
    TXmlBlock* block = static_cast<TXmlBlock*>(data) - 1;
    const std::size_t old = block->size;
    if (size > old && size - old > kMaxXmlMemory - t_xmlMemory)
        return nullptr;
    auto* moved = static_cast<TXmlBlock*>(std::realloc(block, sizeof(TXmlBlock) + size));
    if (moved == nullptr)
        return nullptr;
    moved->size = size;
    t_xmlMemory = t_xmlMemory - old + size;
    return moved + 1;
}

// Streams XML through expat (QXmlStreamReader takes several times as long on
// a sheet of a million rows). Every element and attribute counts against the
// budget. A document type is refused: no workbook part has one, and its
// entities could multiply the text. afterChunk runs after each block of
// input; false cancels.
TParse ParseXml(QIODevice& input, TSaxHandler& handler, TBudget& budget,
                const std::function<bool()>& afterChunk) {
    static const XML_Memory_Handling_Suite memory{XmlMalloc, XmlRealloc, XmlFree};
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(
        XML_ParserCreate_MM(nullptr, &memory, nullptr), XML_ParserFree);
    if (!parser)
        return TParse::TooLarge;
    struct TContext {
        XML_Parser parser;
        TSaxHandler& handler;
        TBudget& budget;
        // Ends the parse; expat may still call back for what it has read.
        void Stop(TParse why) {
            if (handler.stop == TParse::Ok)
                handler.stop = why;
            XML_StopParser(parser, XML_FALSE);
        }
    } context{parser.get(), handler, budget};
    XML_SetUserData(parser.get(), &context);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const char* name, const char** attributes) {
            auto* c = static_cast<TContext*>(data);
            if (c->handler.stop != TParse::Ok)
                return;
            qint64 marks = 1;
            for (const char** a = attributes; *a != nullptr; a += 2)
                ++marks;
            if (!c->budget.TakeMarks(marks))
                return c->Stop(TParse::TooLarge);
            c->handler.Start(LocalName(name), attributes);
            if (c->handler.stop != TParse::Ok)
                c->Stop(c->handler.stop);
        },
        [](void* data, const char* name) {
            auto* c = static_cast<TContext*>(data);
            if (c->handler.stop != TParse::Ok)
                return;
            c->handler.End(LocalName(name));
            if (c->handler.stop != TParse::Ok)
                c->Stop(c->handler.stop);
        });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const char* text, int length) {
        auto* c = static_cast<TContext*>(data);
        if (c->handler.stop != TParse::Ok)
            return;
        c->handler.Text(std::string_view(text, size_t(length)));
        if (c->handler.stop != TParse::Ok)
            c->Stop(c->handler.stop);
    });
    XML_SetStartDoctypeDeclHandler(parser.get(),
                                   [](void* data, const char*, const char*, const char*, int) {
                                       static_cast<TContext*>(data)->Stop(TParse::Damaged);
                                   });
    constexpr int kChunk = 1 << 16;
    for (;;) {
        void* buffer = XML_GetBuffer(parser.get(), kChunk);
        if (buffer == nullptr)
            return TParse::TooLarge; // expat's memory cap
        const qint64 n = input.read(static_cast<char*>(buffer), kChunk);
        const bool parsed =
            n >= 0 && XML_ParseBuffer(parser.get(), int(n), n == 0) == XML_STATUS_OK;
        if (handler.stop != TParse::Ok)
            return handler.stop;
        if (budget.Exceeded() || (n >= 0 && XML_GetErrorCode(parser.get()) == XML_ERROR_NO_MEMORY))
            return TParse::TooLarge;
        if (!parsed)
            return TParse::Damaged;
        if (n == 0)
            return TParse::Ok;
        if (afterChunk && !afterChunk())
            return TParse::Cancelled;
    }
}

// Shared strings: the text of each <si>, runs joined, phonetic runs left out.
class TSharedStrings : public TSaxHandler {
public:
    explicit TSharedStrings(QStringList& strings) : m_strings(strings) {}
    void Start(std::string_view name, const char**) override {
        if (name == "si") {
            m_text.clear();
        } else if (name == "rPh") {
            ++m_phonetic;
        } else if (name == "t") {
            m_capture = m_phonetic == 0;
        }
    }
    void End(std::string_view name) override {
        if (name == "t") {
            m_capture = false;
        } else if (name == "rPh") {
            --m_phonetic;
        } else if (name == "si") {
            QString text = DecodeOoxmlEscapes(QString::fromUtf8(m_text));
            m_chars += text.size() + kEntryChars;
            if (m_chars > kMaxSharedChars)
                stop = TParse::TooLarge;
            else
                m_strings.append(std::move(text));
        }
    }
    void Text(std::string_view text) override {
        if (m_capture && !AppendCellText(m_text, text))
            stop = TParse::TooLarge;
    }

private:
    QStringList& m_strings;
    std::string m_text;
    qint64 m_chars = 0;
    int m_phonetic = 0;
    bool m_capture = false;
};

// Column number of a reference such as "AB12"; 0 when it has no letters.
int ColumnOfRef(std::string_view ref) {
    int col = 0;
    for (const char c : ref) {
        const char lower = char(c | 0x20);
        if (lower < 'a' || lower > 'z')
            break;
        col = col * 26 + (lower - 'a' + 1);
        if (col > kMaxCols)
            return kMaxCols + 1;
    }
    return col;
}

// The index of a shared string: digits only, within the table.
std::optional<qsizetype> SharedIndex(std::string_view text, qsizetype count) {
    qsizetype index = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, index);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || index < 0 ||
        index >= count)
        return std::nullopt;
    return index;
}

// Cells of a worksheet part: <row r> of <c r t> holding <v> or <is>.
class TXlsxSheet : public TSaxHandler {
public:
    TXlsxSheet(TRowFeeder& feeder, const QStringList& shared)
        : m_feeder(feeder), m_shared(shared) {}

    void Start(std::string_view name, const char** attributes) override {
        if (name == "row") {
            const qint64 r = ToInt(AttributeOf(attributes, "r"));
            m_row = std::min(r > 0 ? r : m_row + 1, kMaxRows + 1);
            m_col = 0;
        } else if (name == "c") {
            const int c = ColumnOfRef(AttributeOf(attributes, "r"));
            m_col = c > 0 ? c : m_col + 1;
            m_type = AttributeOf(attributes, "t");
            m_value.clear();
            m_inCell = true;
            m_hasValue = false;
        } else if (!m_inCell) {
            return;
        } else if (name == "v") {
            m_capture = m_hasValue = true;
        } else if (name == "is") {
            m_inInline = m_hasValue = true;
        } else if (name == "rPh") {
            ++m_phonetic;
        } else if (name == "t") {
            m_capture = m_inInline && m_phonetic == 0;
        }
    }
    void End(std::string_view name) override {
        if (name == "v" || name == "t") {
            m_capture = false;
        } else if (name == "rPh") {
            --m_phonetic;
        } else if (name == "is") {
            m_inInline = false;
        } else if (name == "c") {
            m_inCell = false;
            if (m_hasValue)
                AddCell();
        } else if (name == "row") {
            if (!m_feeder.EndRow(m_row))
                stop = TParse::TooLarge;
        }
    }
    void Text(std::string_view text) override {
        if (m_capture && !AppendCellText(m_value, text))
            stop = TParse::TooLarge;
    }

private:
    void AddCell() {
        QString text;
        if (m_type == "s") {
            // A cell naming a string the table lacks: reading it as another
            // string, or as none, would change the book unnoticed.
            const auto index = SharedIndex(m_value, m_shared.size());
            if (!index) {
                stop = TParse::Damaged;
                return;
            }
            text = m_shared.at(*index);
        } else if (m_type == "b") {
            text = m_value == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (m_type == "str" || m_type == "inlineStr") {
            text = DecodeOoxmlEscapes(QString::fromUtf8(m_value));
        } else if (m_type.empty() || m_type == "n") {
            text = NumberText(m_value);
        } else {
            text = QString::fromUtf8(m_value); // errors, ISO dates
        }
        if (!m_feeder.Add(m_col, std::move(text)))
            stop = TParse::TooLarge;
    }

    TRowFeeder& m_feeder;
    const QStringList& m_shared;
    qint64 m_row = 0;
    int m_col = 0;
    std::string m_type;
    std::string m_value;
    int m_phonetic = 0;
    bool m_inCell = false;
    bool m_inInline = false;
    bool m_hasValue = false;
    bool m_capture = false;
};

// content.xml of an ODS: tables of rows of cells, both possibly repeated.
// Numbers come from their value, so a narrow column's rounding does not count.
class TOdsContent : public TSaxHandler {
public:
    explicit TOdsContent(TRowFeeder& feeder) : m_feeder(feeder) {}

    void Start(std::string_view name, const char** attributes) override {
        if (m_annotation > 0) {
            m_annotation += name == "annotation";
        } else if (name == "table") {
            m_row = 0;
        } else if (name == "table-row") {
            const qint64 repeat = ToInt(AttributeOf(attributes, "number-rows-repeated"));
            m_rowRepeat = std::clamp<qint64>(repeat, 1, kMaxRows);
            ++m_row;
            m_col = 0;
            m_cells.clear();
        } else if (name == "table-cell" || name == "covered-table-cell") {
            const qint64 repeat = ToInt(AttributeOf(attributes, "number-columns-repeated"));
            m_colRepeat = int(std::clamp<qint64>(repeat, 1, kMaxCols));
            m_float = AttributeOf(attributes, "value-type") == "float";
            m_value = AttributeOf(attributes, "value");
            m_text.clear();
            m_paragraphs = 0;
            m_inCell = true;
        } else if (!m_inCell) {
            return;
        } else if (name == "annotation") {
            m_annotation = 1;
        } else if (name == "p" && m_paragraphs++ > 0) {
            AddText("\n");
        } else if (name == "s") {
            const qint64 count = std::clamp<qint64>(ToInt(AttributeOf(attributes, "c")), 1, 1024);
            AddText(std::string(size_t(count), ' '));
        } else if (name == "tab") {
            AddText("\t");
        } else if (name == "line-break") {
            AddText("\n");
        }
    }
    void End(std::string_view name) override {
        if (m_annotation > 0) {
            m_annotation -= name == "annotation";
        } else if (name == "table-cell" || name == "covered-table-cell") {
            m_inCell = false;
            const QString text =
                (m_float && !m_value.empty() ? NumberText(m_value) : QString::fromUtf8(m_text))
                    .trimmed();
            if (!text.isEmpty())
                for (int k = 1; k <= m_colRepeat && m_col + k <= kMaxCols; ++k)
                    m_cells.emplace_back(m_col + k, text);
            m_col = std::min(m_col + m_colRepeat, kMaxCols);
        } else if (name == "table-row") {
            for (qint64 k = 0; k < m_rowRepeat && !m_cells.empty(); ++k) {
                for (const auto& [c, text] : m_cells)
                    if (!m_feeder.Add(c, text)) {
                        stop = TParse::TooLarge;
                        return;
                    }
                if (!m_feeder.EndRow(m_row + k)) {
                    stop = TParse::TooLarge;
                    return;
                }
            }
            m_row += m_rowRepeat - 1;
        } else if (name == "table") {
            m_feeder.EndSheet();
        }
    }
    void Text(std::string_view text) override {
        if (m_inCell && m_annotation == 0)
            AddText(text);
    }

private:
    void AddText(std::string_view text) {
        if (!AppendCellText(m_text, text))
            stop = TParse::TooLarge;
    }

    TRowFeeder& m_feeder;
    std::vector<std::pair<int, QString>> m_cells; // of the current row, to repeat it
    qint64 m_row = 0;
    qint64 m_rowRepeat = 1;
    int m_col = 0;
    int m_colRepeat = 1;
    int m_paragraphs = 0;
    int m_annotation = 0;
    bool m_inCell = false;
    bool m_float = false;
    std::string m_value;
    std::string m_text;
};

// The readers of the parts, whether they come from a zip or straight from memory.
TParse ReadSharedStrings(QIODevice& input, TBudget& budget, QStringList* strings,
                         const std::function<bool()>& afterChunk) {
    TSharedStrings handler(*strings);
    return ParseXml(input, handler, budget, afterChunk);
}

TParse ReadXlsxSheet(QIODevice& input, TBudget& budget, TRowFeeder& feeder,
                     const QStringList& shared, const std::function<bool()>& afterChunk) {
    TXlsxSheet handler(feeder, shared);
    const TParse parse = ParseXml(input, handler, budget, afterChunk);
    if (parse == TParse::Ok)
        feeder.EndSheet();
    return parse;
}

TParse ReadOdsContent(QIODevice& input, TBudget& budget, TRowFeeder& feeder,
                      const std::function<bool()>& afterChunk) {
    TOdsContent handler(feeder);
    return ParseXml(input, handler, budget, afterChunk);
}

class TZipReader {
public:
    TZipReader(const TZipArchive& zip, const QString& name, TSheetSink& sink,
               const TReadProgress& progress)
        : m_zip(zip), m_name(name), m_feeder(sink), m_progress(progress) {}

    TReadResult ReadXlsx();
    TReadResult ReadOds();

private:
    // Streams one part through reader; the share done goes from `from` to `to`.
    template <class Reader> TParse Stream(const QString& part, int from, int to, Reader reader);
    // A part that could not be read: over the limits or damaged.
    TReadResult Broken() const {
        return ResultOf(m_zip.Budget().Exceeded() ? TParse::TooLarge : TParse::Damaged, m_name);
    }

    const TZipArchive& m_zip;
    QString m_name;
    TRowFeeder m_feeder;
    const TReadProgress& m_progress;
};

template <class Reader>
TParse TZipReader::Stream(const QString& part, int from, int to, Reader reader) {
    const auto file = m_zip.Open(part);
    if (!file)
        return m_zip.Budget().Exceeded() ? TParse::TooLarge : TParse::Damaged;
    const auto report = [&] {
        const qint64 size = file->Size();
        if (!m_progress || size <= 0)
            return true;
        const qint64 done = std::min(file->Done(), size);
        return m_progress(from + int((to - from) * done / size));
    };
    return reader(*file, m_zip.Budget(), report);
}

TReadResult TZipReader::ReadXlsx() {
    // The package's own relations name the workbook part.
    QList<TRelation> root;
    if (!ReadRelations(m_zip, QString(), &root))
        return Broken();
    QString workbook = FirstTarget(root, QLatin1String("/officeDocument"));
    if (workbook.isEmpty())
        workbook = QStringLiteral("xl/workbook.xml");
    QByteArray bytes;
    QList<TRelation> relations;
    if (!m_zip.ReadAll(workbook, &bytes) || !ReadRelations(m_zip, workbook, &relations))
        return Broken();
    QStringList shared;
    const QString sharedPart = FirstTarget(relations, QLatin1String("/sharedStrings"));
    // Without shared strings every text is inline.
    if (!sharedPart.isEmpty() && m_zip.Has(sharedPart)) {
        const TParse parse =
            Stream(sharedPart, 0, 0, [&](QIODevice& in, TBudget& budget, const auto& report) {
                return ReadSharedStrings(in, budget, &shared, report);
            });
        if (parse != TParse::Ok)
            return ResultOf(parse, m_name);
    }
    QHash<QString, TRelation> byId;
    for (const TRelation& r : relations)
        if (!byId.contains(r.id))
            byId.insert(r.id, r);
    // Each sheet once, however often the workbook lists it.
    QStringList sheets;
    QSet<QString> listed;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const auto id =
            std::find_if(attributes.cbegin(), attributes.cend(), [](const QXmlStreamAttribute& a) {
                return a.name() == u"id" && !a.prefix().isEmpty();
            });
        const auto relation =
            id != attributes.cend() ? byId.constFind(id->value().toString()) : byId.cend();
        if (relation == byId.cend())
            return Damaged(m_name);
        // Chart sheets hold no cells.
        if (relation->type.endsWith(QLatin1String("/worksheet")) &&
            !listed.contains(relation->target)) {
            listed.insert(relation->target);
            sheets << relation->target;
        }
    }
    if (xml.hasError())
        return Damaged(m_name);
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const TParse parse =
            Stream(sheets.at(i), int(100 * i / sheets.size()), int(100 * (i + 1) / sheets.size()),
                   [&](QIODevice& in, TBudget& budget, const auto& report) {
                       return ReadXlsxSheet(in, budget, m_feeder, shared, report);
                   });
        if (parse != TParse::Ok)
            return ResultOf(parse, m_name);
    }
    return {};
}

TReadResult TZipReader::ReadOds() {
    return ResultOf(Stream(QStringLiteral("content.xml"), 0, 100,
                           [&](QIODevice& in, TBudget& budget, const auto& report) {
                               return ReadOdsContent(in, budget, m_feeder, report);
                           }),
                    m_name);
}

// freexl trusts the lengths written inside a workbook: a damaged .xls can make
// it read past its buffers. It therefore runs in a child process that sends the
// cells through a pipe; a child that dies leaves a damaged file, never a crashed
// program. The child touches nothing but freexl, the pipe and _exit, so a lock
// another thread held at the fork cannot stop it.

} // namespace

static TReadResult ReadZipped(const TZipArchive& zip, const QString& name, TSheetSink& sink,
                              const TReadProgress& progress) {
    if (!zip.IsOpen())
        return Damaged(name);
    TZipReader reader(zip, name, sink, progress);
    QByteArray mimetype;
    if (zip.ReadAll(QStringLiteral("mimetype"), &mimetype) &&
        mimetype.trimmed() == "application/vnd.oasis.opendocument.spreadsheet")
        return reader.ReadOds();
    if (zip.Has(QStringLiteral("[Content_Types].xml")))
        return reader.ReadXlsx();
    return ReadFailed(QStringLiteral("ErrNotSpreadsheet"),
                      QStringLiteral("The file %s is not a spreadsheet (xlsx, xls or ods)."), name);
}

TReadResult ReadZippedBytes(const QByteArray& bytes, const QString& name, TSheetSink& sink,
                            const TReadProgress& progress) {
    TBudget budget(bytes.size());
    return ReadZipped(TZipArchive(bytes, budget), name, sink, progress);
}

TReadResult ReadXlsxParts(const QByteArray& sharedStrings, const QByteArray& sheet,
                          TSheetSink& sink) {
    TBudget budget(sharedStrings.size() + sheet.size());
    QStringList shared;
    QBuffer in;
    in.setData(sharedStrings);
    in.open(QIODevice::ReadOnly);
    TParse parse =
        sharedStrings.isEmpty() ? TParse::Ok : ReadSharedStrings(in, budget, &shared, {});
    if (parse == TParse::Ok) {
        in.close();
        in.setData(sheet);
        in.open(QIODevice::ReadOnly);
        TRowFeeder feeder(sink);
        parse = ReadXlsxSheet(in, budget, feeder, shared, {});
    }
    return ResultOf(parse, QString());
}

TReadResult ReadOdsParts(const QByteArray& content, TSheetSink& sink) {
    TBudget budget(content.size());
    QBuffer in;
    in.setData(content);
    in.open(QIODevice::ReadOnly);
    TRowFeeder feeder(sink);
    return ResultOf(ReadOdsContent(in, budget, feeder, {}), QString());
}

TReadResult ReadFile(const QString& path, TSheetSink& sink, const TReadProgress& progress) {
    QFile file;
    switch (OpenRegularFile(path, file)) {
    case TFileRead::Ok:
        break;
    case TFileRead::NotRegular:
        return ReadFailed(QStringLiteral("ErrNotRegular"),
                          QStringLiteral("%s is not a regular file."), path);
    default:
        return ReadFailed(QStringLiteral("ErrRead"), QStringLiteral("Cannot read the file %s."),
                          path);
    }
    const QByteArray magic = file.peek(8);
    if (magic.startsWith("PK\x03\x04")) {
        TBudget budget(file.size());
        file.close();
        return ReadZipped(TZipArchive(path, budget), path, sink, progress);
    }
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        file.close();
        return ReadXls(path, sink, progress);
    }
    if (magic.isEmpty())
        return ReadFailed(QStringLiteral("ErrEmpty"), QStringLiteral("The file %s is empty."),
                          path);
    return ReadFailed(QStringLiteral("ErrNotSpreadsheet"),
                      QStringLiteral("The file %s is not a spreadsheet (xlsx, xls or ods)."), path);
}
