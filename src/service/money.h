#pragma once

#include "service/decoders.h"

#include <QString>

// A decimal number as the service writes it: "," is the separator when the
// text holds one, else ".".
double ReadServiceNumber(const QString& text, bool* ok = nullptr);

// "12,5 USD" -> "12.50 $": the amount before the first blank in two decimals
// and the system's number format, the currency code after it through the
// language's "Currency" section. An amount without a currency ("12.5000" or
// "12.5000 ") is shown alone ("12.50"). Any other text comes back unchanged.
// For the balance; a cost is shown by FormatPrice.
QString FormatMoney(const QString& text);

// The balance as every window shows it, in the title and beside the account:
// two decimals in the system's number format and the currency's sign
// (100 USD -> "100.00 $").
QString FormatBalance(double amount, const QString& currencyCode);

// Every cost the program shows (price check, send result, statistics, report,
// exports) reads the same for the same amount: rounded to four decimals and
// shown with two to four of them, no zeros past the second ("0.3650" ->
// "0.365", "12.5" -> "12.50"), in the system's number format without grouping.
QString FormatAmount(double amount);
// The same amount in the C locale: "0.365", "12.50".
QString ShortAmount(double amount);
// The display sign of a currency code ("USD" -> "$"), from the language.
QString CurrencyDisplay(const QString& code);
// As FormatMoney, with the amount as FormatAmount shows it: "0.3650 USD" ->
// "0.365 $".
QString FormatPrice(const QString& text);
QString FormatPrice(const TAmount& price);
// An amount the program added up, with its currency code.
QString FormatCost(double amount, const QString& currencyCode);
