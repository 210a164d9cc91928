#include "money.h"

#include "veluralng.h"

#include <QLocale>

#include <algorithm>

double ReadServiceNumber(const QString& text, bool* ok) {
    QString number = text.trimmed();
    if (number.contains(u','))
        number.replace(u',', u'.');
    return QLocale::c().toDouble(number, ok);
}

namespace {

QString Format(const QString& text, bool keepDecimals) {
    const qsizetype blank = text.indexOf(u' ');
    const QString amount = blank < 0 ? text : text.left(blank);
    QString currency = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    currency = LangString(QStringLiteral("Currency"), currency, currency);
    if (amount.isEmpty())
        return text;
    bool ok = false;
    const double value = ReadServiceNumber(amount, &ok);
    // Without a currency only a number is money: it is shown alone, no blank after it.
    if (currency.isEmpty() && !ok)
        return text;
    int decimals = 2;
    if (keepDecimals) {
        const qsizetype point = std::max(amount.lastIndexOf(u'.'), amount.lastIndexOf(u','));
        if (point >= 0)
            decimals = int(std::clamp<qsizetype>(amount.size() - point - 1, 2, 4));
    }
    // Money is shown without thousands grouping, as the service writes it.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString shown = locale.toString(value, 'f', decimals);
    return currency.isEmpty() ? shown : shown + u' ' + currency;
}

} // namespace

QString FormatMoney(const QString& text) {
    return Format(text, false);
}

QString FormatPrice(const QString& text) {
    return Format(text, true);
}
