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
    if (blank < 0)
        return text;
    const QString amount = text.left(blank);
    QString currency = text.mid(blank + 1).trimmed();
    currency = LangString(QStringLiteral("Currency"), currency, currency);
    if (amount.isEmpty() || currency.isEmpty())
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
    return locale.toString(ReadServiceNumber(amount), 'f', decimals) + u' ' + currency;
}

} // namespace

QString FormatMoney(const QString& text) {
    return Format(text, false);
}

QString FormatPrice(const QString& text) {
    return Format(text, true);
}
