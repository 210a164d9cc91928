/*
 * Pins the exact request body of every service action for fixed inputs. Each row sends its request
 * twice to a local fake server: once straight through StartForm with fixed keys, and once through
 * a TServiceSession that first fetches the same keys from the fake members site. Both bodies, with
 * the final program-name field cut off, must equal the row's expected bytes. Where a row spells
 * its inputs differently in the start function and in the form column, both spellings must encode
 * alike.
 */
#include "askrequest.h"
#include "core/endpoints.h"
#include "fakeserver.h"
#include "service/actions/api3_actions.h"
#include "service/session.h"
#include "testhome.h"

#include <QTest>

#include <functional>

// Every action's request body on the wire, byte for byte, for fixed inputs: a
// change of how a request is put together must not change what is sent.

using TStart = std::function<bool(QObject*, TRequestHandler, int&)>;
// Lets the start functions and forms be QTest data columns.
Q_DECLARE_METATYPE(TStart)
Q_DECLARE_METATYPE(TActionForm)

namespace {

// Given to StartForm and served by the fake members site alike, so both ways sign with the same
// keys and make the same sum field.
const QString kPub = QStringLiteral("PubKey1");
const QString kPriv = QStringLiteral("PrivKey9");
// Holds CR LF, a comma, an ampersand, a percent sign, a Latin-1 letter and a character outside the
// BMP, so the bodies show each percent-encoded as UTF-8: ÿ as %C3%BF, the last as four bytes.
const QString kText = QStringLiteral("Hello,\r\nworld & 100% \u00ff \U0001F600");
// A send option as JSON text; it goes out percent-encoded as the sendOption field.
const QString kOption = QStringLiteral("{\"UA\":\"1\"}");

// One phone with a plus and one without; inside the phones JSON both go out without it.
TTextList Phones() {
    return QStringList{"+380501112233", "380502223344"};
}
// One personal value for two phones: only the first phone's entry gets it.
TTextList Personal() {
    return QStringList{"Ann"};
}
// Only phones and text set; everything else stays at TMailing's defaults, which the short
// sendSmsGroup row compares with its designated initialiser.
TMailing ShortMailing() {
    TMailing mailing;
    mailing.phones = Phones();
    mailing.text = kText;
    return mailing;
}
// Sender, list and text only, compared by the short createCampaign row with its designated
// initialiser.
TBookMailing ShortBookMailing() {
    TBookMailing mailing;
    mailing.sender = "Shop";
    mailing.listId = "17";
    mailing.text = kText;
    return mailing;
}

// The body without its last line, the program's name and version.
QByteArray WithoutUserApp(QByteArray body) {
    // The last occurrence is taken so the cut falls at the final field; a body without it aborts
    // the run.
    const qsizetype at = body.lastIndexOf("&userapp=Velura");
    if (at < 0)
        qFatal("no userapp line at the end: %s", body.constData());
    body.truncate(at);
    return body;
}

} // namespace

class TstWire : public QObject {
    Q_OBJECT

    TFakeServer* m_server = nullptr;

    // The session takes the keys the members site gives.
    QByteArray SentBySession(const TActionForm& form) {
        // Key requests get kPub and kPriv; every other request gets a default answer, whose
        // content is never read.
        m_server->answerFor = [](const TFakeServer::TRequest& request) {
            if (request.path.startsWith("/members/"))
                return TFakeServer::TAnswer{200,
                                            "<RESPONSE><PUBLICKEY>" + kPub.toUtf8() +
                                                "</PUBLICKEY><PRIVATEKEY>" + kPriv.toUtf8() +
                                                "</PRIVATEKEY></RESPONSE>",
                                            "text/xml"};
            return TFakeServer::TAnswer{};
        };
        QObject owner;
        bool done = false;
        // Send takes the raw form; the result is ignored, only its arrival matters.
        TServiceSession(QStringLiteral("demo"), QStringLiteral("secret"))
            .Send(&owner, form, [&done](const TResult<QByteArray>&) { done = true; });
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            qFatal("no answer");
        // The last request is the action's, which follows the key request.
        return WithoutUserApp(m_server->requests.constLast().body);
    }

    // Starts the row's request directly with fixed keys; start must return true and set code to 0,
    // else the run aborts.
    QByteArray Sent(const TStart& start) {
        QObject owner;
        bool done = false;
        // Starts at -1 so a start that never sets code counts as refused.
        int code = -1;
        if (!start(
                &owner, [&done](const QString&) { done = true; }, code) ||
            code != 0)
            qFatal("start refused");
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            qFatal("no answer");
        return WithoutUserApp(m_server->requests.constLast().body);
    }

private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }
    // A new server per case, so the last request seen is always this row's.
    void init() {
        m_server = new TFakeServer;
        SetServiceDomainForRun(m_server->Domain());
    }
    void cleanup() {
        delete m_server;
        SetServiceDomainForRun({});
    }

    // Each row's request goes out twice: signed with the given keys, and through
    // the session with the keys the members site gives; where a row spells the
    // inputs two ways (one field or its lines, a record or its defaults), each way
    // must make the same bytes.
    void body_data() {
        QTest::addColumn<TStart>("start");
        QTest::addColumn<TActionForm>("form");
        QTest::addColumn<QByteArray>("expected");
        // The same action appears twice per row: inside the start lambda for Sent and as the form
        // for SentBySession.
        const auto row = [](const char* name, TStart start, const TActionForm& form,
                            const char* expected) {
            QTest::newRow(name) << start << form << QByteArray(expected);
        };
        row(
            "getUserBalance",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CheckBalanceAction("EUR").form, {kPub, kPriv}, o, h, c);
            },
            CheckBalanceAction("EUR").form,
            "key=PubKey1&sum=5f7592179376778a835e46c373d51266&currency=EUR");
        row(
            "setNewCurrency",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(SetCurrencyAction("UAH").form, {kPub, kPriv}, o, h, c);
            },
            SetCurrencyAction("UAH").form,
            "key=PubKey1&sum=d19e086ac9329da0056c9b6ff7f996b2&currency=UAH");
        // The tab in the sender goes out as %20, the same as a space.
        row(
            "checkCampaignPrice",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CheckCampaignPriceAction("Sh\top", kText, "17").form,
                                 {kPub, kPriv}, o, h, c);
            },
            CheckCampaignPriceAction("Sh\top", kText, "17").form,
            "key=PubKey1&sum=0bf637cfb8c2e74bbd6ab1dc37ea5d7f&sender=Sh%20op&text=Hello%2C%0D%"
            "0Aworld%20%26%20100%25%20%C3%BF%20%F0%9F%98%80&list_id=17");
        row(
            "checkCampaignPriceGroup",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(
                    CheckCampaignPriceGroupAction("Shop", kText, Phones(), Personal()).form,
                    {kPub, kPriv}, o, h, c);
            },
            CheckCampaignPriceGroupAction("Shop", kText, Phones(), Personal()).form,
            "key=PubKey1&sum=3670ce2da8e15cf3980566caae5717d4&sender=Shop&text=Hello%2C%0D%0Aworld%"
            "20%26%20100%25%20%C3%BF%20%F0%9F%98%80&phones=%5B%5B%22380501112233%22%2C%22Ann%22%5D%"
            "2C%5B%22380502223344%22%5D%5D");
        // In the Ext actions sendOption comes first, ahead of key and sum.
        row(
            "checkCampaignPriceExt",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(
                    CheckCampaignPriceExtAction("Shop", kText, "17", kOption, "en").form,
                    {kPub, kPriv}, o, h, c);
            },
            CheckCampaignPriceExtAction("Shop", kText, "17", kOption, "en").form,
            "sendOption=%7B%22UA%22%3A%221%22%7D&key=PubKey1&sum=cc08efc2042ea816885108c803c1c213&"
            "sender=Shop&text=Hello%2C%0D%0Aworld%20%26%20100%25%20%C3%BF%20%F0%9F%98%80&list_id="
            "17&lng=en");
        row(
            "checkCampaignPriceGroupExt",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CheckCampaignPriceGroupExtAction("Shop", kText, Phones(),
                                                                  Personal(), kOption, "en")
                                     .form,
                                 {kPub, kPriv}, o, h, c);
            },
            CheckCampaignPriceGroupExtAction("Shop", kText, Phones(), Personal(), kOption, "en")
                .form,
            "sendOption=%7B%22UA%22%3A%221%22%7D&key=PubKey1&sum=260ba46fd86e6343a8973f306daab5e6&"
            "sender=Shop&text=Hello%2C%0D%0Aworld%20%26%20100%25%20%C3%BF%20%F0%9F%98%80&phones=%"
            "5B%5B%22380501112233%22%2C%22Ann%22%5D%2C%5B%22380502223344%22%5D%5D&lng=en");
        // The fields follow the service's order, not the record's: sms_lifetime, given after batch
        // and batchinterval, goes out before them, and hyphens in the time go out as %2D, colons
        // as %3A.
        row(
            "sendSmsGroup",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(
                    SendSmsGroupAction({"Shop", Phones(), kText, Personal(), "2030-01-02 03:04:05",
                                        "100", "10", "6", "380509998877", kOption})
                        .form,
                    {kPub, kPriv}, o, h, c);
            },
            SendSmsGroupAction({"Shop", Phones(), kText, Personal(), "2030-01-02 03:04:05", "100",
                                "10", "6", "380509998877", kOption})
                .form,
            "key=PubKey1&sum=f884e0f898a1046a19a1629c63c485e8&sender=Shop&text=Hello%2C%0D%0Aworld%"
            "20%26%20100%25%20%C3%BF%20%F0%9F%98%80&phones=%5B%5B%22380501112233%22%2C%22Ann%22%5D%"
            "2C%5B%22380502223344%22%5D%5D&datetime=2030%2D01%2D02%2003%3A04%3A05&sms_lifetime=6&"
            "batch=100&batchinterval=10&controlnumber=380509998877&sendOption=%7B%22UA%22%3A%221%"
            "22%7D");
        // The lambda's designated initialiser and ShortMailing must give the same bytes; fields
        // left unset still go out, empty or as sms_lifetime=0.
        row(
            "sendSmsGroup, short form",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(
                    SendSmsGroupAction(
                        {.sender = "", .phones = Phones(), .text = kText, .personal = {}})
                        .form,
                    {kPub, kPriv}, o, h, c);
            },
            SendSmsGroupAction(ShortMailing()).form,
            "key=PubKey1&sum=e164c65e1a3fc83304d52b900396a042&sender=&text=Hello%2C%0D%0Aworld%20%"
            "26%20100%25%20%C3%BF%20%F0%9F%98%80&phones=%5B%5B%22380501112233%22%5D%2C%5B%"
            "22380502223344%22%5D%5D&datetime=&sms_lifetime=0&batch=&batchinterval=&controlnumber=&"
            "sendOption=");
        // Here list_id and datetime precede batch, batchinterval and sms_lifetime, an order unlike
        // sendSmsGroup's.
        row(
            "createCampaign",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CreateCampaignAction({"Shop", "17", kText, "2030-01-02 03:04:05",
                                                       "100", "10", "24", "380509998877", kOption})
                                     .form,
                                 {kPub, kPriv}, o, h, c);
            },
            CreateCampaignAction({"Shop", "17", kText, "2030-01-02 03:04:05", "100", "10", "24",
                                  "380509998877", kOption})
                .form,
            "key=PubKey1&sum=dec5a5b9c71b96779a611cfd054b3fe8&sender=Shop&text=Hello%2C%0D%0Aworld%"
            "20%26%20100%25%20%C3%BF%20%F0%9F%98%80&list_id=17&datetime=2030%2D01%2D02%2003%3A04%"
            "3A05&batch=100&batchinterval=10&sms_lifetime=24&controlnumber=380509998877&sendOption="
            "%7B%22UA%22%3A%221%22%7D");
        // Unset numbers go out as 0 and the empty send option as %7B%7D; the record's defaults
        // must equal the initialiser's.
        row(
            "createCampaign, short form",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(
                    CreateCampaignAction({.sender = "Shop", .listId = "17", .text = kText}).form,
                    {kPub, kPriv}, o, h, c);
            },
            CreateCampaignAction(ShortBookMailing()).form,
            "key=PubKey1&sum=0250e7229b326d4c70d4a55d5f6ea6c3&sender=Shop&text=Hello%2C%0D%0Aworld%"
            "20%26%20100%25%20%C3%BF%20%F0%9F%98%80&list_id=17&datetime=&batch=0&batchinterval=0&"
            "sms_lifetime=0&controlnumber=&sendOption=%7B%7D");
        row(
            "addAddressbook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CreateAddressBookAction("Friends", "Close ones").form,
                                 {kPub, kPriv}, o, h, c);
            },
            CreateAddressBookAction("Friends", "Close ones").form,
            "key=PubKey1&sum=abbc9304c68450a9660dfd4269f82b71&name=Friends&description=Close%"
            "20ones");
        row(
            "delAddressbook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(DelAddressBookAction("17").form, {kPub, kPriv}, o, h, c);
            },
            DelAddressBookAction("17").form,
            "key=PubKey1&sum=f40c29600fc73c6de1ca302955e7a197&idAddressBook=17");
        row(
            "getAddressbook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetAddressBookAction("17").form, {kPub, kPriv}, o, h, c);
            },
            GetAddressBookAction("17").form,
            "key=PubKey1&sum=9d6db30a63fcf0c493ae5b2573a5724f&idAddressBook=17");
        // An empty id leaves idAddressBook out entirely.
        row(
            "getAddressbook, all books",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetAddressBookAction("").form, {kPub, kPriv}, o, h, c);
            },
            GetAddressBookAction("").form, "key=PubKey1&sum=0bfb9645e836eea6cfceb37b08e4ab3c");
        // The empty new name is left out; only newDescr goes.
        row(
            "editAddressbook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(EditAddressBookAction("17", "", "Descr").form, {kPub, kPriv}, o, h,
                                 c);
            },
            EditAddressBookAction("17", "", "Descr").form,
            "key=PubKey1&sum=702a13df256d16d1c23d097b82858d16&idAddressBook=17&newDescr=Descr");
        // This action's fields come in another order, with sum after phone; a single phone keeps
        // its plus as %2B, and the semicolon goes as %3B.
        row(
            "addPhoneToAddressBook, one phone",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(AddPhoneToAddressBookAction("17", "+380501112233", "Ann;25").form,
                                 {kPub, kPriv}, o, h, c);
            },
            AddPhoneToAddressBookAction("17", "+380501112233", "Ann;25").form,
            "idAddressBook=17&key=PubKey1&phone=%2B380501112233&sum="
            "6581aebbd730229360086f555ba68f1c&variables=Ann%3B25");
        // Lists and CR LF text give the same bytes; in data the plus is dropped, and the empty
        // variable gives the second phone an entry of its own alone.
        row(
            "addPhoneToAddressBook, several phones",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(AddPhoneToAddressBookAction("17", QStringList{"+1", "2", "3"},
                                                             QStringList{"a", "", "c"})
                                     .form,
                                 {kPub, kPriv}, o, h, c);
            },
            AddPhoneToAddressBookAction("17", "+1\r\n2\r\n3\r\n", "a\r\n\r\nc\r\n").form,
            "idAddressBook=17&key=PubKey1&sum=7bcc2cd6f5db7d3eaebb5c4e5afd16e3&data=%5B%5B%221%22%"
            "2C%22a%22%5D%2C%5B%222%22%5D%2C%5B%223%22%2C%22c%22%5D%5D");
        row(
            "getPhoneFromAddressBook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetPhoneFromAddressBookAction("17", "5").form, {kPub, kPriv}, o, h,
                                 c);
            },
            GetPhoneFromAddressBookAction("17", "5").form,
            "key=PubKey1&sum=3cf8c5940e9926aca9b0a7358f55c2a8&idAddressBook=17&idPhone=5");
        row(
            "delPhoneFromAddressBook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(DelPhoneFromAddressBookAction("17", "5").form, {kPub, kPriv}, o, h,
                                 c);
            },
            DelPhoneFromAddressBookAction("17", "5").form,
            "key=PubKey1&sum=7a015c6494ef995595cdf0345e86a399&idAddressBook=17&idPhone=5");
        // Several ids are joined with a comma, sent as %2C.
        row(
            "delPhoneFromAddressBookGroup",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(
                    DelPhoneFromAddressBookGroupAction("17", QStringList{"5", "7"}).form,
                    {kPub, kPriv}, o, h, c);
            },
            DelPhoneFromAddressBookGroupAction("17", QStringList{"5", "7"}).form,
            "key=PubKey1&sum=d752e2ccd2bdd8a58095a90660d6b64f&idAddressBook=17&idPhones=5%2C7");
        row(
            "editPhone",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(EditPhoneAction("5", "+380501112233", "Ann").form, {kPub, kPriv},
                                 o, h, c);
            },
            EditPhoneAction("5", "+380501112233", "Ann").form,
            "key=PubKey1&sum=18719db88253554157134bfbd9fc2ade&idPhone=5&phone=%2B380501112233&"
            "variables=Ann");
        row(
            "getCampaignDeliveryStats",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetCampaignDeliveryStatsAction("42").form, {kPub, kPriv}, o, h, c);
            },
            GetCampaignDeliveryStatsAction("42").form,
            "key=PubKey1&sum=6bcd45961924ea2d4e10a390b8295f76&id=42");
        row(
            "getCampaignDeliveryStatsGroup",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetCampaignDeliveryStatsGroupAction(QStringList{"42", "43"}).form,
                                 {kPub, kPriv}, o, h, c);
            },
            GetCampaignDeliveryStatsGroupAction(QStringList{"42", "43"}).form,
            "key=PubKey1&sum=7a927bb5c8922d8309f548565d4b64a3&id=42%2C43");
        row(
            "gettaskinfo",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetTaskInfoAction(QStringList{"1", "2", "3"}).form, {kPub, kPriv},
                                 o, h, c);
            },
            GetTaskInfoAction(QStringList{"1", "2", "3"}).form,
            "key=PubKey1&sum=fc0b188fbf5c4260c3e77dafd4c800a2&taskIds=1%2C2%2C3");
        // Offset 20 goes out as offset=20 and the -1 as orderby=desc.
        row(
            "getCampaignList",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetCampaignListAction(-1, 20).form, {kPub, kPriv}, o, h, c);
            },
            GetCampaignListAction(-1, 20).form,
            "key=PubKey1&sum=212ba8d1429b880094be21af1d9ec51f&offset=20&orderby=desc");
        // The list id, given last, goes out first as idAddresBook, ahead of idException and phone.
        row(
            "getException",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetExceptionAction("9", "380501112233", "17").form, {kPub, kPriv},
                                 o, h, c);
            },
            GetExceptionAction("9", "380501112233", "17").form,
            "key=PubKey1&sum=85e0900f45384ffe5578dadf727e7735&idAddresBook=17&idException=9&phone="
            "380501112233");
        // Empty ids are left out; only the phone goes.
        row(
            "addPhoneToExceptions",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(AddPhoneToExceptionsAction("", "380501112233", "").form,
                                 {kPub, kPriv}, o, h, c);
            },
            AddPhoneToExceptionsAction("", "380501112233", "").form,
            "key=PubKey1&sum=3913a34a02b52d6950cb02f9871360cf&phone=380501112233");
        // Here idException precedes idPhone, the reverse of the argument order.
        row(
            "delPhoneFromExceptions",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(DelPhoneFromExceptionsAction("5", "380501112233", "9").form,
                                 {kPub, kPriv}, o, h, c);
            },
            DelPhoneFromExceptionsAction("5", "380501112233", "9").form,
            "key=PubKey1&sum=2241b2264dc30a352f34afe7fef91aca&idException=9&idPhone=5&phone="
            "380501112233");
        row(
            "gettimezonelist",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetTimeZoneListAction().form, {kPub, kPriv}, o, h, c);
            },
            GetTimeZoneListAction().form, "key=PubKey1&sum=8f0aacf3ce3018d1e4b0367b244a8727");
        row(
            "gettimezone",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetTimeZoneAction().form, {kPub, kPriv}, o, h, c);
            },
            GetTimeZoneAction().form, "key=PubKey1&sum=1ece962ca78d14e8dc30e187f8077b37");
        row(
            "settimezone",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(SetTimeZoneAction("Europe/Kyiv").form, {kPub, kPriv}, o, h, c);
            },
            SetTimeZoneAction("Europe/Kyiv").form,
            "key=PubKey1&sum=6f32f381d490ba032261f968dc568a46&tz=Europe%2FKyiv");
        row(
            "getpricebycountrycode",
            [](QObject* o, TRequestHandler h, int& c) {
                // The count goes out as decimal text, count=3.
                return StartForm(GetPriceByCountryCodeAction("DE", 3).form, {kPub, kPriv}, o, h, c);
            },
            GetPriceByCountryCodeAction("DE", 3).form,
            "key=PubKey1&sum=970a020a0f8d9f53b3c3f0771f6b93d2&countrycode=DE&count=3");
        row(
            "deleteCampaign",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(DeleteCampaignAction("42").form, {kPub, kPriv}, o, h, c);
            },
            DeleteCampaignAction("42").form,
            "key=PubKey1&sum=518e96022954dd996a4d4019c1d271ea&id=42");
        row(
            "getSendTypes",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetSendTypesAction("en").form, {kPub, kPriv}, o, h, c);
            },
            GetSendTypesAction("en").form,
            "key=PubKey1&sum=6f83b319b64c4dbf1487b9869813ded3&lng=en");
    }
    // Direct first, then through the session; each must match the expected bytes on its own.
    void body() {
        QFETCH(TStart, start);
        QFETCH(TActionForm, form);
        QFETCH(QByteArray, expected);
        QCOMPARE(Sent(start), expected);
        QCOMPARE(SentBySession(form), expected);
    }
};

QTEST_GUILESS_MAIN(TstWire)
#include "tst_wire.moc"
