/*
 * Setters store a value and emit its signal only when it differs from the stored one, so listeners
 * hear each change once. Account() hands out one function-local static instance.
 */
#include "core/accountstate.h"

void TAccount::SetBalance(double balance) {
    if (balance == m_balance)
        return;
    m_balance = balance;
    Q_EMIT balanceChanged(balance);
}

void TAccount::SetOneSmsCost(double cost) {
    if (cost == m_oneSmsCost)
        return;
    m_oneSmsCost = cost;
    Q_EMIT oneSmsCostChanged(cost);
}

void TAccount::SetCountry(const QString& countryShort, const QString& country) {
    // The name is stored even when the short code is unchanged, but only a new short code emits
    // countryChanged.
    m_country = country;
    if (countryShort == m_countryShort)
        return;
    m_countryShort = countryShort;
    Q_EMIT countryChanged(countryShort);
}

TAccount& Account() {
    static TAccount account;
    return account;
}

TChangeMark::TChangeMark(TAccount::TData what, QObject* owner) {
    // The mark lives in owner, so owner as the context ends the connection with it.
    QObject::connect(&Account(), &TAccount::dataChanged, owner, [this, what](TAccount::TData data) {
        if (data == what)
            m_changed = true;
    });
}
