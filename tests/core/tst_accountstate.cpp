#include "core/accountstate.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestAccountState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each reader keeps its own mark: one view reloading leaves another's set,
    // and a change of another kind marks nothing.
    void marksPerReader() {
        QObject sendView, booksView;
        TChangeMark sendBooks(TAccount::TData::Books, &sendView);
        TChangeMark booksBooks(TAccount::TData::Books, &booksView);
        TChangeMark sendTemplates(TAccount::TData::Templates, &sendView);

        Account().Changed(TAccount::TData::Books);
        QVERIFY(sendBooks.Take());
        QVERIFY(!sendBooks.Take());
        QVERIFY(booksBooks.IsSet());
        QVERIFY(!sendTemplates.IsSet());
    }

    // A mark whose owner is gone is no longer written to.
    void markEndsWithOwner() {
        auto owner = std::make_unique<QObject>();
        auto mark = std::make_unique<TChangeMark>(TAccount::TData::Exceptions, owner.get());
        owner.reset();
        mark.reset();
        Account().Changed(TAccount::TData::Exceptions);
    }

    void signalsOnlyOnChange() {
        QSignalSpy balance(&Account(), &TAccount::balanceChanged);
        QSignalSpy country(&Account(), &TAccount::countryChanged);
        Account().SetBalance(12.5);
        Account().SetBalance(12.5);
        Account().SetCountry(QStringLiteral("UA"), QStringLiteral("Ukraine"));
        Account().SetCountry(QStringLiteral("UA"), QStringLiteral("Украина"));
        QCOMPARE(balance.count(), 1);
        QCOMPARE(country.count(), 1);
        QCOMPARE(Account().Country(), QStringLiteral("Украина"));
    }
};

QTEST_GUILESS_MAIN(TestAccountState)
#include "tst_accountstate.moc"
