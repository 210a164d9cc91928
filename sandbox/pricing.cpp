/*
 * Holds the sandbox's fixed pricing catalogue and the text rules built on it. A static country
 * table gives each country its dialling code, length limits, per-part price in USD micro-units and
 * operator prefixes; CheckPhone normalises a number and matches it against this table in order, so
 * the order of entries decides which country wins. Money moves between currencies through USD
 * using the rate table and is rounded back to whole micro-units. Message length is counted into
 * parts, placeholders are filled per recipient, and helpers supply the built-in routes, the
 * Russian and Ukrainian catalogue texts and the plural form of the exceptions warning.
 */
#include "sandbox/pricing.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// The table is built once, on the first call, and the returned reference stays valid for the
// program's life. Each entry reads: code, name, dialling code, minimum and maximum length of the
// whole number, price per part in millionths of a USD (35000 is 0.035 USD), operators with their
// prefixes, and the operator id for numbers that match no prefix. The second "KZ" entry, with
// "76", has no operators, so all its numbers take its other-operator id.
const std::vector<TCountryInfo>& Countries() {
    // Kazakhstan shares "7" with Russia; its numbers continue with 6 or 7, so it is
    // listed with the longer code and matched first.
    static const std::vector<TCountryInfo> countries = {
        {"KZ",
         "Kazakhstan",
         "77",
         11,
         11,
         35000,
         {{301, "Kcell", {"01", "02", "75", "78"}},
          {302, "Beeline KZ", {"05", "71", "76", "77"}},
          {303, "Tele2 KZ", {"00", "07", "08", "47"}}},
         399},
        {"KZ", "Kazakhstan", "76", 11, 11, 35000, {}, 399},
        {"RU",
         "Russia",
         "7",
         11,
         11,
         45000,
         {{201, "MTS", {"91", "98"}},
          {202, "Beeline", {"90", "96"}},
          {203, "MegaFon", {"92", "93"}},
          {204, "Tele2", {"95", "99", "97"}}},
         299},
        {"UA",
         "Ukraine",
         "380",
         12,
         12,
         21000,
         {{101, "Kyivstar", {"67", "68", "96", "97", "98"}},
          {102, "Vodafone UA", {"50", "66", "95", "99"}},
          {103, "lifecell", {"63", "73", "93"}}},
         199},
        {"BY",
         "Belarus",
         "375",
         12,
         12,
         60000,
         {{401, "A1", {"29", "44"}}, {402, "MTS BY", {"33"}}, {403, "life:)", {"25"}}},
         499},
        {"MD",
         "Moldova",
         "373",
         11,
         11,
         40000,
         {{501, "Orange MD", {"6"}}, {502, "Moldcell", {"7"}}},
         599},
        {"PL",
         "Poland",
         "48",
         11,
         11,
         35000,
         {{601, "Orange PL", {"50", "51"}}, {602, "Play", {"53", "79"}}, {603, "Plus", {"60"}}},
         699},
        {"DE",
         "Germany",
         "49",
         12,
         13,
         75000,
         {{701, "Telekom", {"151", "160", "170", "171", "175"}},
          {702, "Vodafone DE", {"152", "162", "172", "173", "174"}},
          {703, "O2", {"157", "159", "163", "176", "177", "178", "179"}}},
         799},
        {"GB",
         "United Kingdom",
         "44",
         12,
         12,
         40000,
         {{801, "EE", {"74", "75"}}, {802, "O2 UK", {"77", "78"}}, {803, "Vodafone UK", {"79"}}},
         899},
        {"FR",
         "France",
         "33",
         11,
         11,
         70000,
         {{901, "Orange FR", {"6"}}, {902, "SFR", {"7"}}},
         999},
        {"IT",
         "Italy",
         "39",
         11,
         13,
         60000,
         {{1001, "TIM", {"33"}}, {1002, "Vodafone IT", {"34"}}, {1003, "WindTre", {"32", "38"}}},
         1099},
        {"TR",
         "Turkey",
         "90",
         12,
         12,
         30000,
         {{1101, "Turkcell", {"53"}},
          {1102, "Vodafone TR", {"54"}},
          {1103, "Turk Telekom", {"50", "55"}}},
         1199},
        {"US", "United States", "1", 11, 11, 9000, {}, 1299},
    };
    return countries;
}

// Linear search that returns the first entry with this code. For "KZ" that is the "77" entry, the
// one with operators. The match is case-sensitive, so callers upper-case the code first. Unknown
// codes give nullptr.
const TCountryInfo* CountryByCode(std::string_view code) {
    for (const TCountryInfo& c : Countries()) {
        if (code == c.code)
            return &c;
    }
    return nullptr;
}

// Keeps the cleaned digits in the result even when the number is rejected, so callers can list
// invalid numbers. An empty input leaves no digits, matches no dialling code and comes back
// invalid.
TPhoneInfo CheckPhone(std::string_view raw) {
    TPhoneInfo info;
    std::string digits;
    digits.reserve(raw.size());
    // Only one "+" is dropped, and only while no digit has been kept. A "+" after a digit, or a
    // second "+", falls through to the non-digit check below and rejects the number.
    bool plusAllowed = true;
    for (const char c : raw) {
        // Separators are skipped anywhere in the text, so "+38 (067) 123-45-67" becomes
        // "380671234567".
        if (c == ' ' || c == '-' || c == '(' || c == ')')
            continue;
        if (c == '+' && plusAllowed && digits.empty()) {
            plusAllowed = false;
            continue;
        }
        // Any other character ends the check at once. The result then carries the raw input
        // unchanged as its digits, with no country and valid false.
        if (c < '0' || c > '9') {
            info.digits = std::string(raw);
            return info;
        }
        digits.push_back(c);
    }
    info.digits = std::move(digits);
    // The first country whose dialling code starts the digits is the only one tried, so the longer
    // Kazakh codes must sit above Russia's "7".
    for (const TCountryInfo& c : Countries()) {
        if (!std::string_view(info.digits).starts_with(c.dial))
            continue;
        const int length = int(info.digits.size());
        // A length outside this country's range rejects the number without trying later entries.
        // For example, "12345" matches "1", has 5 digits against a minimum of 11, and is invalid.
        if (length < c.minLength || length > c.maxLength)
            return info;
        info.country = &c;
        info.valid = true;
        // The country's fallback operator is set first; a matching prefix below overrides it.
        info.operatorId = c.otherOperatorId;
        info.operatorName = "";
        // Prefixes are compared against the digits after the dialling code. For "380671234567" the
        // rest is "671234567", which starts with "67", so the number gets operator 101.
        const std::string_view rest = std::string_view(info.digits).substr(c.dial.size());
        // Operators and their prefixes are tried in table order, and the first prefix that matches
        // wins.
        for (const TOperatorInfo& op : c.operators) {
            for (const std::string_view p : op.prefixes) {
                if (rest.starts_with(p)) {
                    info.operatorId = op.id;
                    info.operatorName = op.name;
                    return info;
                }
            }
        }
        return info;
    }
    // No dialling code matched: the digits are kept, but the number stays invalid with no country.
    return info;
}

// Each rate is the number of units of that currency worth one USD, so USD is 1.0.
const std::vector<TCurrencyInfo>& Currencies() {
    static const std::vector<TCurrencyInfo> currencies = {
        {"USD", 1.0}, {"EUR", 0.92}, {"GBP", 0.79}, {"UAH", 41.5}, {"RUB", 92.0}};
    return currencies;
}

namespace {

// Any unknown code is treated as USD at rate 1.0, so a conversion involving it scales only by the
// other currency.
double PerUsd(const QString& code) {
    for (const TCurrencyInfo& c : Currencies()) {
        if (code == QLatin1String(c.code))
            return c.perUsd;
    }
    return 1.0;
}

} // namespace

// The code must match one of the table's upper-case codes exactly; an empty or lower-case code is
// unknown.
bool IsKnownCurrency(const QString& code) {
    return std::any_of(Currencies().begin(), Currencies().end(),
                       [&](const TCurrencyInfo& c) { return code == QLatin1String(c.code); });
}

TMicro ConvertMoney(TMicro amount, const QString& from, const QString& to) {
    if (from == to)
        return amount;
    return TMicro(std::llround(double(amount) / PerUsd(from) * PerUsd(to)));
}

// Turns micro-units into a currency value rounded to the given number of decimals. For example,
// 1452500 with 4 decimals gives 1.4525, and with 2 decimals gives 1.45.
double MoneyValue(TMicro amount, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(double(amount) / double(kMicro) * scale) / scale;
}

// The length is QString's count of UTF-16 units. Empty text gives zero parts and no overflow.
TSmsParts CountSmsParts(const QString& text) {
    TSmsParts r;
    const qsizetype n = text.size();
    if (n == 0)
        return r;
    // A single character above 127 switches the whole text to the shorter limits, 70 for one part
    // and 67 for each part of a longer message.
    const bool latin =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 127; });
    const int single = latin ? 160 : 70;
    const int each = latin ? 153 : 67;
    if (n <= single) {
        r.parts = 1;
    } else {
        // Rounds up to whole parts. For example, 161 Latin characters give (161 + 152) / 153 = 2
        // parts. 1071 characters give exactly 7 parts and still fit; 1072 give 8 and set the
        // overflow flag.
        r.parts = int((n + each - 1) / each);
        r.overflow = r.parts > 7;
    }
    return r;
}

// Only a single digit from 1 to 9 between two percent signs counts, so "%0%" and "%10%" are plain
// text.
bool HasPlaceholders(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]%"));
    return text.contains(placeholder);
}

QString Personalize(const QString& text, const QString& phone, const QString& values) {
    // The columns of a phone book row: %1% the phone, %2% the name (the first
    // value), %3% the next value... One pass from the left: only the text's own
    // placeholders are filled, a value that holds one stays as it is.
    QStringList fields = values.split(QLatin1Char(';'));
    // The phone is put first so that a placeholder's number minus one is its index. %1% is
    // fields[0], the phone, and %2% is the first personal value.
    fields.prepend(phone);
    static const QRegularExpression placeholder(QStringLiteral("%([1-9])%"));
    QString out;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        // A placeholder past the last value becomes empty, since QStringList::value returns an
        // empty string out of range. For example, values "Ann;Kyiv;" split into "Ann", "Kyiv" and
        // "", so %2% is "Ann", %3% is "Kyiv" and %5% is "".
        out += fields.value(m.captured(1).toInt() - 1);
        from = m.capturedEnd();
    }
    // The text after the last placeholder, or the whole text when there is none, is appended
    // unchanged.
    return out + text.mid(from);
}

// Returns a fresh copy on each call. Every route is built visible (hidden keeps its default of
// false), and every country listed has exactly one default route. Route types are the strings "1",
// "2" and "3" that RouteFor and ReadRoutes compare against, and the percent scales the country's
// per-part price.
std::vector<TRoute> BuiltInRoutes() {
    auto route = [](const char* country, const char* type, const char* sendType, const char* name,
                    const char* text, bool available, const char* errorText, bool isDefault,
                    int percent) {
        TRoute r;
        r.country = QLatin1String(country);
        r.type = QLatin1String(type);
        r.sendType = QLatin1String(sendType);
        r.name = QLatin1String(name);
        r.text = QLatin1String(text);
        r.available = available;
        r.errorText = QLatin1String(errorText);
        r.isDefault = isDefault;
        r.pricePercent = percent;
        return r;
    };
    return {
        route("UA", "1", "standard", "Standard", "Standard route, delivery within a minute", true,
              "", true, 100),
        route("UA", "2", "priority", "Priority", "Priority route with a delivery report", true, "",
              false, 125),
        route("UA", "3", "direct", "Direct", "Direct operator route", false,
              "the sender name is not registered with the operators", false, 90),
        route("RU", "1", "standard", "Standard", "Standard route", true, "", true, 100),
        route("RU", "2", "direct", "Direct", "Direct operator route", false,
              "not available for this account", false, 110),
        route("KZ", "1", "standard", "Standard", "Standard route", true, "", true, 100),
        route("KZ", "2", "economy", "Economy", "Economy route, delivery may take longer", true, "",
              false, 80),
    };
}

// Translates by exact match of the English text only. A text with any other wording, including
// different case or blanks, comes back as it was given.
QString CatalogueText(const QString& english, std::string_view lng) {
    struct TText {
        const char* english;
        const char* ru;
        const char* ua;
    };
    static const TText kTexts[] = {
        {"Kazakhstan", "Казахстан", "Казахстан"},
        {"Russia", "Россия", "Росія"},
        {"Ukraine", "Украина", "Україна"},
        {"Belarus", "Беларусь", "Білорусь"},
        {"Moldova", "Молдова", "Молдова"},
        {"Poland", "Польша", "Польща"},
        {"Germany", "Германия", "Німеччина"},
        {"United Kingdom", "Великобритания", "Велика Британія"},
        {"France", "Франция", "Франція"},
        {"Italy", "Италия", "Італія"},
        {"Turkey", "Турция", "Туреччина"},
        {"United States", "США", "США"},
        {"Standard", "Стандартный", "Стандартний"},
        {"Priority", "Приоритетный", "Пріоритетний"},
        {"Direct", "Прямой", "Прямий"},
        {"Economy", "Эконом", "Економ"},
        {"Standard route", "Стандартный маршрут", "Стандартний маршрут"},
        {"Standard route, delivery within a minute", "Стандартный маршрут, доставка за минуту",
         "Стандартний маршрут, доставка за хвилину"},
        {"Priority route with a delivery report", "Приоритетный маршрут с отчётом о доставке",
         "Пріоритетний маршрут зі звітом про доставку"},
        {"Direct operator route", "Прямой маршрут оператора", "Прямий маршрут оператора"},
        {"Economy route, delivery may take longer",
         "Эконом-маршрут, доставка может занять больше "
         "времени",
         "Економ-маршрут, доставка може тривати довше"},
        {"the sender name is not registered with the operators",
         "имя отправителя не зарегистрировано у операторов",
         "ім’я відправника не зареєстровано в операторів"},
        {"not available for this account", "недоступен для этой учётной записи",
         "недоступний для цього облікового запису"},
    };
    // Any language other than "ru" and "ua", including an empty one, returns the English text
    // before any lookup.
    if (lng != "ru" && lng != "ua")
        return english;
    for (const TText& text : kTexts)
        if (english == QLatin1String(text.english))
            return QString::fromUtf8(lng == "ru" ? text.ru : text.ua);
    // English texts with no entry in the table stay in English.
    return english;
}

QString ExceptedWarning(qint64 count, std::string_view lng) {
    if (lng == "ru" || lng == "ua") {
        // One, few and many, as Russian and Ukrainian count: 1, 21; 2-4, 22; 5-20, 25.
        const qint64 tens = count % 100;
        // Only the last two digits matter, so 111 and 112 take the third form like 11 and 12,
        // while 101 takes the first form like 1.
        const int form = count % 10 == 1 && tens != 11                                    ? 0
                         : count % 10 >= 2 && count % 10 <= 4 && (tens < 12 || tens > 14) ? 1
                                                                                          : 2;
        static const char* const kRu[] = {"%1 номер в исключениях и будет пропущен",
                                          "%1 номера в исключениях и будут пропущены",
                                          "%1 номеров в исключениях и будут пропущены"};
        static const char* const kUa[] = {"%1 номер у винятках і буде пропущений",
                                          "%1 номери у винятках і будуть пропущені",
                                          "%1 номерів у винятках і будуть пропущені"};
        // %1 in the chosen form is replaced by the count.
        return QString::fromUtf8((lng == "ru" ? kRu : kUa)[form]).arg(count);
    }
    // In English only exactly 1 is singular; 0 takes the plural sentence.
    return (count == 1 ? QStringLiteral("%1 number is in the exceptions and will be skipped")
                       : QStringLiteral("%1 numbers are in the exceptions and will be skipped"))
        .arg(count);
}
