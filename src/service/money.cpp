#include "service/money.h"

#include "core/veluralng.h"

#include <QLocale>

#include <cmath>

double ReadServiceNumber(const QString& text, bool* ok) {
    QString number = text.trimmed();
    if (number.contains(u','))
        number.replace(u',', u'.');
    return QLocale::c().toDouble(number, ok);
}

namespace {

// Money is shown without thousands grouping, as the service writes it.
QString Shown(double value, int decimals) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// amount and currencyCode as they came; text, the two as one text, is shown
// when they make no money.
QString Format(const QString& amount, const QString& currencyCode, const QString& text, bool cost) {
    const QString currency = CurrencyDisplay(currencyCode.trimmed());
    if (amount.isEmpty())
        return text;
    bool ok = false;
    const double value = ReadServiceNumber(amount, &ok);
    // Without a currency only a number is money: it is shown alone, no blank after it.
    if (currency.isEmpty() && !ok)
        return text;
    const QString shown = cost ? FormatAmount(value) : Shown(value, 2);
    return currency.isEmpty() ? shown : shown + u' ' + currency;
}

QString Format(const QString& text, bool cost) {
    const qsizetype blank = text.indexOf(u' ');
    return Format(blank < 0 ? text : text.left(blank), blank < 0 ? QString() : text.mid(blank + 1),
                  text, cost);
}

} // namespace

QString FormatMoney(const QString& text) {
    return Format(text, false);
}

QString ShortAmount(double amount) {
    // Summed or multiplied prices carry binary noise (0.0788 + 0.00005 is
    // 0.078849999…): it is cut at nine decimals first, so a half rounds up
    // the same whichever way the amount was reached.
    const double cleaned = std::round(amount * 1e9) / 1e9;
    QString plain = QString::number(std::round(cleaned * 10000.0) / 10000.0, 'f', 4);
    for (int decimals = 4; decimals > 2 && plain.endsWith(u'0'); --decimals)
        plain.chop(1);
    return plain;
}

QString FormatAmount(double amount) {
    const QString plain = ShortAmount(amount);
    return Shown(plain.toDouble(), int(plain.size() - plain.indexOf(u'.') - 1));
}

QString CurrencyDisplay(const QString& code) {
    return LangString(QStringLiteral("Currency"), code, code);
}

QString FormatPrice(const QString& text) {
    return Format(text, true);
}

QString FormatPrice(const TAmount& price) {
    return Format(price.amount, price.currency, price.amount + u' ' + price.currency, true);
}

QString FormatBalance(double amount, const QString& currencyCode) {
    const QString currency = CurrencyDisplay(currencyCode.trimmed());
    return currency.isEmpty() ? Shown(amount, 2) : Shown(amount, 2) + u' ' + currency;
}

QString FormatCost(double amount, const QString& currencyCode) {
    const QString currency = CurrencyDisplay(currencyCode.trimmed());
    return currency.isEmpty() ? FormatAmount(amount) : FormatAmount(amount) + u' ' + currency;
}
