// velura-sms-cli --list-phones, --list-rows and --list-contacts on the fixtures.
#include "addressbooks/importcontacts.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

TRun Cli(const QStringList& arguments) {
    QProcess process;
    process.start(VELURA_CLI_PATH, arguments);
    process.waitForFinished(30'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString Fixture(const QString& name) {
    return QStringLiteral(VELURA_FIXTURES "/") + name;
}

const QString kPhones =
    QStringLiteral("380671234567\n+442032397742\n17077098405\n12345678\n87654321\n");

// "fifo.<ext>" becomes a FIFO without a writer, "zero.<ext>" a link to
// /dev/zero, both in dir; any other name is returned as it is.
QString SpecialFile(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (name.startsWith("fifo."))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    if (name.startsWith("zero."))
        return QFile::link("/dev/zero", path) ? path : QString();
    return name;
}

} // namespace

class TstCliFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void listPhones_data() {
        QTest::addColumn<QString>("file");
        for (const char* name : {"book-libreoffice.xlsx", "book-openpyxl.xlsx",
                                 "book-libreoffice.ods", "book-xlwt.xls"})
            QTest::newRow(name) << QString(name);
    }
    void listPhones() {
        QFETCH(QString, file);
        const TRun run = Cli({"--list-phones", Fixture(file)});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, kPhones);
        QCOMPARE(run.exitCode, 0);
    }

    // National numbers for a country come out international, impossible ones go
    // to stderr with their reason; a country the numbering plans do not know
    // sends nothing.
    void listPhonesForCountry() {
        QTemporaryDir dir;
        const QString text = dir.filePath("home.txt");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("067 123 45 67\n0044 20 3239 7742\n+380671234567\n067 123 45\n");
        file.close();
        TRun run = Cli({"--list-phones", text, "--country", "ua"});
        QCOMPARE(run.out, QString("+380671234567\n+442032397742\n+380671234567\n"));
        QCOMPARE(run.err, QString("067 123 45: too short for Ukraine\n"));
        QCOMPARE(run.exitCode, 0);
        run = Cli({"--list-phones", text, "--country", "XX"});
        QCOMPARE(run.out, QString());
        QCOMPARE(run.exitCode, 2);
    }

    void textAndRows() {
        QTemporaryDir dir;
        const QString csv = dir.filePath("list.csv");
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "phone,name\r\n+17077098405,\"Smith, John\"\r\n12345678,\"Олена; \"\"Bee\"\"\"\r\n");
        file.close();
        TRun run = Cli({"--list-phones", csv});
        QCOMPARE(run.out, QString("+17077098405\n12345678\n"));
        run = Cli({"--list-rows", csv});
        QCOMPARE(run.out,
                 QString("phone;name\n+17077098405;Smith, John\n12345678;Олена, \"Bee\"\n"));
        run = Cli({"--list-rows", Fixture("book-openpyxl.xlsx")});
        QVERIFY(run.out.startsWith("Phone;Name;City\n380671234567;Ann;Kyiv\n"));
        QCOMPARE(run.exitCode, 0);
    }

    // Text files in UTF-16 without byte-order mark give their phones and rows;
    // control characters in a file reach the terminal escaped.
    void textFiles_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("out");
        const QString list = QStringLiteral("380671234567;Олена\r\n+442032397742\r\n");
        QTest::newRow("utf16le phones")
            << "--list-phones"
            << "list.txt" << QByteArray(QStringEncoder(QStringConverter::Utf16LE)(list))
            << "380671234567\n+442032397742\n";
        QTest::newRow("utf16be rows")
            << "--list-rows"
            << "list.csv" << QByteArray(QStringEncoder(QStringConverter::Utf16BE)(list))
            << "380671234567;Олена\n+442032397742\n";
        QTest::newRow("controls in rows")
            << "--list-rows"
            << "list.txt" << QByteArray("380671234567;\x1b[31mAnn\x07\x0b\x7f\xc2\x9b;Kyiv\r\n")
            << "380671234567;\\x1B[31mAnn\\x07\\x0B\\x7F\\x9B;Kyiv\n";
    }
    void textFiles() {
        QFETCH(QString, option);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, out);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const TRun run = Cli({option, file.fileName()});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, out);
    }

    // A file of some MB is read a piece at a time: records whose quoted fields
    // hold line breaks, one longer than any piece, CR LF and CR line ends, all
    // come out as the whole file gives them.
    void largeTextFile() {
        QByteArray file;
        QString rows;
        QString phones;
        for (int i = 0; i < 60000; ++i) {
            const QString phone = QString::number(380500000000LL + i);
            const QString line = QString::number(i);
            file += (phone + ",\"Smith, \"\"Jo\"\"\r\nline " + line + "\"").toUtf8();
            file += i % 7 == 0 ? "\r" : "\r\n";
            rows += phone + ";Smith, \"Jo\" line " + line + "\n";
            phones += phone + "\n";
            if (i == 30000) {
                const QByteArray piece = QByteArray(100, 'x') + "\r\n";
                file += "\"" + piece.repeated(30000) + "\",1\n";
                rows += (QString(100, u'x') + u' ').repeated(30000).trimmed() + ";1\n";
            }
        }
        QTemporaryDir dir;
        QFile csv(dir.filePath("large.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(file);
        csv.close();
        TRun run = Cli({"--list-rows", csv.fileName()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out == rows);
        run = Cli({"--list-phones", csv.fileName()});
        QVERIFY(run.out == phones);
    }

    // The import fixture table: the default choice's contacts and counts.
    void listContacts_data() {
        QTest::addColumn<QString>("file");
        const QString folder = Fixture("contacts");
        for (const QString& name : QDir(folder).entryList({"*.expected"}, QDir::Files))
            QTest::newRow(qPrintable(name)) << folder + "/" + name.chopped(9);
    }
    void listContacts() {
        QFETCH(QString, file);
        QFile expected(file + ".expected");
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(expected.readAll()).split('\n');
        lines.removeLast();
        const QString counts = lines.takeLast() + "\n";
        const TRun run = Cli({"--list-contacts", file});
        QCOMPARE(run.out, lines.join('\n') + (lines.isEmpty() ? "" : "\n"));
        QCOMPARE(run.err, counts);
        QCOMPARE(run.exitCode, 0);
    }

    // A file of several MB, read a piece at a time, with quoted line breaks
    // and separators across the pieces' ends: the contacts, counts and
    // failures of the import's own reading of the whole file.
    void listContactsAsTheImport_data() {
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("whole") << QByteArray();
        QTest::newRow("a quote that never closes")
            << QByteArray("380671234567;\"open\r\n380671234568;x\r\n");
    }
    void listContactsAsTheImport() {
        QFETCH(QByteArray, tail);
        QTemporaryDir dir;
        const QString path = dir.filePath("many.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray text = "Phone;Name;Note\r\n";
        for (int i = 0; i < 120'000; ++i) {
            // Repeats, invalid phones and values over two lines among them.
            const int phone = i % 10 == 9 ? i - 5 : i;
            text +=
                i % 13 == 0 ? QByteArray("12ab") : "+38050" + QByteArray::number(1'000'000 + phone);
            text += i % 7 == 0
                        ? ";\"Name " + QByteArray::number(i) + "\r\nsecond; line \"\"q\"\"\";x\r\n"
                        : ";Олена " + QByteArray::number(i) + ";\r\n";
        }
        QVERIFY(file.write(text + tail) > 3 << 20);
        file.close();

        const TListKind kind = ChooseImportKind(path, 1);
        TImportContacts contacts;
        const TReadResult read = ReadImportContacts(
            path, kind, GuessImportLayout(ReadImportSample(path, kind).rows), &contacts);
        const TRun run = Cli({"--list-contacts", path});
        QCOMPARE(read.Ok(), tail.isEmpty());
        if (!read.Ok()) {
            QCOMPARE(run.err, "velura-sms-cli: " + read.error + "\n");
            QCOMPARE(run.exitCode, 1);
            return;
        }
        QVERIFY(contacts.repeats > 0 && contacts.invalid > 0);
        QVERIFY(run.out == contacts.rows.join('\n') + '\n');
        QCOMPARE(run.err, QString("contacts %1, repeats %2, invalid %3\n")
                              .arg(contacts.rows.size())
                              .arg(contacts.repeats)
                              .arg(contacts.invalid));
        QCOMPARE(run.exitCode, 0);
    }

    // A header of a thousand names: the contacts are not padded to it, and
    // the columns left out are told.
    void listContactsOfAWideFile() {
        QTemporaryDir dir;
        QFile file(dir.filePath("wide.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray header = "Phone;Name";
        for (int c = 3; c <= 1000; ++c)
            header += ";Column" + QByteArray::number(c);
        file.write(header + "\r\n380671234567;Ann\r\n17077098405\r\n");
        file.close();
        const TRun run = Cli({"--list-contacts", file.fileName()});
        QCOMPARE(run.out, QString("380671234567;Ann\n17077098405\n"));
        QCOMPARE(run.err, QString("Only the first 256 columns are taken; 744 more are left out.\n"
                                  "contacts 2, repeats 0, invalid 0\n"));
        QCOMPARE(run.exitCode, 0);
    }

    // A file that grows past the size limit while it is read is refused, not
    // read on: it grows (sparse, nothing written) once the first phones are
    // out, while the reader waits for its output to be taken.
    void fileGrowingWhileRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath("growing.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("380671234567\n").repeated(600000));
        file.close();
        QProcess cli;
        cli.start(VELURA_CLI_PATH, {"--list-phones", path});
        QVERIFY(cli.waitForReadyRead(30'000));
        QVERIFY(QFile::resize(path, (qint64(256) << 20) + (16 << 20)));
        QVERIFY(cli.waitForFinished(120'000));
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains("too large"));
    }

    void unreadable_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("file");
        QTest::newRow("damaged") << "--list-phones" << Fixture("truncated.xlsx");
        QTest::newRow("not a sheet") << "--list-rows" << Fixture("text-named.xlsx");
        QTest::newRow("missing text") << "--list-rows" << Fixture("missing.txt");
        QTest::newRow("missing sheet") << "--list-phones" << Fixture("missing.ods");
        QTest::newRow("contacts of a damaged sheet")
            << "--list-contacts" << Fixture("truncated.xlsx");
        QTest::newRow("contacts of a missing file") << "--list-contacts" << Fixture("missing.csv");
        QTest::newRow("contacts with a quote that never closes")
            << "--list-contacts" << Fixture("unclosed-quote.csv");
        // Made at test time: neither blocks nor fills memory.
        QTest::newRow("fifo as csv") << "--list-phones"
                                     << "fifo.csv";
        QTest::newRow("fifo as sheet") << "--list-rows"
                                       << "fifo.xlsx";
        QTest::newRow("device as csv") << "--list-rows"
                                       << "zero.csv";
        QTest::newRow("device as sheet") << "--list-phones"
                                         << "zero.ods";
        QTest::newRow("device") << "--list-rows"
                                << "/dev/zero";
        QTest::newRow("contacts of a fifo") << "--list-contacts"
                                            << "fifo.csv";
    }
    void unreadable() {
        QFETCH(QString, option);
        QFETCH(QString, file);
        QTemporaryDir dir;
        file = SpecialFile(dir, file);
        const TRun run = Cli({option, file});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(file), qPrintable(run.err));
    }

    // A list input named with a spreadsheet takes the phones found in it; a
    // FIFO or a device of that name is refused at once.
    void listInputFromSpreadsheet() {
        QTemporaryDir dir;
        for (const QString& file : {Fixture("truncated.xlsx"), SpecialFile(dir, "fifo.csv"),
                                    SpecialFile(dir, "zero.xlsx")}) {
            const TRun run = Cli({"--host", "127.0.0.1:9", "getUserBalance", "phones=@" + file});
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.err.contains(file), qPrintable(run.err));
        }
    }
};

QTEST_GUILESS_MAIN(TstCliFiles)
#include "tst_clifiles.moc"
