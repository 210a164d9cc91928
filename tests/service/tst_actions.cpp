/*
 * Checks the HTTP request that each API 3.0 action's form produces: the path, the field names and
 * their order, every value, and the sum field, which is the MD5 of the action name followed by the
 * values listed in the row's signature. Each data row holds a TStart lambda that calls StartForm
 * with one action's form and the fixed key pair. Send runs it against a TFakeServer that init
 * creates anew for every test function and makes the service domain, waits for the handler, and
 * returns the request the server recorded. refusals checks that bad inputs make StartForm return
 * false with kStartRefused and send nothing. Two further tests pin the default address book name
 * and the one-phone list form.
 */
#include "askrequest.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/startup.h"
#include "fakeserver.h"
#include "service/actions/api3_actions.h"
#include "service/apikeys.h"
#include "testhome.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using TStart = std::function<bool(QObject*, TRequestHandler, int&)>;
using TValues = QMap<QString, QString>;
// Lets QTest carry a std::function in a data column.
Q_DECLARE_METATYPE(TStart)

namespace {

// Fixed key pair used by every row. The private key takes part only in the signed text;
// formAndSignature's name check fails if it ever appears as a form field.
const QString kPub = QStringLiteral("PubKey1");
const QString kPriv = QStringLiteral("PrivKey9");

// Lowercase hex MD5 of the UTF-8 bytes, matching the sum the test expects in the form.
QString Md5(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
}

} // namespace

class TstActions : public QObject {
    Q_OBJECT

    TFakeServer* m_server = nullptr;

    // Starts a request and returns what reached the server.
    TFakeServer::TRequest Send(const TStart& start) {
        // The QObject passed to StartForm; it lives only for the duration of Send.
        QObject owner;
        bool done = false;
        int code = -1;
        // The handler only records that an answer came; its text is ignored because only what the
        // server received is checked.
        const bool started = start(
            &owner, [&done](const QString&) { done = true; }, code);
        // QVERIFY works only in functions that return void, so this helper aborts the whole run
        // with qFatal instead.
        if (!started || code != 0)
            qFatal("start refused");
        // Processes events for up to 5 seconds until the handler has run.
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            qFatal("no answer");
        // Each test function gets a new server, so the last request recorded is the one this start
        // produced.
        return m_server->requests.constLast();
    }

private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }
    // A fresh fake server per test function, with the service domain pointed at it, so its request
    // list starts empty.
    void init() {
        m_server = new TFakeServer;
        SetServiceDomainForRun(m_server->Domain());
    }
    // Resetting the domain keeps nothing pointed at the deleted server.
    void cleanup() {
        delete m_server;
        SetServiceDomainForRun({});
    }

    // Every row of the service's form and signature table. "lines" are the form
    // lines the inputs give, in order; "signature" what follows the action name
    // in the signed text; "values" the value of each name, on the wire and signed.
    void formAndSignature_data() {
        QTest::addColumn<TStart>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<TValues>("values");

        // Holds CRLF, "&", "%", a non-ASCII Latin-1 letter and an emoji, to test encoding both on
        // the wire and in the signed text.
        const QString text = "Hello,\r\nworld & 100% ÿ 😀";
        // The first phone's leading "+" is dropped in the expected phonesJson. personal has one
        // entry, so only the first phone's array gets a second element.
        const QStringList phones{"+380501112233", "380502223344"};
        const QStringList personal{"Ann"};
        const QString phonesJson = "[[\"380501112233\",\"Ann\"],[\"380502223344\"]]";
        const QString option = "{\"UA\":\"1\"}";
        // Adds one row. The lambdas below capture text and the other locals by value with [=],
        // because they run after this function has returned.
        const auto row = [](const char* name, TStart start, const QString& action,
                            const QString& lines, const QString& signature, const TValues& values) {
            QTest::newRow(name) << start << action << lines << signature << values;
        };

        // In these rows the signed names come in byte order, so "sendOption" goes before "sender",
        // followed by "3.0" and the private key. The wire order is the action's own.
        row("getUserBalance",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CheckBalanceAction("EUR").form, {kPub, kPriv}, o, h, c);
            },
            "getUserBalance", "key, sum, currency", "currency, key, 3.0, private key",
            {{"currency", "EUR"}});
        // An empty currency is still sent and signed, as an empty value.
        row("getUserBalance, no currency given",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CheckBalanceAction("").form, {kPub, kPriv}, o, h, c);
            },
            "getUserBalance", "key, sum, currency", "currency, key, 3.0, private key",
            {{"currency", ""}});
        row("setNewCurrency",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(SetCurrencyAction("UAH").form, {kPub, kPriv}, o, h, c);
            },
            "setNewCurrency", "key, sum, currency", "currency, key, 3.0, private key",
            {{"currency", "UAH"}});
        row("checkCampaignPrice",
            [=](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CheckCampaignPriceAction("Shop", text, "17").form, {kPub, kPriv},
                                 o, h, c);
            },
            "checkCampaignPrice", "key, sum, sender, text, list_id",
            "key, list_id, sender, text, 3.0, private key",
            {{"sender", "Shop"}, {"text", text}, {"list_id", "17"}});
        // A TAB inside a value becomes a space both in what is sent and in what is signed:
        // "Sh\top" arrives as "Sh op". Line breaks stay.
        row("checkCampaignPrice, TABs of the values' own",
            [=](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CheckCampaignPriceAction("Sh\top", "a\tb\r\nc", "17").form,
                                 {kPub, kPriv}, o, h, c);
            },
            "checkCampaignPrice", "key, sum, sender, text, list_id",
            "key, list_id, sender, text, 3.0, private key",
            {{"sender", "Sh op"}, {"text", "a b\r\nc"}, {"list_id", "17"}});
        // Phones and their personal values go as one JSON array of arrays in the phones field.
        row("checkCampaignPriceGroup",
            [=](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CheckCampaignPriceGroupAction("Shop", text, phones, personal).form,
                                 {kPub, kPriv}, o, h, c);
            },
            "checkCampaignPriceGroup", "key, sum, sender, text, phones",
            "key, phones, sender, text, 3.0, private key",
            {{"sender", "Shop"}, {"text", text}, {"phones", phonesJson}});
        row("checkCampaignPriceExt",
            [=](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CheckCampaignPriceExtAction("Shop", text, "17", option, "en").form,
                                 {kPub, kPriv}, o, h, c);
            },
            "checkCampaignPriceExt", "sendOption, key, sum, sender, text, list_id, lng",
            "key, list_id, lng, sendOption, sender, text, 3.0, private key",
            {{"sender", "Shop"},
             {"text", text},
             {"list_id", "17"},
             {"sendOption", option},
             {"lng", "en"}});
        row("checkCampaignPriceGroupExt",
            [=](QObject* o, TRequestHandler h, int& c) {
                return StartForm(
                    CheckCampaignPriceGroupExtAction("Shop", text, phones, personal, option, "en")
                        .form,
                    {kPub, kPriv}, o, h, c);
            },
            "checkCampaignPriceGroupExt", "sendOption, key, sum, sender, text, phones, lng",
            "key, lng, phones, sendOption, sender, text, 3.0, private key",
            {{"sender", "Shop"},
             {"text", text},
             {"phones", phonesJson},
             {"sendOption", option},
             {"lng", "en"}});
        // Wire order for sendSmsGroup; the signature below lists the same names in byte order.
        const QString sendLines = "key, sum, sender, text, phones, datetime, sms_lifetime, batch, "
                                  "batchinterval, controlnumber, sendOption";
        const QString sendSignature = "batch, batchinterval, controlnumber, datetime, key, "
                                      "phones, sendOption, sender, sms_lifetime, text, 3.0, "
                                      "private key";
        row("sendSmsGroup",
            [=](QObject* o, TRequestHandler h, int& c) {
                return StartForm(
                    SendSmsGroupAction({"Shop", phones, text, personal, "2030-01-02 03:04:05",
                                        "100", "10", "6", "380509998877", option})
                        .form,
                    {kPub, kPriv}, o, h, c);
            },
            "sendSmsGroup", sendLines, sendSignature,
            {{"sender", "Shop"},
             {"text", text},
             {"phones", phonesJson},
             {"datetime", "2030-01-02 03:04:05"},
             {"sms_lifetime", "6"},
             {"batch", "100"},
             {"batchinterval", "10"},
             {"controlnumber", "380509998877"},
             {"sendOption", option}});
        // Without the optional fields, sendSmsGroup still sends every line: empty strings, except
        // sms_lifetime, which is "0". With personal empty, every phone becomes a one-element
        // array.
        row("sendSmsGroup, short form with an empty sender",
            [=](QObject* o, TRequestHandler h, int& c) {
                return StartForm(SendSmsGroupAction(
                                     {.sender = "", .phones = phones, .text = text, .personal = {}})
                                     .form,
                                 {kPub, kPriv}, o, h, c);
            },
            "sendSmsGroup", sendLines, sendSignature,
            {{"sender", ""},
             {"text", text},
             {"phones", "[[\"380501112233\"],[\"380502223344\"]]"},
             {"datetime", ""},
             {"sms_lifetime", "0"},
             {"batch", ""},
             {"batchinterval", ""},
             {"controlnumber", ""},
             {"sendOption", ""}});
        const QString campaignLines = "key, sum, sender, text, list_id, datetime, batch, "
                                      "batchinterval, sms_lifetime, controlnumber, sendOption";
        const QString campaignSignature = "batch, batchinterval, controlnumber, datetime, key, "
                                          "list_id, sendOption, sender, sms_lifetime, text, 3.0, "
                                          "private key";
        row("createCampaign",
            [=](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CreateCampaignAction({"Shop", "17", text, "2030-01-02 03:04:05",
                                                       "100", "10", "24", "380509998877", option})
                                     .form,
                                 {kPub, kPriv}, o, h, c);
            },
            "createCampaign", campaignLines, campaignSignature,
            {{"sender", "Shop"},
             {"text", text},
             {"list_id", "17"},
             {"datetime", "2030-01-02 03:04:05"},
             {"batch", "100"},
             {"batchinterval", "10"},
             {"sms_lifetime", "24"},
             {"controlnumber", "380509998877"},
             {"sendOption", option}});
        // createCampaign fills its defaults differently from sendSmsGroup: batch and batchinterval
        // are "0" and sendOption is "{}", not empty.
        row("createCampaign, short form",
            [=](QObject* o, TRequestHandler h, int& c) {
                return StartForm(
                    CreateCampaignAction({.sender = "Shop", .listId = "17", .text = text}).form,
                    {kPub, kPriv}, o, h, c);
            },
            "createCampaign", campaignLines, campaignSignature,
            {{"sender", "Shop"},
             {"text", text},
             {"list_id", "17"},
             {"datetime", ""},
             {"batch", "0"},
             {"batchinterval", "0"},
             {"sms_lifetime", "0"},
             {"controlnumber", ""},
             {"sendOption", "{}"}});
        // Wire order is key, sum, name, description; the signed order is byte order.
        row("addAddressbook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(CreateAddressBookAction("Friends", "Close ones").form,
                                 {kPub, kPriv}, o, h, c);
            },
            "addAddressbook", "key, sum, name, description",
            "description, key, name, 3.0, private key",
            {{"name", "Friends"}, {"description", "Close ones"}});
        row("delAddressbook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(DelAddressBookAction("17").form, {kPub, kPriv}, o, h, c);
            },
            "delAddressbook", "key, sum, idAddressBook", "idAddressBook, key, 3.0, private key",
            {{"idAddressBook", "17"}});
        row("getAddressbook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetAddressBookAction("17").form, {kPub, kPriv}, o, h, c);
            },
            "getAddressbook", "key, sum, idAddressBook", "idAddressBook, key, 3.0, private key",
            {{"idAddressBook", "17"}});
        // An empty id is left out of the form but still signed, as an empty value. The same holds
        // for the empty newName, the empty ids, the negative from, the empty idPhone and reason,
        // and id "0" in the rows further down.
        row("getAddressbook, all books",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetAddressBookAction("").form, {kPub, kPriv}, o, h, c);
            },
            "getAddressbook", "key, sum", "idAddressBook, key, 3.0, private key",
            {{"idAddressBook", ""}});
        row("editAddressbook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(EditAddressBookAction("17", "New", "Descr").form, {kPub, kPriv}, o,
                                 h, c);
            },
            "editAddressbook", "key, sum, idAddressBook, newName, newDescr",
            "idAddressBook, key, newDescr, newName, 3.0, private key",
            {{"idAddressBook", "17"}, {"newName", "New"}, {"newDescr", "Descr"}});
        row("editAddressbook, description only",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(EditAddressBookAction("17", "", "Descr").form, {kPub, kPriv}, o, h,
                                 c);
            },
            "editAddressbook", "key, sum, idAddressBook, newDescr",
            "idAddressBook, key, newDescr, newName, 3.0, private key",
            {{"idAddressBook", "17"}, {"newName", ""}, {"newDescr", "Descr"}});
        // Here the wire order is alphabetical, with sum among the names, and the single phone
        // keeps its "+".
        row("addPhoneToAddressBook, one phone",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(AddPhoneToAddressBookAction("17", "+380501112233", "Ann;25").form,
                                 {kPub, kPriv}, o, h, c);
            },
            "addPhoneToAddressBook", "idAddressBook, key, phone, sum, variables",
            "idAddressBook, key, phone, variables, 3.0, private key",
            {{"idAddressBook", "17"}, {"phone", "+380501112233"}, {"variables", "Ann;25"}});
        // Several phones are sent as one data field. "+1" loses its "+", and the empty variable
        // leaves "2" as a one-element array.
        row("addPhoneToAddressBook, several phones",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(AddPhoneToAddressBookAction("17", QStringList{"+1", "2", "3"},
                                                             QStringList{"a", "", "c"})
                                     .form,
                                 {kPub, kPriv}, o, h, c);
            },
            "addPhoneToAddressBook", "idAddressBook, key, sum, data",
            "data, idAddressBook, key, 3.0, private key",
            {{"idAddressBook", "17"}, {"data", "[[\"1\",\"a\"],[\"2\"],[\"3\",\"c\"]]"}});
        row("getPhoneFromAddressBook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetPhoneFromAddressBookAction("17", "5").form, {kPub, kPriv}, o, h,
                                 c);
            },
            "getPhoneFromAddressBook", "key, sum, idAddressBook, idPhone",
            "idAddressBook, idPhone, key, 3.0, private key",
            {{"idAddressBook", "17"}, {"idPhone", "5"}});
        row("getPhoneFromAddressBook, nothing given",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetPhoneFromAddressBookAction("", "").form, {kPub, kPriv}, o, h,
                                 c);
            },
            "getPhoneFromAddressBook", "key, sum", "idAddressBook, idPhone, key, 3.0, private key",
            {{"idAddressBook", ""}, {"idPhone", ""}});
        row("delPhoneFromAddressBook",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(DelPhoneFromAddressBookAction("17", "5").form, {kPub, kPriv}, o, h,
                                 c);
            },
            "delPhoneFromAddressBook", "key, sum, idAddressBook, idPhone",
            "idAddressBook, idPhone, key, 3.0, private key",
            {{"idAddressBook", "17"}, {"idPhone", "5"}});
        // Phone ids are joined with commas into one field.
        row("delPhoneFromAddressBookGroup",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(
                    DelPhoneFromAddressBookGroupAction("17", QStringList{"5", "7"}).form,
                    {kPub, kPriv}, o, h, c);
            },
            "delPhoneFromAddressBookGroup", "key, sum, idAddressBook, idPhones",
            "idAddressBook, idPhones, key, 3.0, private key",
            {{"idAddressBook", "17"}, {"idPhones", "5,7"}});
        row("editPhone",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(EditPhoneAction("5", "+380501112233", "Ann").form, {kPub, kPriv},
                                 o, h, c);
            },
            "editPhone", "key, sum, idPhone, phone, variables",
            "idPhone, key, phone, variables, 3.0, private key",
            {{"idPhone", "5"}, {"phone", "+380501112233"}, {"variables", "Ann"}});
        row("getCampaignDeliveryStats",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetCampaignDeliveryStatsAction("42").form, {kPub, kPriv}, o, h, c);
            },
            "getCampaignDeliveryStats", "key, sum, id", "id, key, 3.0, private key",
            {{"id", "42"}});
        // Campaign ids are joined with commas into the single id field.
        row("getCampaignDeliveryStatsGroup",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetCampaignDeliveryStatsGroupAction(QStringList{"42", "43"}).form,
                                 {kPub, kPriv}, o, h, c);
            },
            "getCampaignDeliveryStatsGroup", "key, sum, id", "id, key, 3.0, private key",
            {{"id", "42,43"}});
        row("gettaskinfo",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetTaskInfoAction(QStringList{"1", "2", "3"}).form, {kPub, kPriv},
                                 o, h, c);
            },
            "gettaskinfo", "key, sum, taskIds", "key, taskIds, 3.0, private key",
            {{"taskIds", "1,2,3"}});
        // An empty id list still sends taskIds, with an empty value.
        row("gettaskinfo, no ids",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetTaskInfoAction(QStringList{}).form, {kPub, kPriv}, o, h, c);
            },
            "gettaskinfo", "key, sum, taskIds", "key, taskIds, 3.0, private key",
            {{"taskIds", ""}});
        // In the signed text the orderby slot holds the literal desc rather than the orderby name;
        // formAndSignature maps "\"desc\"" to it.
        row("getCampaignList",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetCampaignListAction(0, 20).form, {kPub, kPriv}, o, h, c);
            },
            "getCampaignList", "key, sum, from, offset, orderby",
            "from, key, offset, \"desc\", 3.0, private key",
            {{"from", "0"}, {"offset", "20"}, {"orderby", "desc"}});
        // A negative from is left out of the form but signed as "-1".
        row("getCampaignList, negative from",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetCampaignListAction(-1, 20).form, {kPub, kPriv}, o, h, c);
            },
            "getCampaignList", "key, sum, offset, orderby",
            "from, key, offset, \"desc\", 3.0, private key",
            {{"from", "-1"}, {"offset", "20"}, {"orderby", "desc"}});
        // from and offset are never sent, but they are signed as empty strings between the other
        // names.
        row("getException",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetExceptionAction("9", "380501112233", "17").form, {kPub, kPriv},
                                 o, h, c);
            },
            "getException", "key, sum, idAddresBook, idException, phone",
            "from, idAddresBook, idException, key, offset, phone, 3.0, private key",
            {{"from", ""},
             {"offset", ""},
             {"idAddresBook", "17"},
             {"idException", "9"},
             {"phone", "380501112233"}});
        row("addPhoneToExceptions",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(AddPhoneToExceptionsAction("5", "380501112233", "spam").form,
                                 {kPub, kPriv}, o, h, c);
            },
            "addPhoneToExceptions", "key, sum, idPhone, phone, reason",
            "idPhone, key, phone, reason, 3.0, private key",
            {{"idPhone", "5"}, {"phone", "380501112233"}, {"reason", "spam"}});
        // With only a phone given, idPhone and reason are dropped from the form but signed as
        // empty.
        row("addPhoneToExceptions, phone only",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(AddPhoneToExceptionsAction("", "380501112233", "").form,
                                 {kPub, kPriv}, o, h, c);
            },
            "addPhoneToExceptions", "key, sum, phone",
            "idPhone, key, phone, reason, 3.0, private key",
            {{"idPhone", ""}, {"phone", "380501112233"}, {"reason", ""}});
        row("delPhoneFromExceptions",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(DelPhoneFromExceptionsAction("5", "380501112233", "9").form,
                                 {kPub, kPriv}, o, h, c);
            },
            "delPhoneFromExceptions", "key, sum, idException, idPhone, phone",
            "idException, idPhone, key, phone, 3.0, private key",
            {{"idException", "9"}, {"idPhone", "5"}, {"phone", "380501112233"}});
        // With no inputs, the signed text is the action name, then kPub, "3.0" and kPriv.
        row("gettimezonelist",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetTimeZoneListAction().form, {kPub, kPriv}, o, h, c);
            },
            "gettimezonelist", "key, sum", "key, 3.0, private key", {});
        row("gettimezone",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetTimeZoneAction().form, {kPub, kPriv}, o, h, c);
            },
            "gettimezone", "key, sum", "key, 3.0, private key", {});
        row("settimezone",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(SetTimeZoneAction("Europe/Kyiv").form, {kPub, kPriv}, o, h, c);
            },
            "settimezone", "key, sum, tz", "key, tz, 3.0, private key", {{"tz", "Europe/Kyiv"}});
        row("getpricebycountrycode",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetPriceByCountryCodeAction("DE", 3).form, {kPub, kPriv}, o, h, c);
            },
            "getpricebycountrycode", "key, sum, countrycode, count",
            "count, countrycode, key, 3.0, private key", {{"countrycode", "DE"}, {"count", "3"}});
        row("deleteCampaign",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(DeleteCampaignAction("42").form, {kPub, kPriv}, o, h, c);
            },
            "deleteCampaign", "key, sum, id", "id, key, 3.0, private key", {{"id", "42"}});
        // An id of "0" is left out of the form but still signed as "0".
        row("deleteCampaign, id 0",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(DeleteCampaignAction("0").form, {kPub, kPriv}, o, h, c);
            },
            "deleteCampaign", "key, sum", "id, key, 3.0, private key", {{"id", "0"}});
        row("getSendTypes",
            [](QObject* o, TRequestHandler h, int& c) {
                return StartForm(GetSendTypesAction("en").form, {kPub, kPriv}, o, h, c);
            },
            "getSendTypes", "key, sum, lng", "key, lng, 3.0, private key", {{"lng", "en"}});
    }
    void formAndSignature() {
        QFETCH(TStart, start);
        QFETCH(QString, action);
        QFETCH(QString, lines);
        QFETCH(QString, signature);
        QFETCH(TValues, values);
        const TFakeServer::TRequest request = Send(start);
        // Every action posts to /sms/3.0/ followed by its name.
        QCOMPARE(request.path, "/sms/3.0/" + action.toLatin1());

        // Fills in the names every signature shares, so that each lookup resolves.
        values["key"] = kPub;
        values["3.0"] = "3.0";
        values["private key"] = kPriv;
        values["\"desc\""] = "desc";
        // An absent name adds a marker rather than an empty string, so the expected sum cannot
        // match by accident.
        QString signedText = action;
        for (const QString& name : signature.split(", "))
            signedText += values.value(name, "<" + name + " missing>");
        // Stored under "sum", so the form's sum field is checked like any other value.
        values["sum"] = Md5(signedText);

        auto form = request.Form();
        // The last field is always userapp with the app version. takeLast removes it, so lines
        // need not mention it.
        QCOMPARE(form.takeLast(), qMakePair(QString("userapp"), "Velura SMS " + AppVersion));
        QStringList names;
        // A name the row does not expect gets a marker value, so its comparison fails.
        for (const auto& [name, value] : form) {
            names.append(name);
            QCOMPARE(value, values.value(name, "<" + name + " unexpected>"));
        }
        // Comparing the joined names checks both which fields were sent and their order.
        QCOMPARE(names.join(", "), lines);
    }

    // Nothing is sent for refused inputs.
    void refusals_data() {
        QTest::addColumn<TStart>("start");
        QTest::newRow("exception without phone id and phone")
            << TStart([](QObject* o, TRequestHandler h, int& c) {
                   return StartForm(AddPhoneToExceptionsAction("", "", "reason").form,
                                    {kPub, kPriv}, o, h, c);
               });
        QTest::newRow("exception removal without any id") << TStart([](QObject* o,
                                                                       TRequestHandler h, int& c) {
            return StartForm(DelPhoneFromExceptionsAction("", "", "").form, {kPub, kPriv}, o, h, c);
        });
        QTest::newRow("campaign deletion without id")
            << TStart([](QObject* o, TRequestHandler h, int& c) {
                   return StartForm(DeleteCampaignAction("").form, {kPub, kPriv}, o, h, c);
               });
        QTest::newRow("campaign id that is no integer")
            << TStart([](QObject* o, TRequestHandler h, int& c) {
                   return StartForm(DeleteCampaignAction("12x").form, {kPub, kPriv}, o, h, c);
               });
    }
    void refusals() {
        QFETCH(TStart, start);
        QObject owner;
        bool called = false;
        // Starts at 0, so seeing kStartRefused afterwards shows that start set it.
        int code = 0;
        QVERIFY(!start(
            &owner, [&](const QString&) { called = true; }, code));
        QCOMPARE(code, kStartRefused);
        // Gives any queued handler call or request 100 ms to happen before checking that none did.
        QTest::qWait(100);
        QVERIFY(!called);
        QVERIFY(m_server->requests.isEmpty());
    }

    // Without a name a book is named after the local time, to the millisecond.
    void addressBookDefaultName() {
        // With an empty name and "d" as the description, StartForm should still send the form.
        const TFakeServer::TRequest request = Send([](QObject* o, TRequestHandler h, int& c) {
            return StartForm(CreateAddressBookAction("", "d").form, {kPub, kPriv}, o, h, c);
        });
        // Field 2 is the name, after key and sum.
        const QString name = request.Form().at(2).second;
        // Six two-digit groups, with "_" after the third, then a three-digit millisecond group.
        QVERIFY2(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d-\\d\\d\\d$")
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
    }

    // The list form of addPhoneToAddressBook sends one line as the several-phones
    // form too: the list text always ends in a line break.
    void addPhoneListOfOne() {
        // One phone with one personal value, in the list form.
        const TFakeServer::TRequest request = Send([](QObject* o, TRequestHandler h, int& c) {
            return StartForm(
                AddPhoneToAddressBookAction("17", QStringList{"380501112233"}, QStringList{"Ann"})
                    .form,
                {kPub, kPriv}, o, h, c);
        });
        // Field 3 is data, after idAddressBook, key and sum.
        QCOMPARE(request.Form().at(3),
                 qMakePair(QString("data"), QString("[[\"380501112233\",\"Ann\"]]")));
    }
};

// Runs the tests without a GUI; the moc include is needed for the Q_OBJECT class declared in this
// .cpp file.
QTEST_GUILESS_MAIN(TstActions)
#include "tst_actions.moc"
