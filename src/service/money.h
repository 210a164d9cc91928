#pragma once

#include <QString>

// A decimal number as the service writes it: "," is the separator when the
// text holds one, else ".".
double ReadServiceNumber(const QString& text, bool* ok = nullptr);

// "12,5 USD" -> "12.50 $": the amount before the first blank in two decimals
// and the system's number format, the currency code after it through the
// language's "Currency" section. An amount without a currency ("12.5000" or
// "12.5000 ") is shown alone ("12.50"). Any other text comes back unchanged.
QString FormatMoney(const QString& text);

// As FormatMoney, but the amount keeps the decimals the service wrote, from two
// up to four: "0.021 USD" -> "0.021 $", so a price agrees with what it buys.
QString FormatPrice(const QString& text);
