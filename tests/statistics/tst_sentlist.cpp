// The sent message list and its file.
#include "money.h"
#include "sentlist.h"
#include "testhome.h"
#include "textfile.h"
#include "veluralng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteUtf16(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return file.write(bytes) == bytes.size();
}

void Fill(TListSMSID& list, int count, char version) {
    list.List_Clear();
    for (int i = 0; i < count; ++i) {
        const int item = list.List_Add(QString::number(i));
        list.List_SetPhone(item, "38067123456" + QString(QChar(version)));
        list.List_SetText(item, "text; with\r\nbreak");
    }
}

// Child mode: saves two versions of a large list in turn until killed.
int SaveForever(const QString& path) {
    TListSMSID a, b;
    Fill(a, 100000, 'a');
    Fill(b, 100000, 'b');
    for (int i = 0;; ++i) {
        if (!(i % 2 ? b : a).List_SaveTo(path))
            return 1;
        if (i == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

} // namespace

class TstSentList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        QString lang = QStringLiteral("English");
        SelectLanguage(lang);
    }

    void priceRule_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("stored");
        QTest::newRow("known price kept against zero") << "0.05"
                                                       << "0"
                                                       << "0.05";
        QTest::newRow("kept against unreadable") << "0.05 USD"
                                                 << "n/a"
                                                 << "0.05 USD";
        QTest::newRow("kept against empty") << "0.05 USD"
                                            << ""
                                            << "0.05 USD";
        QTest::newRow("empty takes zero") << ""
                                          << "0"
                                          << "0";
        QTest::newRow("zero takes a price") << "0"
                                            << "0.07 USD"
                                            << "0.07 USD";
        QTest::newRow("unreadable takes zero") << "n/a"
                                               << "0"
                                               << "0";
        QTest::newRow("positive takes positive") << "0.05"
                                                 << "0,07 UAH"
                                                 << "0,07 UAH";
        QTest::newRow("comma read as separator") << "0,05"
                                                 << "0"
                                                 << "0,05";
    }
    void priceRule() {
        QFETCH(QString, current);
        QFETCH(QString, incoming);
        QFETCH(QString, stored);
        TListSMSID list;
        list.List_Add("id1");
        list.List_SetPrice(0, current);
        list.List_SetPrice("ID1", incoming);
        QCOMPARE(list.List_GetPrice(0), FormatMoney(stored));
    }

    void finalStatuses_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("final");
        QTest::newRow("delivered lower case") << "delivered" << true;
        QTest::newRow("DELIVERED") << "DELIVERED" << true;
        QTest::newRow("spam") << "Spam" << true;
        QTest::newRow("invalid phone code") << "INVALID_PHONE_NUMBER" << true;
        QTest::newRow("sent") << "Sent" << false;
        QTest::newRow("not delivered") << "NOT_DELIVERED" << false;
        QTest::newRow("display text") << "Invalid phone number" << false;
        QTest::newRow("empty") << "" << false;
    }
    void finalStatuses() {
        QFETCH(QString, status);
        QFETCH(bool, final);
        TListSMSID list;
        list.List_Add("before");
        list.List_SetStatus(list.List_Add("x"), status);
        list.List_Add("after");
        QStringList ids{"kept"};
        list.List_GetUncheckedID(ids);
        QCOMPARE(ids, final ? QStringList({"kept", "before", "after"})
                            : QStringList({"kept", "before", "x", "after"}));
    }

    // Look-ups by id ignore case and find the first of equal ids, also after
    // changes that move entries.
    void lookUps() {
        TListSMSID list;
        QCOMPARE(list.List_Add("A1"), 0);
        QCOMPARE(list.List_Add("b2"), 1);
        QCOMPARE(list.List_Add("a1"), 2);
        QCOMPARE(list.List_GetIndexByID("a1"), 0);
        QCOMPARE(list.List_GetIndexByID("B2"), 1);
        QCOMPARE(list.List_GetIndexByID("c3"), -1);
        list.List_SetPhone("A1", "555");
        QCOMPARE(list.List_GetPhone(0), "555");
        QCOMPARE(list.List_GetPhone(2), "");
        list.List_Delete("a1");
        QCOMPARE(list.List_GetCount(), 2);
        QCOMPARE(list.List_GetIndexByID("A1"), 1);
        QCOMPARE(list.List_Add("c3"), 2);
        QCOMPARE(list.List_GetIndexByID("C3"), 2);
        QVERIFY(list.List_SetID(0, "z9"));
        QVERIFY(!list.List_SetID(5, "z9"));
        QCOMPARE(list.List_GetIndexByID("Z9"), 0);
        QCOMPARE(list.List_GetIndexByID("b2"), -1);
        // Out of range: empty texts, no change.
        list.List_SetText(7, "x");
        list.List_SetText("nope", "x");
        list.List_Delete(-1);
        QCOMPARE(list.List_GetText(7), "");
        QCOMPARE(list.List_GetPrice("nope"), "");
        QCOMPARE(list.List_GetCount(), 3);
        list.List_Clear();
        QCOMPARE(list.List_GetCount(), 0);
        QCOMPARE(list.List_GetIndexByID("c3"), -1);
    }

    // Texts with ";", line breaks, backslashes and Cyrillic come back as they
    // were; prices come back formatted and stay stable.
    void roundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ID.txt");
        const QStringList texts{
            "plain", "a;b;", "line\r\nbreak\nand\rmore", "C:\\new\\s", "Привіт; світ", "\\E", ""};
        TListSMSID list;
        for (const QString& text : texts) {
            const int item = list.List_Add("id" + QString::number(list.List_GetCount()));
            list.List_SetPhone(item, "380671234567");
            list.List_SetStatus(item, "SENT");
            list.List_SetSentDate(item, "2016-05-01 10:00:00");
            list.List_SetDoneDate(item, "0000-00-00 00:00:00");
            list.List_SetPrice(item, "0.05 USD");
            list.List_SetText(item, text);
        }
        QCOMPARE(list.List_GetPrice(0), "0.05 $");
        QVERIFY(list.List_SaveTo(path));
        const QByteArray bytes = FileBytes(path);
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        // A plain entry keeps the plain format.
        QVERIFY(bytes.contains(QByteArray("i\0d\0"
                                          "0\0;\0"
                                          "3\0",
                                          10)));
        QVERIFY(bytes.endsWith(QByteArray(";\0\r\0\n\0", 6)));

        TListSMSID loaded;
        QVERIFY(loaded.List_LoadFrom(path));
        QCOMPARE(loaded.List_GetCount(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(loaded.List_GetText(i), texts[i]);
            QCOMPARE(loaded.List_GetID(i), "id" + QString::number(i));
            QCOMPARE(loaded.List_GetStatus(i), "SENT");
            QCOMPARE(loaded.List_GetDoneDate(i), "0000-00-00 00:00:00");
            QCOMPARE(loaded.List_GetPrice(i), "0.05 $");
        }
        QVERIFY(loaded.List_SaveTo(path));
        QCOMPARE(FileBytes(path), bytes);
        // Loading again without clearing doubles every entry.
        QVERIFY(loaded.List_LoadFrom(path));
        QCOMPARE(loaded.List_GetCount(), 2 * texts.size());
        QCOMPARE(loaded.List_GetIndexByID("id3"), 3);
    }

    // Files of the plain format load as written.
    void plainFormat() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ID.txt");
        QVERIFY(WriteUtf16(path, "A1;555;SENT;\r\n"
                                 "\r\n"
                                 "B2;380671234567;DELIVERED;2016-05-01 10:00:00;2016-05-01 "
                                 "10:00:07;0.05 $;Hi \\n there;\r\n"
                                 "C3;1;SENT;;;;old text; with a semicolon;\r\n"
                                 "D4;;;;;;;"));
        TListSMSID list;
        QVERIFY(list.List_LoadFrom(path));
        QCOMPARE(list.List_GetCount(), 4);
        QCOMPARE(list.List_GetPhone(0), "555");
        QCOMPARE(list.List_GetStatus("a1"), "SENT");
        QCOMPARE(list.List_GetSentDate(0), "");
        QCOMPARE(list.List_GetText(0), "");
        QCOMPARE(list.List_GetDoneDate(1), "2016-05-01 10:00:07");
        QCOMPARE(list.List_GetPrice(1), "0.05 $");
        QCOMPARE(list.List_GetText(1), "Hi \\n there");
        QCOMPARE(list.List_GetText(2), "old text; with a semicolon");
        QCOMPARE(list.List_GetID(3), "D4");

        QVERIFY(!list.List_LoadFrom(""));
        QVERIFY(!list.List_LoadFrom(dir.filePath("none.txt")));
        QCOMPARE(list.List_GetCount(), 4);
    }

    // Campaigns whose delivery records are still due: kept as given, the file
    // gone once none is left, a damaged file read as none.
    void recordsDue() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Due.json");
        const QList<TRecordsDue> due{{"17", "Quote \" and\r\nbreak; \u043f\u0440\u0438"},
                                     {"18", ""}};
        QVERIFY(SaveRecordsDue(path, due));
        QCOMPARE(LoadRecordsDue(path), due);
        QVERIFY(SaveRecordsDue(path, {}));
        QVERIFY(!QFile::exists(path));
        QVERIFY(SaveRecordsDue(path, {}));
        QCOMPARE(LoadRecordsDue(path), {});

        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(R"([{"id":"5","text":"kept"},{"text":"no id"},7,{"id":"6")");
        damaged.close();
        QCOMPARE(LoadRecordsDue(path), {});
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(R"([{"id":"5","text":"kept"},{"text":"no id"},7])");
        damaged.close();
        QCOMPARE(LoadRecordsDue(path), (QList<TRecordsDue>{{"5", "kept"}}));

        // Neither a FIFO (would block the start for ever) nor a device (would
        // fill memory) is read.
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(LoadRecordsDue(path), {});
        QCOMPARE(LoadRecordsDue("/dev/zero"), {});
    }

    // The list and the campaigns owed are written in the data folder only: a
    // link planted in their place does not carry the write elsewhere.
    void savesDoNotFollowLinksOut() {
        QTemporaryDir dir;
        const QString victim = dir.filePath("victim");
        for (const QString name : {"ID.txt", "Due.json"}) {
            QVERIFY(WriteTextLines(victim, {"untouched"}));
            QVERIFY(QDir().mkpath(dir.filePath("data")));
            const QString path = dir.filePath("data/" + name);
            QVERIFY(QFile::link(victim, path));
            TListSMSID list;
            list.List_Add("1");
            QVERIFY(name == "ID.txt" ? list.List_SaveTo(path) : SaveRecordsDue(path, {{"1", "t"}}));
            QCOMPARE(ReadTextLines(victim), QStringList{"untouched"});
            QVERIFY(!QFileInfo(path).isSymLink());
        }
    }

    // A save killed at any moment leaves the old list or the new one.
    void killDuringSaveLosesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ID.txt");
        TListSMSID list;
        Fill(list, 100000, 'a');
        QVERIFY(list.List_SaveTo(path));
        const QByteArray a = FileBytes(path);
        Fill(list, 100000, 'b');
        QVERIFY(list.List_SaveTo(path));
        const QByteArray b = FileBytes(path);
        for (int delay : {0, 7, 23, 61}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--save-list", path});
            QVERIFY(child.waitForReadyRead(20000));
            QTest::qWait(delay);
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            const QByteArray now = FileBytes(path);
            QVERIFY2(now == a || now == b, qPrintable(QString::number(now.size())));
        }
    }
};

int main(int argc, char* argv[]) {
    if (argc == 3 && qstrcmp(argv[1], "--save-list") == 0)
        return SaveForever(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TstSentList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sentlist.moc"
