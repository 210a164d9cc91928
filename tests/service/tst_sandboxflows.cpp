// Every action against the sandbox, which checks each signature with its own code,
// and the engine's failure mapping under the sandbox's injected faults.
#include "askrequest.h"
#include "awaitcall.h"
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
// Registers TStart with Qt's meta-type system, so a start function can be held in a QVariant.
Q_DECLARE_METATYPE(TStart)

namespace {

// These are the login and password that keysAndBalance uses to fetch the API keys.
const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");

// The result text of one started request.
QString Run(const TStart& start) {
    // `owner` lives only for this call and is the QObject handed to each start function.
    QObject owner;
    QString result;
    bool done = false;
    // Stays -1 when a refusal sets no code, giving "refused -1".
    int code = -1;
    // If the start function refuses the request, the result is "refused" plus its code, and there
    // is no wait for an answer.
    if (!start(
            &owner,
            [&](const QString& answer) {
                result = answer;
                done = true;
            },
            code))
        return QStringLiteral("refused %1").arg(code);
    // qWaitFor processes events until the handler sets `done`, or 10 seconds pass.
    if (!QTest::qWaitFor([&] { return done; }, 10'000))
        return QStringLiteral("no answer");
    return result;
}

} // namespace

class TstSandboxFlows : public QObject {
    Q_OBJECT
    TSandboxServer m_sandbox;
    // These keys are filled by keysAndBalance and used by every later test, so those tests rely on
    // it running first, in declaration order.
    QString m_pub;
    QString m_priv;
    // Holds why the last Result call had no "result", for QVERIFY2 to print.
    QString m_failure;

    // The "result" of an answer; m_failure says why there is none.
    QJsonValue Result(const char* what, const TStart& start) {
        // Text that is not a JSON object parses to an empty object. That falls into the
        // no-"result" branch and returns an undefined value.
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
        // One demo sandbox serves all tests, and the service domain points at it for the whole
        // run.
        START_DEMO_SANDBOX(m_sandbox);
        SetServiceDomainForRun(m_sandbox.Domain());
    }
    void cleanup() {
        // cleanup runs after each test function. It drops injected faults and resets the settings,
        // so the time-outs set by the fault tests reach no later test.
        m_sandbox.ClearFaults();
        Settings() = TSettings();
    }

    // Keys from the members site, then the balance signed with them.
    void keysAndBalance() {
        const TKeysResult keys = AwaitKeys(kLogin, kPassword, false);
        QVERIFY(keys.ok);
        m_pub = keys.keys.publicKey;
        m_priv = keys.keys.privateKey;
        const QJsonValue balance = Result("balance", [&](QObject* o, TRequestHandler h, int& c) {
            // StartForm signs the action's form with the fetched keys before sending it.
            return StartForm(CheckBalanceAction("").form, keys.keys, o, h, c);
        });
        QVERIFY2(!balance.isUndefined(), qPrintable(m_failure));
        QCOMPARE(balance["currency"].toString(), "USD");
    }

    // Every action as a view would use it; each must pass the sandbox's checks.
    void everyActionAccepted() {
        // Short local copies keep each RESULT line compact.
        const QString pub = m_pub, priv = m_priv;
        const QStringList phones{"+380501112233", "380671112244"};
        const QStringList personal{"Ann", "Bob"};
        const QString text = "Hello %1%,\r\nsee you & bye 😀";
        QJsonValue r;
// RESULT runs one call through Result, fails the test with m_failure when there is no result, and
// leaves the result in `r` for the steps after it.
#define RESULT(what, call)                                                                         \
    r = Result(what, [&](QObject* o, TRequestHandler h, int& c) { return call; });                 \
    QVERIFY2(!r.isUndefined(), qPrintable(m_failure))

        RESULT("currency", StartForm(SetCurrencyAction("EUR").form, {pub, priv}, o, h, c));
        RESULT("balance in EUR", StartForm(CheckBalanceAction("").form, {pub, priv}, o, h, c));
        RESULT("new book",
               StartForm(CreateAddressBookAction("Flow book", "d").form, {pub, priv}, o, h, c));
        // The new book's id feeds every later book, phone, price and campaign step.
        const QString book = QString::number(r["addressbook_id"].toInteger());
        RESULT("book", StartForm(GetAddressBookAction(book).form, {pub, priv}, o, h, c));
        RESULT("all books", StartForm(GetAddressBookAction("").form, {pub, priv}, o, h, c));
        RESULT("book renamed",
               StartForm(EditAddressBookAction(book, "Renamed", "").form, {pub, priv}, o, h, c));
        RESULT("one phone", StartForm(AddPhoneToAddressBookAction(book, "380501112239", "Cy").form,
                                      {pub, priv}, o, h, c));
        // The single added phone's id is used by the edit below.
        const QString phoneId = QString::number(r["phone_id"].toInteger());
        RESULT("several phones", StartForm(AddPhoneToAddressBookAction(book, phones, personal).form,
                                           {pub, priv}, o, h, c));
        RESULT("phones",
               StartForm(GetPhoneFromAddressBookAction(book, "").form, {pub, priv}, o, h, c));
        QStringList phoneIds;
        for (const QJsonValue row : r["data"].toArray())
            phoneIds.append(QString::number(row[0].toInteger()));
        // Three phones: the one added alone plus the two added together.
        QCOMPARE(phoneIds.size(), 3);
        RESULT("phone edited",
               StartForm(EditPhoneAction(phoneId, "380501112238", "C").form, {pub, priv}, o, h, c));
        RESULT("price",
               StartForm(CheckCampaignPriceAction("Info", text, book).form, {pub, priv}, o, h, c));
        RESULT("group price",
               StartForm(CheckCampaignPriceGroupAction("Info", text, phones, personal).form,
                         {pub, priv}, o, h, c));
        RESULT(
            "detailed price",
            StartForm(CheckCampaignPriceExtAction("Info", text, book, "{\"UA\":\"2\"}", "en").form,
                      {pub, priv}, o, h, c));
        RESULT(
            "detailed group price",
            StartForm(
                CheckCampaignPriceGroupExtAction("Info", text, phones, personal, "{}", "ru").form,
                {pub, priv}, o, h, c));
        RESULT("send types", StartForm(GetSendTypesAction("en").form, {pub, priv}, o, h, c));
        RESULT(
            "send, short form",
            StartForm(SendSmsGroupAction(
                          {.sender = "Info", .phones = phones, .text = text, .personal = personal})
                          .form,
                      {pub, priv}, o, h, c));
        // Its id is used by the delivery steps.
        const QString sent = QString::number(r["id"].toInteger());
        // This initializer is positional, so each string fills the next field of the action's
        // argument struct in declaration order.
        RESULT("send, full form", StartForm(SendSmsGroupAction({"Shop",
                                                                phones,
                                                                text,
                                                                {},
                                                                "2031-05-06 07:08:09",
                                                                "1",
                                                                "10",
                                                                "24",
                                                                "380501112233",
                                                                "{\"UA\":\"1\"}"})
                                                .form,
                                            {pub, priv}, o, h, c));
        // Its id is used by the delivery steps and deleted at the end.
        const QString scheduled = QString::number(r["id"].toInteger());
        RESULT(
            "campaign, short form",
            StartForm(CreateCampaignAction({.sender = "Info", .listId = book, .text = "Hi"}).form,
                      {pub, priv}, o, h, c));
        RESULT(
            "campaign, full form",
            StartForm(CreateCampaignAction({"Info", book, "Hi", "", "2", "5", "6", "", "{}"}).form,
                      {pub, priv}, o, h, c));
        RESULT("delivery",
               StartForm(GetCampaignDeliveryStatsAction(sent).form, {pub, priv}, o, h, c));
        RESULT("delivery of several",
               StartForm(GetCampaignDeliveryStatsGroupAction({sent, scheduled}).form, {pub, priv},
                         o, h, c));
        QStringList messages;
        // The "id" array of the delivery answer for both sends must hold four message ids, which
        // the task info call then asks about.
        for (const QJsonValue id : r["id"].toArray())
            messages.append(QString::number(id.toInteger()));
        QCOMPARE(messages.size(), 4);
        RESULT("messages", StartForm(GetTaskInfoAction(messages).form, {pub, priv}, o, h, c));
        // The task info answer has one entry for each of the four messages.
        QCOMPARE(r.toArray().size(), 4);
        RESULT("campaigns", StartForm(GetCampaignListAction(0, 10).form, {pub, priv}, o, h, c));
        // -1 as the starting point must still be accepted and signed.
        RESULT("campaigns, from left out",
               StartForm(GetCampaignListAction(-1, 10).form, {pub, priv}, o, h, c));
        RESULT("exception added",
               StartForm(AddPhoneToExceptionsAction("", "380501112299", "test").form, {pub, priv},
                         o, h, c));
        RESULT("exceptions", StartForm(GetExceptionAction("", "", "").form, {pub, priv}, o, h, c));
        RESULT("exception removed",
               StartForm(DelPhoneFromExceptionsAction("", "380501112299", "").form, {pub, priv}, o,
                         h, c));
        RESULT("time zones", StartForm(GetTimeZoneListAction().form, {pub, priv}, o, h, c));
        RESULT("time zone set",
               StartForm(SetTimeZoneAction("Europe/Kyiv").form, {pub, priv}, o, h, c));
        RESULT("time zone", StartForm(GetTimeZoneAction().form, {pub, priv}, o, h, c));
        RESULT("country price",
               StartForm(GetPriceByCountryCodeAction("UA", 2).form, {pub, priv}, o, h, c));
        // takeFirst removes the first id, so the group delete below gets only the remaining two.
        RESULT("phone deleted",
               StartForm(DelPhoneFromAddressBookAction(book, phoneIds.takeFirst()).form,
                         {pub, priv}, o, h, c));
        RESULT("phones deleted", StartForm(DelPhoneFromAddressBookGroupAction(book, phoneIds).form,
                                           {pub, priv}, o, h, c));
        // Deleting the `scheduled` campaign created by the full send above.
        RESULT("campaign deleted",
               StartForm(DeleteCampaignAction(scheduled).form, {pub, priv}, o, h, c));
        // The book goes last, after its phones and the campaigns that used it.
        RESULT("book deleted", StartForm(DelAddressBookAction(book).form, {pub, priv}, o, h, c));
        // Sets the currency back to USD, the value keysAndBalance checks for.
        RESULT("currency back", StartForm(SetCurrencyAction("USD").form, {pub, priv}, o, h, c));
#undef RESULT
    }

    // Campaign id 0 is left out of the form and signed as "0": the service finds no
    // such campaign, but the signature holds.
    void campaignIdZero() {
        const QString text = Run([&](QObject* o, TRequestHandler h, int& c) {
            // "0" is passed as the campaign id.
            return StartForm(DeleteCampaignAction("0").form, {m_pub, m_priv}, o, h, c);
        });
        // The code is read from the answer's top-level "code" field.
        const int code = QJsonDocument::fromJson(text.toUtf8())["code"].toInt();
        QVERIFY2(code != 0 && code != 205, qPrintable(text));
    }

    void faults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("result"); // empty: the sandbox's body passes through
        // Status 500 must come back as "500", while a 404, a cut connection and a delay must all
        // come back as "-401".
        QTest::newRow("status 500") << int(TFaultKind::Http500) << "500";
        QTest::newRow("status 404") << int(TFaultKind::Http404) << "-401";
        QTest::newRow("connection cut") << int(TFaultKind::Cut) << "-401";
        QTest::newRow("slower than the transfer time-out") << int(TFaultKind::Delay) << "-401";
        QTest::newRow("HTML page") << int(TFaultKind::NotJson) << "";
    }
    void faults() {
        QFETCH(int, kind);
        QFETCH(QString, result);
        // A transfer time-out of 1 lets the Delay fault outlast it; cleanup restores the setting.
        Settings().iTransferTimeout = 1;
        TFault fault;
        fault.kind = TFaultKind(kind);
        // Only requests for "getUserBalance" get the fault, which is why the balance action is
        // sent below.
        m_sandbox.InjectFault("getUserBalance", fault);
        const QString text = Run([&](QObject* o, TRequestHandler h, int& c) {
            return StartForm(CheckBalanceAction("").form, {m_pub, m_priv}, o, h, c);
        });
        // An empty expected result means the HTML body itself must reach the handler.
        if (result.isEmpty())
            QVERIFY2(text.contains("<html", Qt::CaseInsensitive), qPrintable(text));
        else
            QCOMPARE(text, result);
    }

    // A slow answer on a reused connection: the connect time-out ended when the
    // request went out.
    void slowAnswerOnReusedConnection() {
        const auto balance = [&](QObject* o, TRequestHandler h, int& c) {
            return StartForm(CheckBalanceAction("").form, {m_pub, m_priv}, o, h, c);
        };
        // The first, normal request opens a connection that the slow one below can reuse.
        QVERIFY(Run(balance).contains("result"));
        // A connect time-out of 1 against a 1500 ms delay: the answer must still arrive.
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
        // A separate sandbox whose body limit is 64 << 10 = 65536 bytes.
        TSandboxServer small;
        TSandboxOptions options;
        options.maxBodyBytes = 64 << 10;
        options.log = [](const QString&) {};
        QVERIFY(small.Start(options));
        SetServiceDomainForRun(small.Domain());
        const QString text = Run([&](QObject* o, TRequestHandler h, int& c) {
            // 100,000 characters of parameter make the body larger than the 65536-byte limit.
            return StartForm(CheckBalanceAction(QString(100'000, u'x')).form, {m_pub, m_priv}, o, h,
                             c);
        });
        // The domain is restored before the checks, so a failing comparison doesn't leave later
        // tests pointed at the small sandbox.
        SetServiceDomainForRun(m_sandbox.Domain());
        QString balance, currency;
        // ParseBalance turns the answer text into a code and message, which must be the service's
        // own refusal.
        const TAnswer answer = ParseBalance(text, balance, currency);
        QCOMPARE(answer.code, 207);
        QCOMPARE(answer.text, "Request body is larger than 64 KB");
    }

    void unreachableHost() {
        // Listening then closing yields a local port with, most likely, nothing left listening on
        // it, so the connection is refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const QString domain = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        SetServiceDomainForRun(domain);
        const QString text = Run([&](QObject* o, TRequestHandler h, int& c) {
            return StartForm(CheckBalanceAction("").form, {m_pub, m_priv}, o, h, c);
        });
        SetServiceDomainForRun(m_sandbox.Domain());
        // An unreachable host must come back as "599".
        QCOMPARE(text, "599");
    }
};

QTEST_GUILESS_MAIN(TstSandboxFlows)
#include "tst_sandboxflows.moc"
