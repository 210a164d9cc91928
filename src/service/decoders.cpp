#include "decoders.h"

#include "answerjson.h"
#include "money.h"
#include "sendtypes.h"
#include "veluralng.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>

namespace {

using TJsonValue = TAnswerJson::TValue;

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

// Whether the bytes are well-formed UTF-8 (no overlong form, surrogate or
// value past U+10FFFF).
bool IsValidUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const unsigned char lead = *p;
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += more + 1;
    }
    return true;
}

// The bytes the decoders read: what the answer gives as a QString and back,
// so both forms of an answer decode alike (a leading BOM dropped, a broken
// sequence as U+FFFD). A real answer is read in place.
QByteArrayView AsDecoded(QByteArrayView utf8, QByteArray& storage) {
    const QByteArrayView bom("\xEF\xBB\xBF");
    const QByteArrayView text = utf8.startsWith(bom) ? utf8.sliced(bom.size()) : utf8;
    if (IsValidUtf8(text))
        return text;
    storage = QString::fromUtf8(utf8).toUtf8();
    return storage;
}

// The steps every answer shares, on its bytes as AsDecoded gives them; parse
// reads them into doc. Open: body holds the member to decode.
template <class Parse>
TEnvelope OpenEnvelopeWith(QByteArrayView utf8, const TCodeBand& band, TAnswer& answer,
                           TAnswerJson& doc, TJsonValue& body, QLatin1StringView member,
                           Parse parse) {
    answer = {false, band.initial, {}};
    if (utf8.isEmpty()) {
        answer.code = band.empty;
        return TEnvelope::Failed;
    }
    if (!parse(utf8) || !doc.Root().IsObject()) {
        // The engine's failures ("599") arrive as bare numbers.
        bool isNumber = false;
        const int code = QString::fromUtf8(utf8).trimmed().toInt(&isNumber);
        answer.code = isNumber ? code : band.notJson;
        return TEnvelope::Failed;
    }
    const TJsonValue root = doc.Root();
    const TJsonValue error = root.Member(QLatin1StringView("error"));
    if (!error.IsUndefined()) {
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

// The envelope of a whole answer read into doc.
TEnvelope OpenEnvelope(QByteArrayView utf8, const TCodeBand& band, TAnswer& answer,
                       TAnswerJson& doc, TJsonValue& body,
                       QLatin1StringView member = QLatin1StringView("result")) {
    return OpenEnvelopeWith(utf8, band, answer, doc, body, member,
                            [&doc](QByteArrayView bytes) { return doc.Parse(bytes); });
}

TEnvelope OpenEnvelope(const QString& text, const TCodeBand& band, TAnswer& answer,
                       TAnswerJson& doc, TJsonValue& body,
                       QLatin1StringView member = QLatin1StringView("result")) {
    return OpenEnvelope(QByteArrayView(text.toUtf8()), band, answer, doc, body, member);
}

TAnswer Succeeded(TAnswer answer) {
    answer.ok = true;
    answer.code = 0;
    return answer;
}

QString WithoutQuotes(const TJsonValue& value) {
    return value.Text().remove(u'"');
}

// Number of a numeric JSON value or of a text that reads as one.
std::optional<double> NumberOf(const TJsonValue& value) {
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
std::optional<double> FieldNumber(const TJsonValue& value, TSign sign) {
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

// The trimmed texts of a table's "fields", which name its columns.
QStringList FieldNames(const TJsonValue& fields) {
    QStringList names;
    fields.ForEachElement([&](const TJsonValue& name) { names.append(name.Text().trimmed()); });
    return names;
}

// Picks the wanted cells out of the rows of a "fields"/"data" table.
class TTableRows {
public:
    explicit TTableRows(std::span<const QLatin1StringView> columns)
        : m_columns(columns), m_cells(columns.size()) {}

    // The column index of each wanted column in rows (-1 when not named).
    void SetFields(const QStringList& names) {
        m_index.assign(m_columns.size(), -1);
        for (qsizetype i = 0; i < names.size(); ++i) {
            for (size_t c = 0; c < m_columns.size(); ++c) {
                if (m_index[c] < 0 && names[i].compare(m_columns[c], Qt::CaseInsensitive) == 0)
                    m_index[c] = i;
            }
        }
    }

    // Runs row(values) for an array row, found in one pass over it; false for
    // anything else, which is no row.
    template <class Row> bool Read(const TJsonValue& value, Row& row) {
        if (!value.IsArray())
            return false;
        std::fill(m_cells.begin(), m_cells.end(), TJsonValue());
        qsizetype i = 0;
        value.ForEachElement([&](const TJsonValue& cell) {
            for (size_t c = 0; c < m_columns.size(); ++c) {
                if (m_index[c] == i)
                    m_cells[c] = cell;
            }
            ++i;
        });
        row([&](size_t column) { return m_cells[column].Text(); });
        return true;
    }

private:
    std::span<const QLatin1StringView> m_columns;
    std::vector<qsizetype> m_index;
    std::vector<TJsonValue> m_cells;
};

// The end of the JSON value that starts at from (past its closing bracket), or
// -1; strings are skipped whole, so brackets inside them do not count.
qsizetype ValueEnd(QByteArrayView text, qsizetype from) {
    int depth = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

// The names of the last "fields" array in the answer, found by a look at the
// text alone: an answer may send its rows before the fields that name their
// columns. Only a guess, which the reading of the answer confirms.
std::optional<QStringList> GuessFieldNames(QByteArrayView text) {
    const QByteArrayView key("\"fields\"");
    for (qsizetype at = text.lastIndexOf(key); at >= 0;
         at = at > 0 ? text.first(at).lastIndexOf(key) : -1) {
        qsizetype i = at + key.size();
        const auto skipBlanks = [&] {
            while (i < text.size() &&
                   (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
                ++i;
        };
        skipBlanks();
        if (i >= text.size() || text[i] != ':')
            continue;
        ++i;
        skipBlanks();
        if (i >= text.size() || text[i] != '[')
            continue;
        const qsizetype end = ValueEnd(text, i);
        TAnswerJson fields;
        if (end > 0 && fields.Parse(text.sliced(i, end - i)))
            return FieldNames(fields.Root());
    }
    return std::nullopt;
}

// The rows of a table answer taken while the parser reads them, so a book of
// a million phones never stands as a whole document. The rows count when the
// fields they were read with are the answer's last "fields" after all.
template <class Row> class TTableSink final : public TAnswerJson::TRowSink {
public:
    TTableSink(std::span<const QLatin1StringView> columns, Row& row,
               const std::function<void()>& restart, std::optional<QStringList> guess)
        : m_rows(columns), m_row(row), m_restart(restart), m_guess(std::move(guess)) {}

    void Begin() override {
        m_restart();
        m_fields.reset();
        m_dataFields.reset();
        m_part = TPart::Other;
        m_count = 0;
    }
    void Column(QByteArrayView name) override {
        m_part = name == "fields" ? TPart::Fields : name == "data" ? TPart::Data : TPart::Other;
        if (m_part == TPart::Fields) {
            m_fields.emplace();
        } else if (m_part == TPart::Data) {
            m_dataFields = m_fields ? m_fields : m_guess;
            if (m_dataFields)
                m_rows.SetFields(*m_dataFields);
            m_restart();
            m_count = 0;
        }
    }
    void Element(const TJsonValue& value) override {
        if (m_part == TPart::Fields)
            m_fields->append(value.Text().trimmed());
        else if (m_part == TPart::Data && m_dataFields && m_rows.Read(value, m_row))
            ++m_count;
    }

    // The rows are those of the last "data", read with the last "fields".
    bool Confirmed() const { return m_dataFields && m_fields && *m_dataFields == *m_fields; }
    qsizetype Count() const { return m_count; }

private:
    enum class TPart { Other, Fields, Data };
    TTableRows m_rows;
    Row& m_row;
    const std::function<void()>& m_restart;
    const std::optional<QStringList> m_guess;
    std::optional<QStringList> m_fields;     // of the last "fields" so far
    std::optional<QStringList> m_dataFields; // those the last "data" was read with
    TPart m_part = TPart::Other;
    qsizetype m_count = 0;
};

// Runs row(values) for every array row of a table answer. Success needs at
// least one such row; an empty book list keeps the decoder's initial code.
// restart empties what row has filled: the answer may fail after its rows.
template <class Row>
TAnswer ReadTableAnswer(QByteArrayView bytes, const TCodeBand& band, int noTable,
                        std::span<const QLatin1StringView> columns, Row row,
                        const std::function<void()>& restart) {
    QByteArray storage;
    const QByteArrayView utf8 = AsDecoded(bytes, storage);
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue body;
    // Rows sent before their fields are read with the fields found ahead.
    TTableSink sink(columns, row, restart, GuessFieldNames(utf8));
    const QLatin1StringView result("result");
    if (OpenEnvelopeWith(utf8, band, answer, doc, body, result, [&](QByteArrayView text) {
            return doc.Parse(text, result, sink);
        }) != TEnvelope::Open) {
        restart();
        return answer;
    }
    const TJsonValue fields = body.Member(QLatin1StringView("fields"));
    TJsonValue data = body.Member(QLatin1StringView("data"));
    if (!fields.IsArray() || !data.IsArray()) {
        restart();
        answer.code = noTable;
        return answer;
    }
    if (sink.Confirmed())
        return sink.Count() > 0 ? Succeeded(answer) : answer;
    // The whole document, the rows in it this time.
    restart();
    (void)OpenEnvelope(utf8, band, answer, doc, body);
    TTableRows rows(columns);
    rows.SetFields(FieldNames(body.Member(QLatin1StringView("fields"))));
    data = body.Member(QLatin1StringView("data"));
    qsizetype count = 0;
    data.ForEachElement([&](const TJsonValue& value) {
        if (rows.Read(value, row))
            ++count;
    });
    return count > 0 ? Succeeded(answer) : answer;
}

template <class Row>
TAnswer ReadTableAnswer(const QString& text, const TCodeBand& band, int noTable,
                        std::span<const QLatin1StringView> columns, Row row,
                        const std::function<void()>& restart) {
    return ReadTableAnswer(QByteArrayView(text.toUtf8()), band, noTable, columns, row, restart);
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

// Column arrays of a list answer, read row by row. Each entry of the key
// column (the records' ids) is a row, so an answer with some other column far
// longer than the rest (no real answer has one) cannot make every column pad
// out to its length; without a key column the longest column counts. A short
// or missing column gives empty cells, which cost no memory of their own.
template <size_t N> class TColumns {
public:
    TColumns(const TJsonValue& result, const std::array<QLatin1StringView, N>& names, size_t key) {
        for (size_t c = 0; c < N; ++c) {
            const TJsonValue column = result.Member(names[c]);
            m_cursors[c].emplace(column);
            if (column.IsArray())
                m_rows = std::max(m_rows, column.Size());
        }
        const TJsonValue keys = result.Member(names[key]);
        if (keys.IsArray())
            m_rows = keys.Size();
    }
    std::uint32_t Rows() const { return m_rows; }
    // The cells of the next row.
    std::array<TJsonValue, N> Next() {
        std::array<TJsonValue, N> cells;
        for (size_t c = 0; c < N; ++c)
            cells[c] = m_cursors[c]->Next();
        return cells;
    }

private:
    std::array<std::optional<TAnswerJson::TCursor>, N> m_cursors;
    std::uint32_t m_rows = 0;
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

TAnswer ParseCampaignPrice(const QString& text) {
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
    answer.text = price.Text();
    const TJsonValue currency = result.Member(QLatin1StringView("currency"));
    if (!currency.IsUndefined())
        answer.text += u' ' + currency.Text();
    return Succeeded(answer);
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

TAnswer ParseSendSmsGroup(const QString& text) {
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
    answer.text = id.Text();
    if (!price.IsUndefined())
        answer.text += u';' + price.Text();
    const TJsonValue currency = result.Member(QLatin1StringView("currency"));
    if (!currency.IsUndefined())
        answer.text += u' ' + currency.Text();
    return Succeeded(answer);
}

TAnswer ParseCreateCampaign(const QString& text) {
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
    answer.text = id.Text() + u';' + price.Text();
    const TJsonValue currency = result.Member(QLatin1StringView("currency"));
    if (!currency.IsUndefined())
        answer.text += u' ' + currency.Text();
    return Succeeded(answer);
}

TAnswer ParseAddressBookList(const QString& text, QStringList& books, bool withPhoneCount) {
    books.clear();
    static constexpr std::array kColumns{QLatin1StringView("id"), QLatin1StringView("name"),
                                         QLatin1StringView("phone")};
    return ReadTableAnswer(
        text, kAddressBookBand, kAddressBookNoTable, kColumns,
        [&](auto value) {
            QString line = value(0) + u':' + value(1);
            if (withPhoneCount)
                line += QStringLiteral(" [") + value(2) + u']';
            books.append(line);
        },
        [&books] { books.clear(); });
}

TAnswer ParseAddressBooks(const QString& text, TPhoneBookList& books) {
    books.Clear();
    static constexpr std::array kColumns{
        QLatin1StringView("id"),          QLatin1StringView("name"),
        QLatin1StringView("description"), QLatin1StringView("phone"),
        QLatin1StringView("exceptions"),  QLatin1StringView("date")};
    return ReadTableAnswer(
        text, kAddressBookBand, kAddressBookNoTable, kColumns,
        [&](auto value) {
            books.AddRow(
                {value(0), value(1), value(2), value(3), value(4), ServiceTimeToLocal(value(5))});
        },
        [&books] { books.Clear(); });
}

// The cells of a phone list row that both forms of the decoder read.
constexpr std::array kPhoneListColumns{QLatin1StringView("id"), QLatin1StringView("normalPhone"),
                                       QLatin1StringView("variables"), QLatin1StringView("status")};

TAnswer ParsePhoneList(const QString& text, QStringList& lines, QList<qint64>& ids,
                       bool withStatus) {
    lines.clear();
    ids.clear();
    return ReadTableAnswer(
        text, kPhoneListBand, kPhoneListNoTable, kPhoneListColumns,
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
        QByteArrayView(answer), kPhoneListBand, kPhoneListNoTable, kPhoneListColumns,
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

TAnswer ParseExceptionList(const QString& text, TLstExceptions& list) {
    list.Clear();
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue result;
    const TEnvelope envelope = OpenEnvelope(text, kCommonBand, answer, doc, result);
    if (envelope == TEnvelope::ServiceError && answer.code == kNoExceptions)
        return Succeeded({});
    if (envelope != TEnvelope::Open)
        return answer;
    bool isNumber = false;
    const qlonglong entries =
        result.Member(QLatin1StringView("count")).Text().toLongLong(&isNumber);
    if (!isNumber) {
        answer.code = kCommonMissing;
        return answer;
    }
    if (entries < 1)
        return Succeeded(answer);
    const TJsonValue data = result.Member(QLatin1StringView("data"));
    if (data.IsUndefined()) {
        answer.code = kCommonMissing;
        return answer;
    }
    if (!data.IsArray()) {
        answer.code = kCommonNotArray;
        return answer;
    }
    list.Reserve(data.Size());
    data.ForEachElement([&](const TJsonValue& row) {
        if (!row.IsArray())
            return;
        TAnswerJson::TCursor cells(row);
        std::array<QString, 4> values;
        for (QString& value : values)
            value = cells.Next().Json();
        list.AddRow({values[0], values[1], values[2], values[3]});
    });
    return Succeeded(answer);
}

TAnswer ParseCampaignList(const QString& text, TLstStatistics& list, int& total) {
    list.Clear();
    total = 0;
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue result;
    if (OpenEnvelope(text, kCommonResultBand, answer, doc, result) != TEnvelope::Open)
        return answer;
    if (!result.IsObject()) {
        answer.code = kCommonMissing;
        return answer;
    }
    // The total decides whether more pages are offered: one that is there but
    // no count fails the page rather than hide the rest. A fraction reads as 0.
    const TJsonValue count = result.Member(QLatin1StringView("total"));
    if (!count.IsUndefined() && !FieldNumber(count, TSign::NotNegative)) {
        answer.code = kCommonMissing;
        return answer;
    }
    bool isNumber = false;
    const int value = count.Text().toInt(&isNumber);
    total = isNumber ? value : 0;

    enum Column { Id, From, Body, Status, Begin, End, Price, Currency, Sent, Delivered, Task };
    static constexpr std::array kNames{
        QLatin1StringView("id"),        QLatin1StringView("from"),
        QLatin1StringView("body"),      QLatin1StringView("status"),
        QLatin1StringView("begindate"), QLatin1StringView("enddate"),
        QLatin1StringView("price"),     QLatin1StringView("currency"),
        QLatin1StringView("sent"),      QLatin1StringView("delivered"),
        QLatin1StringView("taskname")};
    TColumns columns(result, kNames, Id);
    const QString noStatus = CampaignStatusText({});
    list.Reserve(columns.Rows());
    for (std::uint32_t i = 0; i < columns.Rows(); ++i) {
        const auto cells = columns.Next();
        const auto plain = [&](Column c) { return WithoutQuotes(cells[c]); };
        const TJsonValue& status = cells[Status];
        list.AddRow({cells[Id].Json(),
                     plain(From).replace(QStringLiteral("\\'"), QStringLiteral("'")), plain(Body),
                     status.IsUndefined() ? noStatus : CampaignStatusText(status.Text()),
                     ServiceTimeToLocal(plain(Begin)), ServiceTimeToLocal(plain(End)),
                     ReadPrice(cells[Price].Text()), plain(Currency), cells[Sent].Json(),
                     cells[Delivered].Json(), plain(Task)});
    }
    return Succeeded(answer);
}

namespace {

// The columns of a campaign's delivery answer, in the record's order.
constexpr std::array kDeliveryNames{QLatin1StringView("phone"), QLatin1StringView("sentdate"),
                                    QLatin1StringView("donedate"), QLatin1StringView("status"),
                                    QLatin1StringView("id")};
constexpr size_t kDeliveryId = 4;

// The shown text of each cell of a column; equal texts share one string, since
// a million numbers have few statuses and far fewer distinct times than cells.
class TSharedTexts {
public:
    explicit TSharedTexts(QString (*convert)(const QString&)) : m_convert(convert) {}
    QString operator()(const QString& cell) {
        if (!m_convert)
            return cell;
        if (cell == m_lastCell && !m_lastCell.isNull())
            return m_lastText;
        // A bound, so a column of all different times costs no second copy of
        // itself.
        constexpr qsizetype kMaxKept = 1 << 16;
        if (m_texts.size() >= kMaxKept)
            m_texts.clear();
        auto found = m_texts.constFind(cell);
        if (found == m_texts.constEnd())
            found = m_texts.insert(cell, m_convert(cell));
        m_lastCell = cell;
        m_lastText = *found;
        return m_lastText;
    }

private:
    QString (*m_convert)(const QString&);
    QHash<QString, QString> m_texts;
    QString m_lastCell, m_lastText;
};

QString LocalServiceTime(const QString& text) {
    return ServiceTimeToLocal(text);
}

// The delivery columns taken while the parser reads them, each cell made into
// its shown text at once.
class TDeliverySink final : public TAnswerJson::TRowSink {
public:
    explicit TDeliverySink(TLstStatistics2& list) : m_list(list) {}

    void Begin() override {
        m_list.Clear();
        m_longest = 0;
    }
    void Column(QByteArrayView name) override {
        m_column = -1;
        for (size_t c = 0; c < kDeliveryNames.size(); ++c) {
            if (name == QByteArrayView(kDeliveryNames[c].data(), kDeliveryNames[c].size()))
                m_column = int(c);
        }
        if (m_column < 0)
            return;
        QStringList& list = List(size_t(m_column));
        list.clear();
        // Columns are as long as each other: a list made to its size at once
        // never grows by copies.
        list.reserve(m_longest);
    }
    void Element(const TJsonValue& value) override {
        if (m_column < 0)
            return;
        QStringList& list = List(size_t(m_column));
        list.append(m_texts[size_t(m_column)](value.Text()));
        m_longest = std::max(m_longest, list.size());
    }

    // Each column cut or padded to the rows of the id column: cells past a
    // short column read as an empty cell would.
    void Finish(qsizetype rows) {
        for (size_t c = 0; c < kDeliveryNames.size(); ++c) {
            QStringList& list = List(c);
            if (list.size() > rows)
                list.resize(rows);
            const QString empty = m_texts[c](QString());
            while (list.size() < rows)
                list.append(empty);
        }
        m_list.Speed.resize(rows);
    }

private:
    QStringList& List(size_t column) { return m_list.*TLstStatistics2::Columns()[column]; }

    TLstStatistics2& m_list;
    int m_column = -1;
    qsizetype m_longest = 0; // cells of the longest column so far
    std::array<TSharedTexts, 5> m_texts{TSharedTexts(nullptr), TSharedTexts(LocalServiceTime),
                                        TSharedTexts(LocalServiceTime),
                                        TSharedTexts(DeliveryStatusText), TSharedTexts(nullptr)};
};

} // namespace

TAnswer ParseDeliveryStats(const QByteArray& bytes, TLstStatistics2& list) {
    list.Clear();
    QByteArray storage;
    const QByteArrayView utf8 = AsDecoded(bytes, storage);
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue result;
    TDeliverySink sink(list);
    const QLatin1StringView member("result");
    if (OpenEnvelopeWith(utf8, kDeliveryBand, answer, doc, result, member,
                         [&](QByteArrayView text) { return doc.Parse(text, member, sink); }) !=
        TEnvelope::Open) {
        list.Clear();
        return answer;
    }
    for (const QLatin1StringView name : kDeliveryNames) {
        if (!result.Member(name).IsArray()) {
            list.Clear();
            answer.code = kDeliveryIncomplete;
            return answer;
        }
    }
    sink.Finish(result.Member(kDeliveryNames[kDeliveryId]).Size());
    return Succeeded(answer);
}

TAnswer ParseDeliveryStats(const QString& answer, TLstStatistics2& list) {
    return ParseDeliveryStats(answer.toUtf8(), list);
}

TAnswer ParseTaskInfo(const QString& text, TLstTaskInfo& list) {
    list.Clear();
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue tasks;
    if (OpenEnvelope(text, kCommonResultBand, answer, doc, tasks) != TEnvelope::Open)
        return answer;
    if (!tasks.IsArray()) {
        answer.code = kCommonNotArray;
        return answer;
    }
    list.Reserve(tasks.Size());
    tasks.ForEachElement([&](const TJsonValue& task) {
        if (!task.Has(QLatin1StringView("id")))
            return;
        const auto member = [&](const char* name) { return task.Member(QLatin1StringView(name)); };
        // A number as written is its own JSON text.
        const auto numberOrJson = [&](const char* name) { return member(name).Json(); };
        const auto plain = [&](const char* name) { return member(name).Text(); };
        list.AddRow({numberOrJson("id"), plain("phone"), numberOrJson("country"), plain("parts"),
                     plain("sentdate"), plain("donedate"), member("price").Json(), plain("status"),
                     plain("variable"), plain("currency")});
    });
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

TAnswer ParseTimeZoneList(const QString& text, TLstTimeZone& zones) {
    zones.Clear();
    TAnswer answer;
    TAnswerJson doc;
    TJsonValue list;
    if (OpenEnvelope(text, kCommonBand, answer, doc, list, QLatin1StringView("list")) !=
            TEnvelope::Open ||
        !list.IsObject())
        return answer;
    // An offset that is no number would put the account's times at UTC.
    bool usable = true;
    list.ForEachMember([&usable](const QString&, const TJsonValue& offset) {
        usable = usable && FieldNumber(offset, TSign::Any).has_value();
    });
    if (!usable)
        return answer;
    zones.Reserve(list.Size());
    list.ForEachMember([&](const QString& key, const TJsonValue& offset) {
        const QString id = QString(key).remove(u'"');
        // "Region/Sub-region/City" shows as "City".
        QString name = id.mid(id.indexOf(u'/') + 1);
        name = name.mid(name.indexOf(u'/') + 1).replace(u'_', u' ');
        zones.AddRow({id, offset.Json(), name});
    });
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
