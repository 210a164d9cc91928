// The service answer decoders: the first byte picks the decoder, the rest is the answer
// as the request engine hands it over (UTF-8 text, or the bytes as they came for the
// list decoders). One choice reads the bytes with the JSON reader under all decoders:
// it reads what nlohmann's parser reads from the text a QString makes of the bytes
// (broken UTF-8 and all; where they differ on purpose, see Repair), what it writes back
// reads again to the same text, the member
// read while the answer is read (part by part, or each part whole) is what the whole
// answer holds, and the blanks it trims are those QString trims.

#include "fuzzsupport.h"
#include "service/answerjson.h"
#include "service/decoders.h"
#include "service/sendtypes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Visits every value, as a decoder might, so each accessor meets every shape.
void Walk(const TAnswerJson::TValue& value, int depth) {
    (void)value.Text();
    (void)value.Json();
    (void)value.IsTrue();
    (void)value.Member(QLatin1StringView("result"));
    (void)value.At(value.Size());
    if (depth > 64)
        return;
    value.ForEachElement([&](const TAnswerJson::TValue& v) { Walk(v, depth + 1); });
    value.ForEachMember([&](const QString&, const TAnswerJson::TValue& v) { Walk(v, depth + 1); });
    TAnswerJson::TCursor cursor(value);
    while (!cursor.Next().IsUndefined()) {
    }
}

// Writes the member back as it is handed over: every array and object part by
// part, or, with whole, each part of the member itself as its JSON text.
class TRewriter final : public TAnswerJson::TPartSink {
public:
    explicit TRewriter(bool whole) : m_whole(whole) {}

    TTake Begin(TAnswerJson::TType type) override {
        m_text.clear();
        m_open.clear();
        if (type != TAnswerJson::TType::Array && type != TAnswerJson::TType::Object)
            return TTake::Skip;
        Open({}, 0, type);
        return TTake::Parts;
    }
    TTake Open(std::string_view name, std::uint32_t index, TAnswerJson::TType type) override {
        if (m_whole && !m_open.empty())
            return TTake::Whole;
        Before(name, index);
        const bool array = type == TAnswerJson::TType::Array;
        m_text += array ? '[' : '{';
        m_open.push_back(array);
        return TTake::Parts;
    }
    void Take(std::string_view name, std::uint32_t index,
              const TAnswerJson::TPiece& piece) override {
        Before(name, index);
        m_text += piece.Json().toStdString();
    }
    void Close() override {
        m_text += m_open.back() ? ']' : '}';
        m_open.pop_back();
    }
    const std::string& Text() const { return m_text; }

private:
    void Before(std::string_view name, std::uint32_t index) {
        if (m_open.empty())
            return;
        if (index > 0)
            m_text += ',';
        if (!m_open.back())
            m_text +=
                TAnswerJson::TPiece(TAnswerJson::TType::String, name).Json().toStdString() + ':';
    }

    const bool m_whole;
    std::string m_text;
    std::vector<bool> m_open; // true for an array
};

// A text as nlohmann is given it where the answer reader differs on purpose:
// half a surrogate pair escaped alone reads as U+FFFD (as broken UTF-8 does),
// and a number past any double stays as written for the field that reads it
// to check, where nlohmann refuses the whole text. Such an escape becomes
// "\uFFFD", such a number 0, and numbers keeps the number's place among the
// numbers of the text with what was written there.
struct TRepaired {
    QByteArray text;
    std::map<std::size_t, std::string> numbers;
};

bool IsJsonNumber(const std::string& token) {
    std::size_t i = token[0] == '-' ? 1 : 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < token.size() && token[i] == '0')
        ++i;
    else if (digits() == 0)
        return false;
    if (i < token.size() && token[i] == '.' && (++i, digits() == 0))
        return false;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == token.size();
}

int Hex4At(const QByteArray& text, qsizetype at) {
    if (text.size() - at < 4)
        return -1;
    bool ok = false;
    const int value = text.mid(at, 4).toInt(&ok, 16);
    const bool plain = std::all_of(text.begin() + at, text.begin() + at + 4, [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
    });
    return ok && plain ? value : -1;
}

TRepaired Repair(const QByteArray& text) {
    TRepaired out;
    std::size_t number = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\0')
            break; // the end of the text for both readers
        if (!inString && (c == '-' || (c >= '0' && c <= '9'))) {
            qsizetype end = i;
            while (end < text.size() && text[end] != '\0' &&
                   std::strchr("0123456789+-.eE", text[end]))
                ++end;
            const std::string token = text.mid(i, end - i).toStdString();
            const bool past =
                IsJsonNumber(token) && !std::isfinite(std::strtod(token.c_str(), nullptr));
            if (past)
                out.numbers[number] = token;
            out.text += past ? QByteArray("0") : text.mid(i, end - i);
            ++number;
            i = end;
            continue;
        }
        if (c == '"')
            inString = !inString;
        if (inString && c == '\\' && i + 1 < text.size()) {
            const int unit = text[i + 1] == 'u' ? Hex4At(text, i + 2) : -1;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const int low = text.mid(i + 6, 2) == "\\u" ? Hex4At(text, i + 8) : -1;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    out.text += text.mid(i, 12);
                    i += 12;
                    continue;
                }
            }
            if (unit >= 0xD800 && unit <= 0xDFFF) {
                out.text += "\\uFFFD";
                i += 6;
                continue;
            }
            out.text += text.mid(i, 2);
            i += 2;
            continue;
        }
        out.text += c;
        ++i;
    }
    return out;
}

// Writes a JSON text back as the answer reader does (compact, members in their
// order and repeated, numbers as written but integers as their value, strings
// escaped as nlohmann escapes them), from nlohmann's events; a number Repair
// replaced is written as it stood.
class TOracle {
public:
    explicit TOracle(const std::map<std::size_t, std::string>& replaced) : m_replaced(replaced) {}

    bool null() { return Value("null"); }
    bool boolean(bool value) { return Value(value ? "true" : "false"); }
    bool number_integer(nlohmann::json::number_integer_t value) {
        return Number(std::to_string(value));
    }
    bool number_unsigned(nlohmann::json::number_unsigned_t value) {
        return Number(std::to_string(value));
    }
    bool number_float(nlohmann::json::number_float_t, const std::string& text) {
        return Number(text);
    }
    bool string(std::string& value) { return Value(nlohmann::json(value).dump()); }
    bool binary(nlohmann::json::binary_t&) { return false; }
    bool start_object(std::size_t) { return Open('{'); }
    bool key(std::string& name) {
        Value(nlohmann::json(name).dump());
        m_text += ':';
        m_afterKey = true;
        return true;
    }
    bool end_object() { return Close('}'); }
    bool start_array(std::size_t) { return Open('['); }
    bool end_array() { return Close(']'); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }
    const std::string& Text() const { return m_text; }

private:
    bool Number(const std::string& text) {
        const auto replaced = m_replaced.find(m_numbers++);
        return Value(replaced == m_replaced.end() ? text : replaced->second);
    }
    bool Value(const std::string& text) {
        if (!m_afterKey && !m_first.empty() && !m_first.back())
            m_text += ',';
        if (!m_first.empty())
            m_first.back() = false;
        m_afterKey = false;
        m_text += text;
        return true;
    }
    bool Open(char bracket) {
        // As deep as any answer nests.
        constexpr std::size_t kMaxDepth = 1024;
        if (m_first.size() >= kMaxDepth)
            return false;
        Value(std::string(1, bracket));
        m_first.push_back(true);
        return true;
    }
    bool Close(char bracket) {
        m_text += bracket;
        m_first.pop_back();
        return true;
    }

    const std::map<std::size_t, std::string>& m_replaced;
    std::size_t m_numbers = 0; // numbers written so far
    std::string m_text;
    std::vector<bool> m_first; // per open value: nothing in it yet
    bool m_afterKey = false;
};

void Fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail.left(200)));
    std::abort();
}

// The member "result" read while the answer is read, against the whole answer.
void CheckStreamed(const QByteArray& bytes, const TAnswerJson& whole) {
    static constexpr QLatin1StringView kKeep[] = {QLatin1StringView("error"),
                                                  QLatin1StringView("code")};
    for (const bool partWhole : {false, true}) {
        TRewriter sink(partWhole);
        TAnswerJson doc;
        if (!doc.Parse(bytes, kKeep, QLatin1StringView("result"), sink))
            Fail("streamed reading failed where the whole reading did not", {});
        const TAnswerJson::TValue root = whole.Root();
        const TAnswerJson::TValue result = root.Member(QLatin1StringView("result"));
        if (result.IsArray() || result.IsObject()) {
            if (QString::fromStdString(sink.Text()) != result.Json())
                Fail("streamed member differs", QString::fromStdString(sink.Text()));
        }
        for (const QLatin1StringView name : kKeep) {
            if (doc.Root().Member(name).Json() != root.Member(name).Json())
                Fail("kept member differs", doc.Root().Member(name).Json());
        }
        if (doc.Root().Member(QLatin1StringView("result")).Type() != result.Type())
            Fail("streamed member of another type", {});
    }
}

void CheckJsonRoundTrip(const QByteArray& bytes) {
    // Broken UTF-8 and blanks as a QString has them.
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        const QString trimmed = u'a' + QString::fromUtf8(bytes).trimmed() + u'a';
        if (QString::fromUtf8("a" + TrimmedUtf8(bytes).toByteArray() + "a") != trimmed)
            Fail("trimmed unlike a QString", trimmed);
    }
    // A QString drops a leading byte order mark, which the reader skips.
    const QByteArray bom("\xEF\xBB\xBF");
    const TRepaired repaired =
        Repair((bytes.startsWith(bom) ? bom : QByteArray()) + QString::fromUtf8(bytes).toUtf8());
    TOracle oracle(repaired.numbers);
    const bool read =
        nlohmann::json::sax_parse(repaired.text.begin(), repaired.text.end(), &oracle);
    TAnswerJson doc;
    if (doc.Parse(bytes) != read)
        Fail(read ? "not read where nlohmann reads it" : "read where nlohmann does not",
             QString::fromUtf8(repaired.text));
    if (!read)
        return;
    if (doc.Root().Json() != QString::fromStdString(oracle.Text()))
        Fail("read unlike nlohmann", doc.Root().Json());
    CheckStreamed(bytes, doc);
    Walk(doc.Root(), 0);
    const QString written = doc.Root().Json();
    TAnswerJson again;
    if (!again.Parse(written.toUtf8()) || again.Root().Json() != written) {
        std::fprintf(stderr, "JSON written back does not read again: %s\n",
                     qPrintable(written.left(200)));
        std::abort();
    }
}

// A decoded answer that a view would take for a sum of money must hold one.
void RequireAmount(bool ok, const QString& amount, bool mayBeNegative, const char* decoder) {
    const std::optional<double> value = ServiceNumber(amount);
    if (ok && (!value || (!mayBeNegative && *value < 0))) {
        std::fprintf(stderr, "%s: success with the amount \"%s\"\n", decoder, qPrintable(amount));
        std::abort();
    }
}

// Columns read one by one end as long as each other, and empty on failure.
template <class Record>
void RequireAligned(const TAnswer& answer, const Record& list, const char* decoder) {
    bool aligned = answer.ok || list.Count() == 0;
    for (const auto column : Record::Columns())
        aligned = aligned && (list.*column).size() == list.Count();
    if (!aligned)
        Fail(decoder, QStringLiteral("columns not aligned"));
}

// Each decoder with fresh outputs; besides the sanitizers, the amounts of a
// success are checked.
const std::function<void(const QString&, const QByteArray&)> kDecoders[] = {
    [](const QString& a, const QByteArray&) {
        QString b, c;
        RequireAmount(ParseBalance(a, b, c).ok, b, true, "balance");
    },
    [](const QString& a, const QByteArray&) {
        QString b, c;
        RequireAmount(ParsePriceByCountry(a, b, c).ok, b, false, "price by country");
    },
    [](const QString& a, const QByteArray&) {
        TSendTypeList list;
        (void)ParseSendTypes(a, list);
        // A send option saved by an earlier run is outside input too.
        list.SetSelectedTypes(a);
        (void)list.GetSelectedSendType();
    },
    [](const QString& a, const QByteArray&) { (void)ParseCampaignPrice(a); },
    [](const QString& a, const QByteArray&) {
        // Two parts of one mailing, as the price dialog adds them up.
        TOperatorsList list;
        (void)ParseCampaignPriceExt(a, list);
        (void)ParseCampaignPriceExt(a, list);
        bool sane = std::isfinite(list.Price) && list.Price >= 0 && list.SmsCount >= 0;
        for (qsizetype i = 0; i < list.Count(); ++i)
            sane = sane && std::isfinite(list.GetItem(i).Amount) && list.GetItem(i).Amount >= 0;
        if (!sane) {
            std::fprintf(stderr, "price check: totals %g, %lld\n", list.Price,
                         static_cast<long long>(list.SmsCount));
            std::abort();
        }
    },
    [](const QString& a, const QByteArray&) { (void)ParseSendSmsGroup(a); },
    [](const QString& a, const QByteArray&) { (void)ParseCreateCampaign(a); },
    [](const QString&, const QByteArray& bytes) {
        QStringList books;
        (void)ParseAddressBookList(bytes, books, false);
        (void)ParseAddressBookList(bytes, books, true);
    },
    [](const QString&, const QByteArray& bytes) {
        TPhoneBookList books;
        (void)ParseAddressBooks(bytes, books);
    },
    [](const QString&, const QByteArray& bytes) {
        // Both forms of one answer give the same rows.
        QStringList lines;
        QList<qint64> ids;
        const TAnswer asLines = ParsePhoneList(bytes, lines, ids, true);
        TPhoneList rows;
        const TAnswer asRows = ParsePhoneList(bytes, rows);
        bool same = asLines.code == asRows.code && lines.size() == rows.Count();
        for (qsizetype i = 0; same && i < lines.size(); ++i)
            same = lines[i] == rows.Phones[i] + u';' + rows.Names[i] + u';' + rows.Status[i] &&
                   QString::number(ids[i]) == rows.IDs[i];
        if (!same)
            Fail("phone list forms differ", {});
    },
    [](const QString& a, const QByteArray&) { (void)ParseAddressBookID(a); },
    [](const QString& a, const QByteArray&) { (void)ParsePhoneID(a); },
    [](const QString& a, const QByteArray&) { (void)ParseSuccessful(a); },
    [](const QString& a, const QByteArray&) { (void)ParseDeleteCampaign(a); },
    [](const QString& a, const QByteArray&) { (void)ParseDelException(a); },
    [](const QString& a, const QByteArray&) { (void)ParseAddException(a); },
    [](const QString&, const QByteArray& bytes) {
        TLstExceptions list;
        (void)ParseExceptionList(bytes, list);
    },
    [](const QString&, const QByteArray& bytes) {
        TLstStatistics list;
        int total = 0;
        RequireAligned(ParseCampaignList(bytes, list, total), list, "campaigns");
    },
    [](const QString&, const QByteArray& bytes) {
        TLstStatistics2 list;
        RequireAligned(ParseDeliveryStats(bytes, list), list, "delivery");
    },
    [](const QString&, const QByteArray& bytes) {
        TLstTaskInfo list;
        (void)ParseTaskInfo(bytes, list);
    },
    [](const QString& a, const QByteArray&) { (void)ParseTimeZone(a); },
    [](const QString&, const QByteArray& bytes) {
        TLstTimeZone zones;
        (void)ParseTimeZoneList(bytes, zones);
    },
    [](const QString& a, const QByteArray&) {
        (void)ServiceTimeToLocal(a, 180);
        (void)ServiceTimeToLocal(a, -720);
        (void)ServiceNumber(a);
        (void)CampaignStatusText(a);
        (void)DeliveryStatusText(a);
    },
};
constexpr std::size_t kDecoderCount = std::size(kDecoders);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t pick = data[0] % (kDecoderCount + 1);
    if (pick == kDecoderCount)
        CheckJsonRoundTrip(FuzzBytes(data + 1, size - 1));
    else
        kDecoders[pick](FuzzText(data + 1, size - 1), FuzzBytes(data + 1, size - 1));
    return 0;
}
