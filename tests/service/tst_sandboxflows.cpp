// Every action against the sandbox, which checks each signature with its own code,
// and the engine's failure mapping under the sandbox's injected faults.
#include "core/endpoints.h"
#include "core/settings.h"
#include "sandboxfixture.h"
#include "service/actions/api3_actions.h"
#include "service/apikeys.h"
#include "service/decoders.h"
#include "testhome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

#include <functional>

using TStart = std::function<bool(QObject*, TRequestHandler, int&)>;
Q_DECLARE_METATYPE(TStart)

namespace {

const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");

// The result text of one started request.
QString Run(const TStart& start) {
    QObject owner;
    QString result;
    bool done = false;
    int code = -1;
    if (!start(
            &owner,
            [&](const QString& answer) {
                result = answer;
                done = true;
            },
            code))
        return QStringLiteral("refused %1").arg(code);
    if (!QTest::qWaitFor([&] { return done; }, 10'000))
        return QStringLiteral("no answer");
    return result;
}

} // namespace

class TstSandboxFlows : public QObject {
    Q_OBJECT
    TSandboxServer m_sandbox;
    QString m_pub;
    QString m_priv;
    QString m_failure;

    // The "result" of an answer; m_failure says why there is none.
    QJsonValue Result(const char* what, const TStart& start) {
        const QString text = Run(start);
        const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
        if (!answer.contains("result")) {
            m_failure = QString::fromLatin1(what) + ": " + text;
            return {};
        }
        return answer.value("result");
    }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SANDBOX(m_sandbox);
        SetServiceDomainForRun(m_sandbox.Domain());
    }
    void cleanup() {
        m_sandbox.ClearFaults();
        Settings() = TSettings();
    }

    // Keys from the members site, then the balance signed with them.
    void keysAndBalance() {
        const QJsonValue balance = Result("balance", [](QObject* o, TRequestHandler h, int& c) {
            return CallAPI3CheckBalance(kLogin, kPassword, o, h, "", c);
        });
        QVERIFY2(!balance.isUndefined(), qPrintable(m_failure));
        QCOMPARE(balance["currency"].toString(), "USD");
        int status = 0;
        QVERIFY(GetPublicPrivateKey(kLogin, kPassword, m_pub, false, status, m_priv));
    }

    // Every action as a view would use it; each must pass the sandbox's checks.
    void everyActionAccepted() {
        const QString pub = m_pub, priv = m_priv;
        const QStringList phones{"+380501112233", "380671112244"};
        const QStringList personal{"Ann", "Bob"};
        const QString text = "Hello %1%,\r\nsee you & bye 😀";
        QJsonValue r;
#define RESULT(what, call)                                                                         \
    r = Result(what, [&](QObject* o, TRequestHandler h, int& c) { return call; });                 \
    QVERIFY2(!r.isUndefined(), qPrintable(m_failure))

        RESULT("currency", StartAPI3SetCurrency(pub, priv, o, h, "EUR", c));
        RESULT("balance in EUR", StartAPI3CheckBalance(pub, priv, o, h, "", c));
        RESULT("new book", StartAPI3CreateAddressBook(pub, priv, o, h, "Flow book", "d", c));
        const QString book = QString::number(r["addressbook_id"].toInteger());
        RESULT("book", StartAPI3GetAddressBook(pub, priv, o, h, book, c));
        RESULT("all books", StartAPI3GetAddressBook(pub, priv, o, h, "", c));
        RESULT("book renamed", StartAPI3EditAddressBook(pub, priv, o, h, book, "Renamed", "", c));
        RESULT("one phone",
               StartAPI3AddPhoneToAddressBook(pub, priv, o, h, book, "380501112239", "Cy", c));
        const QString phoneId = QString::number(r["phone_id"].toInteger());
        RESULT("several phones",
               StartAPI3AddPhoneToAddressBook(pub, priv, o, h, book, phones, personal, c));
        RESULT("phones", StartAPI3GetPhoneFromAddressBook(pub, priv, o, h, book, "", c));
        QStringList phoneIds;
        for (const QJsonValue row : r["data"].toArray())
            phoneIds.append(QString::number(row[0].toInteger()));
        QCOMPARE(phoneIds.size(), 3);
        RESULT("phone edited",
               StartAPI3EditPhoneFromAddressBook(pub, priv, o, h, phoneId, "380501112238", "C", c));
        RESULT("price", StartAPI3CheckCampaignPrice(pub, priv, o, h, "Info", text, book, c));
        RESULT("group price", StartAPI3CheckCampaignPriceGroup(pub, priv, o, h, "Info", text,
                                                               phones, personal, c));
        RESULT("detailed price", StartAPI3CheckCampaignPriceExt(pub, priv, o, h, "Info", text, book,
                                                                "{\"UA\":\"2\"}", "en", c));
        RESULT("detailed group price",
               StartAPI3CheckCampaignPriceGroupExt(pub, priv, o, h, "Info", text, phones, personal,
                                                   "{}", "ru", c));
        RESULT("send types", StartAPI3GetSendTypes(pub, priv, o, h, "en", c));
        RESULT("send, short form",
               StartAPI3SendSMSGroup(pub, priv, o, h, "Info", phones, text, personal, c));
        const QString sent = QString::number(r["id"].toInteger());
        RESULT("send, full form", StartAPI3SendSMSGroup(pub, priv, o, h, "Shop", phones, text, {},
                                                        "2031-05-06 07:08:09", "1", "10", "24",
                                                        "380501112233", "{\"UA\":\"1\"}", c));
        const QString scheduled = QString::number(r["id"].toInteger());
        RESULT("campaign, short form",
               StartAPI3CreateCampaign(pub, priv, o, h, "Info", book, "Hi", c));
        RESULT("campaign, full form", StartAPI3CreateCampaign(pub, priv, o, h, "Info", book, "Hi",
                                                              "", "2", "5", "6", "", "{}", c));
        RESULT("delivery", StartAPI3GetCampaignDeliveryStats(pub, priv, o, h, sent, c));
        RESULT("delivery of several",
               StartAPI3GetCampaignDeliveryStatsGroup(pub, priv, o, h, {sent, scheduled}, c));
        QStringList messages;
        for (const QJsonValue id : r["id"].toArray())
            messages.append(QString::number(id.toInteger()));
        QCOMPARE(messages.size(), 4);
        RESULT("messages", StartAPI3GetTaskInfo(pub, priv, o, h, messages, c));
        QCOMPARE(r.toArray().size(), 4);
        RESULT("campaigns", StartAPI3GetCampaignList(pub, priv, o, h, 0, 10, c));
        RESULT("campaigns, from left out", StartAPI3GetCampaignList(pub, priv, o, h, -1, 10, c));
        RESULT("exception added",
               StartAPI3AddPhoneToExceptions(pub, priv, o, h, "", "380501112299", "test", c));
        RESULT("exceptions", StartAPI3GetException(pub, priv, o, h, "", "", "", c));
        RESULT("exception removed",
               StartAPI3DelPhoneFromExceptions(pub, priv, o, h, "", "380501112299", "", c));
        RESULT("time zones", StartAPI3GetTimeZoneList(pub, priv, o, h, c));
        RESULT("time zone set", StartAPI3SetTimeZone(pub, priv, o, h, "Europe/Kyiv", c));
        RESULT("time zone", StartAPI3GetTimeZone(pub, priv, o, h, c));
        RESULT("country price", StartAPI3GetPriceByCountryCode(pub, priv, o, h, "UA", 2, c));
        RESULT("phone deleted",
               StartAPI3DelPhoneFromAddressBook(pub, priv, o, h, book, phoneIds.takeFirst(), c));
        RESULT("phones deleted",
               StartAPI3DelPhoneFromAddressBookGroup(pub, priv, o, h, book, phoneIds, c));
        RESULT("campaign deleted", StartAPI3DeleteCampaign(pub, priv, o, h, scheduled, c));
        RESULT("book deleted", StartAPI3DelAddressBook(pub, priv, o, h, book, c));
        RESULT("currency back", StartAPI3SetCurrency(pub, priv, o, h, "USD", c));
#undef RESULT
    }

    // Campaign id 0 is left out of the form and signed as "0": the service finds no
    // such campaign, but the signature holds.
    void campaignIdZero() {
        const QString text = Run([&](QObject* o, TRequestHandler h, int& c) {
            return StartAPI3DeleteCampaign(m_pub, m_priv, o, h, "0", c);
        });
        const int code = QJsonDocument::fromJson(text.toUtf8())["code"].toInt();
        QVERIFY2(code != 0 && code != 205, qPrintable(text));
    }

    void faults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("result"); // empty: the sandbox's body passes through
        QTest::newRow("status 500") << int(TFaultKind::Http500) << "500";
        QTest::newRow("status 404") << int(TFaultKind::Http404) << "-401";
        QTest::newRow("connection cut") << int(TFaultKind::Cut) << "-401";
        QTest::newRow("slower than the transfer time-out") << int(TFaultKind::Delay) << "-401";
        QTest::newRow("HTML page") << int(TFaultKind::NotJson) << "";
    }
    void faults() {
        QFETCH(int, kind);
        QFETCH(QString, result);
        Settings().iTransferTimeout = 1;
        TFault fault;
        fault.kind = TFaultKind(kind);
        m_sandbox.InjectFault("getUserBalance", fault);
        const QString text = Run([&](QObject* o, TRequestHandler h, int& c) {
            return StartAPI3CheckBalance(m_pub, m_priv, o, h, "", c);
        });
        if (result.isEmpty())
            QVERIFY2(text.contains("<html", Qt::CaseInsensitive), qPrintable(text));
        else
            QCOMPARE(text, result);
    }

    // A slow answer on a reused connection: the connect time-out ended when the
    // request went out.
    void slowAnswerOnReusedConnection() {
        const auto balance = [&](QObject* o, TRequestHandler h, int& c) {
            return StartAPI3CheckBalance(m_pub, m_priv, o, h, "", c);
        };
        QVERIFY(Run(balance).contains("result"));
        Settings().iConnectTimeout = 1;
        TFault fault;
        fault.kind = TFaultKind::Delay;
        fault.delayMs = 1500;
        m_sandbox.InjectFault("getUserBalance", fault);
        const QString text = Run(balance);
        QVERIFY2(text.contains("result"), qPrintable(text));
    }

    // A request over the service's body limit is refused with the service's
    // own explanation, not taken for a service that could not be reached.
    void requestOverTheBodyLimit() {
        TSandboxServer small;
        TSandboxOptions options;
        options.maxBodyBytes = 64 << 10;
        options.log = [](const QString&) {};
        QVERIFY(small.Start(options));
        SetServiceDomainForRun(small.Domain());
        const QString text = Run([&](QObject* o, TRequestHandler h, int& c) {
            return StartAPI3CheckBalance(m_pub, m_priv, o, h, QString(100'000, u'x'), c);
        });
        SetServiceDomainForRun(m_sandbox.Domain());
        QString balance, currency;
        const TAnswer answer = ParseBalance(text, balance, currency);
        QCOMPARE(answer.code, 207);
        QCOMPARE(answer.text, "Request body is larger than 64 KB");
    }

    void unreachableHost() {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const QString domain = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        SetServiceDomainForRun(domain);
        const QString text = Run([&](QObject* o, TRequestHandler h, int& c) {
            return StartAPI3CheckBalance(m_pub, m_priv, o, h, "", c);
        });
        SetServiceDomainForRun(m_sandbox.Domain());
        QCOMPARE(text, "599");
    }
};

QTEST_GUILESS_MAIN(TstSandboxFlows)
#include "tst_sandboxflows.moc"
