#include "decoders.h"

#include "jsontext.h"
#include "sendtypes.h"
#include "veluralng.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace {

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

// The steps every answer shares. Open: body holds the member to decode.
TEnvelope OpenEnvelope(const QString& text, const TCodeBand& band, TAnswer& answer,
                       QJsonValue& body, QLatin1StringView member = QLatin1StringView("result")) {
    answer = {false, band.initial, {}};
    if (text.isEmpty()) {
        answer.code = band.empty;
        return TEnvelope::Failed;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) {
        // The engine's failures ("599") arrive as bare numbers.
        bool isNumber = false;
        const int code = text.trimmed().toInt(&isNumber);
        answer.code = isNumber ? code : band.notJson;
        return TEnvelope::Failed;
    }
    const QJsonObject root = doc.object();
    const auto error = root.constFind(QLatin1StringView("error"));
    if (error != root.constEnd()) {
        answer.text = JsonValueText(*error);
        const auto code = root.constFind(QLatin1StringView("code"));
        if (code == root.constEnd()) {
            answer.code = band.noCode;
        } else {
            bool isNumber = false;
            const int value = JsonValueText(*code).toInt(&isNumber);
            answer.code = isNumber ? value : band.badCode;
        }
        return TEnvelope::ServiceError;
    }
    const auto found = root.constFind(member);
    if (found == root.constEnd()) {
        answer.code = band.noResult;
        return TEnvelope::Failed;
    }
    body = *found;
    return TEnvelope::Open;
}

TAnswer Succeeded(TAnswer answer) {
    answer.ok = true;
    answer.code = 0;
    return answer;
}

QString WithoutQuotes(const QJsonValue& value) {
    return JsonValueText(value).remove(u'"');
}

// Element i of an array column; past its end a value that reads as empty.
QJsonValue Cell(const QJsonArray& column, qsizetype i) {
    return i < column.size() ? column.at(i) : QJsonValue(QJsonValue::Undefined);
}

TAnswer ParseAmount(const QString& text, QLatin1StringView member, QString& amount,
                    QString& currency) {
    amount.clear();
    currency.clear();
    TAnswer answer;
    QJsonValue body;
    if (OpenEnvelope(text, kBalanceBand, answer, body) != TEnvelope::Open)
        return answer;
    const QJsonObject result = body.toObject();
    if (!result.contains(member) || !result.contains(QLatin1StringView("currency"))) {
        answer.code = kBalanceIncomplete;
        return answer;
    }
    amount = JsonValueText(result.value(member));
    currency = WithoutQuotes(result.value(QLatin1StringView("currency")));
    answer.text = amount + u' ' + currency;
    return Succeeded(answer);
}

// A "fields"/"data" table: the data rows and, per wanted column, its index in
// a row (-1 when the fields do not name it).
struct TTable {
    QJsonArray rows;
    std::vector<qsizetype> index;

    QString Value(const QJsonArray& row, size_t column) const {
        const qsizetype i = index[column];
        return i >= 0 && i < row.size() ? JsonValueText(row.at(i)) : QString();
    }
};

bool ReadTable(const QJsonValue& body, std::span<const QLatin1StringView> columns, TTable& table) {
    const QJsonObject result = body.toObject();
    const QJsonValue fields = result.value(QLatin1StringView("fields"));
    const QJsonValue data = result.value(QLatin1StringView("data"));
    if (!fields.isArray() || !data.isArray())
        return false;
    const QJsonArray names = fields.toArray();
    table.rows = data.toArray();
    table.index.assign(columns.size(), -1);
    for (size_t c = 0; c < columns.size(); ++c) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (JsonValueText(names.at(i)).trimmed().compare(columns[c], Qt::CaseInsensitive) ==
                0) {
                table.index[c] = i;
                break;
            }
        }
    }
    return true;
}

// Runs row(values) for every array row of a table answer. Success needs at
// least one such row; an empty book list keeps the decoder's initial code.
template <class Row>
TAnswer ReadTableAnswer(const QString& text, const TCodeBand& band, int noTable,
                        std::span<const QLatin1StringView> columns, Row row) {
    TAnswer answer;
    QJsonValue body;
    if (OpenEnvelope(text, band, answer, body) != TEnvelope::Open)
        return answer;
    TTable table;
    if (!ReadTable(body, columns, table)) {
        answer.code = noTable;
        return answer;
    }
    qsizetype rows = 0;
    for (const QJsonValue& value : std::as_const(table.rows)) {
        if (!value.isArray())
            continue;
        const QJsonArray cells = value.toArray();
        row([&](size_t column) { return table.Value(cells, column); });
        ++rows;
    }
    return rows > 0 ? Succeeded(answer) : answer;
}

// The envelope with "result" taken as an object (any other value reads as an
// object without members).
TEnvelope OpenObject(const QString& text, const TCodeBand& band, TAnswer& answer,
                     QJsonObject& result) {
    QJsonValue body;
    const TEnvelope envelope = OpenEnvelope(text, band, answer, body);
    result = body.toObject();
    return envelope;
}

// The envelope and one required member of "result"; missing sets its code.
bool ReadMember(const QString& text, const TCodeBand& band, QLatin1StringView member, int missing,
                TAnswer& answer, QJsonValue& value) {
    QJsonObject result;
    if (OpenObject(text, band, answer, result) != TEnvelope::Open)
        return false;
    const auto found = result.constFind(member);
    if (found == result.constEnd()) {
        answer.code = missing;
        return false;
    }
    value = *found;
    return true;
}

// The id of a new book or phone: a number as written, anything else as JSON.
TAnswer ParseNewId(const QString& text, QLatin1StringView member) {
    TAnswer answer;
    QJsonValue id;
    if (!ReadMember(text, kNewIdBand, member, kNewIdMissing, answer, id))
        return answer;
    answer.text = id.isDouble() ? JsonValueText(id) : JsonText(id);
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

QString ReadPrice(const QString& text) {
    const std::optional<double> price = ServiceNumber(text);
    if (!price)
        return text;
    return QString::number(*price, 'f', 2).replace(u'.', QLocale().decimalPoint());
}

// Number of a numeric JSON value or of a text that reads as one.
std::optional<double> NumberOf(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return ServiceNumber(value.toString());
    return std::nullopt;
}

qint64 WholeNumber(const std::optional<double>& number, qint64 fallback) {
    // Clamped so an absurd count cannot overflow the conversion.
    constexpr double kLimit = 9.0e15;
    return number ? qint64(std::clamp(*number, -kLimit, kLimit)) : fallback;
}

// Appends the values not yet in list, each once.
void AddOnce(QStringList& list, const QJsonArray& values) {
    QSet<QString> seen(list.cbegin(), list.cend());
    for (const QJsonValue& value : values) {
        const QString text = JsonValueText(value);
        if (!seen.contains(text)) {
            seen.insert(text);
            list.append(text);
        }
    }
}

QString Utf8(const nlohmann::ordered_json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Optional text member: its string, empty unless it is a JSON string.
QString TextMember(const nlohmann::ordered_json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? Utf8(*found) : QString();
}

// Optional flag: true only for JSON true; absent gives whenAbsent.
bool FlagMember(const nlohmann::ordered_json& object, const char* name, bool whenAbsent) {
    const auto found = object.find(name);
    if (found == object.end())
        return whenAbsent;
    return found->is_boolean() && found->get<bool>();
}

} // namespace

TAnswer ParseBalance(const QString& answer, QString& balance, QString& currency) {
    return ParseAmount(answer, QLatin1StringView("balance_currency"), balance, currency);
}

TAnswer ParsePriceByCountry(const QString& answer, QString& credits, QString& currency) {
    return ParseAmount(answer, QLatin1StringView("credits"), credits, currency);
}

TAnswer ParseSendTypes(const QString& text, TSendTypeList& list) {
    list.Clear();
    TAnswer answer;
    QJsonValue body;
    if (OpenEnvelope(text, kCommonBand, answer, body) != TEnvelope::Open || !body.isObject())
        return answer;
    // The routes keep the service's order of countries and of the members in
    // them, which the JSON object of Qt does not keep: read this part again
    // with an order-keeping reader.
    const QByteArray bytes = text.toUtf8();
    const auto doc = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    const auto result = doc.is_object() ? doc.find("result") : doc.end();
    if (result == doc.end() || !result->is_object())
        return answer;
    bool any = false;
    for (const auto& [country, value] : result->items()) {
        if (!value.is_object() || value.empty())
            continue;
        any = true;
        const auto& [countryName, routes] = *value.items().begin();
        if (!routes.is_array())
            continue;
        for (const auto& route : routes) {
            if (!route.is_object() || !route.contains("sendType"))
                continue;
            const auto type = route.find("type");
            list.New(Utf8(route.at("sendType")), type != route.end() ? Utf8(*type) : QString(),
                     FlagMember(route, "isHide", false), FlagMember(route, "isDefault", false),
                     FlagMember(route, "status", true), TextMember(route, "errorText"),
                     TextMember(route, "text"), TextMember(route, "name"),
                     QString::fromStdString(countryName), QString::fromStdString(country));
        }
    }
    return any ? Succeeded(answer) : answer;
}

TAnswer ParseCampaignPrice(const QString& text) {
    TAnswer answer;
    QJsonObject result;
    if (OpenObject(text, kCampaignPriceBand, answer, result) != TEnvelope::Open)
        return answer;
    if (!result.contains(QLatin1StringView("price"))) {
        answer.code = kPriceMissing;
        return answer;
    }
    answer.text = JsonValueText(result.value(QLatin1StringView("price")));
    if (result.contains(QLatin1StringView("currency")))
        answer.text += u' ' + JsonValueText(result.value(QLatin1StringView("currency")));
    return Succeeded(answer);
}

TAnswer ParseCampaignPriceExt(const QString& text, TOperatorsList& list) {
    TAnswer answer;
    QJsonObject result;
    if (OpenObject(text, kCommonBand, answer, result) != TEnvelope::Open)
        return answer;
    const std::optional<double> price = NumberOf(result.value(QLatin1StringView("price")));
    if (!price)
        return answer;
    list.Price += *price;
    if (const auto count = NumberOf(result.value(QLatin1StringView("count"))))
        list.SmsCount += WholeNumber(count, 0);
    if (const auto parts = NumberOf(result.value(QLatin1StringView("parts"))))
        list.Parts = WholeNumber(parts, 0);
    const QJsonValue currency = result.value(QLatin1StringView("currency"));
    if (currency.isString())
        list.Currency = currency.toString();
    const QJsonArray gateways = result.value(QLatin1StringView("isExistGateway")).toArray();
    AddOnce(list.Gateways, gateways);
    if (!gateways.isEmpty())
        list.IsExistGateway = true;
    AddOnce(list.Warnings, result.value(QLatin1StringView("warnings")).toArray());
    for (const QJsonValue& value : result.value(QLatin1StringView("details")).toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject detail = value.toObject();
        const QJsonValue sendType = detail.value(QLatin1StringView("sendType"));
        list.New(detail.value(QLatin1StringView("country")).toString(),
                 detail.value(QLatin1StringView("opName")).toString(),
                 NumberOf(detail.value(QLatin1StringView("amount"))).value_or(0),
                 WholeNumber(NumberOf(detail.value(QLatin1StringView("opID"))), -1),
                 WholeNumber(NumberOf(detail.value(QLatin1StringView("count"))), 0),
                 JsonValueText(sendType));
    }
    return Succeeded(answer);
}

TAnswer ParseSendSmsGroup(const QString& text) {
    TAnswer answer;
    QJsonObject result;
    if (OpenObject(text, kSendSmsGroupBand, answer, result) != TEnvelope::Open)
        return answer;
    if (!result.contains(QLatin1StringView("id"))) {
        answer.code = kSendIdMissing;
        return answer;
    }
    answer.text = JsonValueText(result.value(QLatin1StringView("id")));
    if (result.contains(QLatin1StringView("price")))
        answer.text += u';' + JsonValueText(result.value(QLatin1StringView("price")));
    if (result.contains(QLatin1StringView("currency")))
        answer.text += u' ' + JsonValueText(result.value(QLatin1StringView("currency")));
    return Succeeded(answer);
}

TAnswer ParseCreateCampaign(const QString& text) {
    TAnswer answer;
    QJsonObject result;
    if (OpenObject(text, kCreateCampaignBand, answer, result) != TEnvelope::Open)
        return answer;
    if (!result.contains(QLatin1StringView("id")) || !result.contains(QLatin1StringView("price"))) {
        answer.code = kCampaignIncomplete;
        return answer;
    }
    answer.text = JsonValueText(result.value(QLatin1StringView("id"))) + u';' +
                  JsonValueText(result.value(QLatin1StringView("price")));
    if (result.contains(QLatin1StringView("currency")))
        answer.text += u' ' + JsonValueText(result.value(QLatin1StringView("currency")));
    return Succeeded(answer);
}

TAnswer ParseAddressBookList(const QString& text, QStringList& books, bool withPhoneCount) {
    books.clear();
    static constexpr std::array kColumns{QLatin1StringView("id"), QLatin1StringView("name"),
                                         QLatin1StringView("phone")};
    return ReadTableAnswer(text, kAddressBookBand, kAddressBookNoTable, kColumns, [&](auto value) {
        QString line = value(0) + u':' + value(1);
        if (withPhoneCount)
            line += QStringLiteral(" [") + value(2) + u']';
        books.append(line);
    });
}

TAnswer ParseAddressBooks(const QString& text, TPhoneBookList& books) {
    books.Clear();
    static constexpr std::array kColumns{
        QLatin1StringView("id"),          QLatin1StringView("name"),
        QLatin1StringView("description"), QLatin1StringView("phone"),
        QLatin1StringView("exceptions"),  QLatin1StringView("date")};
    return ReadTableAnswer(text, kAddressBookBand, kAddressBookNoTable, kColumns, [&](auto value) {
        books.AddRow(
            {value(0), value(1), value(2), value(3), value(4), ServiceTimeToLocal(value(5))});
    });
}

TAnswer ParsePhoneList(const QString& text, QStringList& lines, QList<qint64>& ids,
                       bool withStatus) {
    lines.clear();
    ids.clear();
    static constexpr std::array kColumns{QLatin1StringView("id"), QLatin1StringView("normalPhone"),
                                         QLatin1StringView("variables"),
                                         QLatin1StringView("status")};
    return ReadTableAnswer(text, kPhoneListBand, kPhoneListNoTable, kColumns, [&](auto value) {
        QString line = value(1) + u';' + value(2);
        if (withStatus)
            line += u';' + value(3);
        lines.append(line);
        bool isNumber = false;
        const qint64 id = value(0).toLongLong(&isNumber);
        ids.append(isNumber ? id : 0);
    });
}

TAnswer ParseAddressBookID(const QString& answer) {
    return ParseNewId(answer, QLatin1StringView("addressbook_id"));
}

TAnswer ParsePhoneID(const QString& answer) {
    return ParseNewId(answer, QLatin1StringView("phone_id"));
}

TAnswer ParseSuccessful(const QString& text) {
    TAnswer answer;
    QJsonValue successful;
    if (!ReadMember(text, kSuccessfulBand, QLatin1StringView("successful"), kSuccessfulMissing,
                    answer, successful))
        return answer;
    answer.text = successful.isBool() && successful.toBool() ? QStringLiteral("true")
                                                             : QStringLiteral("false");
    return Succeeded(answer);
}

TAnswer ParseDeleteCampaign(const QString& text) {
    TAnswer answer;
    QJsonValue successful;
    if (!ReadMember(text, kCommonBand, QLatin1StringView("successful"), kCommonMissing, answer,
                    successful))
        return answer;
    answer.text = JsonText(successful);
    return Succeeded(answer);
}

TAnswer ParseDelException(const QString& text) {
    TAnswer answer;
    QJsonValue successful;
    if (!ReadMember(text, kCommonBand, QLatin1StringView("successful"), kCommonMissing, answer,
                    successful))
        return answer;
    // The answer was understood (code 0); ok carries the service's verdict.
    answer = Succeeded(answer);
    answer.text = JsonText(successful);
    answer.ok = ReadBoolean(answer.text);
    return answer;
}

TAnswer ParseAddException(const QString& text) {
    TAnswer answer;
    QJsonValue id;
    if (!ReadMember(text, kCommonBand, QLatin1StringView("exseption_id"), kCommonMissing, answer,
                    id))
        return answer;
    answer.text = JsonText(id);
    return Succeeded(answer);
}

TAnswer ParseExceptionList(const QString& text, TLstExceptions& list) {
    list.Clear();
    TAnswer answer;
    QJsonObject result;
    const TEnvelope envelope = OpenObject(text, kCommonBand, answer, result);
    if (envelope == TEnvelope::ServiceError && answer.code == kNoExceptions)
        return Succeeded({});
    if (envelope != TEnvelope::Open)
        return answer;
    const QJsonValue count = result.value(QLatin1StringView("count"));
    bool isNumber = false;
    const qlonglong entries = JsonValueText(count).toLongLong(&isNumber);
    if (!isNumber) {
        answer.code = kCommonMissing;
        return answer;
    }
    if (entries < 1)
        return Succeeded(answer);
    const QJsonValue data = result.value(QLatin1StringView("data"));
    if (data.isUndefined()) {
        answer.code = kCommonMissing;
        return answer;
    }
    if (!data.isArray()) {
        answer.code = kCommonNotArray;
        return answer;
    }
    const QJsonArray rows = data.toArray();
    list.Reserve(rows.size());
    for (const QJsonValue& value : rows) {
        if (!value.isArray())
            continue;
        const QJsonArray row = value.toArray();
        const auto cell = [&](qsizetype i) {
            return i < row.size() ? JsonText(row.at(i)) : QString();
        };
        list.AddRow({cell(0), cell(1), cell(2), cell(3)});
    }
    return Succeeded(answer);
}

TAnswer ParseCampaignList(const QString& text, TLstStatistics& list, int& total) {
    list.Clear();
    total = 0;
    TAnswer answer;
    QJsonValue body;
    if (OpenEnvelope(text, kCommonResultBand, answer, body) != TEnvelope::Open)
        return answer;
    if (!body.isObject()) {
        answer.code = kCommonMissing;
        return answer;
    }
    const QJsonObject result = body.toObject();
    bool isNumber = false;
    const int value = JsonValueText(result.value(QLatin1StringView("total"))).toInt(&isNumber);
    total = isNumber ? value : 0;

    enum Column { Id, From, Body, Status, Begin, End, Price, Currency, Sent, Delivered, Task };
    static constexpr std::array kNames{
        QLatin1StringView("id"),        QLatin1StringView("from"),
        QLatin1StringView("body"),      QLatin1StringView("status"),
        QLatin1StringView("begindate"), QLatin1StringView("enddate"),
        QLatin1StringView("price"),     QLatin1StringView("currency"),
        QLatin1StringView("sent"),      QLatin1StringView("delivered"),
        QLatin1StringView("taskname")};
    std::array<QJsonArray, kNames.size()> columns;
    qsizetype rows = 0;
    for (size_t c = 0; c < kNames.size(); ++c) {
        columns[c] = result.value(kNames[c]).toArray();
        rows = std::max(rows, columns[c].size());
    }
    // A column the answer lacks, or a short one, gives empty entries, so every
    // row stays whole.
    list.Reserve(rows);
    for (qsizetype i = 0; i < rows; ++i) {
        const auto cell = [&](Column c) { return Cell(columns[c], i); };
        const auto plain = [&](Column c) { return WithoutQuotes(cell(c)); };
        list.AddRow({JsonText(cell(Id)),
                     plain(From).replace(QStringLiteral("\\'"), QStringLiteral("'")), plain(Body),
                     CampaignStatusText(JsonValueText(cell(Status))),
                     ServiceTimeToLocal(plain(Begin)), ServiceTimeToLocal(plain(End)),
                     ReadPrice(JsonValueText(cell(Price))), plain(Currency), JsonText(cell(Sent)),
                     JsonText(cell(Delivered)), plain(Task)});
    }
    return Succeeded(answer);
}

TAnswer ParseDeliveryStats(const QString& text, TLstStatistics2& list) {
    list.Clear();
    TAnswer answer;
    QJsonObject result;
    if (OpenObject(text, kDeliveryBand, answer, result) != TEnvelope::Open)
        return answer;
    static constexpr std::array kNames{QLatin1StringView("phone"), QLatin1StringView("sentdate"),
                                       QLatin1StringView("donedate"), QLatin1StringView("status"),
                                       QLatin1StringView("id")};
    std::array<QJsonArray, kNames.size()> columns;
    qsizetype rows = 0;
    for (size_t c = 0; c < kNames.size(); ++c) {
        const QJsonValue column = result.value(kNames[c]);
        if (!column.isArray()) {
            answer.code = kDeliveryIncomplete;
            return answer;
        }
        columns[c] = column.toArray();
        rows = std::max(rows, columns[c].size());
    }
    list.Reserve(rows);
    for (qsizetype i = 0; i < rows; ++i) {
        const auto value = [&](size_t c) { return JsonValueText(Cell(columns[c], i)); };
        list.AddRow({value(0), ServiceTimeToLocal(value(1)), ServiceTimeToLocal(value(2)),
                     DeliveryStatusText(value(3)), value(4)});
    }
    return Succeeded(answer);
}

TAnswer ParseTaskInfo(const QString& text, TLstTaskInfo& list) {
    list.Clear();
    TAnswer answer;
    QJsonValue body;
    if (OpenEnvelope(text, kCommonResultBand, answer, body) != TEnvelope::Open)
        return answer;
    if (!body.isArray()) {
        answer.code = kCommonNotArray;
        return answer;
    }
    const QJsonArray tasks = body.toArray();
    list.Reserve(tasks.size());
    for (const QJsonValue& value : tasks) {
        const QJsonObject task = value.toObject();
        if (!task.contains(QLatin1StringView("id")))
            continue;
        const auto member = [&](const char* name) { return task.value(QLatin1StringView(name)); };
        const auto numberOrJson = [&](const char* name) {
            const QJsonValue v = member(name);
            return v.isDouble() ? JsonValueText(v) : JsonText(v);
        };
        const auto plain = [&](const char* name) { return JsonValueText(member(name)); };
        const QJsonValue price = member("price");
        list.AddRow({numberOrJson("id"), plain("phone"), numberOrJson("country"), plain("parts"),
                     plain("sentdate"), plain("donedate"),
                     price.isUndefined() ? QString() : JsonText(price), plain("status"),
                     plain("variable"), plain("currency")});
    }
    return Succeeded(answer);
}

TAnswer ParseTimeZone(const QString& text) {
    TAnswer answer;
    QJsonObject result;
    if (OpenObject(text, kCommonResultBand, answer, result) != TEnvelope::Open)
        return answer;
    const auto zone = result.constFind(QLatin1StringView("timeZone"));
    if (zone == result.constEnd())
        return answer;
    answer.text = JsonText(*zone).remove(u'"');
    return Succeeded(answer);
}

TAnswer ParseTimeZoneList(const QString& text, TLstTimeZone& zones) {
    zones.Clear();
    TAnswer answer;
    QJsonValue body;
    if (OpenEnvelope(text, kCommonBand, answer, body, QLatin1StringView("list")) !=
            TEnvelope::Open ||
        !body.isObject())
        return answer;
    const QJsonObject list = body.toObject();
    zones.Reserve(list.size());
    for (auto zone = list.constBegin(); zone != list.constEnd(); ++zone) {
        const QString id = QString(zone.key()).remove(u'"');
        // "Region/Sub-region/City" shows as "City".
        QString name = id.mid(id.indexOf(u'/') + 1);
        name = name.mid(name.indexOf(u'/') + 1).replace(u'_', u' ');
        zones.AddRow({id, JsonText(zone.value()), name});
    }
    return Succeeded(answer);
}

QString ServiceTimeToLocal(const QString& serviceTime, int offsetMinutes) {
    // Date and time are read apart and as UTC, so no local clock change can
    // make a valid service time unreadable. Seconds, or the whole time, may be
    // missing; anything else is not a time and stays as it is.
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
                                            "Pause",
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
