/*
 * Implements TSandboxService's request handlers: account settings, price quotes, sending, campaign
 * reports, address books, exceptions and demo seeding. Each handler reads form fields through
 * FieldOf, checks them, and returns either an Answer document or an ErrorAnswer with an se code.
 * Sending runs ReadSendFields, then Quote, then StoreCampaign: the request and its recipients are
 * read, every recipient is priced or marked skipped, and the campaign is written with a
 * consecutive range of message ids in one transaction. Message states are not stored; reports
 * recompute them from campaign timing through PlannedSendTime and MessageStateAt, and only final
 * sent and delivered counts are kept once a campaign settles.
 */
#include "sandbox/delivery.h"
#include "sandbox/jsonwriter.h"
#include "sandbox/sandboxerrors.h"
#include "sandbox/sandboxservice.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_set>

namespace {

// Decodes with the explicit size, so the bytes need no terminating zero.
QString Text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Whole decimal numbers only: "12" yes, "12a", " 12", "" and overflow no.
std::optional<qint64> ParseInteger(std::string_view text) {
    qint64 value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading blank or "+" but does take a leading "-", so negative values
    // come back, and callers reject them where needed.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // An empty text, an overflow (result_out_of_range) and trailing characters such as the "a" in
    // "12a" are all rejected.
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Only ids greater than zero pass, so "0" and "-3" are bad ids.
std::optional<qint64> ParseId(std::string_view text) {
    const auto value = ParseInteger(text);
    if (!value || *value <= 0)
        return std::nullopt;
    return value;
}

// "5,7" (blanks and empty items tolerated); nullopt when an item is not an id.
std::optional<std::vector<qint64>> ParseIdList(std::string_view text) {
    // The loop runs while start <= size so that the item after the last comma is also read. For
    // example, "5, ,7" gives [5, 7], and "" gives an empty list rather than nullopt. Duplicates
    // are kept in order.
    std::vector<qint64> ids;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view item = text.substr(start, end - start);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (!item.empty()) {
            const auto id = ParseId(item);
            if (!id)
                return std::nullopt;
            ids.push_back(*id);
        }
        // After the last item end equals the size, so start moves one past it and the loop stops.
        start = end + 1;
    }
    return ids;
}

// Every bad-value error has the same code, seBadValue, and differs only by the field named in its
// text.
QByteArray Bad(const char* field) {
    return TSandboxService::ErrorAnswer(
        seBadValue, QStringLiteral("Bad value of %1").arg(QLatin1String(field)));
}

QByteArray Successful() {
    return TSandboxService::Answer(QJsonObject{{QStringLiteral("successful"), true}});
}

// Sender names the operators accept: up to 11 letters, digits, blanks, ".", "-", "_",
// or a number of up to 15 digits with an optional leading "+".
bool IsValidSender(const QString& sender) {
    // Blanks at either end are ignored, both for the check and, because ReadSendFields trims too,
    // in what gets stored.
    const QString s = sender.trimmed();
    if (s.isEmpty())
        return false;
    // The "+" is only ignored for the all-digits test; the length limit below still counts it.
    const QString digits = s.startsWith(QLatin1Char('+')) ? s.mid(1) : s;
    const bool numeric = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(),
                                                          [](QChar c) { return c.isDigit(); });
    // A number of 15 characters at most, "+" included. A "+" followed by 15 digits is 16
    // characters and is rejected. A lone "+" is not numeric and fails the character check of the
    // name branch.
    if (numeric)
        return s.size() <= 15;
    // A name that is not all digits is limited to 11 characters.
    if (s.size() > 11)
        return false;
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) {
        // The code-point limit restricts letters and digits to ASCII, since isLetterOrNumber alone
        // accepts other scripts as well.
        return c.unicode() < 128 &&
               (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('.') ||
                c == QLatin1Char('-') || c == QLatin1Char('_'));
    });
}

QJsonArray Strings(const QStringList& list) {
    QJsonArray a;
    for (const QString& s : list)
        a.append(s);
    return a;
}

} // namespace

// ---- Account ----

QByteArray TSandboxService::GetUserBalance(const TFormFields& form, const TAccount& account) {
    // The field is upper-cased before the check, so "usd" works, and an empty field falls back to
    // the account's own currency.
    QString currency = Text(FieldOf(form, "currency")).trimmed().toUpper();
    if (currency.isEmpty())
        currency = account.currency;
    if (!IsKnownCurrency(currency))
        return ErrorAnswer(seUnknownCurrency, QStringLiteral("Unknown currency"));
    // The stored balance is in the account's currency, so it is converted to the requested one and
    // shown with 2 decimals.
    const TMicro balance = ConvertMoney(account.balance, account.currency, currency);
    return Answer(QJsonObject{{QStringLiteral("balance_currency"), MoneyValue(balance, 2)},
                              {QStringLiteral("currency"), currency}});
}

// An empty or unknown code fails the check, since no table entry matches it.
QByteArray TSandboxService::SetNewCurrency(const TFormFields& form, const TAccount& account) {
    const QString currency = Text(FieldOf(form, "currency")).trimmed().toUpper();
    if (!IsKnownCurrency(currency))
        return ErrorAnswer(seUnknownCurrency, QStringLiteral("Unknown currency"));
    // The balance is converted in the same update as the currency change, so its value is kept.
    // Each change rounds to a micro-unit, so converting back and forth can drift by a micro-unit.
    Db().Query("UPDATE accounts SET currency = ?, balance = ? WHERE id = ?")
        .Bind(1, currency)
        .Bind(2, ConvertMoney(account.balance, account.currency, currency))
        .Bind(3, account.id)
        .Exec();
    return Successful();
}

// Builds its own {"list": {...}} document instead of going through Answer.
QByteArray TSandboxService::GetTimeZoneList() {
    QJsonObject list;
    for (const auto& [id, offset] : TimeZones())
        list.insert(id, offset);
    return QJsonDocument(QJsonObject{{QStringLiteral("list"), list}})
        .toJson(QJsonDocument::Compact);
}

QByteArray TSandboxService::GetTimeZone(const TAccount& account) {
    return Answer(QJsonObject{{QStringLiteral("timeZone"), account.timeZone}});
}

// The zone must equal one of the TimeZones ids exactly after trimming.
QByteArray TSandboxService::SetTimeZone(const TFormFields& form, const TAccount& account) {
    const QString zone = Text(FieldOf(form, "tz")).trimmed();
    const auto& zones = TimeZones();
    const bool known =
        std::any_of(zones.begin(), zones.end(), [&](const auto& z) { return z.first == zone; });
    if (!known)
        return ErrorAnswer(seUnknownTimeZone, QStringLiteral("Unknown time zone"));
    Db().Query("UPDATE accounts SET time_zone = ? WHERE id = ?")
        .Bind(1, zone)
        .Bind(2, account.id)
        .Exec();
    return Successful();
}

// The code is trimmed and upper-cased before the lookup, and "KZ" resolves to its first entry.
QByteArray TSandboxService::GetPriceByCountryCode(const TFormFields& form,
                                                  const TAccount& account) {
    const TCountryInfo* country =
        CountryByCode(Text(FieldOf(form, "countrycode")).trimmed().toUpper().toStdString());
    if (!country)
        return ErrorAnswer(seUnknownCountry, QStringLiteral("Unknown country code"));
    const auto count = ParseInteger(FieldOf(form, "count"));
    // A count must be a whole number from 1 to 100000000.
    if (!count || *count < 1 || *count > 100000000)
        return Bad("count");
    // With no route chosen, RouteFor gives the country's default route, or its first route.
    // Countries without routes are priced at 100 percent.
    const TRoute* route = RouteFor(QLatin1String(country->code), {});
    // Computed in micro-units before conversion, and the division by 100 truncates. For example,
    // KZ, count 10, default route at 100 percent gives 35000 * 10 = 350000 micro USD; for an
    // account in EUR that is 322000, shown as 0.322.
    const TMicro usd = country->usdPerPart * *count * (route ? route->pricePercent : 100) / 100;
    return Answer(
        QJsonObject{{QStringLiteral("credits"),
                     MoneyValue(ConvertMoney(usd, QStringLiteral("USD"), account.currency), 4)},
                    {QStringLiteral("currency"), account.currency}});
}

// The answer is keyed by country code, and each value is an object holding one key, the country's
// name in the client's language, mapped to that country's routes.
QByteArray TSandboxService::GetSendTypes(const TFormFields& form) {
    // Names and texts come in the client's language, as the service sends them.
    const std::string_view lng = FieldOf(form, "lng");
    const auto local = [lng](const QString& text) { return CatalogueText(text, lng); };
    QJsonObject result;
    for (const TRoute& r : m_routes) {
        const TCountryInfo* c = CountryByCode(r.country.toStdString());
        // A route for a code missing from the country table shows its code as its name.
        const QString countryName = c ? local(QLatin1String(c->name)) : r.country;
        // The country's routes built so far are read back, so every route of one country ends up
        // in a single array.
        QJsonObject country = result.value(r.country).toObject();
        QJsonArray routes = country.value(countryName).toArray();
        routes.append(QJsonObject{{QStringLiteral("sendType"), r.sendType},
                                  {QStringLiteral("type"), r.type},
                                  {QStringLiteral("name"), local(r.name)},
                                  {QStringLiteral("text"), local(r.text)},
                                  {QStringLiteral("status"), r.available},
                                  {QStringLiteral("errorText"), local(r.errorText)},
                                  {QStringLiteral("isDefault"), r.isDefault},
                                  {QStringLiteral("isHide"), r.hidden}});
        // Inserting replaces the country's object, which holds only the one name key, with the
        // grown array.
        result.insert(r.country, QJsonObject{{countryName, routes}});
    }
    return Answer(result);
}

// ---- Sending ----

const TRoute* TSandboxService::RouteFor(const QString& country,
                                        const std::map<QString, QString>& chosen) const {
    const auto it = chosen.find(country);
    const TRoute* fallback = nullptr;
    for (const TRoute& r : m_routes) {
        if (r.country != country)
            continue;
        if (it != chosen.end()) {
            if (r.type == it->second)
                return &r;
            continue;
        }
        if (r.isDefault)
            return &r;
        if (!fallback)
            fallback = &r;
    }
    return fallback;
}

std::optional<QByteArray> TSandboxService::ReadRoutes(std::string_view sendOption,
                                                      std::map<QString, QString>* routes) {
    // Returns an error answer or nullopt. An empty option, "0" and "{}" all mean that no route is
    // chosen, and routes is left untouched.
    const QString text = Text(sendOption).trimmed();
    if (text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("{}"))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return ErrorAnswer(seBadSendOption, QStringLiteral("sendOption is not a JSON object"));
    const QJsonObject choice = doc.object();
    for (auto it = choice.begin(); it != choice.end(); ++it) {
        // Numbers are turned into text so that {"UA":2} and {"UA":"2"} select the same route type.
        const QString type =
            it.value().isDouble() ? QString::number(it.value().toInt()) : it.value().toString();
        // A choice must name an existing, visible route of that country.
        const auto found = std::find_if(m_routes.begin(), m_routes.end(), [&](const TRoute& r) {
            return r.country == it.key() && r.type == type && !r.hidden;
        });
        if (found == m_routes.end()) {
            return ErrorAnswer(seBadSendOption,
                               QStringLiteral("No route %1 for %2").arg(type, it.key()));
        }
        // A route that exists but is unavailable is rejected with its own name and reason.
        if (!found->available) {
            return ErrorAnswer(
                seRouteUnavailable,
                QStringLiteral("Route %1 is unavailable: %2").arg(found->name, found->errorText));
        }
        (*routes)[it.key()] = type;
    }
    return std::nullopt;
}

std::optional<QByteArray> TSandboxService::ReadRecipientsJson(std::string_view json,
                                                              std::vector<TRecipient>* out) {
    // A list that is not arrays of strings and an empty list give two different error codes.
    auto recipients = ParseRecipients(json);
    if (!recipients) {
        return ErrorAnswer(
            seBadPhoneList,
            QStringLiteral("Recipients must be a JSON array of [phone, value] arrays"));
    }
    *out = std::move(*recipients);
    if (out->empty())
        return ErrorAnswer(seNoValidRecipients, QStringLiteral("No recipients"));
    return std::nullopt;
}

std::optional<QByteArray> TSandboxService::ReadBookRecipients(std::string_view listId,
                                                              qint64 accountId,
                                                              std::vector<TRecipient>* out,
                                                              qint64* bookId, QString* bookName) {
    // The book must belong to the account, otherwise it is reported as not found.
    const auto id = ParseId(listId);
    if (!id)
        return Bad("list_id");
    auto book = Db().Query("SELECT name FROM books WHERE id = ? AND account_id = ?");
    book.Bind(1, *id).Bind(2, accountId);
    if (!book.Next())
        return ErrorAnswer(seBookNotFound, QStringLiteral("Address book not found"));
    *bookId = *id;
    *bookName = book.Text(0);
    // Phones are appended in id order to whatever out already holds, and each is checked again, so
    // numbers stored before any rule change are still judged by the current table. The book's name
    // becomes the caller's task name.
    auto q = Db().Query("SELECT phone, variables FROM phones WHERE book_id = ? ORDER BY id");
    q.Bind(1, *id);
    while (q.Next()) {
        TRecipient r;
        r.phone = CheckPhone(q.Utf8(0));
        r.variable = std::string(q.Utf8(1));
        out->push_back(std::move(r));
    }
    if (out->empty())
        return ErrorAnswer(seNoValidRecipients, QStringLiteral("The address book is empty"));
    return std::nullopt;
}

std::optional<QByteArray> TSandboxService::ReadSendFields(const TFormFields& form,
                                                          const TAccount& account, bool group,
                                                          bool full, TSendRequest* request) {
    // The checks run in a fixed order (sender, text, route, then the send-only fields, then
    // recipients), so the first failing field decides the error returned.
    request->sender = Text(FieldOf(form, "sender")).trimmed();
    if (!IsValidSender(request->sender))
        return ErrorAnswer(seBadSender, QStringLiteral("Invalid sender name"));
    request->text = Text(FieldOf(form, "text"));
    if (request->text.isEmpty())
        return ErrorAnswer(seEmptyText, QStringLiteral("The message text is empty"));
    // Routes are checked before the raw option text is kept; the campaign stores the text exactly
    // as sent.
    if (auto error = ReadRoutes(FieldOf(form, "sendOption"), &request->routes))
        return error;
    request->sendOption = Text(FieldOf(form, "sendOption"));
    const qint64 now = Now();
    request->startAt = now;
    // Only Send passes full. Price checks ignore schedule, lifetime, batching and the control
    // number.
    if (full) {
        const QString when = Text(FieldOf(form, "datetime")).trimmed();
        if (!when.isEmpty()) {
            // The time must match "yyyy-MM-dd HH:mm:ss" exactly. A time that is not in the future
            // is accepted but sends now, with scheduled left false.
            const QDateTime given =
                QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!given.isValid())
                return ErrorAnswer(seBadDatetime, QStringLiteral("Bad send time"));
            // Like every time the service reads or writes: UTC.
            const QDateTime at(given.date(), given.time(), QTimeZone::utc());
            if (at.toSecsSinceEpoch() > now) {
                request->startAt = at.toSecsSinceEpoch();
                request->scheduled = true;
            }
        }
        const std::string_view lifetime = FieldOf(form, "sms_lifetime");
        // The lifetime must be one of these hour values; an empty field means 0.
        static const std::vector<std::string_view> lifetimes = {"", "0", "1", "6", "12", "24"};
        if (std::find(lifetimes.begin(), lifetimes.end(), lifetime) == lifetimes.end())
            return ErrorAnswer(seBadLifetime, QStringLiteral("Bad message lifetime"));
        request->lifetimeHours = int(ParseInteger(lifetime).value_or(0));
        const std::string_view batch = FieldOf(form, "batch");
        const std::string_view interval = FieldOf(form, "batchinterval");
        const auto b = batch.empty() ? std::optional<qint64>(0) : ParseInteger(batch);
        const auto i = interval.empty() ? std::optional<qint64>(0) : ParseInteger(interval);
        // Batch size and interval must each be from 0 to 1000000, and a batch size above 0 needs
        // an interval above 0. An interval without a batch size is accepted.
        if (!b || !i || *b < 0 || *i < 0 || *b > 1000000 || *i > 1000000 || (*b > 0 && *i == 0))
            return ErrorAnswer(seBadBatch, QStringLiteral("Bad batch size or interval"));
        request->batch = int(*b);
        request->batchInterval = int(*i);
        request->controlPhone = Text(FieldOf(form, "controlnumber")).trimmed();
        // The control number is optional but must be a valid phone when it is given.
        if (!request->controlPhone.isEmpty() &&
            !CheckPhone(request->controlPhone.toStdString()).valid)
            return ErrorAnswer(seInvalidPhone, QStringLiteral("Invalid control number"));
    }
    // A group send takes its recipients from the "phones" JSON and makes up a task name; otherwise
    // the recipients come from the "list_id" book and the book's name is the task name.
    if (group) {
        // Named in the account's zone, as its lists show the start time.
        const auto& zones = TimeZones();
        const auto zone = std::find_if(zones.begin(), zones.end(),
                                       [&](const auto& z) { return z.first == account.timeZone; });
        // An account zone missing from the list is treated as offset 0.
        const qint64 offset = zone == zones.end() ? 0 : zone->second;
        // The name holds the first 16 characters of the start's service date, shifted into the
        // account's zone.
        request->taskname =
            QStringLiteral("Mailing %1").arg(ServiceDate(request->startAt + offset).left(16));
        return ReadRecipientsJson(FieldOf(form, "phones"), &request->recipients);
    }
    return ReadBookRecipients(FieldOf(form, "list_id"), account.id, &request->recipients,
                              &request->bookId, &request->taskname);
}

std::optional<QByteArray> TSandboxService::Quote(const TSendRequest& request,
                                                 const TAccount& account, TQuote* quote) {
    // Text with placeholders is measured per recipient after substitution, because the filled-in
    // values change its length.
    const bool personal = HasPlaceholders(request.text);
    const TSmsParts plain = CountSmsParts(request.text);
    // Without placeholders, one length check covers every recipient.
    if (!personal && plain.overflow)
        return ErrorAnswer(seTextTooLong, QStringLiteral("The message is longer than 7 parts"));

    // The account's exceptions are loaded into a set once, so each recipient costs one lookup
    // instead of one query.
    std::unordered_set<std::string> excepted;
    {
        auto q = Db().Query("SELECT phone FROM exceptions WHERE account_id = ?");
        q.Bind(1, account.id);
        while (q.Next())
            excepted.emplace(q.Utf8(0));
    }

    const size_t n = request.recipients.size();
    // These arrays are indexed like request.recipients. The skipped marks are 0 for priced, 1 for
    // invalid and 2 for excepted, and StoreCampaign reads them in the same order.
    quote->prices.assign(n, 0);
    quote->partsOf.assign(n, 0);
    quote->skipped.assign(n, 0);
    std::map<std::pair<const TCountryInfo*, int>, size_t> lineOf;
    // Per country: price per part in the account currency for the chosen route.
    std::map<const TCountryInfo*, std::pair<TMicro, QString>> rates;
    for (size_t i = 0; i < n; ++i) {
        const TRecipient& r = request.recipients[i];
        // An invalid number is counted, listed and left at price 0, but it is still stored as a
        // message by StoreCampaign.
        if (!r.phone.valid) {
            quote->skipped[i] = 1;
            ++quote->invalid;
            quote->invalidPhones.append(QString::fromStdString(r.phone.digits));
            continue;
        }
        // The exception check comes after the validity check, so an invalid number on the
        // exception list counts as invalid.
        if (excepted.count(r.phone.digits)) {
            quote->skipped[i] = 2;
            ++quote->excepted;
            continue;
        }
        int parts = plain.parts;
        if (personal) {
            // A single recipient whose filled-in text exceeds seven parts fails the whole quote.
            const TSmsParts p =
                CountSmsParts(Personalize(request.text, QString::fromStdString(r.phone.digits),
                                          QString::fromStdString(r.variable)));
            if (p.overflow) {
                return ErrorAnswer(seTextTooLong,
                                   QStringLiteral("The message to %1 is longer than 7 parts")
                                       .arg(QString::fromStdString(r.phone.digits)));
            }
            parts = p.parts;
        }
        // The route and rate are looked up once per country and reused for its later recipients.
        auto rate = rates.find(r.phone.country);
        if (rate == rates.end()) {
            const QString country = QLatin1String(r.phone.country->code);
            const TRoute* route = RouteFor(country, request.routes);
            // For example, UA with route 2 at 125 percent gives 21000 * 125 / 100 = 26250 micro
            // USD per part, which is 1089375 micro UAH.
            const TMicro usd =
                r.phone.country->usdPerPart * (route ? route->pricePercent : 100) / 100;
            rate = rates
                       .emplace(r.phone.country,
                                std::make_pair(
                                    ConvertMoney(usd, QStringLiteral("USD"), account.currency),
                                    route ? route->type : QStringLiteral("1")))
                       .first;
        }
        // With that rate, a two-part message costs 2178750 micro UAH.
        const TMicro price = rate->second.first * parts;
        quote->prices[i] = price;
        quote->partsOf[i] = parts;
        quote->total += price;
        ++quote->count;
        // parts reports the longest message of the campaign, not a total.
        quote->parts = std::max(quote->parts, parts);
        // Detail lines group recipients by country and operator, and each line keeps the route
        // type priced for that country.
        const auto key = std::make_pair(r.phone.country, r.phone.operatorId);
        auto line = lineOf.find(key);
        if (line == lineOf.end()) {
            const QString country = QLatin1String(r.phone.country->code);
            line = lineOf.emplace(key, quote->lines.size()).first;
            quote->lines.push_back({country, r.phone.operatorId,
                                    QLatin1String(r.phone.operatorName), 0, 0,
                                    rate->second.second});
            // Countries with more than one visible route are listed once each as gateways.
            const int choices =
                int(std::count_if(m_routes.begin(), m_routes.end(), [&](const TRoute& t) {
                    return t.country == country && !t.hidden;
                }));
            if (choices > 1 && !quote->gateways.contains(country))
                quote->gateways.append(country);
        }
        quote->lines[line->second].count += 1;
        quote->lines[line->second].amount += price;
    }
    // When every recipient is invalid or excepted, the arrays and counters are still filled but
    // the quote is an error; Seed relies on this.
    if (quote->count == 0)
        return ErrorAnswer(seNoValidRecipients, QStringLiteral("No valid recipients"));
    return std::nullopt;
}

QByteArray TSandboxService::CheckPrice(const TFormFields& form, const TAccount& account, bool group,
                                       bool extended) {
    TSendRequest request;
    if (auto error = ReadSendFields(form, account, group, false, &request))
        return *error;
    TQuote quote;
    if (auto error = Quote(request, account, &quote))
        return *error;
    // The short answer gives only the total, rounded to 4 decimals.
    if (!extended) {
        return Answer(QJsonObject{{QStringLiteral("price"), MoneyValue(quote.total, 4)},
                                  {QStringLiteral("currency"), account.currency}});
    }
    QStringList warnings;
    if (quote.invalid > 0) {
        // At most 10 invalid numbers are shown, and ", ..." marks that there are more.
        const QStringList shown = quote.invalidPhones.mid(0, 10);
        QString w = QStringLiteral("Invalid phone numbers (%1): %2")
                        .arg(quote.invalid)
                        .arg(shown.join(QStringLiteral(", ")));
        if (quote.invalid > shown.size())
            w += QStringLiteral(", ...");
        warnings.append(w);
    }
    if (quote.excepted > 0)
        warnings.append(ExceptedWarning(quote.excepted, FieldOf(form, "lng")));
    // Both values are micro-units in the account currency, so they compare directly.
    if (quote.total > account.balance)
        warnings.append(QStringLiteral("The balance is not enough for this mailing"));
    QJsonArray details;
    for (const TQuote::TLine& l : quote.lines) {
        details.append(QJsonObject{{QStringLiteral("country"), l.country},
                                   {QStringLiteral("opID"), l.opId},
                                   {QStringLiteral("opName"), l.opName},
                                   {QStringLiteral("count"), l.count},
                                   {QStringLiteral("amount"), MoneyValue(l.amount, 4)},
                                   {QStringLiteral("sendType"), l.route}});
    }
    return Answer(QJsonObject{{QStringLiteral("price"), MoneyValue(quote.total, 4)},
                              {QStringLiteral("count"), quote.count},
                              {QStringLiteral("parts"), quote.parts},
                              {QStringLiteral("currency"), account.currency},
                              {QStringLiteral("isExistGateway"), Strings(quote.gateways)},
                              {QStringLiteral("warnings"), Strings(warnings)},
                              {QStringLiteral("details"), details}});
}

qint64 TSandboxService::StoreCampaign(const TSendRequest& request, const TAccount& account,
                                      const TQuote& quote, qint64 created, int fixedStatus,
                                      bool charge) {
    // Every insert and update below runs in one transaction; an early return of 0 leaves it
    // uncommitted.
    TSqlTransaction transaction(Db());
    // first_message, message_count, invalid_count and settled_at are inserted as 0 and filled in
    // at the end, once the message loop has produced them.
    auto campaign = Db().Query(
        "INSERT INTO campaigns(account_id, sender, body, book_id, taskname, created, start_at, "
        "scheduled, lifetime, batch, batch_interval, control_phone, send_option, price, "
        "currency, first_message, message_count, invalid_count, settled_at, fixed_status) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0,0,0,?)");
    campaign.Bind(1, account.id)
        .Bind(2, request.sender)
        .Bind(3, request.text)
        .Bind(4, request.bookId)
        .Bind(5, request.taskname)
        .Bind(6, created)
        .Bind(7, request.startAt)
        .Bind(8, int(request.scheduled))
        .Bind(9, request.lifetimeHours)
        .Bind(10, request.batch)
        .Bind(11, request.batchInterval)
        .Bind(12, request.controlPhone)
        .Bind(13, request.sendOption)
        .Bind(14, quote.total)
        .Bind(15, account.currency);
    // A negative fixedStatus stores NULL, which makes reports derive the status from time; any
    // other value is shown as the campaign status unchanged.
    if (fixedStatus >= 0)
        campaign.Bind(16, fixedStatus);
    else
        campaign.BindNull(16);
    if (!campaign.Exec())
        return 0;
    const qint64 campaignId = Db().LastInsertId();

    const qint64 expiresAt = request.startAt + LifetimeSeconds(request.lifetimeHours);
    // Message ids are handed out from a counter, never reused after a deletion, and
    // consecutive within a campaign so its messages are one id range.
    qint64 firstMessage = 1;
    {
        // Without a counter row, ids start at 1.
        auto counter = Db().Query("SELECT value FROM counters WHERE name = 'message'");
        if (counter.Next())
            firstMessage = counter.Int(0);
    }
    qint64 seq = 0;
    qint64 settledAt = request.startAt;
    for (size_t i = 0; i < request.recipients.size(); ++i) {
        // Excepted recipients get no message at all, while invalid ones are stored and take a
        // sequence number.
        if (quote.skipped[i] == 2)
            continue; // exceptions are never sent to
        const TRecipient& r = request.recipients[i];
        // Ids run from firstMessage upward without gaps, so reports select a campaign's messages
        // by one id range.
        const qint64 id = firstMessage + seq;
        auto message = Db().Query("INSERT INTO messages(id, campaign_id, seq, phone, parts, "
                                  "price, variable) VALUES(?,?,?,?,?,?,?)");
        message.Bind(1, id)
            .Bind(2, campaignId)
            .Bind(3, seq)
            .Bind(4, std::string_view(r.phone.digits))
            .Bind(5, quote.partsOf[i])
            .Bind(6, quote.prices[i])
            .Bind(7, std::string_view(r.variable));
        if (!message.Exec())
            return 0;
        TMessagePlan plan;
        plan.id = id;
        // The planned time depends on the message's position in the campaign, its start and its
        // batching.
        plan.plannedAt =
            PlannedSendTime(request.startAt, seq, request.batch, request.batchInterval);
        plan.expiresAt = expiresAt;
        plan.invalid = quote.skipped[i] == 1;
        // The campaign settles when its last message does, and never before its start.
        settledAt = std::max(settledAt, MessageSettledAt(plan));
        ++seq;
    }
    // The counter is moved to the next free id, so deleted campaigns' ids are not handed out
    // again.
    Db().Query("INSERT OR REPLACE INTO counters(name, value) VALUES('message', ?)")
        .Bind(1, firstMessage + seq)
        .Exec();
    Db().Query("UPDATE campaigns SET first_message = ?, message_count = ?, invalid_count = ?, "
               "settled_at = ? WHERE id = ?")
        .Bind(1, firstMessage)
        .Bind(2, seq)
        .Bind(3, quote.invalid)
        .Bind(4, settledAt)
        .Bind(5, campaignId)
        .Exec();
    // Seeded campaigns pass charge false, so the balance is reduced by 0.
    Db().Query("UPDATE accounts SET balance = balance - ? WHERE id = ?")
        .Bind(1, charge ? quote.total : 0)
        .Bind(2, account.id)
        .Exec();
    return transaction.Commit() ? campaignId : 0;
}

QByteArray TSandboxService::Send(const TFormFields& form, const TAccount& account, bool group) {
    TSendRequest request;
    if (auto error = ReadSendFields(form, account, group, true, &request))
        return *error;
    TQuote quote;
    if (auto error = Quote(request, account, &quote))
        return *error;
    // The balance check uses the quoted total, after invalid and excepted numbers are left out.
    if (quote.total > account.balance)
        return ErrorAnswer(seNotEnoughMoney, QStringLiteral("Not enough money"));
    // -1 leaves the status to be derived from time.
    const qint64 id = StoreCampaign(request, account, quote, Now(), -1, true);
    if (id == 0)
        return ErrorAnswer(seInternal, QStringLiteral("Service error, try later"));
    return Answer(QJsonObject{{QStringLiteral("id"), id},
                              {QStringLiteral("price"), MoneyValue(quote.total, 4)},
                              {QStringLiteral("currency"), account.currency},
                              {QStringLiteral("count"), quote.count},
                              {QStringLiteral("invalid"), quote.invalid},
                              {QStringLiteral("exceptions"), quote.excepted}});
}

// ---- Campaigns and delivery ----

TSandboxService::TCampaignCounts TSandboxService::CampaignProgress(qint64 campaignId) {
    TCampaignCounts counts;
    auto c = Db().Query("SELECT start_at, scheduled, settled_at, fixed_status, sent_final, "
                        "delivered_final, message_count, invalid_count, first_message, lifetime, "
                        "batch, batch_interval FROM campaigns WHERE id = ?");
    c.Bind(1, campaignId);
    // A missing campaign gives default counts.
    if (!c.Next())
        return counts;
    const qint64 startAt = c.Int(0);
    counts.settledAt = c.Int(2);
    const qint64 now = Now();
    // A fixed status is returned as it is, with no sent or delivered counts.
    if (!c.IsNull(3)) {
        counts.status = int(c.Int(3));
        return counts;
    }
    // Before its start the campaign is scheduled or queued. Once settled, it is posted, or shows
    // no valid recipients when every message was invalid. In between it is sending.
    if (now < startAt)
        counts.status = c.Int(1) ? csScheduled : csQueue;
    else if (now >= counts.settledAt)
        counts.status = c.Int(7) == c.Int(6) ? csNoValidRecipients : csPosted;
    else
        counts.status = csSending;
    // Counts saved at settling are reused, which skips the message scan.
    if (!c.IsNull(4)) {
        counts.sent = c.Int(4);
        counts.delivered = c.Int(5);
        return counts;
    }
    const qint64 first = c.Int(8);
    // The campaign's messages are one id range of message_count ids from first_message.
    const qint64 last = first + c.Int(6) - 1;
    const qint64 expiresAt = startAt + LifetimeSeconds(int(c.Int(9)));
    const int batch = int(c.Int(10));
    const int interval = int(c.Int(11));
    auto m = Db().Query("SELECT id, seq, phone FROM messages WHERE id BETWEEN ? AND ?");
    m.Bind(1, first).Bind(2, last);
    while (m.Next()) {
        TMessagePlan plan;
        plan.id = m.Int(0);
        plan.plannedAt = PlannedSendTime(startAt, m.Int(1), batch, interval);
        plan.expiresAt = expiresAt;
        // Validity is not stored, so it is worked out again from the stored phone.
        plan.invalid = !CheckPhone(m.Utf8(2)).valid;
        const TMessageState s = MessageStateAt(plan, now);
        counts.sent += s.sentAt > 0;
        counts.delivered += s.status == QLatin1String("DELIVERED");
    }
    // From the settling time on the counts no longer change, so they are saved once for later
    // calls.
    if (now >= counts.settledAt) {
        Db().Query("UPDATE campaigns SET sent_final = ?, delivered_final = ? WHERE id = ?")
            .Bind(1, counts.sent)
            .Bind(2, counts.delivered)
            .Bind(3, campaignId)
            .Exec();
    }
    return counts;
}

QByteArray TSandboxService::GetCampaignList(const TFormFields& form, const TAccount& account) {
    const std::string_view fromText = FieldOf(form, "from");
    const std::string_view offsetText = FieldOf(form, "offset");
    // "from" is the row offset and "offset" is the page size, 0 and 50 when absent.
    const auto from = fromText.empty() ? std::optional<qint64>(0) : ParseInteger(fromText);
    const auto limit = offsetText.empty() ? std::optional<qint64>(50) : ParseInteger(offsetText);
    if (!from || *from < 0)
        return Bad("from");
    if (!limit || *limit < 1)
        return Bad("offset");
    auto total = Db().Query("SELECT COUNT(*) FROM campaigns WHERE account_id = ?");
    total.Bind(1, account.id);
    total.Next();
    const qint64 count = total.Int(0);
    // An account with no campaigns gets an error instead of empty arrays.
    if (count == 0)
        return ErrorAnswer(seNothingToReport, QStringLiteral("No campaigns"));

    std::vector<qint64> ids;
    QJsonArray id, sender, body, begin, price, currency, taskname, settled, fixed;
    {
        auto q = Db().Query("SELECT id, sender, body, start_at, price, currency, taskname "
                            "FROM campaigns WHERE account_id = ? ORDER BY id DESC "
                            "LIMIT ? OFFSET ?");
        // A page holds at most 1000 campaigns, newest first.
        q.Bind(1, account.id).Bind(2, std::min<qint64>(*limit, 1000)).Bind(3, *from);
        while (q.Next()) {
            ids.push_back(q.Int(0));
            id.append(q.Int(0));
            sender.append(q.Text(1));
            body.append(q.Text(2));
            begin.append(ServiceDate(q.Int(3)));
            price.append(MoneyValue(q.Int(4), 4));
            currency.append(q.Text(5));
            taskname.append(q.Text(6));
        }
    }
    QJsonArray status, end, sent, delivered;
    const qint64 now = Now();
    for (const qint64 campaignId : ids) {
        // Each campaign may scan its messages here, until its final counts are saved.
        const TCampaignCounts c = CampaignProgress(campaignId);
        status.append(c.status);
        const bool finished = c.status == csPosted || c.status == csNoValidRecipients;
        // An end date is given only for a finished campaign whose settling time has passed;
        // otherwise it is the zero date.
        end.append(finished && c.settledAt <= now ? ServiceDate(c.settledAt)
                                                  : QLatin1String(kZeroDate));
        sent.append(c.sent);
        delivered.append(c.delivered);
    }
    return Answer(QJsonObject{{QStringLiteral("total"), count},
                              {QStringLiteral("id"), id},
                              {QStringLiteral("from"), sender},
                              {QStringLiteral("body"), body},
                              {QStringLiteral("status"), status},
                              {QStringLiteral("begindate"), begin},
                              {QStringLiteral("enddate"), end},
                              {QStringLiteral("price"), price},
                              {QStringLiteral("currency"), currency},
                              {QStringLiteral("sent"), sent},
                              {QStringLiteral("delivered"), delivered},
                              {QStringLiteral("taskname"), taskname}});
}

QByteArray TSandboxService::GetDeliveryStats(const TFormFields& form, const TAccount& account) {
    const auto ids = ParseIdList(FieldOf(form, "id"));
    if (!ids)
        return Bad("id");
    // An empty or blank id list is a missing-field error, not a bad value.
    if (ids->empty())
        return ErrorAnswer(seMissingField, QStringLiteral("No campaign id"));
    // The columns are written as they are read: a campaign may have a million
    // messages.
    TJsonWriter phone, sentdate, donedate, status, id;
    // Each column is its own array writer, opened before the loop and closed at the end.
    for (TJsonWriter* column : {&phone, &sentdate, &donedate, &status, &id})
        column->BeginArray();
    const qint64 now = Now();
    for (const qint64 campaignId : *ids) {
        auto c = Db().Query("SELECT start_at, first_message, message_count, lifetime, batch, "
                            "batch_interval, fixed_status FROM campaigns "
                            "WHERE id = ? AND account_id = ?");
        c.Bind(1, campaignId).Bind(2, account.id);
        // One unknown or foreign campaign id fails the whole request, and the columns written so
        // far are dropped.
        if (!c.Next())
            return ErrorAnswer(seCampaignNotFound, QStringLiteral("Campaign not found"));
        const qint64 startAt = c.Int(0);
        const qint64 first = c.Int(1);
        const qint64 last = first + c.Int(2) - 1;
        const qint64 expiresAt = startAt + LifetimeSeconds(int(c.Int(3)));
        const int batch = int(c.Int(4));
        const int interval = int(c.Int(5));
        // A campaign with a fixed status holds all of its messages.
        const bool held = !c.IsNull(6);
        auto m = Db().Query("SELECT id, seq, phone FROM messages WHERE id BETWEEN ? AND ?");
        m.Bind(1, first).Bind(2, last);
        while (m.Next()) {
            TMessagePlan plan;
            plan.id = m.Int(0);
            plan.plannedAt = PlannedSendTime(startAt, m.Int(1), batch, interval);
            plan.expiresAt = expiresAt;
            plan.invalid = !CheckPhone(m.Utf8(2)).valid;
            plan.held = held;
            const TMessageState s = MessageStateAt(plan, now);
            // Each message adds one value to all five columns, so index i of every column is the
            // same message.
            phone.String(m.Utf8(2));
            sentdate.String(ServiceDate(s.sentAt));
            donedate.String(ServiceDate(s.doneAt));
            status.String(s.status);
            id.Number(plan.id);
        }
    }
    TJsonWriter answer;
    answer.BeginObject();
    answer.Key("result");
    answer.BeginObject();
    const std::pair<const char*, TJsonWriter*> columns[] = {{"phone", &phone},
                                                            {"sentdate", &sentdate},
                                                            {"donedate", &donedate},
                                                            {"status", &status},
                                                            {"id", &id}};
    // Each finished column is inserted as ready JSON text, so it is not escaped a second time.
    for (const auto& [name, column] : columns) {
        column->EndArray();
        const QByteArray text = column->Take();
        answer.Key(name);
        answer.Json(std::string_view(text.constData(), size_t(text.size())));
    }
    answer.EndObject();
    answer.EndObject();
    return answer.Take();
}

QByteArray TSandboxService::GetTaskInfo(const TFormFields& form, const TAccount& account) {
    const auto ids = ParseIdList(FieldOf(form, "taskIds"));
    if (!ids)
        return Bad("taskIds");
    // The service answers at most this many messages per request.
    constexpr size_t kMaxTaskIds = 51;
    // More than 51 ids fail; an empty list passes and then finds nothing to report.
    if (ids->size() > kMaxTaskIds)
        return ErrorAnswer(seBadValue,
                           QStringLiteral("At most %1 taskIds per request").arg(kMaxTaskIds));
    QJsonArray rows;
    const qint64 now = Now();
    for (const qint64 messageId : *ids) {
        auto q = Db().Query(
            "SELECT m.id, m.seq, m.phone, m.parts, m.price, m.variable, c.start_at, c.lifetime, "
            "c.batch, c.batch_interval, c.currency, c.fixed_status FROM messages m "
            "JOIN campaigns c ON c.id = m.campaign_id WHERE m.id = ? AND c.account_id = ?");
        q.Bind(1, messageId).Bind(2, account.id);
        // Ids that are unknown, or whose campaign belongs to another account, are skipped without
        // an error.
        if (!q.Next())
            continue;
        // The country is worked out again from the stored phone and is empty when the phone no
        // longer matches one.
        const TPhoneInfo info = CheckPhone(q.Utf8(2));
        TMessagePlan plan;
        plan.id = q.Int(0);
        plan.plannedAt = PlannedSendTime(q.Int(6), q.Int(1), int(q.Int(8)), int(q.Int(9)));
        plan.expiresAt = q.Int(6) + LifetimeSeconds(int(q.Int(7)));
        plan.invalid = !info.valid;
        plan.held = !q.IsNull(11);
        const TMessageState s = MessageStateAt(plan, now);
        rows.append(QJsonObject{{QStringLiteral("id"), plan.id},
                                {QStringLiteral("phone"), Text(q.Utf8(2))},
                                {QStringLiteral("country"),
                                 info.country ? QLatin1String(info.country->code) : QString()},
                                {QStringLiteral("parts"), q.Int(3)},
                                {QStringLiteral("sentdate"), ServiceDate(s.sentAt)},
                                {QStringLiteral("donedate"), ServiceDate(s.doneAt)},
                                {QStringLiteral("price"), MoneyValue(q.Int(4), 4)},
                                {QStringLiteral("status"), s.status},
                                {QStringLiteral("variable"), q.Text(5)},
                                {QStringLiteral("currency"), q.Text(10)}});
    }
    if (rows.isEmpty())
        return ErrorAnswer(seNothingToReport, QStringLiteral("No such messages"));
    return Answer(rows);
}

QByteArray TSandboxService::DeleteCampaign(const TFormFields& form, const TAccount& account) {
    // An absent id and a bad id are reported with different errors.
    if (!form.count("id"))
        return ErrorAnswer(seMissingField, QStringLiteral("Missing field: id"));
    const auto id = ParseId(FieldOf(form, "id"));
    if (!id)
        return Bad("id");
    auto c = Db().Query("SELECT start_at, price, currency, first_message, message_count "
                        "FROM campaigns WHERE id = ? AND account_id = ?");
    c.Bind(1, *id).Bind(2, account.id);
    if (!c.Next())
        return ErrorAnswer(seCampaignNotFound, QStringLiteral("Campaign not found"));
    // A campaign that has not started yet is cancelled and paid back.
    const TMicro refund =
        Now() < c.Int(0) ? ConvertMoney(c.Int(1), c.Text(2), account.currency) : 0;
    const qint64 first = c.Int(3);
    const qint64 last = first + c.Int(4) - 1;
    TSqlTransaction transaction(Db());
    // Messages are removed by the campaign's id range; the counter is not rewound, so their ids
    // stay unused.
    Db().Query("DELETE FROM messages WHERE id BETWEEN ? AND ?").Bind(1, first).Bind(2, last).Exec();
    Db().Query("DELETE FROM campaigns WHERE id = ?").Bind(1, *id).Exec();
    Db().Query("UPDATE accounts SET balance = balance + ? WHERE id = ?")
        .Bind(1, refund)
        .Bind(2, account.id)
        .Exec();
    if (!transaction.Commit())
        return ErrorAnswer(seInternal, QStringLiteral("Service error, try later"));
    return Successful();
}

// ---- Address books ----

QByteArray TSandboxService::AddAddressbook(const TFormFields& form, const TAccount& account) {
    // The name is trimmed and must not be empty; the description is stored as sent.
    const QString name = Text(FieldOf(form, "name")).trimmed();
    if (name.isEmpty())
        return ErrorAnswer(seEmptyBookName, QStringLiteral("The address book name is empty"));
    Db().Query("INSERT INTO books(account_id, name, description, created) VALUES(?,?,?,?)")
        .Bind(1, account.id)
        .Bind(2, name)
        .Bind(3, Text(FieldOf(form, "description")))
        .Bind(4, Now())
        .Exec();
    return Answer(QJsonObject{{QStringLiteral("addressbook_id"), Db().LastInsertId()}});
}

QByteArray TSandboxService::DelAddressbook(const TFormFields& form, const TAccount& account) {
    const auto id = ParseId(FieldOf(form, "idAddressBook"));
    if (!id)
        return Bad("idAddressBook");
    // The phones are deleted first through a subquery bound to the account, then the book itself.
    TSqlTransaction transaction(Db());
    Db().Query("DELETE FROM phones WHERE book_id IN "
               "(SELECT id FROM books WHERE id = ? AND account_id = ?)")
        .Bind(1, *id)
        .Bind(2, account.id)
        .Exec();
    Db().Query("DELETE FROM books WHERE id = ? AND account_id = ?")
        .Bind(1, *id)
        .Bind(2, account.id)
        .Exec();
    // Changes counts the second delete only. When no book matched, the transaction is not
    // committed.
    if (Db().Changes() != 1)
        return ErrorAnswer(seBookNotFound, QStringLiteral("Address book not found"));
    transaction.Commit();
    return Successful();
}

QByteArray TSandboxService::GetAddressbook(const TFormFields& form, const TAccount& account) {
    const std::string_view idText = FieldOf(form, "idAddressBook");
    qint64 only = 0;
    if (!idText.empty()) {
        const auto id = ParseId(idText);
        if (!id)
            return Bad("idAddressBook");
        only = *id;
    }
    auto q =
        Db().Query("SELECT b.id, b.name, b.description, "
                   "(SELECT COUNT(*) FROM phones p WHERE p.book_id = b.id), "
                   "(SELECT COUNT(*) FROM phones p JOIN exceptions e ON e.phone = p.phone "
                   " AND e.account_id = b.account_id WHERE p.book_id = b.id), b.created "
                   "FROM books b WHERE b.account_id = ? AND (? = 0 OR b.id = ?) ORDER BY b.id");
    q.Bind(1, account.id).Bind(2, only).Bind(3, only);
    QJsonArray data;
    while (q.Next()) {
        data.append(
            QJsonArray{q.Int(0), q.Text(1), q.Text(2), q.Int(3), q.Int(4), ServiceDate(q.Int(5))});
    }
    if (data.isEmpty()) {
        // A request for one book and a request for all books report "nothing found" with different
        // codes.
        return only ? ErrorAnswer(seBookNotFound, QStringLiteral("Address book not found"))
                    : ErrorAnswer(seNothingToReport, QStringLiteral("No address books"));
    }
    return Answer(QJsonObject{
        {QStringLiteral("fields"),
         QJsonArray{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("description"),
                    QStringLiteral("phone"), QStringLiteral("exceptions"), QStringLiteral("date")}},
        {QStringLiteral("data"), data}});
}

QByteArray TSandboxService::EditAddressbook(const TFormFields& form, const TAccount& account) {
    const auto id = ParseId(FieldOf(form, "idAddressBook"));
    if (!id)
        return Bad("idAddressBook");
    auto book = Db().Query("SELECT name, description FROM books WHERE id = ? AND account_id = ?");
    book.Bind(1, *id).Bind(2, account.id);
    if (!book.Next())
        return ErrorAnswer(seBookNotFound, QStringLiteral("Address book not found"));
    QString name = book.Text(0);
    QString description = book.Text(1);
    // An absent field keeps the current value, while a present but blank name is an error.
    if (form.count("newName")) {
        name = Text(FieldOf(form, "newName")).trimmed();
        if (name.isEmpty())
            return ErrorAnswer(seEmptyBookName, QStringLiteral("The address book name is empty"));
    }
    if (form.count("newDescr"))
        description = Text(FieldOf(form, "newDescr"));
    // The update needs no account filter, because the select above has already checked ownership.
    Db().Query("UPDATE books SET name = ?, description = ? WHERE id = ?")
        .Bind(1, name)
        .Bind(2, description)
        .Bind(3, *id)
        .Exec();
    return Successful();
}

QByteArray TSandboxService::AddPhoneToAddressBook(const TFormFields& form,
                                                  const TAccount& account) {
    const auto bookId = ParseId(FieldOf(form, "idAddressBook"));
    if (!bookId)
        return Bad("idAddressBook");
    auto book = Db().Query("SELECT 1 FROM books WHERE id = ? AND account_id = ?");
    book.Bind(1, *bookId).Bind(2, account.id);
    if (!book.Next())
        return ErrorAnswer(seBookNotFound, QStringLiteral("Address book not found"));

    std::vector<TRecipient> phones;
    // A "data" field switches to the JSON list form, and the answer then carries arrays; otherwise
    // a single phone is added.
    const bool several = form.count("data") > 0;
    if (several) {
        if (auto error = ReadRecipientsJson(FieldOf(form, "data"), &phones))
            return *error;
    } else {
        TRecipient r;
        r.phone = CheckPhone(FieldOf(form, "phone"));
        r.variable = std::string(FieldOf(form, "variables"));
        phones.push_back(std::move(r));
    }
    QJsonArray ids;
    QStringList invalid;
    TSqlTransaction transaction(Db());
    for (const TRecipient& r : phones) {
        // Invalid numbers are reported back instead of being stored.
        if (!r.phone.valid) {
            invalid.append(QString::fromStdString(r.phone.digits));
            continue;
        }
        Db().Query("INSERT INTO phones(book_id, phone, variables, created) VALUES(?,?,?,?)")
            .Bind(1, *bookId)
            .Bind(2, std::string_view(r.phone.digits))
            .Bind(3, std::string_view(r.variable))
            .Bind(4, Now())
            .Exec();
        ids.append(Db().LastInsertId());
    }
    transaction.Commit();
    // When every number is invalid, nothing was inserted and the call fails.
    if (ids.isEmpty())
        return ErrorAnswer(seInvalidPhone, QStringLiteral("Invalid phone number"));
    if (!several)
        return Answer(QJsonObject{{QStringLiteral("phone_id"), ids.first()}});
    return Answer(QJsonObject{{QStringLiteral("phone_id"), ids},
                              {QStringLiteral("added"), ids.size()},
                              {QStringLiteral("invalid"), Strings(invalid)}});
}

QByteArray TSandboxService::GetPhoneFromAddressBook(const TFormFields& form,
                                                    const TAccount& account) {
    qint64 bookId = 0;
    qint64 phoneId = 0;
    // A given book must belong to the account; without one, phones of all the account's books are
    // listed.
    if (!FieldOf(form, "idAddressBook").empty()) {
        const auto id = ParseId(FieldOf(form, "idAddressBook"));
        if (!id)
            return Bad("idAddressBook");
        auto book = Db().Query("SELECT 1 FROM books WHERE id = ? AND account_id = ?");
        book.Bind(1, *id).Bind(2, account.id);
        if (!book.Next())
            return ErrorAnswer(seBookNotFound, QStringLiteral("Address book not found"));
        bookId = *id;
    }
    if (!FieldOf(form, "idPhone").empty()) {
        const auto id = ParseId(FieldOf(form, "idPhone"));
        if (!id)
            return Bad("idPhone");
        phoneId = *id;
    }
    // An id of 0 switches its filter off. The last column is 1 when the phone is on the account's
    // exception list, otherwise 0.
    auto q = Db().Query(
        "SELECT p.id, p.phone, p.variables, EXISTS(SELECT 1 FROM exceptions e "
        " WHERE e.account_id = b.account_id AND e.phone = p.phone) "
        "FROM phones p JOIN books b ON b.id = p.book_id "
        "WHERE b.account_id = ? AND (? = 0 OR b.id = ?) AND (? = 0 OR p.id = ?) ORDER BY p.id");
    q.Bind(1, account.id).Bind(2, bookId).Bind(3, bookId).Bind(4, phoneId).Bind(5, phoneId);
    // Written as the rows are read: a book may hold a million phones.
    TJsonWriter answer;
    answer.BeginObject();
    answer.Key("result");
    answer.BeginObject();
    answer.Key("fields");
    answer.BeginArray();
    for (const std::string_view field : {"id", "normalPhone", "variables", "status"})
        answer.String(field);
    answer.EndArray();
    answer.Key("data");
    answer.BeginArray();
    bool any = false;
    while (q.Next()) {
        any = true;
        answer.BeginArray();
        answer.Number(q.Int(0));
        answer.String(q.Utf8(1));
        answer.String(q.Utf8(2));
        answer.Number(q.Int(3));
        answer.EndArray();
    }
    // When no row matched, the partly written answer is dropped for an error.
    if (!any) {
        return phoneId ? ErrorAnswer(sePhoneNotFound, QStringLiteral("Phone not found"))
                       : ErrorAnswer(seNothingToReport, QStringLiteral("No phones"));
    }
    answer.EndArray();
    answer.EndObject();
    answer.EndObject();
    return answer.Take();
}

QByteArray TSandboxService::DelPhoneFromAddressBook(const TFormFields& form,
                                                    const TAccount& account, bool group) {
    const auto bookId = ParseId(FieldOf(form, "idAddressBook"));
    if (!bookId)
        return Bad("idAddressBook");
    auto book = Db().Query("SELECT 1 FROM books WHERE id = ? AND account_id = ?");
    book.Bind(1, *bookId).Bind(2, account.id);
    if (!book.Next())
        return ErrorAnswer(seBookNotFound, QStringLiteral("Address book not found"));
    // A group delete reads the "idPhones" list; a single delete reads "idPhone".
    const std::string_view idsText = FieldOf(form, group ? "idPhones" : "idPhone");
    if (idsText.empty()) {
        // No phone named: the whole book is emptied.
        Db().Query("DELETE FROM phones WHERE book_id = ?").Bind(1, *bookId).Exec();
        return Successful();
    }
    std::optional<std::vector<qint64>> ids;
    // A list of only commas or blanks parses to no ids, deletes nothing and ends as "Phone not
    // found".
    if (group)
        ids = ParseIdList(idsText);
    else if (const auto id = ParseId(idsText))
        ids = std::vector<qint64>{*id};
    if (!ids)
        return Bad(group ? "idPhones" : "idPhone");
    int deleted = 0;
    TSqlTransaction transaction(Db());
    for (const qint64 id : *ids) {
        Db().Query("DELETE FROM phones WHERE id = ? AND book_id = ?")
            .Bind(1, id)
            .Bind(2, *bookId)
            .Exec();
        // Only rows that really belonged to this book are counted.
        deleted += Db().Changes();
    }
    transaction.Commit();
    if (deleted == 0)
        return ErrorAnswer(sePhoneNotFound, QStringLiteral("Phone not found"));
    return Successful();
}

QByteArray TSandboxService::EditPhone(const TFormFields& form, const TAccount& account) {
    const auto id = ParseId(FieldOf(form, "idPhone"));
    if (!id)
        return Bad("idPhone");
    // The new number must be valid and is stored in its normalised digits.
    const TPhoneInfo phone = CheckPhone(FieldOf(form, "phone"));
    if (!phone.valid)
        return ErrorAnswer(seInvalidPhone, QStringLiteral("Invalid phone number"));
    // The subquery limits the update to phones in the account's own books.
    Db().Query("UPDATE phones SET phone = ?, variables = ? WHERE id = ? AND book_id IN "
               "(SELECT id FROM books WHERE account_id = ?)")
        .Bind(1, std::string_view(phone.digits))
        .Bind(2, Text(FieldOf(form, "variables")))
        .Bind(3, *id)
        .Bind(4, account.id)
        .Exec();
    if (Db().Changes() != 1)
        return ErrorAnswer(sePhoneNotFound, QStringLiteral("Phone not found"));
    return Successful();
}

// ---- Exceptions ----

bool TSandboxService::InExceptions(qint64 accountId, const std::string& phone) {
    // Matches the stored digits exactly, so callers pass normalised numbers.
    auto q = Db().Query("SELECT 1 FROM exceptions WHERE account_id = ? AND phone = ?");
    q.Bind(1, accountId).Bind(2, std::string_view(phone));
    return q.Next();
}

QByteArray TSandboxService::GetException(const TFormFields& form, const TAccount& account) {
    // Absent fields stay 0, which switches their filter off; a negative value is a bad value.
    qint64 values[4] = {0, 0, 0, 0}; // from, limit, book, exception
    const char* names[4] = {"from", "offset", "idAddresBook", "idException"};
    for (int i = 0; i < 4; ++i) {
        const std::string_view text = FieldOf(form, names[i]);
        if (text.empty())
            continue;
        const auto v = ParseInteger(text);
        if (!v || *v < 0)
            return Bad(names[i]);
        values[i] = *v;
    }
    // A limit of 0 means no real limit.
    const qint64 limit = values[1] > 0 ? values[1] : 1000000;
    const TPhoneInfo phone = CheckPhone(FieldOf(form, "phone"));
    // A given phone filters by its normalised digits, or by its raw text when it holds other
    // characters; an empty filter matches every phone.
    const std::string phoneFilter = FieldOf(form, "phone").empty() ? std::string() : phone.digits;
    auto count = Db().Query(
        "SELECT COUNT(*) FROM exceptions e WHERE e.account_id = ? AND (? = 0 OR e.id = ?) "
        "AND (? = '' OR e.phone = ?) AND (? = 0 OR e.phone IN "
        "(SELECT p.phone FROM phones p WHERE p.book_id = ?))");
    count.Bind(1, account.id)
        .Bind(2, values[3])
        .Bind(3, values[3])
        .Bind(4, std::string_view(phoneFilter))
        .Bind(5, std::string_view(phoneFilter))
        .Bind(6, values[2])
        .Bind(7, values[2]);
    count.Next();
    const qint64 total = count.Int(0);
    // A page past the last exception still returns the count, with empty data.
    if (total == 0)
        return ErrorAnswer(seNoExceptions, QStringLiteral("No exceptions"));
    auto q = Db().Query(
        "SELECT e.id, e.phone, e.created, e.reason FROM exceptions e WHERE e.account_id = ? "
        "AND (? = 0 OR e.id = ?) AND (? = '' OR e.phone = ?) AND (? = 0 OR e.phone IN "
        "(SELECT p.phone FROM phones p WHERE p.book_id = ?)) ORDER BY e.id LIMIT ? OFFSET ?");
    q.Bind(1, account.id)
        .Bind(2, values[3])
        .Bind(3, values[3])
        .Bind(4, std::string_view(phoneFilter))
        .Bind(5, std::string_view(phoneFilter))
        .Bind(6, values[2])
        .Bind(7, values[2])
        .Bind(8, limit)
        .Bind(9, values[0]);
    QJsonArray data;
    while (q.Next())
        data.append(QJsonArray{q.Int(0), q.Text(1), ServiceDate(q.Int(2)), q.Text(3)});
    return Answer(QJsonObject{{QStringLiteral("count"), total}, {QStringLiteral("data"), data}});
}

std::optional<QByteArray> TSandboxService::ReadExceptionPhone(const TFormFields& form,
                                                              const TAccount& account,
                                                              bool requireValid,
                                                              std::string_view missingField,
                                                              std::string& phone) {
    // A phone id takes precedence over a phone number and must belong to one of the account's
    // books.
    if (!FieldOf(form, "idPhone").empty()) {
        const auto id = ParseId(FieldOf(form, "idPhone"));
        if (!id)
            return Bad("idPhone");
        auto q = Db().Query("SELECT p.phone FROM phones p JOIN books b ON b.id = p.book_id "
                            "WHERE p.id = ? AND b.account_id = ?");
        q.Bind(1, *id).Bind(2, account.id);
        if (!q.Next())
            return ErrorAnswer(sePhoneNotFound, QStringLiteral("Phone not found"));
        phone = std::string(q.Utf8(0));
        return std::nullopt;
    }
    if (!FieldOf(form, "phone").empty()) {
        const TPhoneInfo info = CheckPhone(FieldOf(form, "phone"));
        // Adding needs a valid number; deleting passes requireValid false so it can match whatever
        // text was stored.
        if (requireValid && !info.valid)
            return ErrorAnswer(seInvalidPhone, QStringLiteral("Invalid phone number"));
        phone = info.digits;
        return std::nullopt;
    }
    // missingField only names the field in the error text.
    return ErrorAnswer(seMissingField,
                       QStringLiteral("Missing field: ") + QLatin1String(missingField));
}

QByteArray TSandboxService::AddPhoneToExceptions(const TFormFields& form, const TAccount& account) {
    std::string phone;
    if (auto error = ReadExceptionPhone(form, account, true, "phone", phone))
        return *error;
    // A number already on the list is refused instead of being stored twice.
    if (InExceptions(account.id, phone))
        return ErrorAnswer(seAlreadyException, QStringLiteral("The phone is already excepted"));
    Db().Query("INSERT INTO exceptions(account_id, phone, reason, created) VALUES(?,?,?,?)")
        .Bind(1, account.id)
        .Bind(2, std::string_view(phone))
        .Bind(3, Text(FieldOf(form, "reason")))
        .Bind(4, Now())
        .Exec();
    // The field name is the service's own spelling.
    return Answer(QJsonObject{{QStringLiteral("exseption_id"), Db().LastInsertId()}});
}

QByteArray TSandboxService::DelPhoneFromExceptions(const TFormFields& form,
                                                   const TAccount& account) {
    // An exception id takes precedence; otherwise the phone is resolved as ReadExceptionPhone
    // does.
    if (!FieldOf(form, "idException").empty()) {
        const auto id = ParseId(FieldOf(form, "idException"));
        if (!id)
            return Bad("idException");
        Db().Query("DELETE FROM exceptions WHERE id = ? AND account_id = ?")
            .Bind(1, *id)
            .Bind(2, account.id)
            .Exec();
    } else {
        std::string phone;
        if (auto error = ReadExceptionPhone(form, account, false, "idException", phone))
            return *error;
        Db().Query("DELETE FROM exceptions WHERE account_id = ? AND phone = ?")
            .Bind(1, account.id)
            .Bind(2, std::string_view(phone))
            .Exec();
    }
    // Changes is read from whichever delete ran, and no matching row means not found.
    if (Db().Changes() != 1)
        return ErrorAnswer(seExceptionNotFound, QStringLiteral("Exception not found"));
    return Successful();
}

// ---- Demo data ----

void TSandboxService::Seed() {
    // Seeding runs only while the demo login is absent, so repeated starts add nothing.
    if (AccountByLogin(m_options.demoLogin))
        return;
    const qint64 accountId =
        CreateAccount(m_options.demoLogin, m_options.demoPassword, QStringLiteral("Demo User"),
                      QStringLiteral("380501234567"), QStringLiteral("en"), true);
    if (accountId == 0)
        return;
    // The demo balance is 100 units of the account's currency.
    Db().Query("UPDATE accounts SET balance = ? WHERE id = ?")
        .Bind(1, 100 * kMicro)
        .Bind(2, accountId)
        .Exec();
    const qint64 now = Now();
    const qint64 day = 24 * 3600;
    // Returns the new book's id, which the campaigns below use as a recipient source.
    auto addBook = [&](const char* name, const char* description,
                       const std::vector<std::pair<const char*, const char*>>& phones) {
        Db().Query("INSERT INTO books(account_id, name, description, created) VALUES(?,?,?,?)")
            .Bind(1, accountId)
            .Bind(2, std::string_view(name))
            .Bind(3, std::string_view(description))
            .Bind(4, now - 30 * day)
            .Exec();
        const qint64 bookId = Db().LastInsertId();
        for (const auto& [phone, variables] : phones) {
            Db().Query("INSERT INTO phones(book_id, phone, variables, created) VALUES(?,?,?,?)")
                .Bind(1, bookId)
                .Bind(2, std::string_view(phone))
                .Bind(3, std::string_view(variables))
                .Bind(4, now - 30 * day)
                .Exec();
        }
        return bookId;
    };
    addBook("Friends", "People to greet on holidays",
            {{"380671112233", "Ann;Kyiv;"},
             {"380501112244", "Bohdan;Lviv;"},
             {"380931112255", "Olena;Odesa;"},
             {"380661112266", "Taras;Kharkiv;"},
             {"48501112277", "Marta;Krakow;"}});
    const qint64 customers = addBook("Customers", "Shop customers",
                                     {{"380971234501", "Iryna;"},
                                      {"380951234502", "Petro;"},
                                      {"380631234503", "Maksym;"},
                                      {"79161234504", "Sergey;"},
                                      {"77011234505", "Aigerim;"},
                                      {"447700900506", "Oliver;"},
                                      {"4915112345607", "Lena;"},
                                      {"12025550108", "John;"}});
    // The first number is also in the Customers book, so the Customers campaign has one excepted
    // recipient.
    for (const auto& [phone, reason] : std::vector<std::pair<const char*, const char*>>{
             {"380951234502", "Asked not to write"}, {"380991234599", "Complaint"}}) {
        Db().Query("INSERT INTO exceptions(account_id, phone, reason, created) VALUES(?,?,?,?)")
            .Bind(1, accountId)
            .Bind(2, std::string_view(phone))
            .Bind(3, std::string_view(reason))
            .Bind(4, now - 10 * day)
            .Exec();
    }

    const auto account = AccountByLogin(m_options.demoLogin);
    // Book recipients are read first and the extra phones appended after them. Quote errors are
    // ignored, and StoreCampaign runs with charge false, so the demo balance stays as set.
    auto campaign = [&](const char* sender, const char* text,
                        const std::vector<const char*>& phones, qint64 bookId, const char* taskname,
                        qint64 created, qint64 start, int fixedStatus, int batch = 0,
                        int interval = 0) {
        TSendRequest r;
        r.sender = QLatin1String(sender);
        r.text = QString::fromUtf8(text);
        r.bookId = bookId;
        r.taskname = QString::fromUtf8(taskname);
        r.startAt = start;
        r.scheduled = start > created;
        r.batch = batch;
        r.batchInterval = interval;
        if (bookId) {
            QString ignored;
            ReadBookRecipients(std::to_string(bookId), accountId, &r.recipients, &r.bookId,
                               &ignored);
        }
        for (const char* p : phones)
            r.recipients.push_back({CheckPhone(p), std::string()});
        TQuote quote;
        Quote(r, *account, &quote);
        StoreCampaign(r, *account, quote, created, fixedStatus, false);
    };
    campaign("Shop", "Spring sale: -20% on everything until Sunday!", {}, customers, "Customers",
             now - 3 * day, now - 3 * day, -1);
    // "12345" is too short, so this campaign stores one invalid message.
    campaign("Info", "Reminder: your order is ready for pickup.",
             {"380671112233", "380501112244", "12345"}, 0, "Mailing reminder", now - day, now - day,
             -1);
    // Batches of 2 messages, 45 apart, spread the six messages over time.
    campaign("Shop", "Night batch: new arrivals",
             {"380671112233", "380931112255", "380661112266", "48501112277", "380971234501",
              "380631234503"},
             0, "Night batch", now - 3600, now - 3600, -1, 2, 45);
    // A start two days ahead makes this campaign scheduled.
    campaign("Shop", "Weekend offer starts tomorrow", {"380671112233", "380931112255"}, 0,
             "Weekend offer", now - 3600, now + 2 * day, -1);
    campaign("Shop", "Paused campaign", {"380671112233"}, 0, "Paused", now - 2 * day, now - 2 * day,
             csPause);
    campaign("Promo", "Awaiting moderation: win a prize!", {"380501112244"}, 0, "Moderation",
             now - 7200, now - 7200, csModeration);
    // Both numbers are invalid, so Quote fails but is still stored. invalid_count and
    // message_count are both 2, which reports no valid recipients once the campaign settles.
    campaign("Info", "Wrong numbers", {"12345", "999"}, 0, "Wrong numbers", now - 5 * day,
             now - 5 * day, -1);

    // Generated campaigns: numbers 38067NNNNNNN, the first few invalid (too short).
    auto generated = [&](const char* text, const char* taskname, qint64 count, qint64 start,
                         int batch, int interval) {
        TSendRequest r;
        r.sender = QStringLiteral("Shop");
        r.text = QString::fromUtf8(text);
        r.taskname = QString::fromUtf8(taskname);
        r.startAt = start;
        r.batch = batch;
        r.batchInterval = interval;
        r.recipients.reserve(size_t(count));
        for (qint64 i = 0; i < count; ++i) {
            char phone[16];
            // The first count / 100 numbers get six digits, 11 in all, below Ukraine's 12, so they
            // are invalid. With 300 recipients that is 3 invalid numbers.
            std::snprintf(phone, sizeof phone, i < count / 100 ? "38067%06lld" : "38067%07lld",
                          static_cast<long long>(i));
            r.recipients.push_back({CheckPhone(phone), std::string()});
        }
        TQuote quote;
        Quote(r, *account, &quote);
        StoreCampaign(r, *account, quote, start, -1, false);
    };
    // 300 messages in batches of 25, started 40 minutes ago.
    if (m_options.deliveryDemo)
        generated("Autumn collection is here: 15% off for club members", "Club members", 300,
                  now - 40 * 60, 25, 4);
    // Only when a size is configured, in batches of 10000.
    if (m_options.largeCampaign > 0)
        generated("City-wide notice: water supply works on Monday 9:00-17:00", "City notice",
                  m_options.largeCampaign, now - 2 * 3600, 10000, 1);
}
