/*
 * Tests the sandbox API over HTTP. initTestCase starts one sandbox with seeded demo data in a
 * temporary folder and fetches keys for a shared client once. The slots run in declaration order
 * on that one database, and rows rely on what earlier rows did (book 3 is created, filled and
 * deleted inside signatureAndShape), while money tests set the balance first. Helpers send common
 * calls with their fixed signing orders and unwrap "result". The last tests start servers of their
 * own to check deferred opening, a socket bound before the server is up, persistence across a
 * restart, and text round trips.
 */
#include "testclient.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// Seeded demo data the rows below rely on: books 1 "Friends" (phones 1-5) and
// 2 "Customers" (phones 6-13), exceptions 1-2 (380951234502 is a customer), campaigns
// 1-7 (7 has only invalid numbers). A book created here gets id 3 and phones 14-16.
class TstSandboxApi : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir and before m_client, so on destruction the client goes first, then the
    // server stops, and only then is the temporary folder removed.
    TSandboxFixture m_sandbox;
    // Made only once the server has started, because the port is known only then.
    std::unique_ptr<TTestClient> m_client;

    // With another client: one for each thread of a concurrency test.
    QJsonObject Send(const TFields& overrides, TTestClient* client = nullptr) {
        // Defaults for a one-number send with no schedule, batching, control number or route
        // choice. The sign order below is the field names in alphabetical order, with the public
        // key in its place among them.
        TFields fields = {
            {"sender", "Shop"},    {"text", "Hello"},     {"phones", R"([["380671234567"]])"},
            {"datetime", ""},      {"sms_lifetime", "0"}, {"batch", ""},
            {"batchinterval", ""}, {"controlnumber", ""}, {"sendOption", ""}};
        // Overrides replace values by name; a name not among the defaults is ignored, so this
        // helper cannot add a field.
        for (const auto& [name, value] : overrides) {
            for (auto& f : fields) {
                if (f.first == name)
                    f.second = value;
            }
        }
        return (client ? client : m_client.get())
            ->Call("sendSmsGroup", fields,
                   {"batch", "batchinterval", "controlnumber", "datetime", "key", "phones",
                    "sendOption", "sender", "sms_lifetime", "text"});
    }

    // `count` threads with a client each, let go at once; `request(client, i)`
    // keeps what it needs to check (no checks on the threads).
    void RunAtOnce(int count, const std::function<void(TTestClient&, int)>& request) {
        // Each thread builds its client, copies the shared keys instead of fetching them again,
        // and then waits on the latch. No request starts until all count clients exist, which
        // makes the requests overlap.
        std::latch start(count);
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            // i is captured by value and the rest by reference, which is valid because every
            // thread is joined before this function returns.
            threads.emplace_back([&, i] {
                TTestClient client(m_sandbox.server.Port());
                client.publicKey = m_client->publicKey;
                client.privateKey = m_client->privateKey;
                start.arrive_and_wait();
                request(client, i);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    // Uses the group action for a single id; the result holds parallel arrays (phone, status, id,
    // sentdate, donedate) indexed by message.
    QJsonObject DeliveryStats(qint64 campaign) {
        return m_client
            ->Call("getCampaignDeliveryStatsGroup", {{"id", QString::number(campaign)}},
                   {"id", "key"})
            .value("result")
            .toObject();
    }

    QJsonObject CampaignList() {
        // orderby is sent as a field but signed as the literal "desc". Newest first, so index 0 is
        // the most recent campaign.
        return m_client
            ->Call("getCampaignList", {{"from", "0"}, {"offset", "50"}, {"orderby", "desc"}},
                   {"from", "key", "offset", "=desc"})
            .value("result")
            .toObject();
    }

    // The price of "Hello" from "Shop" to a JSON list of phones.
    QJsonObject GroupQuote(const QString& phones, const QString& lng) {
        return m_client
            ->Call("checkCampaignPriceGroupExt",
                   {{"sendOption", ""},
                    {"sender", "Shop"},
                    {"text", "Hello"},
                    {"phones", phones},
                    {"lng", lng}},
                   {"key", "lng", "phones", "sendOption", "sender", "text"})
            .value("result")
            .toObject();
    }

    // A missing balance reads as 0, which the > 0 check in bodyOverLimitRefused would catch.
    double Balance() {
        return m_client->Call("getUserBalance", {{"currency", ""}}, {"currency", "key"})
            .value("result")
            .toObject()
            .value("balance_currency")
            .toDouble();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The fixture seeds the demo data into a fresh file in the temporary folder.
        QVERIFY(m_sandbox.Start(m_dir.filePath("api.sqlite")));
        m_client = std::make_unique<TTestClient>(m_sandbox.server.Port());
        // Every signed call in this class needs these keys.
        QCOMPARE(m_client->FetchKeys(m_sandbox.options.demoLogin, m_sandbox.options.demoPassword),
                 0);
    }

    // Every action, signed in the documented order, is accepted and answers with the
    // member its decoder reads; the same request signed with another private key is
    // refused.
    void signatureAndShape_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<TFields>("fields");
        QTest::addColumn<QStringList>("signOrder");
        // A member of "result"; "list" is read at the top; "[]" a non-empty result
        // array; "code:N" an error answer with that code.
        QTest::addColumn<QString>("expect");

        // Each row is a phone, optionally followed by a variables string.
        const QString phones = R"([["380671234567","Ann;"],["380501234568"]])";
        QTest::newRow("getUserBalance") << "getUserBalance" << TFields{{"currency", ""}}
                                        << QStringList{"currency", "key"} << "balance_currency";
        QTest::newRow("setNewCurrency") << "setNewCurrency" << TFields{{"currency", "USD"}}
                                        << QStringList{"currency", "key"} << "successful";
        QTest::newRow("checkCampaignPrice")
            << "checkCampaignPrice"
            << TFields{{"sender", "Info"}, {"text", "Hi\r\nthere"}, {"list_id", "1"}}
            << QStringList{"key", "list_id", "sender", "text"} << "price";
        QTest::newRow("checkCampaignPriceGroup")
            << "checkCampaignPriceGroup"
            << TFields{{"sender", "Info"}, {"text", "Hi"}, {"phones", phones}}
            << QStringList{"key", "phones", "sender", "text"} << "price";
        QTest::newRow("checkCampaignPriceExt")
            << "checkCampaignPriceExt"
            << TFields{{"sendOption", "0"},
                       {"sender", "Info"},
                       {"text", "Hi"},
                       {"list_id", "1"},
                       {"lng", "en"}}
            << QStringList{"key", "list_id", "lng", "sendOption", "sender", "text"} << "details";
        QTest::newRow("checkCampaignPriceGroupExt")
            << "checkCampaignPriceGroupExt"
            << TFields{{"sendOption", R"({"UA":"2"})"},
                       {"sender", "Info"},
                       {"text", "Hi"},
                       {"phones", phones},
                       {"lng", "en"}}
            << QStringList{"key", "lng", "phones", "sendOption", "sender", "text"}
            << "isExistGateway";
        QTest::newRow("sendSmsGroup")
            << "sendSmsGroup"
            << TFields{{"sender", "Info"},
                       {"text", "Hi"},
                       {"phones", phones},
                       {"datetime", "2030-01-01 10:00:00"},
                       {"sms_lifetime", "6"},
                       {"batch", "2"},
                       {"batchinterval", "10"},
                       {"controlnumber", "380671234567"},
                       {"sendOption", R"({"UA":"1"})"}}
            << QStringList{"batch",  "batchinterval", "controlnumber", "datetime",     "key",
                           "phones", "sendOption",    "sender",        "sms_lifetime", "text"}
            << "id";
        QTest::newRow("createCampaign")
            << "createCampaign"
            << TFields{{"sender", "Info"},    {"text", "Hi"},        {"list_id", "1"},
                       {"datetime", ""},      {"batch", "3"},        {"batchinterval", "5"},
                       {"sms_lifetime", "0"}, {"controlnumber", ""}, {"sendOption", "{}"}}
            << QStringList{"batch",   "batchinterval", "controlnumber", "datetime",     "key",
                           "list_id", "sendOption",    "sender",        "sms_lifetime", "text"}
            << "id";
        QTest::newRow("addAddressbook")
            << "addAddressbook" << TFields{{"name", "Test book"}, {"description", "Made here"}}
            << QStringList{"description", "key", "name"} << "addressbook_id";
        // No fields are sent, but idAddressBook is still signed; an absent field contributes an
        // empty string.
        QTest::newRow("getAddressbook")
            << "getAddressbook" << TFields{} << QStringList{"idAddressBook", "key"} << "data";
        QTest::newRow("editAddressbook")
            << "editAddressbook" << TFields{{"idAddressBook", "3"}, {"newName", "Renamed"}}
            << QStringList{"idAddressBook", "key", "newDescr", "newName"} << "successful";
        // Book 3 exists only because the addAddressbook row ran before this one; its phones get
        // ids 14, 15 and 16 in the order added here and in the next row.
        QTest::newRow("addPhoneToAddressBook one")
            << "addPhoneToAddressBook"
            << TFields{{"idAddressBook", "3"}, {"phone", "380671230001"}, {"variables", "Ann;"}}
            << QStringList{"idAddressBook", "key", "phone", "variables"} << "phone_id";
        QTest::newRow("addPhoneToAddressBook several")
            << "addPhoneToAddressBook"
            << TFields{{"idAddressBook", "3"},
                       {"data", R"([["380671230002","Bob;"],["380671230003"]])"}}
            << QStringList{"data", "idAddressBook", "key"} << "phone_id";
        QTest::newRow("getPhoneFromAddressBook")
            << "getPhoneFromAddressBook" << TFields{{"idAddressBook", "3"}}
            << QStringList{"idAddressBook", "idPhone", "key"} << "data";
        // Phone 14 is the first one added to book 3; it is deleted in the next row, and 15 and 16
        // after that, before the book itself goes.
        QTest::newRow("editPhone")
            << "editPhone"
            << TFields{{"idPhone", "14"}, {"phone", "380671230009"}, {"variables", "Ann K;"}}
            << QStringList{"idPhone", "key", "phone", "variables"} << "successful";
        QTest::newRow("delPhoneFromAddressBook")
            << "delPhoneFromAddressBook" << TFields{{"idAddressBook", "3"}, {"idPhone", "14"}}
            << QStringList{"idAddressBook", "idPhone", "key"} << "successful";
        QTest::newRow("delPhoneFromAddressBookGroup")
            << "delPhoneFromAddressBookGroup"
            << TFields{{"idAddressBook", "3"}, {"idPhones", "15,16"}}
            << QStringList{"idAddressBook", "idPhones", "key"} << "successful";
        QTest::newRow("delAddressbook") << "delAddressbook" << TFields{{"idAddressBook", "3"}}
                                        << QStringList{"idAddressBook", "key"} << "successful";
        QTest::newRow("getCampaignDeliveryStats")
            << "getCampaignDeliveryStats" << TFields{{"id", "1"}} << QStringList{"id", "key"}
            << "status";
        QTest::newRow("getCampaignDeliveryStatsGroup")
            << "getCampaignDeliveryStatsGroup" << TFields{{"id", "1,2"}} << QStringList{"id", "key"}
            << "sentdate";
        QTest::newRow("gettaskinfo") << "gettaskinfo" << TFields{{"taskIds", "1,2"}}
                                     << QStringList{"key", "taskIds"} << "[]";
        QTest::newRow("getCampaignList")
            << "getCampaignList" << TFields{{"from", "0"}, {"offset", "50"}, {"orderby", "desc"}}
            << QStringList{"from", "key", "offset", "=desc"} << "total";
        // Left-out numbers are still signed, as -1.
        QTest::newRow("getCampaignList without paging")
            << "getCampaignList" << TFields{{"orderby", "desc"}}
            << QStringList{"=-1", "key", "=-1", "=desc"} << "total";
        QTest::newRow("getException")
            << "getException" << TFields{}
            << QStringList{"from", "idAddresBook", "idException", "key", "offset", "phone"}
            << "count";
        // Adds a number that delPhoneFromExceptions removes again two rows later, leaving the
        // seeded exceptions as they were.
        QTest::newRow("addPhoneToExceptions")
            << "addPhoneToExceptions" << TFields{{"phone", "380671230055"}, {"reason", "test"}}
            << QStringList{"idPhone", "key", "phone", "reason"} << "exseption_id";
        QTest::newRow("delPhoneFromExceptions")
            << "delPhoneFromExceptions" << TFields{{"phone", "380671230055"}}
            << QStringList{"idException", "idPhone", "key", "phone"} << "successful";
        QTest::newRow("gettimezonelist")
            << "gettimezonelist" << TFields{} << QStringList{"key"} << "list";
        QTest::newRow("gettimezone")
            << "gettimezone" << TFields{} << QStringList{"key"} << "timeZone";
        QTest::newRow("settimezone") << "settimezone" << TFields{{"tz", "Europe/Kyiv"}}
                                     << QStringList{"key", "tz"} << "successful";
        QTest::newRow("getpricebycountrycode")
            << "getpricebycountrycode" << TFields{{"countrycode", "UA"}, {"count", "10"}}
            << QStringList{"count", "countrycode", "key"} << "credits";
        // Campaign 7 is the seeded one with only invalid numbers.
        QTest::newRow("deleteCampaign")
            << "deleteCampaign" << TFields{{"id", "7"}} << QStringList{"id", "key"} << "successful";
        // An id of 0 is left out of the form but signed as "0".
        QTest::newRow("deleteCampaign without id")
            << "deleteCampaign" << TFields{} << QStringList{"=0", "key"} << "code:202";
        QTest::newRow("getSendTypes")
            << "getSendTypes" << TFields{{"lng", "en"}} << QStringList{"key", "lng"} << "UA";
    }
    void signatureAndShape() {
        QFETCH(QString, action);
        QFETCH(TFields, fields);
        QFETCH(QStringList, signOrder);
        QFETCH(QString, expect);

        // The refusal is tried first, and the accepted request is then sent unchanged. A refused
        // call that had an effect anyway, such as creating a book, would shift the ids later rows
        // rely on.
        const QString wrongSum = m_client->Sum(action, fields, signOrder, "not-the-private-key");
        QCOMPARE(ErrorCode(m_client->CallWithSum(action, fields, wrongSum)), 205);

        const QJsonObject answer = m_client->Call(action, fields, signOrder);
        // "code:N" rows expect an error even when the signature is right.
        if (expect.startsWith("code:")) {
            QCOMPARE(ErrorCode(answer), expect.mid(5).toInt());
        } else if (expect == "list") {
            QVERIFY2(!answer.value("list").toObject().isEmpty(), qPrintable(action));
        } else if (expect == "[]") {
            QVERIFY(!answer.value("result").toArray().isEmpty());
        } else {
            // On failure the message shows the whole answer.
            QVERIFY2(answer.value("result").toObject().contains(expect),
                     QJsonDocument(answer).toJson().constData());
        }
    }

    // Country and route names come in the language asked for, as the service
    // sends them; an unknown language gets English.
    void sendTypesInTheClientsLanguage_data() {
        QTest::addColumn<QString>("lng");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("route");
        QTest::newRow("en") << "en"
                            << "Ukraine"
                            << "Standard";
        QTest::newRow("ru") << "ru"
                            << "Украина"
                            << "Стандартный";
        QTest::newRow("ua") << "ua"
                            << "Україна"
                            << "Стандартний";
        QTest::newRow("unknown") << "xx"
                                 << "Ukraine"
                                 << "Standard";
    }
    void sendTypesInTheClientsLanguage() {
        QFETCH(QString, lng);
        QFETCH(QString, country);
        QFETCH(QString, route);
        // The result is keyed by country code, then by a single country name in the chosen
        // language, whose value lists the routes.
        const QJsonObject answer = m_client->Call("getSendTypes", {{"lng", lng}}, {"key", "lng"});
        const QJsonObject ukraine = answer.value("result").toObject().value("UA").toObject();
        // Exactly one key, so the name comes in the asked-for language alone and never alongside
        // English.
        QCOMPARE(ukraine.keys(), QStringList{country});
        const QJsonArray routes = ukraine.value(country).toArray();
        QVERIFY(!routes.isEmpty());
        QCOMPARE(routes.first().toObject().value("name").toString(), route);
    }

    // The warning for numbers in the exceptions counts them as each language
    // does: "1 number is", not "1 numbers are".
    void exceptedWarning_data() {
        QTest::addColumn<QString>("lng");
        QTest::addColumn<QString>("phones");
        QTest::addColumn<QString>("warning");
        // 380951234502 is a seeded exception and 380671234567 is not; for "two" to give a count of
        // 2, 380991234599 must be the other seeded exception.
        const QString one = R"([["380671234567"],["380951234502"]])";
        const QString two = R"([["380671234567"],["380951234502"],["380991234599"]])";
        QTest::newRow("en, one") << "en" << one
                                 << "1 number is in the exceptions and will be skipped";
        QTest::newRow("en, two") << "en" << two
                                 << "2 numbers are in the exceptions and will be skipped";
        QTest::newRow("ru, one") << "ru" << one << u"1 номер в исключениях и будет пропущен"_qs;
        QTest::newRow("ru, two") << "ru" << two << u"2 номера в исключениях и будут пропущены"_qs;
        QTest::newRow("ua, one") << "ua" << one << u"1 номер у винятках і буде пропущений"_qs;
        QTest::newRow("ua, two") << "ua" << two << u"2 номери у винятках і будуть пропущені"_qs;
    }
    void exceptedWarning() {
        QFETCH(QString, lng);
        QFETCH(QString, phones);
        QFETCH(QString, warning);
        const QJsonObject quote = GroupQuote(phones, lng);
        // The array must hold exactly this warning: the numbers that are not excepted add none.
        QCOMPARE(quote.value("warnings").toArray(), QJsonArray{warning});
    }

    void signatureOrderMatters() {
        const TFields fields = {{"sender", "Info"}, {"text", "Hello"}, {"list_id", "1"}};
        // Same fields, but text is signed before sender, so the signature does not match and the
        // request is refused with 205.
        const QJsonObject swapped =
            m_client->Call("checkCampaignPrice", fields, {"key", "list_id", "text", "sender"});
        QCOMPARE(ErrorCode(swapped), 205);
        TTestClient stranger(m_sandbox.server.Port());
        // A key that the sandbox never issued is refused with 204, even though the private key is
        // right.
        stranger.publicKey = "0123456789abcdef0123456789abcdef";
        stranger.privateKey = m_client->privateKey;
        QCOMPARE(
            ErrorCode(stranger.Call("getUserBalance", {{"currency", ""}}, {"currency", "key"})),
            204);
    }

    // Parts follow the client's counter; the price is parts times the operator's rate.
    void partsAndPrice_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sendOption");
        QTest::addColumn<int>("parts");
        QTest::addColumn<double>("price");
        // U+044F, a Cyrillic letter, which makes the text unicode.
        const QString ya = QString(QChar(0x044F));
        // At the well-known concatenated-SMS sizes of 153 seven-bit or 67 unicode characters a
        // part: 160 fits one part, 161 needs 2, and 1071 = 7 × 153 needs 7 (sendErrors refuses
        // 1072). Each part costs 0.021.
        QTest::newRow("160 latin") << QString(160, 'a') << "" << 1 << 0.021;
        QTest::newRow("161 latin") << QString(161, 'a') << "" << 2 << 0.042;
        QTest::newRow("1071 latin") << QString(1071, 'a') << "" << 7 << 0.147;
        QTest::newRow("70 cyrillic") << ya.repeated(70) << "" << 1 << 0.021;
        QTest::newRow("71 cyrillic") << ya.repeated(71) << "" << 2 << 0.042;
        // The rows show this counter treating U+00E9 as unicode, so the 160 characters count at 67
        // a part: 2 × 67 = 134 is too few, so 3 parts, costing 0.063.
        QTest::newRow("accent makes unicode")
            << QString(159, 'a') + QChar(0xE9) << "" << 3 << 0.063;
        QTest::newRow("line break counts two") << "ab\r\ncd"
                                               << "" << 1 << 0.021;
        // Route 2 for UA costs 0.02625 = 1.25 × 0.021 a part; a route chosen for KZ leaves this UA
        // number on its normal rate.
        QTest::newRow("priority route") << "Hi"
                                        << R"({"UA":"2"})" << 1 << 0.02625;
        QTest::newRow("economy route elsewhere") << "Hi"
                                                 << R"({"KZ":"2"})" << 1 << 0.021;
    }
    void partsAndPrice() {
        QFETCH(QString, text);
        QFETCH(QString, sendOption);
        QFETCH(int, parts);
        QFETCH(double, price);
        const QJsonObject result =
            m_client
                ->Call("checkCampaignPriceGroupExt",
                       {{"sendOption", sendOption},
                        {"sender", "Info"},
                        {"text", text},
                        {"phones", R"([["380671234567"]])"},
                        {"lng", "en"}},
                       {"key", "lng", "phones", "sendOption", "sender", "text"})
                .value("result")
                .toObject();
        QCOMPARE(result.value("parts").toInt(), parts);
        // Compared with a tolerance because the price is a floating-point product.
        QVERIFY2(qAbs(result.value("price").toDouble() - price) < 0.0001,
                 qPrintable(QString::number(result.value("price").toDouble())));
        // The first detail names the operator that the sandbox maps this 38067 number to.
        QCOMPARE(result.value("details").toArray().at(0).toObject().value("opName").toString(),
                 QString("Kyivstar"));
    }

    void sendErrors_data() {
        QTest::addColumn<TFields>("overrides");
        QTest::addColumn<int>("code");
        QTest::newRow("no sender") << TFields{{"sender", ""}} << 215;
        // A 13-character sender is refused with the same code as an empty one.
        QTest::newRow("sender too long") << TFields{{"sender", "ShopNameLong1"}} << 215;
        QTest::newRow("empty text") << TFields{{"text", ""}} << 213;
        QTest::newRow("too long") << TFields{{"text", QString(1072, 'a')}} << 214;
        QTest::newRow("phones not json") << TFields{{"phones", "380671234567"}} << 223;
        // Phones must be JSON strings; a bare number in the row is refused as malformed.
        QTest::newRow("phone as number") << TFields{{"phones", "[[380671234567]]"}} << 223;
        QTest::newRow("no phones") << TFields{{"phones", "[]"}} << 212;
        // A list whose only number is invalid is refused like an empty list.
        QTest::newRow("only invalid") << TFields{{"phones", R"([["12345"]])"}} << 212;
        QTest::newRow("route unavailable") << TFields{{"sendOption", R"({"UA":"3"})"}} << 220;
        QTest::newRow("unknown route") << TFields{{"sendOption", R"({"UA":"9"})"}} << 219;
        QTest::newRow("send option not object") << TFields{{"sendOption", "[1]"}} << 219;
        // The lifetimes 0, 1 and 6 are accepted elsewhere in these tests; 5 is refused.
        QTest::newRow("bad lifetime") << TFields{{"sms_lifetime", "5"}} << 217;
        QTest::newRow("batch not a number") << TFields{{"batch", "x"}} << 218;
        // A batch size needs an interval as well.
        QTest::newRow("batch without interval") << TFields{{"batch", "5"}} << 218;
        QTest::newRow("bad time") << TFields{{"datetime", "tomorrow"}} << 216;
        QTest::newRow("bad control number") << TFields{{"controlnumber", "abc"}} << 235;
    }
    void sendErrors() {
        QFETCH(TFields, overrides);
        QFETCH(int, code);
        QCOMPARE(ErrorCode(Send(overrides)), code);
    }

    void wrongTypes_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<TFields>("fields");
        QTest::addColumn<QStringList>("signOrder");
        QTest::addColumn<int>("code");
        QTest::newRow("count not a number")
            << "getpricebycountrycode" << TFields{{"countrycode", "UA"}, {"count", "ten"}}
            << QStringList{"count", "countrycode", "key"} << 203;
        QTest::newRow("unknown country")
            << "getpricebycountrycode" << TFields{{"countrycode", "XX"}, {"count", "1"}}
            << QStringList{"count", "countrycode", "key"} << 261;
        QTest::newRow("from not a number")
            << "getCampaignList" << TFields{{"from", "x"}, {"offset", "50"}, {"orderby", "desc"}}
            << QStringList{"from", "key", "offset", "=desc"} << 203;
        QTest::newRow("unknown book") << "getAddressbook" << TFields{{"idAddressBook", "999"}}
                                      << QStringList{"idAddressBook", "key"} << 233;
        QTest::newRow("unknown campaign")
            << "getCampaignDeliveryStatsGroup" << TFields{{"id", "999"}} << QStringList{"id", "key"}
            << 221;
        QTest::newRow("no such messages")
            << "gettaskinfo" << TFields{{"taskIds", ""}} << QStringList{"key", "taskIds"} << 208;
        // 51 copies of "1," plus "2" make 52 ids, which is refused.
        QTest::newRow("more than 51 task ids")
            << "gettaskinfo" << TFields{{"taskIds", QString("1,").repeated(51) + "2"}}
            << QStringList{"key", "taskIds"} << 203;
        QTest::newRow("no exceptions match")
            << "getException" << TFields{{"phone", "380000000000"}}
            << QStringList{"from", "idAddresBook", "idException", "key", "offset", "phone"} << 256;
        QTest::newRow("already excepted")
            << "addPhoneToExceptions" << TFields{{"phone", "380951234502"}}
            << QStringList{"idPhone", "key", "phone", "reason"} << 246;
        QTest::newRow("invalid phone to book")
            << "addPhoneToAddressBook"
            << TFields{{"idAddressBook", "1"}, {"phone", "12"}, {"variables", ""}}
            << QStringList{"idAddressBook", "key", "phone", "variables"} << 235;
        QTest::newRow("unknown currency") << "setNewCurrency" << TFields{{"currency", "XYZ"}}
                                          << QStringList{"currency", "key"} << 259;
        QTest::newRow("unknown zone")
            << "settimezone" << TFields{{"tz", "Mars/Base"}} << QStringList{"key", "tz"} << 260;
        QTest::newRow("missing field")
            << "settimezone" << TFields{} << QStringList{"key", "tz"} << 202;
    }
    void wrongTypes() {
        QFETCH(QString, action);
        QFETCH(TFields, fields);
        QFETCH(QStringList, signOrder);
        QFETCH(int, code);
        QCOMPARE(ErrorCode(m_client->Call(action, fields, signOrder)), code);
    }

    void garbage_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::newRow("bad escape")
            << QByteArray("/sms/3.0/getUserBalance") << QByteArray("a=%zz") << 206;
        QTest::newRow("cut escape")
            << QByteArray("/sms/3.0/getUserBalance") << QByteArray("a=%4") << 206;
        QTest::newRow("not utf-8")
            << QByteArray("/sms/3.0/getUserBalance") << QByteArray("currency=%E0%80") << 206;
        QTest::newRow("raw bytes")
            << QByteArray("/sms/3.0/getUserBalance") << QByteArray("\x00\xff=\x01", 4) << 206;
        QTest::newRow("empty") << QByteArray("/sms/3.0/getUserBalance") << QByteArray() << 202;
        QTest::newRow("unknown key") << QByteArray("/sms/3.0/getUserBalance")
                                     << QByteArray("key=abc&sum=def&currency=") << 204;
        QTest::newRow("unknown action")
            << QByteArray("/sms/3.0/sendEverything") << QByteArray("key=a&sum=b") << 201;
        QTest::newRow("unknown version")
            << QByteArray("/sms/2.0/getUserBalance") << QByteArray("key=a&sum=b") << 201;
        QTest::newRow("unknown path") << QByteArray("/sms") << QByteArray("x") << 201;
    }
    void garbage() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        // Posted raw, with no key, signature or encoding added.
        const auto res = m_client->Post(path.toStdString(), body.toStdString());
        QVERIFY(res);
        QCOMPARE(ErrorCode(ParseObject(res->body)), code);
    }

    void bodyOverLimitRefused() {
        // 256 MiB plus one byte: just over the size that must be refused with 413.
        const size_t size = (size_t(256) << 20) + 1;
        httplib::Client http("127.0.0.1", m_sandbox.server.Port());
        http.set_write_timeout(60);
        http.set_read_timeout(60);
        const auto res = http.Post(
            "/sms/3.0/getUserBalance", size,
            [](size_t offset, size_t length, httplib::DataSink& sink) {
                // Writes 64 KiB at a time, capped by the bytes still owed; httplib stops once size
                // bytes are written, and the 1 TiB bound on offset never comes into play.
                static const std::string chunk(1 << 16, 'a');
                sink.write(chunk.data(), std::min(length, chunk.size()));
                return offset < (size_t(1) << 40);
            },
            "application/x-www-form-urlencoded");
        QVERIFY(res);
        QCOMPARE(res->status, 413);
        QCOMPARE(ErrorCode(ParseObject(res->body)), 207);
        // The server must still answer after refusing the large body.
        QVERIFY(Balance() > 0); // still answering
    }

    // A mailing is charged, skips exceptions, reports invalid numbers and then
    // progresses to final states as the clock moves.
    void mailingProgresses() {
        // The phones are two valid numbers (one written with '+'), one invalid number and one
        // seeded exception, so the quote counts 2 and warns twice.
        QVERIFY(m_sandbox.server.SetBalance(m_sandbox.options.demoLogin, 50));
        const QString phones = R"([["380671234567"],["+380501234568"],["12345"],["380951234502"]])";
        const QJsonObject quote = GroupQuote(phones, "en");
        QCOMPARE(quote.value("count").toInt(), 2);
        QCOMPARE(quote.value("warnings").toArray().size(), 2);

        const QJsonObject sent = Send({{"phones", phones}}).value("result").toObject();
        // The send charges exactly the quoted price, reports the invalid and excepted numbers, and
        // takes the price off the balance.
        QCOMPARE(sent.value("price").toDouble(), quote.value("price").toDouble());
        QCOMPARE(sent.value("invalid").toInt(), 1);
        QCOMPARE(sent.value("exceptions").toInt(), 1);
        QVERIFY(qAbs(Balance() - (50 - quote.value("price").toDouble())) < 0.01);

        const qint64 campaign = sent.value("id").toInteger();
        QJsonObject stats = DeliveryStats(campaign);
        const QJsonArray listed = stats.value("phone").toArray();
        // The excepted number is left out of the campaign, while the invalid one is listed with
        // its own status; its position is looked up rather than assumed.
        QCOMPARE(listed.size(), 3);
        QVERIFY(!listed.contains(QJsonValue("380951234502")));
        const int invalid = int(listed.toVariantList().indexOf("12345"));
        QCOMPARE(stats.value("status").toArray().at(invalid).toString(),
                 QString("INVALID_PHONE_NUMBER"));
        for (int i = 0; i < 3; ++i) {
            if (i != invalid)
                QVERIFY(QStringList({"0", "SENT"})
                            .contains(stats.value("status").toArray().at(i).toString()));
        }

        // Moves the sandbox clock by 120 seconds, after which each valid message must have a final
        // state and a real done date.
        m_sandbox.server.AdvanceClock(120);
        stats = DeliveryStats(campaign);
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            // The ids of all three messages are collected, the invalid one included, so
            // gettaskinfo must return three tasks.
            ids << QString::number(stats.value("id").toArray().at(i).toInteger());
            if (i == invalid)
                continue;
            QVERIFY(QStringList({"DELIVERED", "NOT_DELIVERED"})
                        .contains(stats.value("status").toArray().at(i).toString()));
            QVERIFY(stats.value("donedate").toArray().at(i).toString() != "0000-00-00 00:00:00");
        }
        const QJsonArray tasks =
            m_client->Call("gettaskinfo", {{"taskIds", ids.join(",")}}, {"key", "taskIds"})
                .value("result")
                .toArray();
        QCOMPARE(tasks.size(), 3);
        QCOMPARE(tasks.at(0).toObject().value("status"), stats.value("status").toArray().at(0));
        const QJsonObject list = CampaignList();
        // The newest campaign is this one, and 3 is the status it must have once its messages are
        // final.
        QCOMPARE(list.value("id").toArray().at(0).toInteger(), campaign);
        QCOMPARE(list.value("status").toArray().at(0).toInt(), 3);
    }

    void scheduledCampaignWaits() {
        const QString zone = m_client->Call("gettimezone", {}, {"key"})
                                 .value("result")
                                 .toObject()
                                 .value("timeZone")
                                 .toString();
        // One day ahead in the account's own zone, in the format the datetime field takes, so the
        // campaign must wait.
        const QString when = QDateTime::currentDateTime()
                                 .toTimeZone(QTimeZone(zone.toLatin1()))
                                 .addDays(1)
                                 .toString("yyyy-MM-dd HH:mm:ss");
        const qint64 campaign =
            Send({{"datetime", when}}).value("result").toObject().value("id").toInteger();
        QVERIFY(campaign > 0);
        // 9 while waiting with its message still "0"; after two days pass on the sandbox clock it
        // has status 3.
        QCOMPARE(CampaignList().value("status").toArray().at(0).toInt(), 9);
        QCOMPARE(DeliveryStats(campaign).value("status").toArray().at(0).toString(), QString("0"));
        m_sandbox.server.AdvanceClock(2 * 24 * 3600);
        QCOMPARE(CampaignList().value("status").toArray().at(0).toInt(), 3);
    }

    // Batches of one every hour with a lifetime of one hour: the third message is
    // never sent.
    void batchesAndLifetime() {
        // Batches of one each 60 minutes: the third message is due 120 minutes after the start,
        // past its one-hour lifetime. After three hours it is NOT_DELIVERED with no sent date,
        // while the first was sent.
        const qint64 campaign =
            Send({{"phones", R"([["380671234561"],["380671234562"],["380671234563"]])"},
                  {"batch", "1"},
                  {"batchinterval", "60"},
                  {"sms_lifetime", "1"}})
                .value("result")
                .toObject()
                .value("id")
                .toInteger();
        QCOMPARE(DeliveryStats(campaign).value("status").toArray().at(2).toString(), QString("0"));
        m_sandbox.server.AdvanceClock(3 * 3600);
        const QJsonObject stats = DeliveryStats(campaign);
        QCOMPARE(stats.value("status").toArray().at(2).toString(), QString("NOT_DELIVERED"));
        QCOMPARE(stats.value("sentdate").toArray().at(2).toString(),
                 QString("0000-00-00 00:00:00"));
        QVERIFY(stats.value("sentdate").toArray().at(0).toString() != "0000-00-00 00:00:00");
    }

    void notEnoughMoney() {
        // 0.01 is less than the 0.021 for the default single number, so the send is refused and
        // not a cent is taken.
        QVERIFY(m_sandbox.server.SetBalance(m_sandbox.options.demoLogin, 0.01));
        QCOMPARE(ErrorCode(Send({})), 211);
        QCOMPARE(Balance(), 0.01);
    }

    // Requests are served side by side: sends that together cost more than the
    // balance are taken only while it lasts, and readers answer meanwhile; a
    // campaign deleted by many at once is paid back once.
    void moneyUnderConcurrentRequests() {
        // 2000 numbers at 0.021 cost 42 per send. A balance of 230 pays for five sends (210) and
        // not a sixth, so exactly five of the twelve succeed, leaving 20.
        constexpr int kClients = 12;
        // Enough numbers that the sends overlap; room for five at 0.021 a number
        // and not for a sixth.
        QJsonArray phones;
        for (int i = 0; i < 2000; ++i)
            phones.append(QJsonArray{QStringLiteral("38067%1").arg(i, 7, 10, QLatin1Char('0'))});
        const QString list =
            QString::fromUtf8(QJsonDocument(phones).toJson(QJsonDocument::Compact));
        QVERIFY(m_sandbox.server.SetBalance(m_sandbox.options.demoLogin, 230));
        std::vector<QJsonObject> sent(kClients);
        std::vector<QJsonObject> read(kClients);
        RunAtOnce(kClients, [&](TTestClient& client, int i) {
            sent[size_t(i)] = Send({{"phones", list}}, &client);
            // Each thread reads the balance right after sending; every read must come back as a
            // number while the sends are running.
            read[size_t(i)] =
                client.Call("getUserBalance", {{"currency", ""}}, {"currency", "key"});
        });
        int accepted = 0;
        for (int i = 0; i < kClients; ++i) {
            const int code = ErrorCode(sent[size_t(i)]);
            // The only allowed outcomes are success and not enough money (211).
            QVERIFY2(code == 0 || code == 211, qPrintable(QString::number(code)));
            accepted += code == 0;
            QVERIFY(
                read[size_t(i)].value("result").toObject().value("balance_currency").isDouble());
        }
        QCOMPARE(accepted, 5);
        QCOMPARE(Balance(), 20.0);

        // The scheduled send costs 0.021 of this 1. Of twelve concurrent deletes, exactly one
        // succeeds and the rest find no such campaign (221), and the balance returns to exactly
        // 1.0, so the refund is made once.
        QVERIFY(m_sandbox.server.SetBalance(m_sandbox.options.demoLogin, 1));
        const qint64 scheduled = Send({{"datetime", "2099-01-01 10:00:00"}})
                                     .value("result")
                                     .toObject()
                                     .value("id")
                                     .toInteger();
        QVERIFY(scheduled > 0);
        std::vector<int> deleted(kClients);
        RunAtOnce(kClients, [&](TTestClient& client, int i) {
            deleted[size_t(i)] = ErrorCode(
                client.Call("deleteCampaign", {{"id", QString::number(scheduled)}}, {"id", "key"}));
        });
        QCOMPARE(std::count(deleted.begin(), deleted.end(), 0), 1);
        QCOMPARE(std::count(deleted.begin(), deleted.end(), 221), kClients - 1);
        QCOMPARE(Balance(), 1.0);
    }

    void currencyAndZone() {
        QVERIFY(m_sandbox.server.SetBalance(m_sandbox.options.demoLogin, 100));
        QCOMPARE(
            ErrorCode(m_client->Call("setNewCurrency", {{"currency", "EUR"}}, {"currency", "key"})),
            0);
        const QJsonObject balance =
            m_client->Call("getUserBalance", {{"currency", ""}}, {"currency", "key"})
                .value("result")
                .toObject();
        QCOMPARE(balance.value("currency").toString(), QString("EUR"));
        // 100 held in USD reads as 92 in EUR at the sandbox's rate; the currency is set back to
        // USD afterwards for the balances that follow.
        QCOMPARE(balance.value("balance_currency").toDouble(), 92.0);
        m_client->Call("setNewCurrency", {{"currency", "USD"}}, {"currency", "key"});

        const QJsonObject zones =
            m_client->Call("gettimezonelist", {}, {"key"}).value("list").toObject();
        QVERIFY(zones.value("Europe/London").isDouble());
        QVERIFY(!zones.contains("UTC"));
        m_client->Call("settimezone", {{"tz", "America/New_York"}}, {"key", "tz"});
        QCOMPARE(m_client->Call("gettimezone", {}, {"key"})
                     .value("result")
                     .toObject()
                     .value("timeZone")
                     .toString(),
                 QString("America/New_York"));
    }

    // Started deferred, the sandbox listens at once and leaves its database
    // alone; a request meanwhile waits until it is opened in the background,
    // and is answered then. A database that cannot be opened is reported and
    // answered as a service error, not taken for an empty one.
    // Stopped before its listener got going (a program closed right after it
    // started): the stop still ends it.
    void stopRightAfterStart() {
        TSandboxOptions options;
        options.log = [](const QString&) {};
        options.dbPath = ":memory:";
        // Fifty start-and-stop rounds in a row; any Stop that failed to end its server would hang
        // here.
        for (int i = 0; i < 50; ++i) {
            TSandboxServer server;
            QVERIFY(server.StartDeferred(options));
            server.Stop();
        }
    }

    void deferredStart_data() {
        QTest::addColumn<bool>("openable");
        QTest::newRow("opens") << true;
        QTest::newRow("cannot open") << false;
    }

    void deferredStart() {
        QFETCH(bool, openable);
        QTemporaryDir dir;
        TSandboxOptions options;
        options.seed = true;
        options.log = [](const QString&) {};
        // "missing/" names a folder that does not exist, so the open fails.
        options.dbPath = dir.filePath(openable ? "deferred.sqlite" : "missing/deferred.sqlite");
        TSandboxServer server;
        QVERIFY(server.StartDeferred(options));
        // A deferred start must not create the database file before it is opened.
        QVERIFY(!QFile::exists(options.dbPath));

        TTestClient client(server.Port());
        // The request runs on its own thread because it blocks until the database has been opened.
        auto keys = std::async(std::launch::async, [&] {
            return client.Post(
                "/members/sms/xml.php",
                "XML=" + TTestClient::Encode("<SMS><operations><operation>GETKEYS</operation>"
                                             "</operations></SMS>"));
        });
        std::promise<QString> outcome;
        // The callback hands its outcome to this thread through the promise; get() blocks until
        // the callback has run, and an empty string means success.
        server.OpenInBackground([&outcome](bool ok, const QString& error) {
            outcome.set_value(ok ? QString() : error);
        });
        QCOMPARE(outcome.get_future().get().isEmpty(), openable);

        const auto answer = keys.get();
        QVERIFY(answer);
        // The request waiting the whole time gets 200 once the database opens, or 503 with service
        // error 267 when it cannot be opened.
        QCOMPARE(answer->status, openable ? 200 : 503);
        if (openable) {
            // After opening, the seeded demo account works and its zone is Europe/Kyiv.
            QCOMPARE(client.FetchKeys(options.demoLogin, options.demoPassword), 0);
            // Seeded in its zone without the list of all zones.
            QCOMPARE(client.Call("gettimezone", {}, {"key"})
                         .value("result")
                         .toObject()
                         .value("timeZone")
                         .toString(),
                     QString("Europe/Kyiv"));
        } else {
            QCOMPARE(ErrorCode(ParseObject(answer->body)), 267);
        }
        // SetBalance succeeds only when the database is open.
        QCOMPARE(server.SetBalance(options.demoLogin, 5), openable);
    }

    // A program names the address before it loads the server: a request sent
    // then waits in the socket's queue and is answered once the server takes
    // the socket over.
    void requestBeforeTheServerIsUp() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The address is zeroed, so port 0 lets the kernel pick a free port, which getsockname
        // then reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0);
        QVERIFY(::listen(listener, SOMAXCONN) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        const quint16 port = ntohs(address.sin_port);

        TTestClient client(port);
        auto keys = std::async(std::launch::async, [&] {
            return client.Post(
                "/members/sms/xml.php",
                "XML=" + TTestClient::Encode("<SMS><operations><operation>GETKEYS</operation>"
                                             "</operations></SMS>"));
        });
        // The kernel accepts the connection into the listen queue, but nothing answers yet, so the
        // request is still pending after 300 ms.
        QCOMPARE(keys.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

        TSandboxOptions options;
        options.seed = true;
        options.log = [](const QString&) {};
        options.dbPath = ":memory:";
        // The server takes over the already listening socket instead of binding its own, which is
        // why its port equals the one chosen above.
        options.listenSocket = listener;
        options.keptWorkers = 0;
        TSandboxServer server;
        QVERIFY(server.Start(options));
        QCOMPARE(server.Port(), port);
        const auto answer = keys.get();
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);
        QCOMPARE(client.FetchKeys(options.demoLogin, options.demoPassword), 0);
    }

    void statePersistsAcrossRestart() {
        QTemporaryDir dir;
        const QString db = dir.filePath("restart.sqlite");
        QString publicKey;
        {
            // The first fixture is destroyed at the end of this block, so its server has stopped
            // before the second one opens the same file.
            TSandboxFixture first;
            QVERIFY(first.Start(db));
            TTestClient client(first.server.Port());
            QCOMPARE(client.FetchKeys(first.options.demoLogin, first.options.demoPassword), 0);
            publicKey = client.publicKey;
            client.Call("addAddressbook", {{"name", "Kept"}, {"description", ""}},
                        {"description", "key", "name"});
        }
        TSandboxFixture second;
        QVERIFY(second.Start(db));
        TTestClient client(second.server.Port());
        QCOMPARE(client.FetchKeys(second.options.demoLogin, second.options.demoPassword), 0);
        // The keys are kept in the database rather than issued again on each start.
        QCOMPARE(client.publicKey, publicKey);
        const QJsonArray books = client.Call("getAddressbook", {}, {"idAddressBook", "key"})
                                     .value("result")
                                     .toObject()
                                     .value("data")
                                     .toArray();
        // Two seeded books plus "Kept"; seeding a database that already has its data adds nothing.
        QCOMPARE(books.size(), 3); // seeding again added nothing
        QCOMPARE(books.at(2).toArray().at(1).toString(), QString("Kept"));
    }

    // A book's answer is written as text directly: every character of a
    // phone's variables comes back as it was stored.
    void phoneTextsComeBack() {
        QTemporaryDir dir;
        // A sandbox of its own, so the phones added to book 1 leave the shared database alone.
        TSandboxFixture sandbox;
        QVERIFY(sandbox.Start(dir.filePath("texts.sqlite")));
        TTestClient client(sandbox.server.Port());
        QCOMPARE(client.FetchKeys(sandbox.options.demoLogin, sandbox.options.demoPassword), 0);
        // Quotes, backslashes, tabs, line ends, control characters, non-ASCII letters and a
        // character outside the BMP (a surrogate pair in QString).
        const QStringList texts = {
            QStringLiteral("quote \" and \\ slash /"), QStringLiteral("tab\tline\nreturn\r"),
            QStringLiteral("control \x01\x1f end"), QStringLiteral("Київ \u260E \U0001F600")};
        QJsonArray rows;
        for (qsizetype i = 0; i < texts.size(); ++i)
            rows.append(QJsonArray{QStringLiteral("38067123005%1").arg(i), texts[i]});
        client.Call(
            "addPhoneToAddressBook",
            {{"idAddressBook", "1"},
             {"data", QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))}},
            {"data", "idAddressBook", "key"});
        const QJsonObject result = client
                                       .Call("getPhoneFromAddressBook", {{"idAddressBook", "1"}},
                                             {"idAddressBook", "idPhone", "key"})
                                       .value("result")
                                       .toObject();
        // The field list fixes the columns: normalPhone at index 1 and variables at index 2.
        QCOMPARE(result.value("fields").toArray(),
                 QJsonArray({"id", "normalPhone", "variables", "status"}));
        QStringList back;
        for (const QJsonValue row : result.value("data").toArray()) {
            if (row.toArray().at(1).toString().startsWith("38067123005"))
                back.append(row.toArray().at(2).toString());
        }
        // The texts must come back unchanged and in the order they were added.
        QCOMPARE(back, texts);
    }
};

// Builds a QCoreApplication-based main with no GUI for this test class.
QTEST_GUILESS_MAIN(TstSandboxApi)
#include "tst_sandbox_api.moc"
