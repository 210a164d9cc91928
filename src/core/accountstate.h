#pragma once

#include <QObject>
#include <QString>

// What the service told about the signed-in account during this run, and word
// that a kind of account data changed on the service, for the views that show
// it. Nothing here is stored. UI thread only.
class TAccount : public QObject {
    Q_OBJECT
public:
    // Data a view lists and another view changes.
    enum class TData { Books, Templates, Exceptions, Statistics };
    Q_ENUM(TData)

    // Balance and price of one message; below zero while not known.
    double Balance() const { return m_balance; }
    void SetBalance(double balance);
    double OneSmsCost() const { return m_oneSmsCost; }
    void SetOneSmsCost(double cost);

    // The account's country: its short code ("UA") as the service names it,
    // and its name in the program's language.
    const QString& CountryShort() const { return m_countryShort; }
    const QString& Country() const { return m_country; }
    void SetCountry(const QString& countryShort, const QString& country);

    // Says that what lists data shows has changed (a view edited it, or a
    // mailing went out); every view that shows it reloads when it next shows.
    void Changed(TData what) { Q_EMIT dataChanged(what); }

Q_SIGNALS:
    void balanceChanged(double balance);
    void oneSmsCostChanged(double cost);
    void countryChanged(const QString& countryShort);
    void dataChanged(TAccount::TData what);

private:
    double m_balance = 0;
    double m_oneSmsCost = 0;
    QString m_countryShort;
    QString m_country;
};

// The process-wide account, created on first use.
TAccount& Account();

// One view's own "changed since I last looked" mark for one kind of data: each
// reader has its own, so one view that reloads does not leave another stale.
class TChangeMark {
public:
    TChangeMark(TAccount::TData what, QObject* owner);

    // Whether the data changed since the last Take, and clears the mark.
    bool Take() {
        const bool was = m_changed;
        m_changed = false;
        return was;
    }
    bool IsSet() const { return m_changed; }

private:
    bool m_changed = false;
};
