// What the windows of a run remember of sending: which mailings are the same,
// and one sender history read and written once.
#include "core/settings.h"
#include "core/settingsstore.h"
#include "messaging/sendmemory.h"
#include "testhome.h"

#include <QTest>

namespace {

QStringList StoredSenders() {
    const auto store = OpenSettingsStore(IsPortableMode());
    QStringList names;
    ReadStringList(*store, "From", "From", names);
    return names;
}

void StoreSenders(const QStringList& names) {
    const auto store = OpenSettingsStore(IsPortableMode());
    WriteStringList(*store, "From", "From", true, names);
    store->Flush();
}

} // namespace

class TstSendMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    // A mailing is the same whatever order or notation its numbers and books
    // come in; any other account, sender, text, number or book makes another.
    void samePrint_data() {
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QStringList>("books");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("same");
        const QStringList phones{"380501112233", "380671112244"};
        const QStringList books{"12", "7"};
        QTest::newRow("numbers in another order")
            << QStringList{"380671112244", "380501112233"} << books << "Hi"
            << "Shop"
            << "a" << true;
        QTest::newRow("numbers written otherwise")
            << QStringList{"+38 (050) 111-22-33", "380671112244"} << books << "Hi"
            << " Shop "
            << "a" << true;
        QTest::newRow("books in another order") << phones << QStringList{"7", "12"} << "Hi"
                                                << "Shop"
                                                << "a" << true;
        QTest::newRow("a number more") << phones + QStringList{"380931112255"} << books << "Hi"
                                       << "Shop"
                                       << "a" << false;
        QTest::newRow("another number")
            << QStringList{"380501112233", "380671112245"} << books << "Hi"
            << "Shop"
            << "a" << false;
        QTest::newRow("a book less") << phones << QStringList{"12"} << "Hi"
                                     << "Shop"
                                     << "a" << false;
        QTest::newRow("another text") << phones << books << "Hi!"
                                      << "Shop"
                                      << "a" << false;
        QTest::newRow("another sender") << phones << books << "Hi"
                                        << "Cafe"
                                        << "a" << false;
        QTest::newRow("another account") << phones << books << "Hi"
                                         << "Shop"
                                         << "b" << false;
    }
    void samePrint() {
        QFETCH(QStringList, phones);
        QFETCH(QStringList, books);
        QFETCH(QString, text);
        QFETCH(QString, sender);
        QFETCH(QString, account);
        QFETCH(bool, same);
        const TMailingPrint first =
            MailingPrint("a", "Shop", "Hi", {"380501112233", "380671112244"}, {"12", "7"});
        QCOMPARE(MailingPrint(account, sender, text, phones, books) == first, same);

        TSendMemoryHold memory;
        memory->MailingWentOut(first, true);
        QCOMPARE(memory->SentBefore(MailingPrint(account, sender, text, phones, books)).has_value(),
                 same);
    }

    // The names are read when the first window takes hold, each once, the old
    // single values included; a used name goes first; they are written when
    // the last window lets go, not before.
    void sendersReadAndWrittenOnce() {
        Settings().bSavePhones = true;
        StoreSenders({"Shop", "Info", "Shop"});
        {
            const auto store = OpenSettingsStore(IsPortableMode());
            store->WriteString(kMainSection, "From3", "Cafe");
            store->Flush();
        }
        {
            TSendMemoryHold lite;
            QCOMPARE(lite->Senders(), QStringList({"Cafe", "Shop", "Info"}));
            {
                TSendMemoryHold pro;
                pro->UseSender(" Info ");
                pro->UseSender("Bar");
                QCOMPARE(lite->Senders(), QStringList({"Bar", "Info", "Cafe", "Shop"}));
            }
            QCOMPARE(StoredSenders(), QStringList({"Shop", "Info", "Shop"}));
            lite->UseSender("");
        }
        QCOMPARE(StoredSenders(), QStringList({"Bar", "Info", "Cafe", "Shop"}));
        TSendMemoryHold again;
        QCOMPARE(again->Senders(), QStringList({"Bar", "Info", "Cafe", "Shop"}));
        // A new run forgets the last mailing with the windows.
        QVERIFY(!again->SentBefore(MailingPrint("a", "Shop", "Hi", {}, {"7"})));
    }
};

QTEST_MAIN(TstSendMemory)
#include "tst_sendmemory.moc"
