/*
 * Tests the text-file helpers: decoding by byte-order mark, by the zero-byte pattern of bare
 * UTF-16, or by a Windows-1251 fallback when the bytes are not UTF-8; splitting into lines; and
 * reading and writing files. ReadRegularFile and ReadTextLines accept only regular files within a
 * size limit and report the reason for a refusal as a TFileRead value. TSafeSaveFile, and
 * WriteTextLines on top of it, change the target only on commit. Links at the name, linked folders
 * under a registered root, a full disk, and dropped saves must leave old data, foreign files and
 * folders untouched, with no temp file left behind. TFileAccess chooses between owner-only and
 * umask-derived modes.
 */
#include "core/textfile.h"

#include "filesizelimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// UTF-16 without byte-order mark.
QByteArray Utf16(const QString& text, bool bigEndian) {
    // Encodes in the chosen byte order without a mark; the rows that need a mark prepend it
    // themselves.
    return QStringEncoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE)(text);
}

} // namespace

class TstTextFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Every marked row uses this same text, so each decoder must give it back exactly.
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
        // Two bytes, '7' followed by a zero, still read as UTF-16LE.
        QTest::newRow("one character") << Utf16(QStringLiteral("7"), false) << "7";
        // NULs on both sides, or a stray one, are no UTF-16.
        const QByteArray binary("\x01\x00\x00\x02\x03\x00\x00\x04", 8);
        QTest::newRow("NULs on both sides") << binary << QString::fromUtf8(binary);
        // A single zero byte inside text does not mean UTF-16: the result is UTF-8 with the NUL
        // kept.
        const QByteArray stray = QByteArray("380501112233;Anna") + '\0' + "\r\n380671112244";
        QTest::newRow("a stray NUL") << stray << QString::fromUtf8(stray);
        // Not valid UTF-8: Windows-1251 bytes of "Привіт" and the euro sign.
        QTest::newRow("cp1251") << QByteArray("\xCF\xF0\xE8\xE2\xB3\xF2 \x88")
                                << (ua + QStringLiteral(" €"));
        // Empty input gives a null QString, and TextAsUtf8 gives an empty array.
        QTest::newRow("empty") << QByteArray() << QString();
        // Without a mark, told by the zero bytes of the digits and separators.
        const QString row = QStringLiteral("380671234567;Олена\r\n");
        // Copies QString's UTF-16 storage in the host's byte order.
        QByteArray leBare(reinterpret_cast<const char*>(row.utf16()), row.size() * 2);
        QTest::newRow("utf16le bare") << leBare << row;
        QByteArray beBare;
        // Builds big-endian bytes by hand: the high byte, then the low byte, of each UTF-16 unit.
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
        // Dropping the last byte splits the final two-byte letter. The whole unfinished last line
        // is dropped, not just the broken letter.
        const QByteArray utf8 = QStringLiteral("Олена\nПетро").toUtf8();
        QTest::newRow("utf8 cut mid character") << utf8.left(utf8.size() - 1) << "Олена\n";
        QTest::newRow("one line cut mid character")
            << QStringLiteral("Олена").toUtf8().left(9) << "Оле";
        const QString row = QStringLiteral("1;Ж\n2");
        QByteArray le("\xFF\xFE", 2);
        le.append(reinterpret_cast<const char*>(row.utf16()), row.size() * 2);
        // Mark plus UTF-16LE with the last byte gone leaves half a unit; the unfinished line "2"
        // is dropped with it.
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
        // Each row is checked both as decoded text and as the UTF-8 bytes that TextAsUtf8 returns.
        QCOMPARE(DecodeText(bytes), text);
        QCOMPARE(TextAsUtf8(bytes), text.toUtf8());
        // UTF-8 as it came is handed on, not copied: a list input may be large.
        if (bytes == text.toUtf8())
            QCOMPARE(TextAsUtf8(bytes).constData(), bytes.constData());
    }

    void split_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // CR LF counts as one break, so "a\r\nb" is two lines, not three.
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
        // Writes UTF-8 without a mark and with CRLF line ends, as the checks on the raw bytes
        // show.
        QVERIFY(WriteTextLines(path, lines));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        QVERIFY(!raw.startsWith("\xEF\xBB\xBF"));
        QVERIFY(raw.contains("\r\n"));
        bool ok = false;
        // The empty middle line survives the round trip, and ok is set.
        QCOMPARE(ReadTextLines(path, &ok), lines);
        QVERIFY(ok);
        // NULs in every other character still read back as written.
        const QStringList nuls{QStringLiteral("1\0002\0003\0004\0005\0006\000"), "x"};
        QVERIFY(WriteTextLines(path, nuls));
        QCOMPARE(ReadTextLines(path, &ok), nuls);
        // A limit of 4 bytes is below the file's size, so ok turns false; the returned list is not
        // checked.
        ReadTextLines(path, &ok, 4);
        QVERIFY(!ok);
        // A missing file also leaves ok false.
        ReadTextLines(dir.filePath("missing"), &ok);
        QVERIFY(!ok);
    }

    // A FIFO without a writer would block a plain open for ever.
    void readsRegularFilesOnly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");
        // Links are followed for reading: a link to a regular file reads, and a dangling one
        // counts as missing.
        QTest::newRow("regular") << "file" << int(TFileRead::Ok);
        QTest::newRow("link to regular") << "link" << int(TFileRead::Ok);
        QTest::newRow("missing") << "missing" << int(TFileRead::Missing);
        QTest::newRow("dangling link") << "dangling" << int(TFileRead::Missing);
        // A FIFO, a folder and a device all count as NotRegular; the test returns only if none of
        // them is opened as a stream.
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
        // Every row gets the same small regular file; the kind decides which path is handed to the
        // reader.
        QVERIFY(WriteTextLines(file, {"host.example"}));
        QString path = dir.filePath(kind);
        // "large" and "roomy" read that same file and differ only in their limit.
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
        // The file holds "host.example" plus CR LF, which is 14 bytes, so a 4-byte limit gives
        // TooLarge. 1 << 42 is 4,398,046,511,104 bytes, and every other kind gets 1024.
        const qint64 limit = kind == "large" ? 4 : kind == "roomy" ? qint64(1) << 42 : 1024;
        QByteArray bytes;
        QCOMPARE(int(ReadRegularFile(path, limit, bytes)), expected);
        // On any refusal, the output buffer stays empty.
        QCOMPARE(bytes.isEmpty(), expected != int(TFileRead::Ok));
        bool ok = false;
        // ReadTextLines agrees with ReadRegularFile: it returns lines and sets ok only when the
        // result is Ok.
        QCOMPARE(ReadTextLines(path, &ok, limit).isEmpty(), expected != int(TFileRead::Ok));
        QCOMPARE(ok, expected == int(TFileRead::Ok));
    }

    // A link at the name is replaced by the new file, never written through:
    // whatever it pointed at stays as it was.
    void saveReplacesALinkAtTheName_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain file") << "file";
        QTest::newRow("link to a file beside it") << "beside";
        QTest::newRow("link to a file elsewhere") << "outside";
        QTest::newRow("link to a link beside it") << "chain";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("link to a folder") << "folder";
    }
    void saveReplacesALinkAtTheName() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("data")) && QDir().mkpath(dir.filePath("other")));
        const QString path = dir.filePath("data/ID.txt");
        const QString victim = dir.filePath("other/victim.txt");
        // The link target per row: real.txt in the same folder, the victim in another folder,
        // hop.txt (a link that leads on to the victim), or the other folder itself. "file" and
        // "dangling" also name the victim, but nothing is written there for "dangling".
        const QString target = kind == "beside"   ? dir.filePath("data/real.txt")
                               : kind == "chain"  ? dir.filePath("data/hop.txt")
                               : kind == "folder" ? dir.filePath("other")
                                                  : victim;
        // Writes "untouched" at the end of each chain. For "chain" that file is the victim, not
        // hop.txt.
        if (kind != "dangling" && kind != "folder")
            QVERIFY(WriteTextLines(kind == "chain" ? victim : target, {"untouched"}));
        if (kind == "chain")
            QVERIFY(QFile::link(victim, target));
        if (kind != "file")
            QVERIFY(QFile::link(target, path));

        // The save must succeed even through a dangling link or a link to a folder.
        QVERIFY(WriteTextLines(path, {"written"}));
        QCOMPARE(ReadTextLines(path), QStringList{"written"});
        QVERIFY(!QFileInfo(path).isSymLink());
        if (kind == "beside" || kind == "outside" || kind == "chain")
            QCOMPARE(ReadTextLines(kind == "beside" ? target : victim), QStringList{"untouched"});
        // Nothing may have been written into the linked folder.
        if (kind == "folder")
            QVERIFY(QDir(target).isEmpty());
        // Only the file itself is left: no temp file.
        QCOMPARE(QDir(dir.filePath("data")).entryList(QDir::Files | QDir::Hidden).size(),
                 kind == "beside" || kind == "chain" ? 2 : 1);
    }

    // A link swapped in while saves run never carries one elsewhere.
    void linkSwappedInDuringSaves() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath("Velura SMS.ini"));
        const QByteArray swap = QFile::encodeName(dir.filePath("swap"));
        // The victim sits in the system temp folder, outside the test folder, and is named by
        // process id so parallel runs do not collide.
        const QString victim = QDir::temp().filePath(
            "velura-victim-" + QString::number(QCoreApplication::applicationPid()));
        QVERIFY(WriteTextLines(victim, {"untouched"}));
        std::atomic<bool> stop = false;
        // The thread keeps making a link to the victim and renaming it over the save target,
        // racing each save's final replace.
        std::thread swapper([&] {
            while (!stop) {
                ::symlink(QFile::encodeName(victim).constData(), swap.constData());
                ::rename(swap.constData(), path.constData());
            }
        });
        // Return values are ignored: a save may lose the race, but none may reach the victim.
        for (int i = 0; i < 200; ++i)
            WriteTextLines(dir.filePath("Velura SMS.ini"), {"Pass=secret", QString::number(i)});
        stop = true;
        swapper.join();
        QCOMPARE(ReadTextLines(victim), QStringList{"untouched"});
        QFile::remove(victim);
    }

    // A folder below a link-free root that is a link is not entered: nothing is
    // written, made or tightened through it, and the reason is told.
    void folderThatIsALinkIsRefused_data() {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QString>("file");
        QTest::newRow("data folder") << "Velura SMS"
                                     << "Velura SMS/user/ID.txt";
        QTest::newRow("account folder") << "Velura SMS/user"
                                        << "Velura SMS/user/ID.txt";
        QTest::newRow("book folder") << "Velura SMS/user/Book"
                                     << "Velura SMS/user/Book/a.txt";
        QTest::newRow("account folder above the book") << "Velura SMS/user"
                                                       << "Velura SMS/user/Book/a.txt";
    }
    void folderThatIsALinkIsRefused() {
        QFETCH(QString, linked);
        QFETCH(QString, file);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString root = dir.filePath("Korvenna");
        // Registers root so that a linked folder anywhere below it is refused.
        AddLinkFreeRoot(root);
        // Makes the parents of the linked level, then the link itself, pointing at the other temp
        // folder.
        QVERIFY(QDir().mkpath(QFileInfo(root + u'/' + linked).absolutePath()));
        QVERIFY(QFile::link(elsewhere.path(), root + u'/' + linked));
        // Gives elsewhere the mode 0750, so that any change made through the link would show.
        QVERIFY(QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadGroup |
                                                            QFile::ExeGroup));
        const QFile::Permissions mode = QFileInfo(elsewhere.path()).permissions();

        QString error;
        // The error text must name the linked folder, so the user can see which folder was
        // refused.
        QVERIFY(!MakePrivateFolder(QFileInfo(root + u'/' + file).absolutePath(), &error));
        QVERIFY2(error.contains(linked), qPrintable(error));
        TSafeSaveFile save(root + u'/' + file);
        QVERIFY(!save.open(QIODevice::WriteOnly));
        QVERIFY2(save.errorString().contains(linked), qPrintable(save.errorString()));
        QVERIFY(!WriteTextLines(root + u'/' + file, {"secret"}));
        // Nothing was made inside elsewhere, and its mode is still 0750.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QCOMPARE(QFileInfo(elsewhere.path()).permissions(), mode);
    }

    // On a full disk the old file stays whole and the failure is told, also
    // for a text short enough to sit in a write buffer until the end.
    void fullDiskKeepsTheOldFile_data() {
        // limit is the file-size limit in bytes for the process; size is how much the test tries
        // to write.
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("size");
        QTest::newRow("short text") << 16 << 100;
        QTest::newRow("beyond the write buffer") << 100000 << 1000000;
        QTest::newRow("one byte too many") << 1000 << 1001;
    }
    void fullDiskKeepsTheOldFile() {
        QFETCH(int, limit);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath("ID.txt");
        QVERIFY(WriteTextLines(path, {"old"}));
        {
            // The lower size limit holds only inside this block, so the final read and listing run
            // without it.
            const TFileSizeLimit full{rlim_t(limit)};
            TSafeSaveFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The write's result is ignored: with buffering, the failure may first show at commit.
            file.write(QByteArray(size, 'x'));
            QVERIFY(!file.commit());
            QVERIFY(!file.errorString().isEmpty());
            // WriteTextLines must report the same failure for a text of the same length.
            QVERIFY(!WriteTextLines(path, {QString(size, u'y')}));
        }
        QCOMPARE(ReadTextLines(path), QStringList{"old"});
        // Only ID.txt is left: no temp file remains after either failure.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ID.txt"});
    }

    // The program's own files are the owner's alone whatever the umask; an
    // export gets the umask's mode, or keeps the mode of the file it replaces.
    void fileModes_data() {
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("before"); // mode of the file replaced, 0: none
        QTest::addColumn<int>("after");
        // OwnerOnly always gives 0600, even under umask 0 or 0277, and it tightens a replaced 0644
        // file. AsUmask gives 0666 minus the umask (022 gives 0644, 077 gives 0600) unless it
        // replaces a file, whose mode it keeps.
        const int own = int(TFileAccess::OwnerOnly);
        const int shared = int(TFileAccess::AsUmask);
        QTest::newRow("own, umask 022") << own << 022 << 0 << 0600;
        QTest::newRow("own, umask 0") << own << 0 << 0 << 0600;
        QTest::newRow("own, umask 0277") << own << 0277 << 0 << 0600;
        QTest::newRow("own, over a 0644 file") << own << 022 << 0644 << 0600;
        QTest::newRow("export, umask 022") << shared << 022 << 0 << 0644;
        QTest::newRow("export, umask 077") << shared << 077 << 0 << 0600;
        QTest::newRow("export, over a 0640 file") << shared << 022 << 0640 << 0640;
    }
    void fileModes() {
        QFETCH(int, access);
        QFETCH(int, umask);
        QFETCH(int, before);
        QFETCH(int, after);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        // Makes the file to be replaced and sets its mode, under the test's normal umask.
        if (before != 0) {
            QVERIFY(WriteTextLines(path, {"old"}));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
        }
        // The umask applies to the whole process, so it is restored right after the save, before a
        // failed check could return early and leave it changed.
        const mode_t old = ::umask(mode_t(umask));
        const bool written = WriteTextLines(path, {"new"}, TFileAccess(access));
        ::umask(old);
        QVERIFY(written);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Masking with 07777 keeps the setuid, setgid and sticky bits in the comparison.
        QCOMPARE(int(info.st_mode & 07777), after);
    }

    // Whatever a caller may do with the device besides writing is refused.
    void writerOpensForWritingOnly_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("read") << int(QIODevice::ReadOnly);
        QTest::newRow("read and write") << int(QIODevice::ReadWrite);
        QTest::newRow("append") << int(QIODevice::WriteOnly | QIODevice::Append);
    }
    void writerOpensForWritingOnly() {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.txt");
        QVERIFY(WriteTextLines(path, {"old"}));
        TSafeSaveFile file(path);
        // Any mode other than plain WriteOnly fails to open, and commit on a device that was never
        // opened also fails, leaving the old file as it was.
        QVERIFY(!file.open(QIODevice::OpenMode(mode)));
        QVERIFY(!file.commit());
        QCOMPARE(ReadTextLines(path), QStringList{"old"});
    }

    // Closed without a commit: nothing changes and no temp file stays.
    void closeWithoutCommitChangesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.txt");
        QVERIFY(WriteTextLines(path, {"old"}));
        TSafeSaveFile dropped(path);
        QVERIFY(dropped.open(QIODevice::WriteOnly));
        // The temporary QTextStream flushes into the device when it is destroyed at the end of the
        // statement.
        QTextStream(&dropped) << "new\n";
        dropped.close();
        QCOMPARE(ReadTextLines(path), QStringList{"old"});
        // Hidden files are listed too, so a dot-named temp file would show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f.txt"});
    }
};

QTEST_GUILESS_MAIN(TstTextFile)
#include "tst_textfile.moc"
