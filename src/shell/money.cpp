/*
 * Reads amounts as the service writes them, with either ',' or '.' as the decimal mark, and shows
 * "amount currency" text. The amount is printed with two decimals in the system locale, and the
 * currency is translated through the language file.
 */
#include "money.h"

#include "veluralng.h"

#include <QLocale>

double ReadServiceNumber(const QString& text, bool* ok) {
    QString number = text.trimmed();
    if (number.contains(u','))
        number.replace(u',', u'.');
    return QLocale::c().toDouble(number, ok);
}

QString FormatMoney(const QString& text) {
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return text;
    const QString amount = text.left(blank);
    QString currency = text.mid(blank + 1).trimmed();
    currency = LangString(QStringLiteral("Currency"), currency, currency);
    if (amount.isEmpty() || currency.isEmpty())
        return text;
    // Money is shown without thousands grouping, as the service writes it.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // An unreadable amount reads as 0 and shows as "0.00".
    return locale.toString(ReadServiceNumber(amount), 'f', 2) + u' ' + currency;
}
