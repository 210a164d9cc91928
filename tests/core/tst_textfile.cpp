#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// UTF-16 without byte-order mark.
QByteArray Utf16(const QString& text, bool bigEndian) {
    return QStringEncoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE)(text);
}

} // namespace

class TstTextFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString ua = QStringLiteral("Привіт");
        QTest::newRow("utf8 bom") << (QByteArray("\xEF\xBB\xBF") + ua.toUtf8()) << ua;
        QTest::newRow("utf8 plain") << ua.toUtf8() << ua;
        QTest::newRow("utf16le bom") << QByteArray("\xFF\xFE") + Utf16(ua, false) << ua;
        QTest::newRow("utf16be bom") << QByteArray("\xFE\xFF") + Utf16(ua, true) << ua;
        // Without a mark, the NULs of every other byte tell UTF-16 and its order.
        const QString list =
            QStringLiteral("380501112233;Anna\r\n+380671112244;Олена Петренко\r\n");
        QTest::newRow("utf16le without mark") << Utf16(list, false) << list;
        QTest::newRow("utf16be without mark") << Utf16(list, true) << list;
        const QString names = QStringLiteral("Олена Петренко\r\nІван Франко\r\n");
        QTest::newRow("utf16le without mark, letters only") << Utf16(names, false) << names;
        QTest::newRow("one character") << Utf16(QStringLiteral("7"), false) << "7";
        // NULs on both sides, or a stray one, are no UTF-16.
        const QByteArray binary("\x01\x00\x00\x02\x03\x00\x00\x04", 8);
        QTest::newRow("NULs on both sides") << binary << QString::fromUtf8(binary);
        const QByteArray stray = QByteArray("380501112233;Anna") + '\0' + "\r\n380671112244";
        QTest::newRow("a stray NUL") << stray << QString::fromUtf8(stray);
        // Not valid UTF-8: Windows-1251 bytes of "Привіт" and the euro sign.
        QTest::newRow("cp1251") << QByteArray("\xCF\xF0\xE8\xE2\xB3\xF2 \x88")
                                << (ua + QStringLiteral(" €"));
        QTest::newRow("empty") << QByteArray() << QString();
        // Without a mark, told by the zero bytes of the digits and separators.
        const QString row = QStringLiteral("380671234567;Олена\r\n");
        QByteArray leBare(reinterpret_cast<const char*>(row.utf16()), row.size() * 2);
        QTest::newRow("utf16le bare") << leBare << row;
        QByteArray beBare;
        for (const QChar c : row) {
            beBare.append(char(c.unicode() >> 8));
            beBare.append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("utf16be bare") << beBare << row;
    }

    // The head of a longer file keeps its encoding although a character is cut.
    void decodeHead_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("text");
        const QByteArray utf8 = QStringLiteral("Олена\nПетро").toUtf8();
        QTest::newRow("utf8 cut mid character") << utf8.left(utf8.size() - 1) << "Олена\n";
        QTest::newRow("one line cut mid character")
            << QStringLiteral("Олена").toUtf8().left(9) << "Оле";
        const QString row = QStringLiteral("1;Ж\n2");
        QByteArray le("\xFF\xFE", 2);
        le.append(reinterpret_cast<const char*>(row.utf16()), row.size() * 2);
        QTest::newRow("utf16 odd cut") << le.left(le.size() - 1) << "1;Ж\n";
    }
    void decodeHead() {
        QFETCH(QByteArray, head);
        QFETCH(QString, text);
        QCOMPARE(DecodeTextHead(head), text);
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeText(bytes), text);
        QCOMPARE(TextAsUtf8(bytes), text.toUtf8());
        // UTF-8 as it came is handed on, not copied: a list input may be large.
        if (bytes == text.toUtf8())
            QCOMPARE(TextAsUtf8(bytes).constData(), bytes.constData());
    }

    void split_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("mixed breaks") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"};
        QTest::newRow("final break adds nothing") << "a\r\n" << QStringList{"a"};
        QTest::newRow("empty lines kept") << "\n\nx" << QStringList{"", "", "x"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void split() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(SplitTextLines(text), lines);
    }

    void roundTripAndLimits() {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        const QStringList lines{"один", "", "two"};
        QVERIFY(WriteTextLines(path, lines));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        QVERIFY(!raw.startsWith("\xEF\xBB\xBF"));
        QVERIFY(raw.contains("\r\n"));
        bool ok = false;
        QCOMPARE(ReadTextLines(path, &ok), lines);
        QVERIFY(ok);
        // NULs in every other character still read back as written.
        const QStringList nuls{QStringLiteral("1\0002\0003\0004\0005\0006\000"), "x"};
        QVERIFY(WriteTextLines(path, nuls));
        QCOMPARE(ReadTextLines(path, &ok), nuls);
        ReadTextLines(path, &ok, 4);
        QVERIFY(!ok);
        ReadTextLines(dir.filePath("missing"), &ok);
        QVERIFY(!ok);
    }

    // A FIFO without a writer would block a plain open for ever.
    void readsRegularFilesOnly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("regular") << "file" << int(TFileRead::Ok);
        QTest::newRow("link to regular") << "link" << int(TFileRead::Ok);
        QTest::newRow("missing") << "missing" << int(TFileRead::Missing);
        QTest::newRow("dangling link") << "dangling" << int(TFileRead::Missing);
        QTest::newRow("fifo") << "fifo" << int(TFileRead::NotRegular);
        QTest::newRow("folder") << "folder" << int(TFileRead::NotRegular);
        QTest::newRow("device") << "device" << int(TFileRead::NotRegular);
        QTest::newRow("too large") << "large" << int(TFileRead::TooLarge);
        // A limit far beyond memory must cost nothing for a small file.
        QTest::newRow("limit beyond memory") << "roomy" << int(TFileRead::Ok);
    }
    void readsRegularFilesOnly() {
        QFETCH(QString, kind);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString file = dir.filePath("file");
        QVERIFY(WriteTextLines(file, {"host.example"}));
        QString path = dir.filePath(kind);
        if (kind == "file" || kind == "large" || kind == "roomy")
            path = file;
        else if (kind == "link")
            QVERIFY(QFile::link(file, path));
        else if (kind == "dangling")
            QVERIFY(QFile::link(dir.filePath("nowhere"), path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "device")
            path = "/dev/zero";
        const qint64 limit = kind == "large" ? 4 : kind == "roomy" ? qint64(1) << 42 : 1024;
        QByteArray bytes;
        QCOMPARE(int(ReadRegularFile(path, limit, bytes)), expected);
        QCOMPARE(bytes.isEmpty(), expected != int(TFileRead::Ok));
        bool ok = false;
        QCOMPARE(ReadTextLines(path, &ok, limit).isEmpty(), expected != int(TFileRead::Ok));
        QCOMPARE(ok, expected == int(TFileRead::Ok));
    }

    // Files of the data folder are never written through a link that leaves
    // it: such a link becomes a regular file and its target stays as it was.
    void saveKeepsToItsFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("followed");
        QTest::newRow("plain file") << "file" << true;
        QTest::newRow("link to a file beside it") << "beside" << true;
        QTest::newRow("link to a file elsewhere") << "outside" << false;
        QTest::newRow("link to a link beside it") << "chain" << false;
        QTest::newRow("dangling link") << "dangling" << false;
        QTest::newRow("link to a folder") << "folder" << false;
    }
    void saveKeepsToItsFolder() {
        QFETCH(QString, kind);
        QFETCH(bool, followed);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("data")) && QDir().mkpath(dir.filePath("other")));
        const QString path = dir.filePath("data/ID.txt");
        const QString target = kind == "beside"   ? dir.filePath("data/real.txt")
                               : kind == "chain"  ? dir.filePath("data/hop.txt")
                               : kind == "folder" ? dir.filePath("other")
                                                  : dir.filePath("other/victim.txt");
        if (kind != "dangling" && kind != "folder")
            QVERIFY(WriteTextLines(kind == "chain" ? dir.filePath("other/victim.txt") : target,
                                   {"untouched"}));
        if (kind == "chain")
            QVERIFY(QFile::link(dir.filePath("other/victim.txt"), target));
        if (kind != "file")
            QVERIFY(QFile::link(target, path));

        QVERIFY(WriteTextLines(path, {"written"}));
        QCOMPARE(ReadTextLines(path), QStringList{"written"});
        QCOMPARE(QFileInfo(path).isSymLink(), followed && kind != "file");
        if (kind == "beside")
            QCOMPARE(ReadTextLines(target), QStringList{"written"});
        if (kind == "outside" || kind == "chain")
            QCOMPARE(ReadTextLines(dir.filePath("other/victim.txt")), QStringList{"untouched"});
        if (kind == "folder")
            QVERIFY(QDir(target).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstTextFile)
#include "tst_textfile.moc"
