#include "service/decoders.h"

#include "core/veluralng.h"
#include "service/answerjson.h"
#include "service/money.h"
#include "service/sendtypes.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using TJsonValue = TAnswerJson::TValue;
using TPiece = TAnswerJson::TPiece;
using TType = TAnswerJson::TType;
using TTake = TAnswerJson::TPartSink::TTake;

// Each decoder's own codes, so a code tells which answer failed and how; the
// bands line up with the help topics of the error texts.
struct TCodeBand {
    int initial;  // also the result when nothing more specific applies
    int empty;    // empty answer text
    int notJson;  // not JSON, not an object, and not a number either
    int badCode;  // error answer whose "code" is not an integer
    int noCode;   // error answer without "code"
    int noResult; // no "result" member
};

constexpr TCodeBand kBalanceBand{-412, -409, -408, -411, -410, -406};
constexpr TCodeBand kCampaignPriceBand{-436, -437, -442, -438, -439, -441};
// A JSON object is never a number, so the no-result rule of reading the whole
// text as a number always falls back to -449 and -434.
constexpr TCodeBand kSendSmsGroupBand{-443, -445, -450, -446, -447, -449};
constexpr TCodeBand kCreateCampaignBand{-429, -430, -435, -431, -432, -434};
constexpr TCodeBand kAddressBookBand{-413, -414, -418, -415, -416, -417};
constexpr TCodeBand kPhoneListBand{-421, -422, -427, -424, -425, -426};
constexpr TCodeBand kNewIdBand{-467, -468, -473, -469, -470, -472};
constexpr TCodeBand kSuccessfulBand{-460, -461, -466, -462, -463, -465};
constexpr TCodeBand kDeliveryBand{-451, -452, -458, -454, -455, -457};
constexpr TCodeBand kCommonBand{-474, -475, -481, -477, -478, -474};
constexpr TCodeBand kCommonResultBand{-474, -475, -481, -477, -478, -480};

// Decoder-specific codes.
constexpr int kBalanceIncomplete = -407;
constexpr int kAddressBookNoTable = -420;
constexpr int kPhoneListNoTable = -428;
constexpr int kPriceMissing = -440;
constexpr int kSendIdMissing = -448;
constexpr int kCampaignIncomplete = -433;
constexpr int kDeliveryIncomplete = -456;
constexpr int kNewIdMissing = -471;
constexpr int kSuccessfulMissing = -464;
constexpr int kCommonMissing = -480;
constexpr int kCommonNotArray = -479;
// getException's "no exceptions on this account".
constexpr int kNoExceptions = 256;

enum class TEnvelope { Failed, ServiceError, Open };

const QLatin1StringView kResult("result");
// The members of the root that every answer may need besides its body.
constexpr std::array kEnvelopeMembers{QLatin1StringView("error"), QLatin1StringView("code")};

// The bytes the decoders read: without a leading byte order mark, as a QString
// made of them has it.
QByteArrayView WithoutBom(QByteArrayView utf8) {
    const QByteArrayView bom("\xEF\xBB\xBF");
    return utf8.startsWith(bom) ? utf8.sliced(bom.size()) : utf8;
}

// A number too long for any real answer: read as none, so no copy of it is
// made to find that out.
constexpr size_t kMaxNumberBytes = 4096;

// The answer read as one whole number, as QString::fromUtf8(utf8).trimmed()
// .toInt() reads it; the engine's failures ("599") come as such answers. Only
// a short text is copied: a long one is a number only as a sign and digits.
std::optional<int> AnswerNumber(QByteArrayView utf8) {
    QByteArrayView text = TrimmedUtf8(WithoutBom(utf8));
    // A byte order mark past the start is a character of the text, no blank.
    if (text.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    QByteArray digits;
    constexpr qsizetype kShort = 64;
    if (text.size() > kShort) {
        const qsizetype sign = text.startsWith('+') || text.startsWith('-') ? 1 : 0;
        qsizetype first = sign;
        while (first < text.size() - 1 && text[first] == '0')
            ++first;
        digits = text.first(sign).toByteArray() + text.sliced(first).toByteArray();
        const bool plain = std::all_of(digits.cbegin() + sign, digits.cend(),
                                       [](char c) { return c >= '0' && c <= '9'; });
        if (!plain || digits.size() > kShort)
            return std::nullopt;
        text = digits;
    }
    bool isNumber = false;
    const int number = QString::fromUtf8(text).trimmed().toInt(&isNumber);
    return isNumber ? std::optional<int>(number) : std::nullopt;
}

// The steps every answer shares, on its bytes (a byte order mark and all);
// parse reads them into doc.
// Open: body holds the member to decode.
template <class Parse>
TEnvelope OpenEnvelopeWith(QByteArrayView utf8, const TCodeBand& band, TAnswer& answer,
                           TAnswerJson& doc, TJsonValue& body, QLatin1StringView member,
                           Parse parse) {
    answer = {false, band.initial, {}};
    if (WithoutBom(utf8).isEmpty()) {
        answer.code = band.empty;
        return TEnvelope::Failed;
    }
    if (!parse(utf8) || !doc.Root().IsObject()) {
        answer.code = AnswerNumber(utf8).value_or(band.notJson);
        return TEnvelope::Failed;
    }
    const TJsonValue root = doc.Root();
    const TJsonValue error = root.Member(QLatin1StringView("error"));
    if (!error.IsUndefined()) {
        answer.refused = true;
        answer.text = error.Text();
        const TJsonValue code = root.Member(QLatin1StringView("code"));
        if (code.IsUndefined()) {
            answer.code = band.noCode;
        } else {
            bool isNumber = false;
            const int value = code.Text().toInt(&isNumber);
            answer.code = isNumber ? value : band.badCode;
        }
        return TEnvelope::ServiceError;
    }
    body = root.Member(member);
    if (body.IsUndefined()) {
        answer.code = band.noResult;
        return TEnvelope::Failed;
    }
    return TEnvelope::Open;
}

// The envelope of an answer held as text, read whole into doc. The text is
// what QString::fromUtf8 made of the answer, which drops one leading byte
// order mark: one still at its start was a second, which is no JSON.
TEnvelope OpenEnvelope(const QString& text, const TCodeBand& band, TAnswer& answer,
                       TAnswerJson& doc, TJsonValue& body, QLatin1StringView member = kResult) {
    QByteArray bytes;
    if (!text.isEmpty())
        bytes = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    return OpenEnvelopeWith(bytes, band, answer, doc, body, member,
                            [&doc](QByteArrayView utf8) { return doc.Parse(utf8); });
}

// The envelope of an answer's bytes, its body going to sink as it is read;
// type says what the body is.
TEnvelope OpenStreamed(const QByteArray& bytes, const TCodeBand& band, TAnswer& answer,
                       TAnswerJson::TPartSink& sink, TType& type,
                       QLatin1StringView member = kResult) {
    TAnswerJson doc;
    TJsonValue body;
    const TEnvelope envelope =
        OpenEnvelopeWith(bytes, band, answer, doc, body, member, [&](QByteArrayView text) {
            return doc.Parse(text, kEnvelopeMembers, member, sink);
        });
    type = body.Type();
    return envelope;
}

TAnswer Succeeded(TAnswer answer) {
    answer.ok = true;
    answer.code = 0;
    return answer;
}

// A value read whole or a piece handed over while reading.
template <class V> QString WithoutQuotes(const V& value) {
    return value.Text().remove(u'"');
}

// Number of a numeric JSON value or of a text that reads as one.
template <class V> std::optional<double> NumberOf(const V& value) {
    if constexpr (std::is_same_v<V, TPiece>) {
        if (value.Bytes().size() > kMaxNumberBytes)
            return std::nullopt;
    }
    if (value.IsNumber() || value.IsString())
        return ServiceNumber(value.Text());
    return std::nullopt;
}

// Number of a numeric JSON value only.
std::optional<double> StrictNumberOf(const TJsonValue& value) {
    return value.IsNumber() ? ServiceNumber(value.Text()) : std::nullopt;
}

enum class TSign { Any, NotNegative };

// A number field the answer stands on: finite, within what any sum or count
// can be (so totals of many answers stay finite), and not negative where only
// an amount or a count makes sense. An object, an array, "NaN" or "inf" there
// is no number, and fails the answer instead of reading as 0.
std::optional<double> Checked(std::optional<double> number, TSign sign) {
    constexpr double kLimit = 1.0e15;
    if (!number || std::abs(*number) > kLimit || (sign == TSign::NotNegative && *number < 0))
        return std::nullopt;
    return number;
}

// A number or a text that reads as one.
template <class V> std::optional<double> FieldNumber(const V& value, TSign sign) {
    return Checked(NumberOf(value), sign);
}

// An id as the service writes one: a number or a text that is not blank; where
// several new phones are added at once, a non-empty array of those. An object,
// true or null is no id.
bool IsId(const TJsonValue& value, bool several = false) {
    if (value.IsNumber())
        return true;
    if (value.IsString())
        return !value.Text().trimmed().isEmpty();
    if (!several || !value.IsArray() || value.Size() == 0)
        return false;
    bool all = true;
    value.ForEachElement([&all](const TJsonValue& element) { all = all && IsId(element); });
    return all;
}

// The last value of a member that is read as a number, kept while the answer
// is read. An array or object is kept as what it is, not as its text, and a
// text longer than any number as no number.
class TLastNumber {
public:
    void Set(const TPiece& piece) {
        m_type = piece.Type();
        m_truth = piece.IsTrue();
        m_text.clear();
        if (piece.Bytes().size() > kMaxNumberBytes)
            m_type = TType::Object;
        else if (m_type != TType::Array && m_type != TType::Object)
            m_text = piece.Bytes();
    }
    TPiece Piece() const { return TPiece(m_type, m_text, m_truth); }

private:
    TType m_type = TType::Undefined;
    bool m_truth = false;
    std::string m_text;
};

TAnswer ParseAmount(const QString& text, QLatin1StringView member, TSign sign, QString& amount,
                    QString& currency) {
    amount.clear();
    currency.clear();
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue result;
    if (OpenEnvelope(text, kBalanceBand, answer, doc, result) != TEnvelope::Open)
        return answer;
    // An amount that is there but no number counts as missing.
    const TJsonValue value = result.Member(member);
    if (!FieldNumber(value, sign) || !result.Has(QLatin1StringView("currency"))) {
        answer.code = kBalanceIncomplete;
        return answer;
    }
    amount = value.Text();
    currency = WithoutQuotes(result.Member(QLatin1StringView("currency")));
    answer.text = amount + u' ' + currency;
    return Succeeded(answer);
}

// Whether a cell of "fields" names the column: its text, trimmed, equal
// without regard to case. A long text is never a column's name.
bool NamesColumn(const TPiece& field, QLatin1StringView column) {
    if (field.Type() != TType::String && field.Type() != TType::Number)
        return false;
    const QByteArrayView text =
        TrimmedUtf8(QByteArrayView(field.Bytes().data(), qsizetype(field.Bytes().size())));
    constexpr qsizetype kLongestName = 64;
    return text.size() <= kLongestName &&
           QString::fromUtf8(text).trimmed().compare(column, Qt::CaseInsensitive) == 0;
}

// A "fields"/"data" table of the answer's result, read while the answer is
// read: the place of each wanted column in the last "fields", and the rows of
// the last "data", read with the fields given before them, or with the fields
// known from an earlier reading. Only the wanted cells of a row are kept, so a
// book of a million phones never stands as a whole document.
template <class Row> class TTableSink final : public TAnswerJson::TPartSink {
public:
    // For each wanted column its place in a row, -1 when no field names it.
    using TPlaces = std::vector<qsizetype>;

    TTableSink(std::span<const QLatin1StringView> columns, Row& row,
               const std::function<void()>& restart, std::optional<TPlaces> known)
        : m_columns(columns), m_row(row), m_restart(restart), m_known(std::move(known)),
          m_cells(columns.size()) {}

    TTake Begin(TType type) override {
        m_restart();
        m_fields.reset();
        m_dataFields.reset();
        m_fieldsArray = m_dataArray = false;
        m_count = 0;
        m_depth = type == TType::Object ? 1 : 0;
        return m_depth == 1 ? TTake::Parts : TTake::Skip;
    }
    TTake Open(std::string_view name, std::uint32_t index, TType type) override {
        if (m_depth == 1) {
            Member(name, type);
            if (type != TType::Array || m_part == TPart::Other)
                return TTake::Skip;
        } else if (m_depth == 2) {
            // A row: an array, and only while its columns are known.
            if (m_part != TPart::Data || type != TType::Array || !m_dataFields)
                return TTake::Skip;
            std::fill(m_cells.begin(), m_cells.end(), QString());
        } else {
            return Wanted(index) ? TTake::Whole : TTake::Skip;
        }
        ++m_depth;
        return TTake::Parts;
    }
    void Take(std::string_view name, std::uint32_t index, const TPiece& piece) override {
        if (m_depth == 1) {
            Member(name, piece.Type());
        } else if (m_depth == 2 && m_part == TPart::Fields) {
            for (size_t c = 0; c < m_columns.size(); ++c) {
                if (m_reading[c] < 0 && NamesColumn(piece, m_columns[c]))
                    m_reading[c] = index;
            }
        } else if (m_depth == 3) {
            for (size_t c = 0; c < m_columns.size(); ++c) {
                if ((*m_dataFields)[c] == qsizetype(index))
                    m_cells[c] = piece.Text();
            }
        }
    }
    void Close() override {
        if (m_depth == 3) {
            m_row([this](size_t column) { return m_cells[column]; });
            ++m_count;
        } else if (m_depth == 2 && m_part == TPart::Fields) {
            m_fields = m_reading;
        }
        --m_depth;
    }

    // Whether the last "fields" and "data" are arrays.
    bool IsTable() const { return m_fieldsArray && m_dataArray; }
    // Whether the rows were read with the last "fields"; if not, they are
    // read again knowing them.
    bool Confirmed() const { return m_dataFields && m_fields && *m_dataFields == *m_fields; }
    const std::optional<TPlaces>& Fields() const { return m_fields; }
    qsizetype Count() const { return m_count; }

private:
    enum class TPart { Other, Fields, Data };

    // A member of the result begins.
    void Member(std::string_view name, TType type) {
        const bool array = type == TType::Array;
        m_part = TPart::Other;
        if (name == "fields") {
            m_fieldsArray = array;
            m_part = TPart::Fields;
            m_reading.assign(m_columns.size(), -1);
        } else if (name == "data") {
            m_dataArray = array;
            m_part = TPart::Data;
            m_restart();
            m_count = 0;
            m_dataFields = m_known ? m_known : m_fields;
        }
    }
    bool Wanted(std::uint32_t index) const {
        return std::find(m_dataFields->begin(), m_dataFields->end(), qsizetype(index)) !=
               m_dataFields->end();
    }

    std::span<const QLatin1StringView> m_columns;
    Row& m_row;
    const std::function<void()>& m_restart;
    const std::optional<TPlaces> m_known;
    std::optional<TPlaces> m_fields;     // of the last "fields" so far
    std::optional<TPlaces> m_dataFields; // those the last "data" is read with
    TPlaces m_reading;                   // of the "fields" being read
    bool m_fieldsArray = false;
    bool m_dataArray = false;
    TPart m_part = TPart::Other;
    int m_depth = 0; // of the values taken by parts: 1 in the result
    std::vector<QString> m_cells;
    qsizetype m_count = 0;
};

// Runs row(value) for every array row of a table answer, value(c) giving the
// text of column c. Success needs at least one such row; an empty book list
// keeps the decoder's initial code. restart empties what row has filled: the
// answer may fail after its rows.
template <class Row>
TAnswer ReadTableAnswer(const QByteArray& bytes, const TCodeBand& band, int noTable,
                        std::span<const QLatin1StringView> columns, Row row,
                        const std::function<void()>& restart) {
    TAnswer answer;
    std::optional<std::vector<qsizetype>> known;
    for (;;) {
        TTableSink sink(columns, row, restart, known);
        TType type = TType::Undefined;
        if (OpenStreamed(bytes, band, answer, sink, type) != TEnvelope::Open) {
            restart();
            return answer;
        }
        if (!sink.IsTable()) {
            restart();
            answer.code = noTable;
            return answer;
        }
        // Rows that came before the fields naming their columns are read
        // again, knowing them; that second reading is always confirmed.
        if (sink.Confirmed() || known)
            return sink.Count() > 0 ? Succeeded(answer) : answer;
        known = sink.Fields();
    }
}

// The envelope and one required member of "result"; missing sets its code.
bool ReadMember(const QString& text, const TCodeBand& band, QLatin1StringView member, int missing,
                TAnswer& answer, TAnswerJson& doc, TJsonValue& value) {
    TJsonValue result;
    if (OpenEnvelope(text, band, answer, doc, result) != TEnvelope::Open)
        return false;
    value = result.Member(member);
    if (value.IsUndefined()) {
        answer.code = missing;
        return false;
    }
    return true;
}

// The id of a new book or phone (of several phones, their array): a number as
// written, anything else as JSON.
TAnswer ParseNewId(const QString& text, QLatin1StringView member) {
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue id;
    if (!ReadMember(text, kNewIdBand, member, kNewIdMissing, answer, doc, id))
        return answer;
    if (!IsId(id, true)) {
        answer.code = kNewIdMissing;
        return answer;
    }
    answer.text = id.Json();
    return Succeeded(answer);
}

// "true"/"false" or a whole number (non-zero is true); anything else is false.
bool ReadBoolean(const QString& text) {
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    return isNumber && number != 0;
}

// The price of a campaign row with the decimals it has, two to four, as every
// cost is shown; empty stays empty.
QString ReadPrice(const QString& text) {
    if (text.isEmpty())
        return text;
    const std::optional<double> price = ServiceNumber(text);
    if (!price)
        return text;
    return ShortAmount(*price).replace(u'.', QLocale().decimalPoint());
}

qint64 WholeNumber(const std::optional<double>& number, qint64 fallback) {
    // Clamped so an absurd count cannot overflow the conversion.
    constexpr double kLimit = 9.0e15;
    return number ? qint64(std::clamp(*number, -kLimit, kLimit)) : fallback;
}

// Appends the values not yet in list, each once.
void AddOnce(QStringList& list, const TJsonValue& values) {
    QSet<QString> seen(list.cbegin(), list.cend());
    values.ForEachElement([&](const TJsonValue& value) {
        const QString text = value.Text();
        if (!seen.contains(text)) {
            seen.insert(text);
            list.append(text);
        }
    });
}

// Optional text member: its string, empty unless it is a JSON string.
QString TextMember(const TJsonValue& object, const char* name) {
    const TJsonValue found = object.Member(QLatin1StringView(name));
    return found.IsString() ? found.Text() : QString();
}

// Optional flag: true only for JSON true; absent gives whenAbsent.
bool FlagMember(const TJsonValue& object, const char* name, bool whenAbsent) {
    const TJsonValue found = object.Member(QLatin1StringView(name));
    return found.IsUndefined() ? whenAbsent : found.IsTrue();
}

// The cells of one column in the order they came, kept compact until the
// number of rows is known: a byte with the type and a short length, a longer
// length after it when needed, then the bytes of the cell. A column of tiny
// cells then takes no more memory than its part of the answer; it grows by
// blocks, so no growing copies it whole.
class TCellStore {
public:
    void Clear() {
        m_blocks.clear();
        m_count = 0;
    }
    void Add(const TPiece& cell) {
        const std::string_view text =
            cell.Type() == TType::Bool ? std::string_view() : cell.Bytes();
        // A boolean has no bytes: its length says which.
        const size_t length = cell.Type() == TType::Bool ? size_t(cell.IsTrue()) : text.size();
        constexpr size_t kLengthBytes = 10;
        const size_t need = 1 + kLengthBytes + text.size();
        if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < need) {
            constexpr size_t kBlock = 1 << 20;
            m_blocks.emplace_back().reserve(std::max(kBlock, need));
        }
        std::string& block = m_blocks.back();
        block += char(int(cell.Type()) << 5 | int(std::min<size_t>(length, kLongLength)));
        if (length >= kLongLength) {
            for (size_t rest = length - kLongLength;; rest >>= 7) {
                block += char(rest < 0x80 ? rest : (rest & 0x7F) | 0x80);
                if (rest < 0x80)
                    break;
            }
        }
        block += text;
        ++m_count;
    }
    qsizetype Count() const { return m_count; }
    // f(cell) for the first rows cells.
    template <class F> void ForEach(qsizetype rows, F f) const {
        qsizetype done = 0;
        for (const std::string& block : m_blocks) {
            const char* p = block.data();
            const char* const end = p + block.size();
            while (p < end && done < rows) {
                const auto head = static_cast<unsigned char>(*p++);
                const auto type = TType(head >> 5);
                size_t length = head & kLongLength;
                if (length == kLongLength) {
                    size_t rest = 0;
                    for (int shift = 0;; shift += 7) {
                        const auto byte = static_cast<unsigned char>(*p++);
                        rest |= size_t(byte & 0x7F) << shift;
                        if (byte < 0x80)
                            break;
                    }
                    length += rest;
                }
                ++done;
                if (type == TType::Bool) {
                    f(TPiece(type, {}, length == 1));
                } else {
                    f(TPiece(type, std::string_view(p, length)));
                    p += length;
                }
            }
        }
    }

private:
    static constexpr size_t kLongLength = 31;
    std::vector<std::string> m_blocks;
    qsizetype m_count = 0;
};

// How the cells of a column are shown.
struct TColumn {
    QLatin1StringView name;
    QString (*show)(const TPiece& cell);
    // Cells repeat (times, statuses) and are shown by their text alone: equal
    // ones share one string, since a million numbers have few statuses and far
    // fewer distinct times than cells.
    bool shared = false;
};

// The shown text of each cell of a shared column.
class TSharedTexts {
public:
    explicit TSharedTexts(QString (*show)(const TPiece&)) : m_show(show) {}
    QString operator()(const TPiece& cell) {
        const std::string_view text = cell.Type() == TType::Bool
                                          ? std::string_view(cell.IsTrue() ? "true" : "false")
                                          : cell.Bytes();
        // A long cell repeats no more than it is worth keeping.
        constexpr size_t kLongest = 64;
        if (text.size() > kLongest)
            return m_show(cell);
        if (m_hasLast && text == m_lastCell)
            return m_lastText;
        // A bound, so a column of all different times costs no second copy of
        // itself.
        constexpr qsizetype kMaxKept = 1 << 16;
        if (m_texts.size() >= kMaxKept)
            m_texts.clear();
        auto found =
            m_texts.constFind(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
        if (found == m_texts.constEnd())
            found = m_texts.insert(QByteArray(text.data(), qsizetype(text.size())), m_show(cell));
        m_hasLast = true;
        m_lastCell = text;
        m_lastText = *found;
        return m_lastText;
    }

private:
    QString (*m_show)(const TPiece&);
    QHash<QByteArray, QString> m_texts;
    bool m_hasLast = false;
    std::string m_lastCell;
    QString m_lastText;
};

// A list answer whose result holds one array per column, read while the
// answer is read. Each entry of the key column (the records' ids) is a row, so
// an answer with some other column far longer than the rest (no real answer
// has one) cannot make every column pad out to its length; without a key
// column the longest column counts. A short or missing column gives the cells
// of an empty value. The last member of a name counts, as in the whole answer.
class TColumnSink final : public TAnswerJson::TPartSink {
public:
    // number: a member of the result besides the columns that is read as a
    // number (empty for none).
    TColumnSink(std::span<const TColumn> columns, size_t key, QLatin1StringView number = {})
        : m_columns(columns), m_key(key), m_numberName(number), m_stores(columns.size()),
          m_isArray(columns.size()) {}

    TTake Begin(TType type) override {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            m_stores[c].Clear();
            m_isArray[c] = false;
        }
        m_number = {};
        m_depth = type == TType::Object ? 1 : 0;
        return m_depth == 1 ? TTake::Parts : TTake::Skip;
    }
    TTake Open(std::string_view name, std::uint32_t, TType type) override {
        // A cell that is an array or object is its JSON text.
        if (m_depth == 2)
            return TTake::Whole;
        Member(name, TPiece(type, {}));
        if (m_current < 0 || type != TType::Array)
            return TTake::Skip;
        ++m_depth;
        return TTake::Parts;
    }
    void Take(std::string_view name, std::uint32_t, const TPiece& piece) override {
        if (m_depth == 2)
            m_stores[size_t(m_current)].Add(piece);
        else
            Member(name, piece);
    }
    void Close() override { --m_depth; }

    bool IsArray(size_t column) const { return m_isArray[column]; }
    qsizetype Count(size_t column) const { return m_stores[column].Count(); }
    TPiece Number() const { return m_number.Piece(); }
    qsizetype Rows() const {
        if (m_isArray[m_key])
            return Count(m_key);
        qsizetype rows = 0;
        for (size_t c = 0; c < m_columns.size(); ++c)
            rows = std::max(rows, m_isArray[c] ? Count(c) : 0);
        return rows;
    }

    // The shown columns of rows rows, column c into the record's column c;
    // each column's cells are let go once shown.
    template <class Record> void Fill(Record& list, qsizetype rows) {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            QStringList& cells = list.*Record::Columns()[c];
            cells.clear();
            cells.reserve(rows);
            const TColumn& column = m_columns[c];
            TSharedTexts shared(column.show);
            const auto show = [&](const TPiece& cell) {
                return column.shared ? shared(cell) : column.show(cell);
            };
            if (m_isArray[c])
                m_stores[c].ForEach(rows, [&](const TPiece& cell) { cells.append(show(cell)); });
            const QString empty = show(TPiece());
            while (cells.size() < rows)
                cells.append(empty);
            m_stores[c].Clear();
        }
    }

private:
    // A member of the result begins: a column, or the number.
    void Member(std::string_view name, const TPiece& value) {
        m_current = -1;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            if (name == std::string_view(m_columns[c].name.data(), m_columns[c].name.size()))
                m_current = int(c);
        }
        if (m_current >= 0) {
            m_stores[size_t(m_current)].Clear();
            m_isArray[size_t(m_current)] = value.Type() == TType::Array;
        } else if (!m_numberName.isEmpty() &&
                   name == std::string_view(m_numberName.data(), m_numberName.size())) {
            m_number.Set(value);
        }
    }

    std::span<const TColumn> m_columns;
    const size_t m_key;
    const QLatin1StringView m_numberName;
    std::vector<TCellStore> m_stores;
    std::vector<bool> m_isArray; // whether the column's last member is an array
    TLastNumber m_number;
    int m_current = -1; // the column being read
    int m_depth = 0;    // of the values taken by parts: 1 in the result
};

// The exceptions of a getException answer, read while the answer is read: the
// last "count", what the last "data" is, and its rows, each the JSON texts of
// its first four cells.
class TExceptionSink final : public TAnswerJson::TPartSink {
public:
    explicit TExceptionSink(TLstExceptions& list) : m_list(list) {}

    TTake Begin(TType type) override {
        m_list.Clear();
        m_count = {};
        m_data = TType::Undefined;
        m_depth = type == TType::Object ? 1 : 0;
        return m_depth == 1 ? TTake::Parts : TTake::Skip;
    }
    TTake Open(std::string_view name, std::uint32_t index, TType type) override {
        if (m_depth == 1) {
            Member(name, TPiece(type, {}));
            if (name != "data" || type != TType::Array)
                return TTake::Skip;
        } else if (m_depth == 2) {
            if (type != TType::Array)
                return TTake::Skip;
            m_cells.fill(QString());
        } else {
            return index < m_cells.size() ? TTake::Whole : TTake::Skip;
        }
        ++m_depth;
        return TTake::Parts;
    }
    void Take(std::string_view name, std::uint32_t index, const TPiece& piece) override {
        if (m_depth == 1)
            Member(name, piece);
        else if (m_depth == 3 && index < m_cells.size())
            m_cells[index] = piece.Json();
    }
    void Close() override {
        if (m_depth == 3)
            m_list.AddRow({m_cells[0], m_cells[1], m_cells[2], m_cells[3]});
        --m_depth;
    }

    TPiece Count() const { return m_count.Piece(); }
    TType Data() const { return m_data; }

private:
    void Member(std::string_view name, const TPiece& value) {
        if (name == "count") {
            m_count.Set(value);
        } else if (name == "data") {
            m_data = value.Type();
            m_list.Clear();
        }
    }

    TLstExceptions& m_list;
    TLastNumber m_count;
    TType m_data = TType::Undefined; // the last "data", Undefined when none came
    std::array<QString, 4> m_cells;
    int m_depth = 0; // of the values taken by parts: 1 in the result
};

// The messages of a gettaskinfo answer, read while the answer is read: each
// object of the result with an "id" is a row, its members (the last of a name)
// in the record's columns.
class TTaskSink final : public TAnswerJson::TPartSink {
public:
    explicit TTaskSink(TLstTaskInfo& list) : m_list(list) {}

    TTake Begin(TType type) override {
        m_list.Clear();
        m_depth = type == TType::Array ? 1 : 0;
        return m_depth == 1 ? TTake::Parts : TTake::Skip;
    }
    TTake Open(std::string_view name, std::uint32_t, TType type) override {
        if (m_depth == 2)
            return Field(name) >= 0 ? TTake::Whole : TTake::Skip;
        if (type != TType::Object)
            return TTake::Skip;
        m_cells.fill(QString());
        m_hasId = false;
        ++m_depth;
        return TTake::Parts;
    }
    void Take(std::string_view name, std::uint32_t, const TPiece& piece) override {
        const int field = m_depth == 2 ? Field(name) : -1;
        if (field < 0)
            return;
        // Numbers as written are their own JSON text.
        m_cells[size_t(field)] = kAsJson[size_t(field)] ? piece.Json() : piece.Text();
        m_hasId = m_hasId || field == 0;
    }
    void Close() override {
        if (m_depth == 2 && m_hasId) {
            const auto& c = m_cells;
            m_list.AddRow({c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]});
        }
        --m_depth;
    }

private:
    // The members of a message in the record's order; the first is its id.
    static constexpr std::array kFields{
        QLatin1StringView("id"),      QLatin1StringView("phone"),    QLatin1StringView("country"),
        QLatin1StringView("parts"),   QLatin1StringView("sentdate"), QLatin1StringView("donedate"),
        QLatin1StringView("price"),   QLatin1StringView("status"),   QLatin1StringView("variable"),
        QLatin1StringView("currency")};
    static constexpr std::array kAsJson{true,  false, true,  false, false,
                                        false, true,  false, false, false};
    static int Field(std::string_view name) {
        for (size_t f = 0; f < kFields.size(); ++f) {
            if (name == std::string_view(kFields[f].data(), kFields[f].size()))
                return int(f);
        }
        return -1;
    }

    TLstTaskInfo& m_list;
    std::array<QString, kFields.size()> m_cells;
    bool m_hasId = false;
    int m_depth = 0; // of the values taken by parts: 1 in the result
};

// The zones of a gettimezonelist answer, read while the answer is read: one
// row per member of the list, its name the zone, its value the offset. An
// offset that is no number fails the whole list.
class TZoneSink final : public TAnswerJson::TPartSink {
public:
    explicit TZoneSink(TLstTimeZone& zones) : m_zones(zones) {}

    TTake Begin(TType type) override {
        m_zones.Clear();
        m_rows.clear();
        m_usable = true;
        return type == TType::Object ? TTake::Parts : TTake::Skip;
    }
    // An array or object is no offset.
    TTake Open(std::string_view, std::uint32_t, TType) override {
        m_usable = false;
        return TTake::Skip;
    }
    void Take(std::string_view key, std::uint32_t, const TPiece& offset) override {
        // An offset that is no number would put the account's times at UTC.
        m_usable = m_usable && FieldNumber(offset, TSign::Any).has_value();
        if (!m_usable)
            return;
        const QString id = QString::fromUtf8(key.data(), qsizetype(key.size())).remove(u'"');
        // "Region/Sub-region/City" shows as "City".
        QString name = id.mid(id.indexOf(u'/') + 1);
        name = name.mid(name.indexOf(u'/') + 1).replace(u'_', u' ');
        // A zone named twice is one zone: the last offset wins, at its first place.
        const auto row = m_rows.constFind(id);
        if (row != m_rows.cend()) {
            m_zones.Offset[*row] = offset.Json();
            return;
        }
        m_rows.insert(id, m_zones.Count());
        m_zones.AddRow({id, offset.Json(), name});
    }
    void Close() override {}

    bool Usable() const { return m_usable; }

private:
    TLstTimeZone& m_zones;
    QHash<QString, qsizetype> m_rows; // row of each zone
    bool m_usable = true;
};

} // namespace

TAnswer ParseBalance(const QString& answer, QString& balance, QString& currency) {
    // An account may be in debt.
    return ParseAmount(answer, QLatin1StringView("balance_currency"), TSign::Any, balance,
                       currency);
}

TAnswer ParsePriceByCountry(const QString& answer, QString& credits, QString& currency) {
    return ParseAmount(answer, QLatin1StringView("credits"), TSign::NotNegative, credits, currency);
}

TAnswer ParseSendTypes(const QString& text, TSendTypeList& list) {
    list.Clear();
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue result;
    if (OpenEnvelope(text, kCommonBand, answer, doc, result) != TEnvelope::Open ||
        !result.IsObject())
        return answer;
    // Countries and the routes in them keep the service's order.
    bool any = false;
    result.ForEachMember([&](const QString& country, const TJsonValue& value) {
        if (!value.IsObject() || value.Size() == 0)
            return;
        any = true;
        QString countryName;
        TJsonValue routes;
        bool first = true;
        value.ForEachMember([&](const QString& name, const TJsonValue& member) {
            if (first) {
                countryName = name;
                routes = member;
            }
            first = false;
        });
        routes.ForEachElement([&](const TJsonValue& route) {
            const TJsonValue sendType = route.Member(QLatin1StringView("sendType"));
            if (!route.IsObject() || sendType.IsUndefined())
                return;
            list.New(sendType.Text(), route.Member(QLatin1StringView("type")).Text(),
                     FlagMember(route, "isHide", false), FlagMember(route, "isDefault", false),
                     FlagMember(route, "status", true), TextMember(route, "errorText"),
                     TextMember(route, "text"), TextMember(route, "name"), countryName, country);
        });
    });
    return any ? Succeeded(answer) : answer;
}

TAnswer ParseCampaignPrice(const QString& text, TAmount& amount) {
    amount = {};
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue result;
    if (OpenEnvelope(text, kCampaignPriceBand, answer, doc, result) != TEnvelope::Open)
        return answer;
    const TJsonValue price = result.Member(QLatin1StringView("price"));
    if (!FieldNumber(price, TSign::NotNegative)) {
        answer.code = kPriceMissing;
        return answer;
    }
    amount.amount = price.Text();
    const TJsonValue currency = result.Member(QLatin1StringView("currency"));
    if (!currency.IsUndefined())
        amount.currency = currency.Text();
    answer.text = currency.IsUndefined() ? amount.amount : amount.amount + u' ' + amount.currency;
    return Succeeded(answer);
}

TAnswer ParseCampaignPrice(const QString& text) {
    TAmount amount;
    return ParseCampaignPrice(text, amount);
}

TAnswer ParseCampaignPriceExt(const QString& text, TOperatorsList& list) {
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue result;
    if (OpenEnvelope(text, kCommonBand, answer, doc, result) != TEnvelope::Open)
        return answer;
    // Only numbers count: a price sent as text is no price.
    const std::optional<double> price =
        Checked(StrictNumberOf(result.Member(QLatin1StringView("price"))), TSign::NotNegative);
    if (!price)
        return answer;
    // A count or part count sent as text is left out; any other value that is
    // no count fails the answer.
    std::optional<double> count, parts;
    for (const auto& [name, number] : {std::pair{"count", &count}, std::pair{"parts", &parts}}) {
        const TJsonValue value = result.Member(QLatin1StringView(name));
        *number = Checked(StrictNumberOf(value), TSign::NotNegative);
        if (!*number && !value.IsUndefined() && !value.IsString())
            return answer;
    }
    // Every operator line is read before anything is added: a broken one
    // leaves the totals of the earlier parts as they were.
    struct TDetail {
        QString country, name, sendType;
        double amount;
        qint64 id, count;
    };
    std::vector<TDetail> details;
    bool usable = true;
    result.Member(QLatin1StringView("details")).ForEachElement([&](const TJsonValue& detail) {
        if (!detail.IsObject())
            return;
        // Absent numbers have their defaults; present ones must be numbers.
        const auto number = [&](const char* name, TSign sign) -> std::optional<double> {
            const TJsonValue value = detail.Member(QLatin1StringView(name));
            if (value.IsUndefined())
                return std::nullopt;
            const std::optional<double> read = FieldNumber(value, sign);
            usable = usable && read.has_value();
            return read;
        };
        const std::optional<double> amount = number("amount", TSign::NotNegative);
        const std::optional<double> id = number("opID", TSign::Any);
        const std::optional<double> sms = number("count", TSign::NotNegative);
        details.push_back({TextMember(detail, "country"), TextMember(detail, "opName"),
                           detail.Member(QLatin1StringView("sendType")).Text(), amount.value_or(0),
                           WholeNumber(id, -1), WholeNumber(sms, 0)});
    });
    if (!usable)
        return answer;
    list.Price += *price;
    if (count)
        list.SmsCount += WholeNumber(count, 0);
    if (parts)
        list.Parts = WholeNumber(parts, 0);
    const TJsonValue currency = result.Member(QLatin1StringView("currency"));
    if (currency.IsString())
        list.Currency = currency.Text();
    const TJsonValue gateways = result.Member(QLatin1StringView("isExistGateway"));
    AddOnce(list.Gateways, gateways);
    if (gateways.IsArray() && gateways.Size() > 0)
        list.IsExistGateway = true;
    AddOnce(list.Warnings, result.Member(QLatin1StringView("warnings")));
    for (const TDetail& d : details)
        list.New(d.country, d.name, d.amount, d.id, d.count, d.sendType);
    return Succeeded(answer);
}

namespace {

// The text of a taken campaign: id [+ ";" + price] [+ " " + currency].
QString TakenText(const TCampaignTaken& taken) {
    QString text = taken.id;
    if (taken.price)
        text += u';' + *taken.price;
    if (taken.currency)
        text += u' ' + *taken.currency;
    return text;
}

std::optional<QString> TextIfPresent(const TJsonValue& value) {
    return value.IsUndefined() ? std::nullopt : std::optional<QString>(value.Text());
}

} // namespace

TAnswer ParseSendSmsGroup(const QString& text, TCampaignTaken& taken) {
    taken = {};
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue result;
    if (OpenEnvelope(text, kSendSmsGroupBand, answer, doc, result) != TEnvelope::Open)
        return answer;
    const TJsonValue id = result.Member(QLatin1StringView("id"));
    if (!IsId(id)) {
        answer.code = kSendIdMissing;
        return answer;
    }
    // The price may be left out, but one that is there must be a price.
    const TJsonValue price = result.Member(QLatin1StringView("price"));
    if (!price.IsUndefined() && !FieldNumber(price, TSign::NotNegative))
        return answer;
    taken = {id.Text(), TextIfPresent(price),
             TextIfPresent(result.Member(QLatin1StringView("currency")))};
    answer.text = TakenText(taken);
    return Succeeded(answer);
}

TAnswer ParseSendSmsGroup(const QString& text) {
    TCampaignTaken taken;
    return ParseSendSmsGroup(text, taken);
}

TAnswer ParseCreateCampaign(const QString& text, TCampaignTaken& taken) {
    taken = {};
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue result;
    if (OpenEnvelope(text, kCreateCampaignBand, answer, doc, result) != TEnvelope::Open)
        return answer;
    const TJsonValue id = result.Member(QLatin1StringView("id"));
    const TJsonValue price = result.Member(QLatin1StringView("price"));
    if (!IsId(id) || !FieldNumber(price, TSign::NotNegative)) {
        answer.code = kCampaignIncomplete;
        return answer;
    }
    taken = {id.Text(), price.Text(), TextIfPresent(result.Member(QLatin1StringView("currency")))};
    answer.text = TakenText(taken);
    return Succeeded(answer);
}

TAnswer ParseCreateCampaign(const QString& text) {
    TCampaignTaken taken;
    return ParseCreateCampaign(text, taken);
}

TAnswer ParseAddressBookList(const QByteArray& answer, QStringList& books, bool withPhoneCount) {
    books.clear();
    static constexpr std::array kColumns{QLatin1StringView("id"), QLatin1StringView("name"),
                                         QLatin1StringView("phone")};
    return ReadTableAnswer(
        answer, kAddressBookBand, kAddressBookNoTable, kColumns,
        [&](auto value) {
            QString line = value(0) + u':' + value(1);
            if (withPhoneCount)
                line += QStringLiteral(" [") + value(2) + u']';
            books.append(line);
        },
        [&books] { books.clear(); });
}

TAnswer ParseAddressBooks(const QByteArray& answer, TPhoneBookList& books) {
    books.Clear();
    static constexpr std::array kColumns{
        QLatin1StringView("id"),          QLatin1StringView("name"),
        QLatin1StringView("description"), QLatin1StringView("phone"),
        QLatin1StringView("exceptions"),  QLatin1StringView("date")};
    return ReadTableAnswer(
        answer, kAddressBookBand, kAddressBookNoTable, kColumns,
        [&](auto value) {
            books.AddRow(
                {value(0), value(1), value(2), value(3), value(4), ServiceTimeToLocal(value(5))});
        },
        [&books] { books.Clear(); });
}

// The cells of a phone list row that both forms of the decoder read.
constexpr std::array kPhoneListColumns{QLatin1StringView("id"), QLatin1StringView("normalPhone"),
                                       QLatin1StringView("variables"), QLatin1StringView("status")};

TAnswer ParsePhoneList(const QByteArray& answer, QStringList& lines, QList<qint64>& ids,
                       bool withStatus) {
    lines.clear();
    ids.clear();
    return ReadTableAnswer(
        answer, kPhoneListBand, kPhoneListNoTable, kPhoneListColumns,
        [&](auto value) {
            QString line = value(1) + u';' + value(2);
            if (withStatus)
                line += u';' + value(3);
            lines.append(line);
            bool isNumber = false;
            const qint64 id = value(0).toLongLong(&isNumber);
            ids.append(isNumber ? id : 0);
        },
        [&] {
            lines.clear();
            ids.clear();
        });
}

TAnswer ParsePhoneList(const QByteArray& answer, TPhoneList& rows) {
    rows.Clear();
    // Statuses and variables repeat: a row keeps the previous row's copy when
    // equal, which spares a million small strings.
    QString status, names;
    const auto share = [](QString& last, const QString& cell) -> const QString& {
        if (cell != last)
            last = cell;
        return last;
    };
    return ReadTableAnswer(
        answer, kPhoneListBand, kPhoneListNoTable, kPhoneListColumns,
        [&](auto value) {
            rows.Phones.append(value(1));
            rows.Names.append(share(names, value(2)));
            bool isNumber = false;
            const qint64 id = value(0).toLongLong(&isNumber);
            rows.IDs.append(QString::number(isNumber ? id : 0));
            rows.Status.append(share(status, value(3)));
        },
        [&rows] { rows.Clear(); });
}

TAnswer ParseAddressBookID(const QString& answer) {
    return ParseNewId(answer, QLatin1StringView("addressbook_id"));
}

TAnswer ParsePhoneID(const QString& answer) {
    return ParseNewId(answer, QLatin1StringView("phone_id"));
}

TAnswer ParseSuccessful(const QString& text) {
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue successful;
    if (!ReadMember(text, kSuccessfulBand, QLatin1StringView("successful"), kSuccessfulMissing,
                    answer, doc, successful))
        return answer;
    answer.text = successful.IsTrue() ? QStringLiteral("true") : QStringLiteral("false");
    return Succeeded(answer);
}

TAnswer ParseDeleteCampaign(const QString& text) {
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue successful;
    if (!ReadMember(text, kCommonBand, QLatin1StringView("successful"), kCommonMissing, answer, doc,
                    successful))
        return answer;
    answer.text = successful.Json();
    return Succeeded(answer);
}

TAnswer ParseDelException(const QString& text) {
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue successful;
    if (!ReadMember(text, kCommonBand, QLatin1StringView("successful"), kCommonMissing, answer, doc,
                    successful))
        return answer;
    // The answer was understood (code 0); ok carries the service's verdict.
    answer = Succeeded(answer);
    answer.text = successful.Json();
    answer.ok = ReadBoolean(answer.text);
    return answer;
}

TAnswer ParseAddException(const QString& text) {
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue id;
    if (!ReadMember(text, kCommonBand, QLatin1StringView("exseption_id"), kCommonMissing, answer,
                    doc, id))
        return answer;
    if (!IsId(id)) {
        answer.code = kCommonMissing;
        return answer;
    }
    answer.text = id.Json();
    return Succeeded(answer);
}

TAnswer ParseExceptionList(const QByteArray& bytes, TLstExceptions& list) {
    list.Clear();
    TAnswer answer;
    TExceptionSink sink(list);
    TType type = TType::Undefined;
    const TEnvelope envelope = OpenStreamed(bytes, kCommonBand, answer, sink, type);
    // Whatever the rows, the answer's verdict decides.
    const auto fail = [&](int code) {
        list.Clear();
        answer.code = code;
        return answer;
    };
    if (envelope == TEnvelope::ServiceError && answer.code == kNoExceptions) {
        list.Clear();
        return Succeeded({});
    }
    if (envelope != TEnvelope::Open)
        return fail(answer.code);
    bool isNumber = false;
    const qlonglong entries = sink.Count().Text().toLongLong(&isNumber);
    if (!isNumber)
        return fail(kCommonMissing);
    if (entries < 1) {
        list.Clear();
        return Succeeded(answer);
    }
    if (sink.Data() == TType::Undefined)
        return fail(kCommonMissing);
    if (sink.Data() != TType::Array)
        return fail(kCommonNotArray);
    return Succeeded(answer);
}

namespace {

QString CellText(const TPiece& cell) {
    return cell.Text();
}
QString CellJson(const TPiece& cell) {
    return cell.Json();
}
QString CellWithoutQuotes(const TPiece& cell) {
    return WithoutQuotes(cell);
}
QString CellLocalTime(const TPiece& cell) {
    return ServiceTimeToLocal(cell.Text());
}
QString CellLocalTimeWithoutQuotes(const TPiece& cell) {
    return ServiceTimeToLocal(WithoutQuotes(cell));
}

// Every column of a campaign page, in the record's order.
const std::array kCampaignColumns{
    TColumn{QLatin1StringView("id"), CellJson},
    TColumn{QLatin1StringView("from"),
            [](const TPiece& c) {
                return WithoutQuotes(c).replace(QStringLiteral("\\'"), QStringLiteral("'"));
            }},
    // Texts people wrote keep their quotes.
    TColumn{QLatin1StringView("body"), CellText},
    TColumn{QLatin1StringView("status"),
            [](const TPiece& c) { return CampaignStatusText(c.Text()); }},
    TColumn{QLatin1StringView("begindate"), CellLocalTimeWithoutQuotes},
    TColumn{QLatin1StringView("enddate"), CellLocalTimeWithoutQuotes},
    TColumn{QLatin1StringView("price"), [](const TPiece& c) { return ReadPrice(c.Text()); }},
    TColumn{QLatin1StringView("currency"), CellWithoutQuotes},
    TColumn{QLatin1StringView("sent"), CellJson}, TColumn{QLatin1StringView("delivered"), CellJson},
    TColumn{QLatin1StringView("taskname"), CellText}};

// The columns of a campaign's delivery answer, in the record's order.
const std::array kDeliveryColumns{
    TColumn{QLatin1StringView("phone"), CellText},
    TColumn{QLatin1StringView("sentdate"), CellLocalTime, true},
    TColumn{QLatin1StringView("donedate"), CellLocalTime, true},
    TColumn{QLatin1StringView("status"),
            [](const TPiece& c) { return DeliveryStatusText(c.Text()); }, true},
    TColumn{QLatin1StringView("id"), CellText}};
constexpr size_t kDeliveryId = 4;

// The same answer's statuses as the service writes them, for counting; the id
// column tells the rows as it does in the list.
struct TRawStatuses {
    QStringList Status;
    QStringList ID;
    static constexpr auto Columns() { return std::array{&TRawStatuses::Status, &TRawStatuses::ID}; }
};
const std::array kRawStatusColumns{TColumn{QLatin1StringView("status"), CellText, true},
                                   TColumn{QLatin1StringView("id"), CellText}};

} // namespace

TAnswer ParseCampaignList(const QByteArray& bytes, TLstStatistics& list, int& total) {
    list.Clear();
    total = 0;
    TAnswer answer;
    TColumnSink sink(kCampaignColumns, 0, QLatin1StringView("total"));
    TType type = TType::Undefined;
    if (OpenStreamed(bytes, kCommonResultBand, answer, sink, type) != TEnvelope::Open)
        return answer;
    if (type != TType::Object) {
        answer.code = kCommonMissing;
        return answer;
    }
    // The total decides whether more pages are offered: one that is there but
    // no count fails the page rather than hide the rest. A fraction reads as 0.
    const TPiece count = sink.Number();
    if (!count.IsUndefined() && !FieldNumber(count, TSign::NotNegative)) {
        answer.code = kCommonMissing;
        return answer;
    }
    bool isNumber = false;
    const int value = count.Text().toInt(&isNumber);
    total = isNumber ? value : 0;
    sink.Fill(list, sink.Rows());
    return Succeeded(answer);
}

TAnswer ParseDeliveryStats(const QByteArray& bytes, TLstStatistics2& list) {
    list.Clear();
    TAnswer answer;
    TColumnSink sink(kDeliveryColumns, kDeliveryId);
    TType type = TType::Undefined;
    if (OpenStreamed(bytes, kDeliveryBand, answer, sink, type) != TEnvelope::Open)
        return answer;
    for (size_t c = 0; c < kDeliveryColumns.size(); ++c) {
        if (!sink.IsArray(c)) {
            answer.code = kDeliveryIncomplete;
            return answer;
        }
    }
    const qsizetype rows = sink.Rows();
    sink.Fill(list, rows);
    list.Speed.resize(rows);
    return Succeeded(answer);
}

TAnswer ParseDeliveryStatuses(const QByteArray& bytes, QStringList& statuses) {
    statuses.clear();
    TAnswer answer;
    TColumnSink sink(kRawStatusColumns, 1);
    TType type = TType::Undefined;
    if (OpenStreamed(bytes, kDeliveryBand, answer, sink, type) != TEnvelope::Open)
        return answer;
    for (size_t c = 0; c < kRawStatusColumns.size(); ++c) {
        if (!sink.IsArray(c)) {
            answer.code = kDeliveryIncomplete;
            return answer;
        }
    }
    TRawStatuses raw;
    sink.Fill(raw, sink.Rows());
    statuses = std::move(raw.Status);
    return Succeeded(answer);
}

TAnswer ParseTaskInfo(const QByteArray& bytes, TLstTaskInfo& list) {
    list.Clear();
    TAnswer answer;
    TTaskSink sink(list);
    TType type = TType::Undefined;
    const TEnvelope envelope = OpenStreamed(bytes, kCommonResultBand, answer, sink, type);
    if (envelope != TEnvelope::Open || type != TType::Array) {
        list.Clear();
        if (envelope == TEnvelope::Open)
            answer.code = kCommonNotArray;
        return answer;
    }
    return Succeeded(answer);
}

TAnswer ParseTimeZone(const QString& text) {
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue result;
    if (OpenEnvelope(text, kCommonResultBand, answer, doc, result) != TEnvelope::Open)
        return answer;
    const TJsonValue zone = result.Member(QLatin1StringView("timeZone"));
    if (zone.IsUndefined())
        return answer;
    answer.text = zone.Json().remove(u'"');
    return Succeeded(answer);
}

TAnswer ParseTimeZoneList(const QByteArray& bytes, TLstTimeZone& zones) {
    zones.Clear();
    TAnswer answer;
    TZoneSink sink(zones);
    TType type = TType::Undefined;
    if (OpenStreamed(bytes, kCommonBand, answer, sink, type, QLatin1StringView("list")) !=
            TEnvelope::Open ||
        type != TType::Object || !sink.Usable()) {
        zones.Clear();
        return answer;
    }
    return Succeeded(answer);
}

namespace {

constexpr qint64 kUnixEpochJulianDay = 2440588;

// Reads "yyyy-MM-dd HH:mm:ss" exactly; false for any other form, which the
// general reading takes. valid is false for a time that does not exist
// ("0000-00-00 00:00:00"), else secs holds the seconds since the epoch.
bool ReadFixedTime(const QString& text, bool* valid, qint64* secs) {
    if (text.size() != 19 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u' ' ||
        text.at(13) != u':' || text.at(16) != u':')
        return false;
    int parts[6] = {};
    constexpr int kStarts[6] = {0, 5, 8, 11, 14, 17};
    for (int p = 0; p < 6; ++p) {
        for (int i = kStarts[p]; i < kStarts[p] + (p == 0 ? 4 : 2); ++i) {
            const char16_t ch = text.at(i).unicode();
            if (ch < u'0' || ch > u'9')
                return false;
            parts[p] = parts[p] * 10 + (ch - u'0');
        }
    }
    const QDate date(parts[0], parts[1], parts[2]);
    *valid = date.isValid() && parts[3] <= 23 && parts[4] <= 59 && parts[5] <= 59;
    if (*valid)
        *secs = (date.toJulianDay() - kUnixEpochJulianDay) * 86400 + parts[3] * 3600 +
                parts[4] * 60 + parts[5];
    return true;
}

} // namespace

QString ServiceTimeToLocal(const QString& serviceTime, int offsetMinutes) {
    // Date and time are read apart and as UTC, so no local clock change can
    // make a valid service time unreadable. Seconds, or the whole time, may be
    // missing; anything else is not a time and stays as it is.
    if (serviceTime.isEmpty())
        return serviceTime;
    // The service's own form is read without a date parser: a campaign's
    // delivery list has two times per number, millions in all.
    bool valid = false;
    qint64 secs = 0;
    if (ReadFixedTime(serviceTime, &valid, &secs)) {
        if (!valid)
            return serviceTime;
        secs += qint64(offsetMinutes) * 60;
        const qint64 day = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
        const qint64 inDay = secs - day * 86400;
        int y = 0, m = 0, d = 0;
        QDate::fromJulianDay(day + kUnixEpochJulianDay).getDate(&y, &m, &d);
        if (y < 0 || y > 9999)
            return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", y, m, d, int(inDay / 3600),
                                     int(inDay / 60 % 60), int(inDay % 60));
        // Digits put by hand: a general formatter costs more than the rest of
        // the reading, and a delivery list has millions of times.
        char16_t text[] = u"0000-00-00 00:00:00";
        const auto put = [&text](int at, int value, int digits) {
            for (int i = at + digits - 1; i >= at; --i, value /= 10)
                text[i] = char16_t(u'0' + value % 10);
        };
        put(0, y, 4);
        put(5, m, 2);
        put(8, d, 2);
        put(11, int(inDay / 3600), 2);
        put(14, int(inDay / 60 % 60), 2);
        put(17, int(inDay % 60), 2);
        return QString(reinterpret_cast<const QChar*>(text), 19);
    }
    const qsizetype blank = serviceTime.indexOf(u' ');
    const QDate date = QDate::fromString(serviceTime.left(blank), QStringLiteral("yyyy-M-d"));
    QTime time(0, 0);
    if (blank >= 0) {
        const QString clock = serviceTime.mid(blank + 1);
        time = QTime::fromString(clock, QStringLiteral("H:m:s"));
        if (!time.isValid())
            time = QTime::fromString(clock, QStringLiteral("H:m"));
    }
    if (!date.isValid() || !time.isValid())
        return serviceTime;
    return QDateTime(date, time, Qt::UTC)
        .addSecs(qint64(offsetMinutes) * 60)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ServiceTimeToLocal(const QString& serviceTime) {
    return ServiceTimeToLocal(serviceTime, TimeZones.UserOffset);
}

std::optional<double> ServiceNumber(const QString& text) {
    QString number = text.trimmed();
    if (number.contains(u','))
        number.replace(u',', u'.');
    bool isNumber = false;
    const double value = number.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString CampaignStatusText(const QString& status) {
    static const char* const kDefaults[] = {"In the send queue",
                                            "Not enough money to send",
                                            "In the process of sending",
                                            "Posted",
                                            "There is no correct number of recipients",
                                            "Partially sent",
                                            "Spam",
                                            "Invalid name of the sender",
                                            "Paused",
                                            "Scheduled",
                                            "Awaiting moderation"};
    bool isNumber = false;
    int number = status.toInt(&isNumber);
    if (!isNumber)
        number = 10;
    if (number < 0 || number > 10)
        return QString::number(number);
    return LangString(QStringLiteral("Statistics"), QStringLiteral("status%1").arg(number),
                      QString::fromLatin1(kDefaults[number]));
}

QString DeliveryStatusText(const QString& status) {
    struct Text {
        const char* value;
        const char* key;
        const char* text;
    };
    // "InvalidPhone " keeps its trailing blank: the language files use that key.
    static constexpr Text kTexts[] = {
        {"NOT_DELIVERED", "NotDelivered", "Undelivered"},
        {"DELIVERED", "Delivered", "Delivered"},
        {"SENT", "Sent", "Sent"},
        {"INVALID_PHONE_NUMBER", "InvalidPhone ", "Invalid phone number"},
        {"SPAM", "Spam", "Spam"},
        {"0", "Queue", "Queue"}};
    for (const Text& t : kTexts) {
        if (status == QLatin1StringView(t.value))
            return LangString(QStringLiteral("Statistics"), QString::fromLatin1(t.key),
                              QString::fromLatin1(t.text));
    }
    return status;
}
