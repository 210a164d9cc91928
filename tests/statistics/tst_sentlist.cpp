// The sent message list and its file.
#include "core/textfile.h"
#include "core/veluralng.h"
#include "filefixture.h"
#include "filesizelimit.h"
#include "service/money.h"
#include "statistics/sentlist.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// An unreadable file gives an empty array, so it compares unequal to any saved content.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Clears the list first so that it can be filled again. Two fillings differ only in the last
// character of every phone, and every text carries ";" and a CRLF to exercise escaping.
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
    // Alternates between the two lists, so each save replaces the file with different content.
    for (int i = 0;; ++i) {
        // A failed save ends the child with 1.
        if (!(i % 2 ? b : a).List_SaveTo(path))
            return 1;
        // "ready" is printed after the first complete save, and the parent waits for it, so the
        // file holds a whole list before any kill.
        if (i == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

} // namespace

// Covers the sent list's rules in memory, its file format, load and save failures, the campaigns
// file, and saves interrupted by a full disk or a kill.
class TstSentList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        QString lang = QStringLiteral("English");
        // English is selected so the status texts match the English strings compared here.
        SelectLanguage(lang);
    }

    // A positive price already stored is kept against zero, unreadable or empty input. Empty, zero
    // or unreadable prices take whatever comes, and a positive price takes a positive one. "0,05"
    // reads as positive because the comma counts as a decimal separator.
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
        // Set by id "ID1" to reach the entry added as "id1", so this also checks case-insensitive
        // lookup.
        list.List_SetPrice("ID1", incoming);
        // The expected price goes through FormatPrice because the list stores prices formatted, as
        // roundTrip shows with "0.05 USD" becoming "0.05 $".
        QCOMPARE(list.List_GetPrice(0), FormatPrice(stored));
    }

    // Only status codes are final, and they match in any case. The display text "Invalid phone
    // number" is not final even though it names the same status.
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
        // Entries before and after check that skipping a final entry drops none of its neighbours.
        list.List_Add("before");
        list.List_SetStatus(list.List_Add("x"), status);
        list.List_Add("after");
        QStringList ids{"kept"};
        // Appends to what the list already holds, in list order.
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
        // Of the two ids equal but for case, the first one added is found.
        QCOMPARE(list.List_GetIndexByID("a1"), 0);
        QCOMPARE(list.List_GetIndexByID("B2"), 1);
        QCOMPARE(list.List_GetIndexByID("c3"), -1);
        list.List_SetPhone("A1", "555");
        QCOMPARE(list.List_GetPhone(0), "555");
        // A set by id changes only the first match.
        QCOMPARE(list.List_GetPhone(2), "");
        // Deletes the first "a1" match (index 0), so the other moves to index 1 and is found
        // there.
        list.List_Delete("a1");
        QCOMPARE(list.List_GetCount(), 2);
        QCOMPARE(list.List_GetIndexByID("A1"), 1);
        QCOMPARE(list.List_Add("c3"), 2);
        QCOMPARE(list.List_GetIndexByID("C3"), 2);
        QVERIFY(list.List_SetID(0, "z9"));
        // An index past the end returns false and changes nothing.
        QVERIFY(!list.List_SetID(5, "z9"));
        QCOMPARE(list.List_GetIndexByID("Z9"), 0);
        // "b2" was renamed, so it is no longer found.
        QCOMPARE(list.List_GetIndexByID("b2"), -1);
        // Out of range: empty texts, no change.
        list.List_SetText(7, "x");
        list.List_SetText("nope", "x");
        list.List_Delete(-1);
        QCOMPARE(list.List_GetText(7), "");
        QCOMPARE(list.List_GetPrice("nope"), "");
        QCOMPARE(list.List_GetCount(), 3);
        // Clearing also forgets the ids.
        list.List_Clear();
        QCOMPARE(list.List_GetCount(), 0);
        QCOMPARE(list.List_GetIndexByID("c3"), -1);
    }

    // A list read in parts: each part holds what is there from its start,
    // however the bounds fall.
    void entriesInParts_data() {
        // With entries A, B and C: a start before 0 reads from 0, a count past the end stops at C,
        // and a start at the end or a count of 0 gives nothing.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("first part") << 0 << 2 << QStringList{"A", "B"};
        QTest::newRow("last part, short") << 2 << 5 << QStringList{"C"};
        QTest::newRow("past the end") << 3 << 2 << QStringList{};
        QTest::newRow("before the start") << -1 << 2 << QStringList{"A", "B"};
        QTest::newRow("no count") << 1 << 0 << QStringList{};
    }
    void entriesInParts() {
        QFETCH(int, from);
        QFETCH(int, count);
        QFETCH(QStringList, ids);
        TListSMSID list;
        for (const char* id : {"A", "B", "C"})
            list.List_Add(id);
        QStringList got;
        for (const TListSMSID::TEntry& entry : list.List_GetEntries(from, count))
            got << entry.id;
        QCOMPARE(got, ids);
    }

    // Texts with ";", line breaks, backslashes and Cyrillic come back as they
    // were; prices come back formatted and stay stable.
    void roundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ID.txt");
        // Covers ";", CRLF, LF and CR alone, backslashes, Cyrillic, sequences that look like
        // escapes, an empty text and a NUL character.
        const QStringList texts{
            "plain", "a;b;", "line\r\nbreak\nand\rmore",       "C:\\new\\s", "Привіт; світ",
            "\\E",   "",     "NUL" + QString(QChar(0)) + "\\0"};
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
        // The price is formatted as it is set, before any save.
        QCOMPARE(list.List_GetPrice(0), "0.05 $");
        QVERIFY(list.List_SaveTo(path));
        const QByteArray bytes = FileBytes(path);
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        // A plain entry keeps the plain format.
        QVERIFY(bytes.contains(QByteArray("i\0d\0"
                                          "0\0;\0"
                                          "3\0",
                                          10)));
        // Each record ends with a separator and a CRLF.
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
        // Saving the loaded list gives the same bytes, so escaping and price formatting are stable
        // over a load and a save.
        QVERIFY(loaded.List_SaveTo(path));
        QCOMPARE(FileBytes(path), bytes);
        // Loading again without clearing doubles every entry.
        QVERIFY(loaded.List_LoadFrom(path));
        QCOMPARE(loaded.List_GetCount(), 2 * texts.size());
        // Among the doubled ids, "id3" resolves to its first copy.
        QCOMPARE(loaded.List_GetIndexByID("id3"), 3);
    }

    // Files of the plain format load as written.
    void plainFormat() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ID.txt");
        // A three-field record, a blank line, a full record, a text that contains a ";", and a
        // record of empty fields.
        QVERIFY(
            MakeFileFixture(path, "file",
                            Utf16Bytes("A1;555;SENT;\r\n"
                                       "\r\n"
                                       "B2;380671234567;DELIVERED;2016-05-01 10:00:00;2016-05-01 "
                                       "10:00:07;0.05 $;Hi \\n there;\r\n"
                                       "C3;1;SENT;;;;old text; with a semicolon;\r\n"
                                       "D4;;;;;;;")));
        TListSMSID list;
        QVERIFY(list.List_LoadFrom(path));
        // The blank line gives no entry.
        QCOMPARE(list.List_GetCount(), 4);
        QCOMPARE(list.List_GetPhone(0), "555");
        QCOMPARE(list.List_GetStatus("a1"), "SENT");
        QCOMPARE(list.List_GetSentDate(0), "");
        QCOMPARE(list.List_GetText(0), "");
        QCOMPARE(list.List_GetDoneDate(1), "2016-05-01 10:00:07");
        QCOMPARE(list.List_GetPrice(1), "0.05 $");
        // In this format "\n" is read as two characters, not as a break.
        QCOMPARE(list.List_GetText(1), "Hi \\n there");
        // Fields from the seventh on are joined back with ";" to form the text.
        QCOMPARE(list.List_GetText(2), "old text; with a semicolon");
        QCOMPARE(list.List_GetID(3), "D4");

        // An empty path or a missing file fails and leaves the loaded entries as they were.
        QVERIFY(!list.List_LoadFrom(""));
        QVERIFY(!list.List_LoadFrom(dir.filePath("none.txt")));
        QCOMPARE(list.List_GetCount(), 4);
    }

    // A file that cannot be read, in full or at all, says which; the lines
    // that can be read are loaded. Set aside, it keeps what it was and frees
    // the name.
    void loadProblems_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("ids");
        const QByteArray two = Utf16Bytes("A1;555;SENT;\r\nB2;556;SENT;\r\n");
        const QStringList none;
        // Big-endian: a mark of FE FF, then each character with its high byte first.
        QByteArray bigEndian("\xFE\xFF", 2);
        for (const QChar c : QStringLiteral("A1;555;SENT;\r\nB2;556;SENT;\r\n"))
            bigEndian.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        QTest::newRow("read in full")
            << "file" << two << qint64(0) << int(TSentListFile::Ok) << QStringList{"A1", "B2"};
        QTest::newRow("big-endian UTF-16") << "file" << bigEndian << qint64(0)
                                           << int(TSentListFile::Ok) << QStringList{"A1", "B2"};
        QTest::newRow("no file") << "none" << QByteArray() << qint64(0)
                                 << int(TSentListFile::Missing) << none;
        QTest::newRow("folder in its place")
            << "folder" << QByteArray() << qint64(0) << int(TSentListFile::Unreadable) << none;
        QTest::newRow("FIFO in its place")
            << "fifo" << QByteArray() << qint64(0) << int(TSentListFile::Unreadable) << none;
        // The fixture pads the file to 2^31 + 1 bytes, one past 2 GiB, so its size alone is
        // refused and nothing is loaded.
        QTest::newRow("two records, over the reader's limit")
            << "file" << two << (qint64(1) << 31) + 1 << int(TSentListFile::TooLarge) << none;
        // Six zero bytes overwrite the start of the second record, and mid(2) drops the mark of
        // the appended part. The record the zeros break is lost, while A1 and C3 load.
        QTest::newRow("zeroed block in UTF-16")
            << "file"
            << Utf16Bytes("A1;555;SENT;\r\n") + QByteArray(6, '\0') +
                   Utf16Bytes("6;SENT;\r\nC3;557;SENT;\r\n").mid(2)
            << qint64(0) << int(TSentListFile::Damaged) << QStringList{"A1", "C3"};
        QTest::newRow("zeroed block in 8-bit text")
            << "file"
            << QByteArray("A1;555;SENT;\r\n") + QByteArray(5, '\0') + "SENT;\r\nC3;557;SENT;\r\n"
            << qint64(0) << int(TSentListFile::Damaged) << QStringList{"A1", "C3"};
        // A sparse file of 64 MiB of zeros is read as damaged with no entries.
        QTest::newRow("zeros only, sparse")
            << "file" << QByteArray() << (qint64(64) << 20) << int(TSentListFile::Damaged) << none;
        // One odd byte at the end cuts a character in half. Both records load, and the result is
        // Damaged.
        QTest::newRow("cut off inside a character")
            << "file" << Utf16Bytes("A1;555;SENT;\r\nB2;55") + "6" << qint64(0)
            << int(TSentListFile::Damaged) << QStringList{"A1", "B2"};
    }
    void loadProblems() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        QFETCH(int, result);
        QFETCH(QStringList, ids);
        QTemporaryDir dir;
        const QString path = dir.filePath("ID.txt");
        if (kind != "none")
            QVERIFY(MakeFileFixture(path, kind, head, size));
        TListSMSID list;
        TSentListFile got = TSentListFile::Ok;
        // The return is true only for Ok, yet the readable entries are loaded in every case.
        QCOMPARE(list.List_LoadFrom(path, &got), result == int(TSentListFile::Ok));
        QCOMPARE(int(got), result);
        QStringList loaded;
        for (int i = 0; i < list.List_GetCount(); ++i)
            loaded << list.List_GetID(i);
        QCOMPARE(loaded, ids);

        // Renames whatever is at the path to path + ".damaged-" and a suffix, and returns the new
        // name. When nothing is there, it returns an empty text.
        const QString aside = SetSentListFileAside(path);
        if (kind == "none") {
            QVERIFY(aside.isEmpty());
            return;
        }
        QVERIFY2(aside.startsWith(path + ".damaged-"), qPrintable(aside));
        const QFileInfo kept(aside);
        QVERIFY(!QFileInfo(path).exists());
        QCOMPARE(kept.isDir(), kind == "folder");
        if (kind == "file") {
            // The fixture pads the file to the given size, so the kept file has the larger of that
            // size and the head's length.
            QCOMPARE(kept.size(), std::max(size, qint64(head.size())));
            QFile moved(aside);
            QVERIFY(moved.open(QIODevice::ReadOnly));
            QCOMPARE(moved.read(head.size()), head);
        }
        // Another one in the same second gets a name of its own.
        QVERIFY(MakeFileFixture(path, "file", "again"));
        const QString second = SetSentListFileAside(path);
        QVERIFY(!second.isEmpty() && second != aside);
        QCOMPARE(FileBytes(second), "again");
    }

    // The writer never makes a file its own reader would refuse: nothing is
    // written and the file there stays as it was.
    void saveOverReaderLimit_data() {
        // Each field of 2^24 characters takes 32 MiB in UTF-16, and six fields take 192 MiB per
        // entry: 11 entries give 2112 MiB, over 2 GiB, where 10 give 1920. With doubling by
        // escaping, 6 entries give 2304 MiB and 5 give 1920.
        QTest::addColumn<QString>("fill");
        QTest::addColumn<int>("entries");
        QTest::newRow("plain fields") << "a" << 11;
        QTest::newRow("escaping doubles them") << ";" << 6;
    }
    void saveOverReaderLimit() {
        QFETCH(QString, fill);
        QFETCH(int, entries);
        QTemporaryDir dir;
        const QString path = dir.filePath("ID.txt");
        TListSMSID small;
        small.List_Add("kept");
        QVERIFY(small.List_SaveTo(path));
        const QByteArray before = FileBytes(path);
        // One shared text in every field: little memory, over 2 GiB written.
        const QString big = fill.repeated(1 << 24);
        TListSMSID list;
        for (int i = 0; i < entries; ++i) {
            const int item = list.List_Add(big);
            using TSetter = void (TListSMSID::*)(int, const QString&);
            // Gives the phone, status, dates and text the same large string through pointers to
            // the setters.
            for (const TSetter set :
                 {TSetter(&TListSMSID::List_SetPhone), TSetter(&TListSMSID::List_SetStatus),
                  TSetter(&TListSMSID::List_SetSentDate), TSetter(&TListSMSID::List_SetDoneDate),
                  TSetter(&TListSMSID::List_SetText)})
                (list.*set)(item, big);
        }
        TSentListFile got = TSentListFile::Ok;
        QVERIFY(!list.List_SaveTo(path, &got));
        // Refused as too large; the old file keeps its bytes and no other file is left beside it,
        // hidden ones included.
        QCOMPARE(int(got), int(TSentListFile::TooLarge));
        QCOMPARE(FileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ID.txt"});

        // A folder in the file's place cannot be written over.
        QVERIFY(MakeFileFixture(dir.filePath("blocked"), "folder"));
        // A folder at the path makes the save fail with Unwritable.
        QVERIFY(!small.List_SaveTo(dir.filePath("blocked"), &got));
        QCOMPARE(int(got), int(TSentListFile::Unwritable));
    }

    // Campaigns whose delivery records are still due: kept as given (with the
    // numbers and values of a personal send), the file gone once none is left,
    // a damaged file read as none.
    void recordsDue() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Due.json");
        // A text with a quote, a CRLF, ";" and Cyrillic; an empty text; and a personal send with
        // its numbers and values.
        const QList<TRecordsDue> due{
            {"17", "Quote \" and\r\nbreak; \u043f\u0440\u0438"},
            {"18", ""},
            {"19", "Hi %1%", {"380501112233", "380671234567"}, {"Ann;", ""}}};
        QVERIFY(SaveRecordsDue(path, due));
        QCOMPARE(LoadRecordsDue(path), due);
        // Saving none removes the file, and saving none again when no file exists still succeeds.
        QVERIFY(SaveRecordsDue(path, {}));
        QVERIFY(!QFile::exists(path));
        QVERIFY(SaveRecordsDue(path, {}));
        QCOMPARE(LoadRecordsDue(path), {});

        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Cut-off JSON is read as no campaigns at all.
        damaged.write(R"([{"id":"5","text":"kept"},{"text":"no id"},7,{"id":"6")");
        damaged.close();
        QCOMPARE(LoadRecordsDue(path), {});
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(R"([{"id":"5","text":"kept"},{"text":"no id"},7])");
        damaged.close();
        // In a whole array, only objects with an id are kept; the entry without an id and the
        // number 7 are dropped.
        QCOMPARE(LoadRecordsDue(path), (QList<TRecordsDue>{{"5", "kept"}}));

        // Neither a FIFO (would block the start for ever) nor a device (would
        // fill memory) is read.
        QVERIFY(QFile::remove(path));
        // A FIFO at the path; reading it must return at once with nothing.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(LoadRecordsDue(path), {});
        QCOMPARE(LoadRecordsDue("/dev/zero"), {});
    }

    // The list and the campaigns owed are written in the data folder only: a
    // link planted in their place does not carry the write elsewhere.
    void savesDoNotFollowLinksOut() {
        QTemporaryDir dir;
        const QString victim = dir.filePath("victim");
        // For each file name, the victim is written again and a link at data/<name> points to it.
        // After the save, the victim is unchanged and the path is a regular file.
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

    // On a full disk the list saved before stays whole and the save reports
    // that it failed, so the window keeps the list and says so.
    void fullDiskKeepsTheOldList_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("entries");
        QTest::newRow("short list") << 64 << 3;
        QTest::newRow("long list") << 100000 << 20000;
    }
    void fullDiskKeepsTheOldList() {
        QFETCH(int, limit);
        QFETCH(int, entries);
        QTemporaryDir dir;
        const QString path = dir.filePath("ID.txt");
        TListSMSID list;
        Fill(list, 1, 'a');
        // With umask 022, the 0600 checked below comes from the save itself, not from a narrow
        // mask.
        const mode_t oldMask = ::umask(022);
        const bool saved = list.List_SaveTo(path);
        ::umask(oldMask);
        QVERIFY(saved);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        const QByteArray before = FileBytes(path);
        Fill(list, entries, 'b');
        TSentListFile result = TSentListFile::Ok;
        {
            // The limit lasts only for this scope and makes the write run out of room. It applies
            // to the first save's small file as well as to the long list.
            const TFileSizeLimit full{rlim_t(limit)};
            QVERIFY(!list.List_SaveTo(path, &result));
        }
        QCOMPARE(result, TSentListFile::Unwritable);
        QCOMPARE(FileBytes(path), before);
        // The failed save leaves no other file beside the list.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ID.txt"});
    }

    // A save killed at any moment leaves the old list or the new one.
    void killDuringSaveLosesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ID.txt");
        TListSMSID list;
        // Both lists are saved here first to get the two exact files the child writes.
        Fill(list, 100000, 'a');
        QVERIFY(list.List_SaveTo(path));
        const QByteArray a = FileBytes(path);
        Fill(list, 100000, 'b');
        QVERIFY(list.List_SaveTo(path));
        const QByteArray b = FileBytes(path);
        for (int delay : {0, 7, 23, 61}) {
            QProcess child;
            // Starts this same program with --save-list, which main sends to SaveForever.
            child.start(QCoreApplication::applicationFilePath(), {"--save-list", path});
            // Waits for "ready", so the file already holds a whole list.
            QVERIFY(child.waitForReadyRead(20000));
            // Different delays stop the child at different points of a save.
            QTest::qWait(delay);
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            const QByteArray now = FileBytes(path);
            // The file must equal one of the two saves; on failure its size is printed.
            QVERIFY2(now == a || now == b, qPrintable(QString::number(now.size())));
        }
    }
};

int main(int argc, char* argv[]) {
    // Child mode is checked before any application object is made, and only with exactly two
    // arguments.
    if (argc == 3 && qstrcmp(argv[1], "--save-list") == 0)
        return SaveForever(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TstSentList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sentlist.moc"
