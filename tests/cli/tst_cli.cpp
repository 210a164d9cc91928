// velura-sms-cli end to end against the sandbox, and against a fake service for
// answers the sandbox never gives.
#include "core/settings.h"
#include "fakeserver.h"
#include "sandboxfixture.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// JSON fixtures with ' for " keep the cases readable.
QByteArray J(const char* text) {
    return QByteArray(text).replace('\'', '"');
}

} // namespace

// Runs the built program as a child process for each case. Cases against the fake service share
// two members: m_answer, which they set before the run, and m_fake.answerFor, which reads it.
// withoutTransportModule points m_program at a copy and then restores it.
class TstCli : public QObject {
    Q_OBJECT
    TSandboxServer m_sandbox;
    // Gives the keys to any login and m_answer to every action.
    TFakeServer m_fake;
    // Body the fake sends back for every request except the key request. It is read when each
    // request arrives, so a case must set it before calling Cli, or the previous case's body is
    // served.
    QByteArray m_answer;
    // Lives for the whole test object and holds the files written by File() and the FIFO. Reusing
    // a name, such as "names", overwrites the earlier file.
    QTemporaryDir m_files;
    QString m_program = QStringLiteral(VELURA_CLI_PATH);

    // A null password leaves VELURA_PASSWORD unset, while "" sets it to an empty value;
    // storedAccount and the "no password" row depend on that difference. An empty domain means the
    // sandbox. With outFile set, stdout goes to that file and TRun::out stays empty.
    TRun Cli(const QStringList& arguments, const QString& password = "demo1234",
             const QString& domain = {}, const QString& outFile = {}) {
        QProcess process;
        if (!outFile.isEmpty())
            process.setStandardOutputFile(outFile);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removed first, so a password already in the runner's environment never reaches a case
        // that asks for none.
        environment.remove("VELURA_PASSWORD");
        if (!password.isNull())
            environment.insert("VELURA_PASSWORD", password);
        process.setProcessEnvironment(environment);
        // Waits in an event loop, which the fake service answers from.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(m_program,
                      QStringList{"--host", domain.isEmpty() ? m_sandbox.Domain() : domain} +
                          arguments);
        finished.wait(30'000);
        // A crash reports -1, so it never matches an expected exit code.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Returns "@" plus the path, the form the program takes for a value read from a file. Callers
    // needing the bare path strip the "@" with mid(1) or sliced(1).
    QString File(const QString& name, const QByteArray& content) {
        QFile file(m_files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return "@" + file.fileName();
    }

private Q_SLOTS:
    // The scratch home comes first, so Settings writes in storedAccount stay out of the real
    // user's configuration.
    void initTestCase() {
        UseScratchHome();
        // A path ending in /xml.php gets a status 0 reply with a public and private key, so any
        // login succeeds. Every other path gets m_answer.
        m_fake.answerFor = [this](const TFakeServer::TRequest& request) {
            TFakeServer::TAnswer answer;
            if (request.path.endsWith("/xml.php")) {
                answer.body = "<RESPONSE><STATUS>0</STATUS><PUBLICKEY>p</PUBLICKEY>"
                              "<PRIVATEKEY>k</PRIVATEKEY></RESPONSE>";
                answer.contentType = "text/xml";
            } else {
                answer.body = m_answer;
            }
            return answer;
        };
        START_DEMO_SANDBOX(m_sandbox);
        // mkfifo returns 0 on success. Nothing ever writes to this FIFO, so a reader that opened
        // it would block; the "a FIFO is not read" row needs the program to refuse it instead.
        QCOMPARE(mkfifo(QFile::encodeName(m_files.filePath("fifo")).constData(), 0600), 0);
    }

    void balance() {
        const TRun run = Cli({"--login", "demo@velura.example", "getUserBalance"});
        QCOMPARE(run.err, "");
        QCOMPARE(run.out, "100 USD\n");
        QCOMPARE(run.exitCode, 0);
    }

    // Without --login and VELURA_PASSWORD the stored account is used.
    void storedAccount() {
        // Stored through Settings into the scratch home. Cli then gets a null password and no
        // --login, so only the stored account can log in.
        Settings().sName = "demo@velura.example";
        Settings().sPassword = "demo1234";
        QVERIFY(Settings().SaveSettings(TSettings::TSaveKind::UserConfirmed));
        const TRun run = Cli({"getUserBalance", "currency=EUR"}, QString());
        QCOMPARE(run.exitCode, 0);
        // Only the suffix is checked, since the amount in EUR is not fixed here.
        QVERIFY2(run.out.endsWith(" EUR\n"), qPrintable(run.out + run.err));
    }

    // A group send from files, then its delivery, one row per phone.
    void sendToGroupAndReadDelivery() {
        // The phones file starts with a UTF-8 byte-order mark and the first number has a "+". The
        // names file gives one name per phone, and the text holds the %1% placeholder.
        const TRun sent = Cli({"--login", "demo@velura.example", "sendSmsGroup", "sender=Info",
                               // A byte-order mark and Windows line breaks.
                               "phones=" + File("phones", "\xEF\xBB\xBF+380501112233\r\n"
                                                          "380671112244\r\n"),
                               "personal=" + File("names", "Ann\nBob\n"),
                               "text=" + File("text", "Hi %1%,\nsee you\n")});
        QCOMPARE(sent.err, "");
        QCOMPARE(sent.exitCode, 0);
        // A send prints "id;price USD". The captured id feeds the delivery query below.
        const QRegularExpressionMatch match =
            QRegularExpression("^(\\d+);[\\d.,]+ USD\n$").match(sent.out);
        QVERIFY2(match.hasMatch(), qPrintable(sent.out));

        const TRun delivery = Cli({"--login", "demo@velura.example",
                                   "getCampaignDeliveryStatsGroup", "id=" + match.captured(1)});
        QCOMPARE(delivery.exitCode, 0);
        const QStringList rows = delivery.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 2);
        // The first row shows the phone without the "+" it had in the file.
        QVERIFY2(rows.first().startsWith("380501112233\t"), qPrintable(rows.first()));

        // The text file's line breaks went out as CR LF.
        const TRun list = Cli(
            {"--login", "demo@velura.example", "--raw", "getCampaignList", "from=0", "offset=1"});
        QCOMPARE(list.exitCode, 0);
        // In --raw output the text sits inside a JSON string, so CR LF appears as the escapes
        // \r\n, hence the doubled backslashes.
        QVERIFY2(list.out.contains("Hi %1%,\\r\\nsee you\\r\\n"), qPrintable(list.out));
    }

    void createCampaign() {
        const TRun run = Cli({"--login", "demo@velura.example", "createCampaign", "sender=Info",
                              "list_id=1", "text=Hello friends"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(QRegularExpression("^\\d+;[\\d.,]+ USD\n$").match(run.out).hasMatch(),
                 qPrintable(run.out + run.err));
    }

    // A copy with no transport module beside it: the request fails as an
    // unreachable service does, and the message says what is missing.
    void withoutTransportModule() {
        // With no transport module beside the copy, the request fails as if the service were
        // unreachable.
        const QString copy = m_files.filePath("alone/velura-sms-cli");
        QVERIFY(QDir().mkpath(m_files.filePath("alone")));
        QVERIFY(QFile::copy(m_program, copy));
        m_program = copy;
        const TRun run = Cli({"--login", "demo@velura.example", "getUserBalance"});
        // Restored before any check, because a failing QCOMPARE returns from the slot and would
        // otherwise leave later cases running the copy.
        m_program = QStringLiteral(VELURA_CLI_PATH);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, "");
        QVERIFY2(run.err.contains("Network support is not installed (") &&
                     run.err.contains("velura-network") && run.err.contains("code 599: "),
                 qPrintable(run.err));
    }

    // Exit 1 marks a failure reported as "code N: message". Exit 2 marks input refused before
    // anything is sent. err is a regular expression. fault names an endpoint that answers with
    // error 42.
    void failures_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("fault"); // endpoint answering with error 42
        const QStringList demo{"--login", "demo@velura.example"};
        QTest::newRow("service error") << demo + QStringList{"deleteCampaign", "id=999999"}
                                       << "demo1234" << 1 << "^code 221: .+\n$" << QString();
        QTest::newRow("wrong password") << demo + QStringList{"getUserBalance"} << "wrong" << 1
                                        << "^code 3: .+\n$" << QString();
        // "" sets VELURA_PASSWORD to an empty value rather than leaving it out, giving code -1.
        QTest::newRow("no password")
            << demo + QStringList{"getUserBalance"} << "" << 1 << "^code -1: .+\n$" << QString();
        QTest::newRow("refused input") << demo + QStringList{"deleteCampaign", "id=x"} << "demo1234"
                                       << 2 << "refused: .*integer" << QString();
        QTest::newRow("refused exception without phone")
            << demo + QStringList{"addPhoneToExceptions", "reason=r"} << "demo1234" << 2
            << "refused: " << QString();
        QTest::newRow("unknown action") << demo + QStringList{"sendEverything"} << "demo1234" << 2
                                        << "unknown action" << QString();
        QTest::newRow("input the action does not take")
            << demo + QStringList{"getUserBalance", "phones=1"} << "demo1234" << 2
            << "takes no phones" << QString();
        QTest::newRow("missing file")
            << demo + QStringList{"getUserBalance", "currency=@/nonexistent/file"} << "demo1234"
            << 2 << "nonexistent" << QString();
        QTest::newRow("a FIFO is not read")
            << demo + QStringList{"sendSmsGroup", "phones=@" + m_files.filePath("fifo")}
            << "demo1234" << 2 << "fifo: not a regular file" << QString();
        // The only row with a fault; failures() injects code 42 into getCampaignList, and the
        // service's own text comes through.
        QTest::newRow("campaign list refused: the service's message")
            << demo + QStringList{"getCampaignList"} << "demo1234" << 1
            << "^code 42: Injected error\n$"
            << "getCampaignList";
    }
    void failures() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(QString, fault);
        // Only a row with a non-empty fault column injects anything.
        if (!fault.isEmpty()) {
            TFault injected;
            injected.kind = TFaultKind::Error;
            injected.code = 42;
            m_sandbox.InjectFault(fault, injected);
        }
        const TRun run = Cli(arguments, password);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(QRegularExpression(err).match(run.err).hasMatch(), qPrintable(run.err));
        // No failure, local or remote, prints anything on stdout.
        QCOMPARE(run.out, "");
    }

    // What reaches the terminal from an answer: no success from an unusable
    // one, and no control character, which could rewrite the screen or fake a
    // line; answers without them print as before.
    void answersOnTheTerminal_data() {
        // Every case runs against the fake service with the answer given here. The negative codes
        // in these rows are reported for answers that parse but cannot be used.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err"); // a pattern
        const QStringList send{"sendSmsGroup", "sender=Info", "phones=380501112233", "text=Hi"};
        const QStringList balance{"getUserBalance"};
        const QStringList raw{"--raw", "getUserBalance"};
        // J lets the answers use ' for ". out is compared exactly; err is a pattern.
        const auto row = [](const char* name, const QStringList& arguments, const char* answer,
                            int exitCode, const QString& out, const char* err) {
            QTest::newRow(name) << arguments << J(answer) << exitCode << out << QString(err);
        };
        row("send id an object", send, "{'result':{'id':{'n':7},'price':1}}", 1, "",
            "^code -448: .+\n$");
        row("send price NaN", send, "{'result':{'id':7,'price':'NaN'}}", 1, "",
            "^code -443: .+\n$");
        row("balance an array", balance, "{'result':{'balance_currency':[1],'currency':'USD'}}", 1,
            "", "^code -407: .+\n$");
        row("plain text", balance, "{'result':{'balance_currency':1.50,'currency':'грн'}}", 0,
            "1.50 грн\n", "^$");
        row("controls in a text", balance,
            "{'result':{'balance_currency':1,'currency':'U\\u001b[2JS\\u0007\\n'}}", 0,
            "1 U\\x1B[2JS\\x07\\x0A\n", "^$");
        // Inside row values a tab becomes a space and CR LF becomes one space, as in "\x7F C", so
        // a value can never add a column or a line. The C1 character U+009B prints as \x9B.
        row("controls in rows", {"getAddressbook"},
            "{'result':{'fields':['id','name','description'],"
            "'data':[[1,'A\\u001b]0;title\\u0007\\tB','\\u009b31m\\u007f\\r\\nC']]}}",
            0, "1\tA\\x1B]0;title\\x07 B\t\\x9B31m\\x7F C\t\t\t\n", "^$");
        // The pattern is escaped twice, so it matches a literal \x1B. With the newline escaped,
        // the fake "code 0: fine" stays on the same line and cannot pass as a second message.
        row("controls in the service's message", balance,
            "{'error':'Busy\\u001b[8m\\ncode 0: fine','code':9999}", 1, "",
            "^code 9999: Busy\\\\x1B\\[8m\\\\x0Acode 0: fine\n$");
        // An error is one whatever its code: nothing on stdout, exit 1.
        row("error with code 0", balance, "{'error':'Account locked','code':0}", 1, "",
            "^code 0: Account locked\n$");
        // successful:false with no reason still fails, with its own code.
        row("refused without a reason", {"delPhoneFromExceptions", "idPhone=5"},
            "{'result':{'successful':false}}", 1, "", "^code -463: .+\n$");
        // As received: the answer's own line breaks and tabs stay.
        row("raw answer", raw, "{\r\n\t'result':{'balance_currency':1,'currency':'USD'}}\n", 0,
            J("{\r\n\t'result':{'balance_currency':1,'currency':'USD'}}\n"), "^$");
        // A raw non-JSON body is printed but fails with -408. CR LF stays as it is, while a lone
        // CR prints as \x0D. ESC and the two-byte UTF-8 C1 character come out escaped.
        row("raw page with controls", raw, "<html>\r\n\tBad\x1b[31m gate\rway\xc2\x9b\n</html>", 1,
            "<html>\r\n\tBad\\x1B[31m gate\\x0Dway\\x9B\n</html>", "^code -408: .+\n$");
    }
    void answersOnTheTerminal() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Must be set before Cli, since the fake reads m_answer while the child waits. The login
        // "someone" works with any password because the fake hands keys to every login.
        m_answer = answer;
        const TRun run =
            Cli(QStringList{"--login", "someone"} + arguments, "secret", m_fake.Domain());
        QVERIFY2(QRegularExpression(err).match(run.err).hasMatch(), qPrintable(run.err));
        QCOMPARE(run.out, out);
        QCOMPARE(run.exitCode, exitCode);
    }

    // Output that cannot be written (a full disk) is a failure with its
    // reason, whether it was buffered or written as it came.
    void outputNotWritten_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        const QStringList demo{"--login", "demo@velura.example"};
        QByteArray rows;
        // 100000 rows make several MB, so the output has to be written as it comes rather than
        // held in a single buffer.
        for (int i = 0; i < 100'000; ++i)
            rows += "380501112233;Some name " + QByteArray::number(i) + "\n";
        QTest::newRow("an answer") << demo + QStringList{"getUserBalance"} << 1;
        QTest::newRow("an answer as received")
            << demo + QStringList{"--raw", "getUserBalance"} << 1;
        QTest::newRow("help") << QStringList{"--help"} << 1;
        QTest::newRow("a file's rows, some MB")
            << QStringList{"--list-rows", File("many.csv", rows).mid(1)} << 1;
        // Exit 2 comes before any output, so its stderr is not checked.
        QTest::newRow("nothing sent") << demo + QStringList{"sendEverything"} << 2;
    }
    void outputNotWritten() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        // Writes to /dev/full fail with ENOSPC, whose strerror text is the "No space left on
        // device" expected below.
        const TRun run = Cli(arguments, "demo1234", {}, "/dev/full");
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode == 1)
            QVERIFY2(run.err.contains("velura-sms-cli: the output could not be written: No space "
                                      "left on device\n"),
                     qPrintable(run.err));
    }

    // A body over the service's limit is refused at its headers: the service's
    // code and text, as for any refusal.
    void refusedAtTheHeaders() {
        TSandboxServer small;
        TSandboxOptions options;
        options.seed = true;
        options.log = [](const QString&) {};
        // 64 << 10 is 65536 bytes, which the expected message gives as 64 KB. The file below holds
        // 100000 lines of 14 bytes each, "+38050", seven digits and a newline, about 1.4 MB in
        // all.
        options.maxBodyBytes = 64 << 10;
        QString error;
        QVERIFY2(small.Start(options, &error), qPrintable(error));
        QByteArray phones;
        for (int i = 0; i < 100'000; ++i)
            phones += "+38050" + QByteArray::number(1'000'000 + i) + '\n';
        const TRun run = Cli({"--login", "demo@velura.example", "sendSmsGroup", "sender=Info",
                              "text=Hi", "phones=" + File("many phones", phones)},
                             "demo1234", small.Domain());
        QCOMPARE(run.err, "code 207: Request body is larger than 64 KB\n");
        QCOMPARE(run.out, "");
        QCOMPARE(run.exitCode, 1);
    }

    // A phone file cut short after it was read in, while the keys are fetched:
    // the file is named and nothing goes out as if it were the list.
    void phoneFileCutWhileSending() {
        // 200000 lines of 14 bytes each make 2.8 MB. The file is cut to half that size when the
        // key request arrives, that is after the program has read it and before it sends.
        QByteArray phones;
        for (int i = 0; i < 200'000; ++i)
            phones += "+38050" + QByteArray::number(1'000'000 + i) + '\n';
        const QString input = File("cut phones", phones);
        const QString path = input.sliced(1);
        const auto answerFor = m_fake.answerFor;
        const qsizetype requestsBefore = m_fake.requests.size();
        // Captures path and phones by reference, so it is restored right after Cli and cannot
        // outlive these locals.
        m_fake.answerFor = [&](const TFakeServer::TRequest& request) {
            if (request.path.endsWith("/xml.php"))
                QFile::resize(path, phones.size() / 2);
            return answerFor(request);
        };
        const TRun run =
            Cli({"--login", "someone", "sendSmsGroup", "sender=Info", "text=Hi", "phones=" + input},
                "secret", m_fake.Domain());
        m_fake.answerFor = answerFor;
        QCOMPARE(run.err, "velura-sms-cli: " + path +
                              ": changed while it was read; the request was not completed\n");
        QCOMPARE(run.exitCode, 1);
        // Only the keys were asked for.
        QCOMPARE(m_fake.requests.size(), requestsBefore + 1);
    }

    // A list input from a CSV file takes the phones found in it, in order.
    void listInputFromCsv() {
        // The header row is skipped. The quoted phone is unquoted, the leading "+" is dropped, and
        // the quoted name with doubled quotes and a separator inside does not split the row.
        m_answer = J("{'result':{'id':7}}");
        const TRun run =
            Cli({"--login", "someone", "sendSmsGroup", "sender=Info", "text=Hi",
                 "phones=" + File("list.csv", "phone;name\r\n+380501112233;Ann\r\n"
                                              "\"380671112244\";\"Bob; \"\"B\"\"\"\r\n")},
                "secret", m_fake.Domain());
        QCOMPARE(run.err, "");
        // The send is the last request, since the key request comes first.
        const auto form = m_fake.requests.last().Form();
        const auto phones = std::find_if(form.begin(), form.end(),
                                         [](const auto& field) { return field.first == "phones"; });
        QVERIFY(phones != form.end());
        QCOMPARE(phones->second, "[[\"380501112233\"],[\"380671112244\"]]");
    }

    // A list input from a text file in UTF-16 without byte-order mark, or in
    // Windows-1251, goes out as the phones and names it holds.
    void listInputsInAnyEncoding_data() {
        // The check below expects the same two names from every row, whatever the encoding.
        QTest::addColumn<QByteArray>("file");
        const QString names = QStringLiteral("Олена\r\nІван\r\n");
        QTest::newRow("utf16 without mark")
            << QByteArray(QStringEncoder(QStringConverter::Utf16LE)(names));
        QTest::newRow("windows-1251") << QByteArray("\xCE\xEB\xE5\xED\xE0\r\n\xB2\xE2\xE0\xED\r\n");
        QTest::newRow("utf8") << names.toUtf8();
    }
    void listInputsInAnyEncoding() {
        QFETCH(QByteArray, file);
        m_answer = J("{'result':{'id':7}}");
        // Here the phones are given inline, split by \n, and only the names come from a file. The
        // answer has no price, so the program prints just the id.
        const TRun run = Cli({"--login", "someone", "sendSmsGroup", "sender=Info",
                              "phones=380501112233\n380671112244", "text=Hi %1%",
                              "personal=" + File("names", file)},
                             "secret", m_fake.Domain());
        QCOMPARE(run.err, "");
        QCOMPARE(run.out, "7\n");
        QString form;
        // Joins every form value, so the names are found wherever the request places them.
        for (const auto& [name, value] : m_fake.requests.last().Form())
            form += value;
        QVERIFY2(form.contains(QStringLiteral("Олена")) && form.contains(QStringLiteral("Іван")),
                 qPrintable(form));
    }
};

// Runs without a GUI, but with the event loop that QSignalSpy::wait needs.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
