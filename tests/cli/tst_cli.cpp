// velura-sms-cli end to end against the sandbox.
#include "sandboxfixture.h"
#include "settings.h"
#include "testhome.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TstCli : public QObject {
    Q_OBJECT
    TSandboxServer m_sandbox;
    QTemporaryDir m_files;

    TRun Cli(const QStringList& arguments, const QString& password = "demo1234") {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("VELURA_PASSWORD");
        if (!password.isNull())
            environment.insert("VELURA_PASSWORD", password);
        process.setProcessEnvironment(environment);
        process.start(VELURA_CLI_PATH, QStringList{"--host", m_sandbox.Domain()} + arguments);
        process.waitForFinished(30'000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QString File(const QString& name, const QByteArray& content) {
        QFile file(m_files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return "@" + file.fileName();
    }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SANDBOX(m_sandbox);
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
        Settings().sName = "demo@velura.example";
        Settings().sPassword = "demo1234";
        QVERIFY(Settings().SaveSettings(TSettings::TSaveKind::UserConfirmed));
        const TRun run = Cli({"getUserBalance", "currency=EUR"}, QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.endsWith(" EUR\n"), qPrintable(run.out + run.err));
    }

    // A group send from files, then its delivery, one row per phone.
    void sendToGroupAndReadDelivery() {
        const TRun sent = Cli({"--login", "demo@velura.example", "sendSmsGroup", "sender=Info",
                               // A byte-order mark and Windows line breaks.
                               "phones=" + File("phones", "\xEF\xBB\xBF+380501112233\r\n"
                                                          "380671112244\r\n"),
                               "personal=" + File("names", "Ann\nBob\n"),
                               "text=" + File("text", "Hi %1%,\nsee you\n")});
        QCOMPARE(sent.err, "");
        QCOMPARE(sent.exitCode, 0);
        const QRegularExpressionMatch match =
            QRegularExpression("^(\\d+);[\\d.,]+ USD\n$").match(sent.out);
        QVERIFY2(match.hasMatch(), qPrintable(sent.out));

        const TRun delivery = Cli({"--login", "demo@velura.example",
                                   "getCampaignDeliveryStatsGroup", "id=" + match.captured(1)});
        QCOMPARE(delivery.exitCode, 0);
        const QStringList rows = delivery.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows.first().startsWith("380501112233\t"), qPrintable(rows.first()));

        // The text file's line breaks went out as CR LF.
        const TRun list = Cli(
            {"--login", "demo@velura.example", "--raw", "getCampaignList", "from=0", "offset=1"});
        QCOMPARE(list.exitCode, 0);
        QVERIFY2(list.out.contains("Hi %1%,\\r\\nsee you\\r\\n"), qPrintable(list.out));
    }

    void createCampaign() {
        const TRun run = Cli({"--login", "demo@velura.example", "createCampaign", "sender=Info",
                              "list_id=1", "text=Hello friends"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(QRegularExpression("^\\d+;[\\d.,]+ USD\n$").match(run.out).hasMatch(),
                 qPrintable(run.out + run.err));
    }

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
        if (!fault.isEmpty()) {
            TFault injected;
            injected.kind = TFaultKind::Error;
            injected.code = 42;
            m_sandbox.InjectFault(fault, injected);
        }
        const TRun run = Cli(arguments, password);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(QRegularExpression(err).match(run.err).hasMatch(), qPrintable(run.err));
        QCOMPARE(run.out, "");
    }
};

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
