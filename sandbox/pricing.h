#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// Money is kept in millionths of a currency unit so that sums of small per-part
// prices stay exact.
using TMicro = qint64;
constexpr TMicro kMicro = 1000000;

struct TOperatorInfo {
    int id;
    const char* name;
    std::vector<std::string_view> prefixes; // after the country's dialling code
};

struct TCountryInfo {
    const char* code;
    const char* name;
    std::string_view dial;
    int minLength; // whole number, dialling code included
    int maxLength;
    TMicro usdPerPart;
    std::vector<TOperatorInfo> operators;
    int otherOperatorId; // numbers matching no operator prefix
};

const std::vector<TCountryInfo>& Countries();
const TCountryInfo* CountryByCode(std::string_view code);

struct TPhoneInfo {
    std::string digits; // the number as the service stores it: digits only
    const TCountryInfo* country = nullptr;
    int operatorId = 0;
    const char* operatorName = "";
    bool valid = false;
};

// Blanks, "-", "(", ")" and a leading "+" are dropped; what is left must be digits
// with a known dialling code and a length that fits the country.
TPhoneInfo CheckPhone(std::string_view raw);

struct TCurrencyInfo {
    const char* code;
    double perUsd;
};
const std::vector<TCurrencyInfo>& Currencies();
bool IsKnownCurrency(const QString& code);
TMicro ConvertMoney(TMicro amount, const QString& from, const QString& to);
double MoneyValue(TMicro amount, int decimals);

struct TSmsParts {
    int parts = 0;
    bool overflow = false;
};
// Message length rules of the client's counter: Latin 160/153, otherwise 70/67,
// more than seven parts is too long.
TSmsParts CountSmsParts(const QString& text);

// %1% replaced by the phone, %2% .. %9% by the ";"-separated personal values.
QString Personalize(const QString& text, const QString& phone, const QString& values);
bool HasPlaceholders(const QString& text);

// A sending route of a country; countries without an entry use one default route "1".
struct TRoute {
    QString country;
    QString type;
    QString sendType;
    QString name;
    QString text;
    bool available = true;
    QString errorText;
    bool isDefault = false;
    bool hidden = false;
    int pricePercent = 100;
};
std::vector<TRoute> BuiltInRoutes();

// A country or route text of the built-in catalogue in the language the client
// asked for ("ru", "ua"); any other text or language stays as it is.
QString CatalogueText(const QString& english, std::string_view lng);
// The price warning for numbers skipped as exceptions, in the client's language
// ("en", "ru", "ua"), its noun agreeing with the count.
QString ExceptedWarning(qint64 count, std::string_view lng);
