/*
 * Exercises the service answer decoders with table-driven Qt tests: each case hands a JSON answer,
 * as text or raw bytes, to a Parse function and compares the returned TAnswer's ok flag, code and
 * text, and for list decoders the rows they fill. Decoders and ListDecoders wrap every decoder
 * behind one signature, so a data slot can name a decoder by string and the test slot can call any
 * of them the same way. The tests share global state: TimeZones.UserOffset, which init resets to 0
 * before every slot, the default QLocale, which campaignList sets back to C, and LangFileName.
 * Fixtures are written with single quotes, which J and JB turn into double quotes before decoding.
 */
#include "core/veluralng.h"
#include "service/decoders.h"
#include "service/sendtypes.h"
#include "testhome.h"

#include <QLocale>
#include <QTest>

#include <functional>
#include <map>

namespace {

// JSON fixtures with ' for " keep the cases readable.
QString J(const char* text) {
    // Every ' becomes ", so a fixture cannot hold a literal apostrophe. Where a JSON string needs
    // an escaped double quote, the source writes \\' and the result is \" in the JSON. fromUtf8
    // turns the bytes into text before the swap.
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

// The same as the bytes that came, broken UTF-8 and all.
QByteArray JB(const char* text) {
    // Works on the bytes with no UTF-8 conversion, so invalid sequences written into a fixture
    // reach the byte-taking decoders exactly as written.
    return QByteArray(text).replace('\'', '"');
}

// Every decoder behind one signature, for the envelope table.
using Decode = std::function<TAnswer(const QString&)>;
// A function-local static, built on first use and shared by every test row. Each lambda keeps the
// output arguments its decoder needs as locals and drops them, because only the returned TAnswer
// is compared. Decoders that take bytes get the QString re-encoded with toUtf8.
const std::map<QString, Decode>& Decoders() {
    static const std::map<QString, Decode> decoders = {
        {"Balance",
         [](const QString& a) {
             QString b, c;
             // The balance and currency outputs are discarded here; amounts checks them directly.
             return ParseBalance(a, b, c);
         }},
        {"PriceByCountry",
         [](const QString& a) {
             QString b, c;
             return ParsePriceByCountry(a, b, c);
         }},
        {"SendTypes",
         [](const QString& a) {
             TSendTypeList l;
             return ParseSendTypes(a, l);
         }},
        {"CampaignPrice", [](const QString& a) { return ParseCampaignPrice(a); }},
        {"CampaignPriceExt",
         [](const QString& a) {
             TOperatorsList l;
             return ParseCampaignPriceExt(a, l);
         }},
        {"SendSmsGroup", [](const QString& a) { return ParseSendSmsGroup(a); }},
        {"CreateCampaign", [](const QString& a) { return ParseCreateCampaign(a); }},
        {"AddressBookList",
         [](const QString& a) {
             QStringList l;
             // false leaves off the bracketed Phone value that true appends to each book line, as
             // addressBookTables shows.
             return ParseAddressBookList(a.toUtf8(), l, false);
         }},
        {"AddressBooks",
         [](const QString& a) {
             TPhoneBookList l;
             return ParseAddressBooks(a.toUtf8(), l);
         }},
        {"PhoneList",
         [](const QString& a) {
             QStringList l;
             QList<qint64> ids;
             // false leaves off the status field that true appends to each line, as phoneList
             // shows; the id list is dropped.
             return ParsePhoneList(a.toUtf8(), l, ids, false);
         }},
        {"AddressBookID", [](const QString& a) { return ParseAddressBookID(a); }},
        {"PhoneID", [](const QString& a) { return ParsePhoneID(a); }},
        {"Successful", [](const QString& a) { return ParseSuccessful(a); }},
        {"DeleteCampaign", [](const QString& a) { return ParseDeleteCampaign(a); }},
        {"DelException", [](const QString& a) { return ParseDelException(a); }},
        {"AddException", [](const QString& a) { return ParseAddException(a); }},
        {"ExceptionList",
         [](const QString& a) {
             TLstExceptions l;
             return ParseExceptionList(a.toUtf8(), l);
         }},
        {"CampaignList",
         [](const QString& a) {
             TLstStatistics l;
             int total = 0;
             // The campaign total is computed but ignored; campaignList checks it.
             return ParseCampaignList(a.toUtf8(), l, total);
         }},
        {"DeliveryStats",
         [](const QString& a) {
             TLstStatistics2 l;
             return ParseDeliveryStats(a.toUtf8(), l);
         }},
        {"TaskInfo",
         [](const QString& a) {
             TLstTaskInfo l;
             return ParseTaskInfo(a.toUtf8(), l);
         }},
        {"TimeZone", [](const QString& a) { return ParseTimeZone(a); }},
        {"TimeZoneList",
         [](const QString& a) {
             TLstTimeZone l;
             return ParseTimeZoneList(a.toUtf8(), l);
         }},
    };
    return decoders;
}

// The codes one decoder is expected to return in the shared envelope cases: an empty answer, an
// answer that is not a JSON object, a code that is no number, an error without a code, and an
// object with no result. The field order is the order in which envelope_data's row calls use them.
struct Band {
    int empty, notJson, badCode, noCode, noResult;
};

// The list decoders, each with the rows it yields.
struct TListResult {
    // The decoder's verdict, compared against the expected code, and ok tested as code == 0.
    TAnswer answer;
    // Each row as the record's Row(i) returns it, so records of different types compare as plain
    // string lists.
    QList<QStringList> rows;
};
// Uses only Count() and Row(i), which every list record here provides. Rows are collected in index
// order, and an empty record gives an empty list.
template <class Record> QList<QStringList> RowsOf(const Record& record) {
    QList<QStringList> rows;
    for (qsizetype i = 0; i < record.Count(); ++i)
        rows.append(record.Row(i));
    return rows;
}
using DecodeList = std::function<TListResult(const QByteArray&)>;
// Byte-taking list decoders, each adapted to return both its TAnswer and its rows. This lets
// hostileListAnswers, bareNumbers and byteOrderMarks loop over all of them. The keys are the short
// names that the data rows use.
const std::map<QString, DecodeList>& ListDecoders() {
    static const std::map<QString, DecodeList> decoders = {
        {"books",
         [](const QByteArray& a) {
             QStringList books;
             // true asks for the bracketed Phone value, so a book line reads like "11:Friends
             // [3]"; each line becomes a one-cell row.
             const TAnswer answer = ParseAddressBookList(a, books, true);
             QList<QStringList> rows;
             for (const QString& book : books)
                 rows.append({book});
             return TListResult{answer, rows};
         }},
        {"phones",
         [](const QByteArray& a) {
             TPhoneList rows;
             // The TPhoneList overload fills parallel columns (Phones, Names, IDs, Status) instead
             // of joined text lines.
             const TAnswer answer = ParsePhoneList(a, rows);
             return TListResult{answer, RowsOf(rows)};
         }},
        {"campaigns",
         [](const QByteArray& a) {
             TLstStatistics list;
             int total = 0;
             // total is an output of ParseCampaignList; the list tests ignore it.
             const TAnswer answer = ParseCampaignList(a, list, total);
             return TListResult{answer, RowsOf(list)};
         }},
        {"delivery",
         [](const QByteArray& a) {
             TLstStatistics2 list;
             const TAnswer answer = ParseDeliveryStats(a, list);
             return TListResult{answer, RowsOf(list)};
         }},
        {"exceptions",
         [](const QByteArray& a) {
             TLstExceptions list;
             const TAnswer answer = ParseExceptionList(a, list);
             return TListResult{answer, RowsOf(list)};
         }},
        {"tasks",
         [](const QByteArray& a) {
             TLstTaskInfo list;
             const TAnswer answer = ParseTaskInfo(a, list);
             return TListResult{answer, RowsOf(list)};
         }},
        {"zones",
         [](const QByteArray& a) {
             TLstTimeZone list;
             const TAnswer answer = ParseTimeZoneList(a, list);
             return TListResult{answer, RowsOf(list)};
         }},
    };
    return decoders;
}

// A value nested depth arrays deep.
QByteArray Nested(int depth) {
    // Example: depth 3 gives "[[[]]]", 2*depth bytes in all. The hostile cases use it to build
    // values 900 to 1024 levels deep.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

// Follows the QTest data-driven pattern: a slot named x_data adds named rows with QTest::newRow or
// addRow, and slot x runs once per row, taking the columns with QFETCH.
class TstDecoders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }
    // Runs before every slot. Several tests set UserOffset to 180 minutes, which moves 10:00 to
    // 13:00. Resetting it here keeps one test's shift out of the next test's times.
    void init() { TimeZones.UserOffset = 0; }

    // The shared envelope, for every decoder with its own code band.
    void envelope_data() {
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Several decoders share a band, such as Balance and PriceByCountry. CampaignList,
        // TaskInfo and TimeZone use the common -475 band but differ in the noResult column (-480
        // instead of -474).
        const std::map<QString, Band> bands = {
            {"Balance", {-409, -408, -411, -410, -406}},
            {"PriceByCountry", {-409, -408, -411, -410, -406}},
            {"SendTypes", {-475, -481, -477, -478, -474}},
            {"CampaignPrice", {-437, -442, -438, -439, -441}},
            {"CampaignPriceExt", {-475, -481, -477, -478, -474}},
            {"SendSmsGroup", {-445, -450, -446, -447, -449}},
            {"CreateCampaign", {-430, -435, -431, -432, -434}},
            {"AddressBookList", {-414, -418, -415, -416, -417}},
            {"AddressBooks", {-414, -418, -415, -416, -417}},
            {"PhoneList", {-422, -427, -424, -425, -426}},
            {"AddressBookID", {-468, -473, -469, -470, -472}},
            {"PhoneID", {-468, -473, -469, -470, -472}},
            {"Successful", {-461, -466, -462, -463, -465}},
            {"DeleteCampaign", {-475, -481, -477, -478, -474}},
            {"DelException", {-475, -481, -477, -478, -474}},
            {"AddException", {-475, -481, -477, -478, -474}},
            {"ExceptionList", {-475, -481, -477, -478, -474}},
            {"CampaignList", {-475, -481, -477, -478, -480}},
            {"DeliveryStats", {-452, -458, -454, -455, -457}},
            {"TaskInfo", {-475, -481, -477, -478, -480}},
            {"TimeZone", {-475, -481, -477, -478, -480}},
            {"TimeZoneList", {-475, -481, -477, -478, -474}},
        };
        // Keeps this table and Decoders() in step: a decoder added to one but not the other fails
        // here and cannot slip through untested.
        QCOMPARE(bands.size(), Decoders().size());
        for (const auto& [name, band] : bands) {
            // text defaults to empty; only rows whose answer carries an "error" member expect that
            // message back in TAnswer.text.
            const auto row = [&](const char* what, const QString& answer, int code,
                                 const QString& text = {}) {
                QTest::addRow("%s %s", qPrintable(name), what) << name << answer << code << text;
            };
            row("empty", "", band.empty);
            // A bare number is taken as the engine's own failure and returned as it is, whatever
            // the decoder's band.
            row("engine failure", "599", 599);
            row("engine refusal", "-401", -401);
            row("plain text page", "<html>Bad Gateway</html>", band.notJson);
            row("top level not an object", "[1,2]", band.notJson);
            // The service's code is accepted as a JSON string or a number; both give 12 and carry
            // the error message through.
            row("code as text", J("{'error':'Bad sender','code':'12'}"), 12, "Bad sender");
            row("code as number", J("{'error':'Bad sender','code':12}"), 12, "Bad sender");
            // "x1" cannot be read as a number, so the band's badCode replaces it, but the error
            // text still comes through.
            row("code not a number", J("{'error':'Bad','code':'x1'}"), band.badCode, "Bad");
            row("error without code", J("{'error':'Bad'}"), band.noCode, "Bad");
            // A well-formed object with neither result nor error falls to noResult, with empty
            // text.
            row("no result", J("{'other':{}}"), band.noResult);
        }
    }
    // Every envelope case must fail. ok stays false even when the code is one the service
    // supplied, so callers cannot treat a non-negative code as success.
    void envelope() {
        QFETCH(QString, decoder);
        QFETCH(QString, answer);
        QFETCH(int, code);
        QFETCH(QString, text);
        const TAnswer result = Decoders().at(decoder)(answer);
        QCOMPARE(result.code, code);
        QVERIFY(!result.ok);
        QCOMPARE(result.text, text);
    }

    void amounts() {
        QString balance, currency;
        // A successful balance text is the value and the currency joined by one space, and the two
        // out-arguments get the same parts separately.
        TAnswer a = ParseBalance(J("{'result':{'balance_currency':12.5,'currency':'UAH'}}"),
                                 balance, currency);
        QVERIFY(a.ok);
        QCOMPARE(a.code, 0);
        QCOMPARE(a.text, "12.5 UAH");
        QCOMPARE(balance, "12.5");
        QCOMPARE(currency, "UAH");

        // The balance as the text "3,10" is refused with -407. The out-arguments are emptied on
        // failure, although the call before filled them with "12.5" and "UAH".
        a = ParseBalance(J("{'result':{'balance_currency':'3,10'}}"), balance, currency);
        QCOMPARE(a.code, -407);
        QVERIFY(balance.isEmpty() && currency.isEmpty());

        // PriceByCountry reads credits; its text has the same "value currency" shape.
        a = ParsePriceByCountry(J("{'result':{'credits':0.75,'currency':'USD'}}"), balance,
                                currency);
        QCOMPARE(a.text, "0.75 USD");
        // Given only balance_currency, PriceByCountry finds no credits and refuses with -407, so
        // the two decoders do not read each other's field.
        QCOMPARE(ParsePriceByCountry(J("{'result':{'balance_currency':1,'currency':'USD'}}"),
                                     balance, currency)
                     .code,
                 -407);
    }

    // Shapes of a successful text. SendSmsGroup and CreateCampaign join the id and the price with
    // ';' and append a space and the currency when one is given. For example, id 77, price 1.5 and
    // currency USD give "77;1.5 USD".
    void sendingAnswers_data() {
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("price") << "CampaignPrice" << J("{'result':{'price':2.5}}") << true << 0
                               << "2.5";
        QTest::newRow("price and currency")
            << "CampaignPrice" << J("{'result':{'price':'2.5','currency':'EUR'}}") << true << 0
            << "2.5 EUR";
        // CampaignPrice needs a price: a currency alone gives -440 and no text.
        QTest::newRow("price missing")
            << "CampaignPrice" << J("{'result':{'currency':'EUR'}}") << false << -440 << "";
        QTest::newRow("group id") << "SendSmsGroup" << J("{'result':{'id':77}}") << true << 0
                                  << "77";
        QTest::newRow("group id price currency")
            << "SendSmsGroup" << J("{'result':{'id':77,'price':1.5,'currency':'USD'}}") << true << 0
            << "77;1.5 USD";
        QTest::newRow("group id missing")
            << "SendSmsGroup" << J("{'result':{'price':1.5}}") << false << -448 << "";
        QTest::newRow("campaign") << "CreateCampaign" << J("{'result':{'id':5,'price':3}}") << true
                                  << 0 << "5;3";
        QTest::newRow("campaign currency")
            << "CreateCampaign" << J("{'result':{'id':5,'price':3,'currency':'UAH'}}") << true << 0
            << "5;3 UAH";
        // CreateCampaign treats a missing price as a failure (-433), while SendSmsGroup's price is
        // optional.
        QTest::newRow("campaign without price")
            << "CreateCampaign" << J("{'result':{'id':5}}") << false << -433 << "";
        QTest::newRow("book id number")
            << "AddressBookID" << J("{'result':{'addressbook_id':15}}") << true << 0 << "15";
        // A string id comes back as its JSON text with the quotes, while the number 15 comes back
        // bare.
        QTest::newRow("book id text")
            << "AddressBookID" << J("{'result':{'addressbook_id':'ab'}}") << true << 0 << J("'ab'");
        QTest::newRow("phone id missing")
            << "PhoneID" << J("{'result':{'addressbook_id':1}}") << false << -471 << "";
        QTest::newRow("successful true")
            << "Successful" << J("{'result':{'successful':true}}") << true << 0 << "true";
        // Successful reports "true" only for JSON true. The number 1 is present, so the answer is
        // ok, but its text is "false".
        QTest::newRow("successful other value")
            << "Successful" << J("{'result':{'successful':1}}") << true << 0 << "false";
        QTest::newRow("successful missing")
            << "Successful" << J("{'result':{}}") << false << -464 << "";
        // DeleteCampaign stays ok when successful is false; only a missing member fails it.
        QTest::newRow("delete campaign false still ok")
            << "DeleteCampaign" << J("{'result':{'successful':false}}") << true << 0 << "false";
        QTest::newRow("delete campaign missing")
            << "DeleteCampaign" << J("{'result':{}}") << false << -480 << "";
        QTest::newRow("del exception true")
            << "DelException" << J("{'result':{'successful':true}}") << true << 0 << "true";
        // DelException with false reports ok false with code 0, so a caller must test ok, not just
        // the code.
        QTest::newRow("del exception refused")
            << "DelException" << J("{'result':{'successful':false}}") << false << 0 << "false";
        // Only the member spelled exseption_id is read: the row below with id alone is treated as
        // missing, with -480.
        QTest::newRow("add exception id")
            << "AddException" << J("{'result':{'exseption_id':'9'}}") << true << 0 << J("'9'");
        QTest::newRow("add exception without id")
            << "AddException" << J("{'result':{'id':9}}") << false << -480 << "";
        // The time zone name is returned as plain text without quotes.
        QTest::newRow("time zone") << "TimeZone" << J("{'result':{'timeZone':'Europe/Kyiv'}}")
                                   << true << 0 << "Europe/Kyiv";
        QTest::newRow("time zone missing")
            << "TimeZone" << J("{'result':{}}") << false << -474 << "";

        // A number or id field that is there but unusable fails the answer: an
        // unusable required field like a missing one, an optional one with the
        // decoder's initial code.
        const auto bad = [](const char* name, const char* decoder, const char* answer, int code) {
            // Every bad row expects ok false and empty text; only the code differs between
            // decoders.
            QTest::newRow(name) << decoder << J(answer) << false << code << "";
        };
        // The group id must be a number or a non-blank string. An object, an array, null or a
        // blank string all take the missing-id code -448, even when a valid price follows.
        bad("group id an object", "SendSmsGroup", "{'result':{'id':{'n':77},'price':1.5}}", -448);
        bad("group id an array", "SendSmsGroup", "{'result':{'id':[77]}}", -448);
        bad("group id null", "SendSmsGroup", "{'result':{'id':null}}", -448);
        bad("group id blank", "SendSmsGroup", "{'result':{'id':' '}}", -448);
        // The price is optional for SendSmsGroup, so an unusable one gets its own code, -443,
        // different from the missing id. NaN or inf as text, negatives, objects and null all count
        // as unusable.
        bad("group price NaN", "SendSmsGroup", "{'result':{'id':77,'price':'NaN'}}", -443);
        bad("group price infinite", "SendSmsGroup", "{'result':{'id':77,'price':'inf'}}", -443);
        bad("group price negative", "SendSmsGroup", "{'result':{'id':77,'price':-1.5}}", -443);
        bad("group price an object", "SendSmsGroup", "{'result':{'id':77,'price':{}}}", -443);
        bad("group price null", "SendSmsGroup", "{'result':{'id':77,'price':null}}", -443);
        // A price given as a string is handed on as written, comma included, with no conversion of
        // "1,5" to 1.5.
        QTest::newRow("group price as text")
            << "SendSmsGroup" << J("{'result':{'id':'77','price':'1,5'}}") << true << 0 << "77;1,5";
        // CreateCampaign needs its price, so an unusable id or price shares -433 with the
        // missing-price case.
        bad("campaign id an object", "CreateCampaign", "{'result':{'id':{},'price':3}}", -433);
        bad("campaign price NaN", "CreateCampaign", "{'result':{'id':5,'price':'nan'}}", -433);
        bad("campaign price negative", "CreateCampaign", "{'result':{'id':5,'price':-3}}", -433);
        bad("campaign price an array", "CreateCampaign", "{'result':{'id':5,'price':[3]}}", -433);
        bad("price NaN", "CampaignPrice", "{'result':{'price':'NaN','currency':'EUR'}}", -440);
        bad("price infinite", "CampaignPrice", "{'result':{'price':'inf'}}", -440);
        bad("price negative", "CampaignPrice", "{'result':{'price':-0.5}}", -440);
        bad("price an object", "CampaignPrice", "{'result':{'price':{'v':1}}}", -440);
        // 2e15 is finite and positive yet refused, so CampaignPrice bounds the price from above as
        // well as from below.
        bad("price beyond any sum", "CampaignPrice", "{'result':{'price':2e15}}", -440);
        // Balance and credits that are objects, arrays, NaN or negative credits all give -407, the
        // same code as the unreadable text "3,10" in amounts.
        bad("balance an object", "Balance",
            "{'result':{'balance_currency':{'v':1},'currency':'USD'}}", -407);
        bad("balance an array", "Balance", "{'result':{'balance_currency':[1],'currency':'USD'}}",
            -407);
        bad("balance NaN", "Balance", "{'result':{'balance_currency':'NaN','currency':'USD'}}",
            -407);
        // A negative balance is accepted and shown with its sign, unlike negative prices or
        // credits.
        QTest::newRow("balance in debt")
            << "Balance" << J("{'result':{'balance_currency':-3.5,'currency':'USD'}}") << true << 0
            << "-3.5 USD";
        bad("credits negative", "PriceByCountry", "{'result':{'credits':-1,'currency':'USD'}}",
            -407);
        bad("credits an object", "PriceByCountry", "{'result':{'credits':{},'currency':'USD'}}",
            -407);
        // For AddressBookID, an object, null or true in place of the id fail with -471, the same
        // code as a missing id.
        bad("book id an object", "AddressBookID", "{'result':{'addressbook_id':{'id':15}}}", -471);
        bad("book id null", "AddressBookID", "{'result':{'addressbook_id':null}}", -471);
        bad("book id true", "AddressBookID", "{'result':{'addressbook_id':true}}", -471);
        // PhoneID accepts an array of ids and returns its compact JSON text. An empty array, or
        // one holding a non-number, is refused.
        QTest::newRow("phone ids of several phones")
            << "PhoneID" << J("{'result':{'phone_id':[5,6]}}") << true << 0 << "[5,6]";
        bad("phone ids with an object", "PhoneID", "{'result':{'phone_id':[5,{}]}}", -471);
        bad("phone ids empty", "PhoneID", "{'result':{'phone_id':[]}}", -471);
        // exseption_id must be a scalar: an object or an array fails with -480, like a missing id.
        bad("exception id an object", "AddException", "{'result':{'exseption_id':{}}}", -480);
        bad("exception id an array", "AddException", "{'result':{'exseption_id':[9]}}", -480);
        // A CampaignList total that is an object, NaN text or negative fails the whole list with
        // -480, CampaignList's noResult code.
        bad("campaign total an object", "CampaignList", "{'result':{'total':{},'id':[1]}}", -480);
        bad("campaign total NaN", "CampaignList", "{'result':{'total':'NaN','id':[1]}}", -480);
        bad("campaign total negative", "CampaignList", "{'result':{'total':-1,'id':[1]}}", -480);
        // One unusable offset fails the whole zone list with -474, even when the other zones in it
        // are fine.
        bad("zone offset an object", "TimeZoneList", "{'list':{'UTC':0,'Europe/Kyiv':{}}}", -474);
        bad("zone offset NaN", "TimeZoneList", "{'list':{'Europe/Kyiv':'NaN'}}", -474);
        bad("zone offset null", "TimeZoneList", "{'list':{'Europe/Kyiv':null}}", -474);
    }
    void sendingAnswers() {
        QFETCH(QString, decoder);
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(int, code);
        QFETCH(QString, text);
        // All three fields are compared, so a decoder may not leave stale text behind on a
        // failure.
        const TAnswer result = Decoders().at(decoder)(answer);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.code, code);
        QCOMPARE(result.text, text);
    }

    void addressBookTables() {
        // Field names are matched trimmed and without regard to case; a row that
        // is not an array is skipped, a short row gives empty entries.
        const QByteArray answer =
            JB("{'result':{'fields':[' Phone','NAME','id','Date','description','exceptions'],"
               "'data':[[3,'Friends',11,'2024-05-01 10:00:00','d',0],'junk',[0,'Work',12]]}}");
        // A book line is "id:name", with " [value]" from the column named ' Phone' when the third
        // argument is true. That column is found only because field names are trimmed and matched
        // without regard to case. The 'junk' entry is skipped.
        QStringList books;
        TAnswer a = ParseAddressBookList(answer, books, true);
        QVERIFY(a.ok);
        QCOMPARE(books, QStringList({"11:Friends [3]", "12:Work [0]"}));
        // Reusing books gives exactly two lines again, so the call replaces the list's contents
        // and does not append to them.
        QVERIFY(ParseAddressBookList(answer, books, false).ok);
        QCOMPARE(books, QStringList({"11:Friends", "12:Work"}));

        // Dates in TPhoneBookList rows are shifted by UserOffset: 180 minutes turns 10:00 into
        // 13:00.
        TimeZones.UserOffset = 180;
        TPhoneBookList list;
        QVERIFY(ParseAddressBooks(answer, list).ok);
        // Cells are reordered into id, name, description, Phone, exceptions and date whatever the
        // order of fields. The short row [0,'Work',12] leaves description, exceptions and date
        // empty.
        QCOMPARE(list.Row(0), QStringList({"11", "Friends", "d", "3", "0", "2024-05-01 13:00:00"}));
        QCOMPARE(list.Row(1), QStringList({"12", "Work", "", "0", "", ""}));

        // No books: the initial code and no success.
        a = ParseAddressBooks(JB("{'result':{'fields':['id'],'data':[]}}"), list);
        // An empty data array counts as a failure with code -413, not an empty success, and it
        // clears the list.
        QCOMPARE(a.code, -413);
        QVERIFY(!a.ok);
        QCOMPARE(list.Count(), 0);
        // With no fields member, the list variant answers -420.
        QCOMPARE(ParseAddressBookList(JB("{'result':{'data':[]}}"), books, false).code, -420);
        // A column the fields do not name leaves empty entries.
        QVERIFY(
            ParseAddressBookList(JB("{'result':{'fields':['id'],'data':[[4]]}}"), books, true).ok);
        // With only id named, the name and the bracket value are empty: "4", a colon, an empty
        // name, a space and "[]".
        QCOMPARE(books, QStringList({"4: []"}));
    }

    void phoneList() {
        const QByteArray answer =
            JB("{'result':{'fields':['id','normalPhone','variables','status'],"
               "'data':[[5,'380501112233','Anna',1],['x','380671112233','',0]]}}");
        QStringList lines;
        QList<qint64> ids;
        // true gives lines of "phone;variables;status"; the ids go to their own list in the same
        // order.
        QVERIFY(ParsePhoneList(answer, lines, ids, true).ok);
        QCOMPARE(lines, QStringList({"380501112233;Anna;1", "380671112233;;0"}));
        // The non-numeric id 'x' becomes 0 in the qint64 list, keeping the ids aligned with the
        // lines.
        QCOMPARE(ids, QList<qint64>({5, 0}));
        QVERIFY(ParsePhoneList(answer, lines, ids, false).ok);
        // false drops the status, leaving "phone;variables".
        QCOMPARE(lines.first(), "380501112233;Anna");

        const TAnswer a =
            ParsePhoneList(JB("{'result':{'fields':[],'data':[]}}"), lines, ids, false);
        // An empty table fails with -421 and clears both lists, although the call before filled
        // them.
        QCOMPARE(a.code, -421);
        QVERIFY(lines.isEmpty() && ids.isEmpty());
        // A missing data member gives a different code (-428) from an empty one (-421).
        QCOMPARE(ParsePhoneList(JB("{'result':{'fields':[]}}"), lines, ids, false).code, -428);

        // Straight into rows: variables keep their ";", statuses their own value.
        TPhoneList rows;
        // A stale row shows that parsing starts from an empty list instead of appending to it.
        rows.AddRow({"stale"});
        // Columns are found by name, so putting status first does not move values. Variables keep
        // their ';', the id 'x' becomes "0", and the statuses are kept as written.
        QVERIFY(ParsePhoneList(J("{'result':{'fields':['status','id','normalPhone','variables'],"
                                 "'data':[[1,5,'380501112233','Anna;Kyiv'],[0,'x','380671112233',"
                                 "''],[0,7,'380631112233','Bo'],[1,8,'380',';']]}}")
                                   .toUtf8(),
                               rows)
                    .ok);
        QCOMPARE(rows.Phones, QStringList({"380501112233", "380671112233", "380631112233", "380"}));
        QCOMPARE(rows.Names, QStringList({"Anna;Kyiv", "", "Bo", ";"}));
        QCOMPARE(rows.IDs, QStringList({"5", "0", "7", "8"}));
        QCOMPARE(rows.Status, QStringList({"1", "0", "0", "1"}));
        // An empty table again fails with -421 and leaves the TPhoneList with no rows.
        QCOMPARE(ParsePhoneList(J("{'result':{'fields':[],'data':[]}}").toUtf8(), rows).code, -421);
        QCOMPARE(rows.Count(), 0);
    }

    void exceptionList_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("rows");
        // The service error with code 256 is read as an empty, successful list. Any other error,
        // such as 255, fails with its own code.
        QTest::newRow("no exceptions") << JB("{'error':'Empty','code':256}") << true << 0 << 0;
        QTest::newRow("other error") << JB("{'error':'Denied','code':255}") << false << 255 << 0;
        QTest::newRow("count zero") << JB("{'result':{'count':0}}") << true << 0 << 0;
        // A count that is no number fails with -480 even though data is present.
        QTest::newRow("count not a number")
            << JB("{'result':{'count':'many','data':[]}}") << false << -480 << 0;
        // A non-zero count needs data: a missing member fails with -480, data that is not an array
        // with -479.
        QTest::newRow("no data") << JB("{'result':{'count':2}}") << false << -480 << 0;
        QTest::newRow("data not an array")
            << JB("{'result':{'count':2,'data':{}}}") << false << -479 << 0;
        // The count may be a numeric string. The entry 7 is not an array and is dropped, so three
        // entries give two rows.
        QTest::newRow("rows") << JB("{'result':{'count':'2','data':[[1,'380',"
                                    "'2024-01-01 00:00:00','spam'],[2],7]}}")
                              << true << 0 << 2;
    }
    void exceptionList() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(int, code);
        QFETCH(int, rows);
        TLstExceptions list;
        // The stale row must be gone after every case, including failures, which expect zero rows.
        list.AddRow({"stale"});
        const TAnswer a = ParseExceptionList(answer, list);
        QCOMPARE(a.ok, ok);
        QCOMPARE(a.code, code);
        QCOMPARE(list.Count(), rows);
        if (rows == 2) {
            // JSON texts: strings keep their quotes; the view removes them.
            QCOMPARE(list.Row(0),
                     QStringList({"1", J("'380'"), J("'2024-01-01 00:00:00'"), J("'spam'")}));
            // The one-cell row [2] is padded with empty strings for the three missing columns.
            QCOMPARE(list.Row(1), QStringList({"2", "", "", ""}));
        }
    }

    void campaignList() {
        // Price formatting follows the default QLocale, as the German section below shows, so the
        // test fixes it to C first.
        QLocale::setDefault(QLocale::c());
        TimeZones.UserOffset = 180;
        // Written with escapes instead of J because it needs both kinds of quote: "O\\\\'Neil" is
        // a backslash and an apostrophe in the JSON, and "Sh\\\"op" an escaped double quote. Some
        // columns run short on purpose.
        const QByteArray answer = QByteArrayLiteral(
            "{\"result\":{\"total\":\"120\","
            "\"id\":[1,2,3],\"from\":[\"O\\\\'Neil\",\"Sh\\\"op\"],"
            "\"body\":[\"Hi\",\"Say \\\"yes\\\"\"],"
            "\"status\":[3,\"15\",\"x\"],"
            "\"begindate\":[\"2024-05-01 10:00:00\",\"0000-00-00 00:00:00\"],"
            "\"enddate\":[\"2024-05-01 23:30:00\"],"
            "\"price\":[\"1,5\",2.345,\"n/a\"],\"currency\":[\"UAH\"],"
            "\"sent\":[10,\"4\"],\"delivered\":[9],\"taskname\":[\"List 1\",\"\\\"VIP\\\"\"]}}");
        TLstStatistics list;
        int total = 0;
        QVERIFY(ParseCampaignList(answer, list, total).ok);
        QCOMPARE(total, 120);
        // Three rows because id has three entries; every shorter column is padded to that count.
        QCOMPARE(list.Count(), 3);
        // Row order: id, from, body, status, begin, end, price, currency, sent, delivered, task
        // name. Status 3 reads "Posted", both times move by 180 minutes (23:30 crosses into the
        // next day), and the text price "1,5" prints as "1.50".
        QCOMPARE(list.Row(0),
                 QStringList({"1", "O'Neil", "Hi", "Posted", "2024-05-01 13:00:00",
                              "2024-05-02 02:30:00", "1.50", "UAH", "10", "9", "List 1"}));
        // The sender drops the backslash and the double quote ("O'Neil", "Shop"), unlike the body
        // and task name below.
        QCOMPARE(list.From[1], "Shop");
        // Texts show as they were sent, quotes and all.
        QCOMPARE(list.Body[1], "Say \"yes\"");
        QCOMPARE(list.Taskname[1], "\"VIP\"");
        // An unknown status number is shown as written, and a status that is no number ("x") or
        // missing reads "Awaiting moderation".
        QCOMPARE(list.Status[1], "15");
        QCOMPARE(list.Status[2], "Awaiting moderation");
        QCOMPARE(list.SentDate[1], "0000-00-00 00:00:00");
        // A JSON number price keeps the digits written (2.345, not rounded to two places). Text
        // that is no number, such as n/a, is shown unchanged.
        QCOMPARE(list.Price[1], "2.345");
        QCOMPARE(list.Price[2], "n/a");
        // sent given as a JSON string is handed on as JSON text with its quotes, while the number
        // 10 stays bare.
        QCOMPARE(list.Sent[1], J("'4'"));
        // Columns the answer lacks stay aligned with empty entries.
        QCOMPARE(list.Row(2),
                 QStringList({"3", "", "", "Awaiting moderation", "", "", "n/a", "", "", "", ""}));

        // Under German, the text price '3' is formatted as "3,00". A total of 1.5 is no whole
        // number, so total is 0 while the answer is still ok.
        QLocale::setDefault(QLocale(QLocale::German));
        QVERIFY(ParseCampaignList(JB("{'result':{'total':1.5,'price':['3']}}"), list, total).ok);
        QCOMPARE(list.Price[0], "3,00");
        QCOMPARE(total, 0);
        // The C locale is restored before the last check and the tests after.
        QLocale::setDefault(QLocale::c());
        // result as an array instead of an object fails with -480.
        QCOMPARE(ParseCampaignList(JB("{'result':[]}"), list, total).code, -480);
    }

    // A row is an entry of the id column: a longer other column adds none.
    void skewedColumns() {
        // The body column has four entries but id only two, so the count and every column stop at
        // two.
        TLstStatistics campaigns;
        int total = 0;
        QVERIFY(ParseCampaignList(JB("{'result':{'id':[1,2],'body':['a','b','c','d']}}"), campaigns,
                                  total)
                    .ok);
        QCOMPARE(campaigns.Count(), 2);
        QCOMPARE(campaigns.Body, QStringList({"a", "b"}));
        // Delivery rows follow id as well: one id with three phones gives one row, and the empty
        // date and status arrays are padded to it.
        TLstStatistics2 messages;
        QVERIFY(ParseDeliveryStats(JB("{'result':{'phone':['1','2','3'],'sentdate':[],"
                                      "'donedate':[],'status':[],'id':[9]}}"),
                                   messages)
                    .ok);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Phone, QStringList({"1"}));
    }

    // Rows are taken while the answer is read: whatever the order of its parts,
    // a failure after the rows, repeated members or broken text, the outcome is
    // that of the whole answer, the last of a repeated member counting.
    void phoneListShapes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QStringList>("ids");
        const QStringList none;
        const auto row = [](const char* name, const QByteArray& answer, int code,
                            const QStringList& phones, const QStringList& ids) {
            QTest::newRow(name) << answer << code << phones << ids;
        };
        // Member order does not matter: data read before fields is still mapped by the fields that
        // come later.
        row("data before fields",
            JB("{'result':{'data':[[7,'380501'],[8,'380502']],'fields':['id','normalPhone']}}"), 0,
            {"380501", "380502"}, {"7", "8"});
        // A nested object's own fields member does not replace result's fields, so column 0 is the
        // phone here.
        row("other fields after the table",
            JB("{'result':{'data':[[1,'2']],'fields':['normalPhone','id'],"
               "'x':{'fields':['id','normalPhone']}}}"),
            0, {"1"}, {"2"});
        // When fields repeats, the last one counts, so [7,'380501'] reads id 7 and phone 380501.
        row("fields again after data",
            JB("{'result':{'fields':['normalPhone','id'],'data':[[7,'380501']],"
               "'fields':['id','normalPhone']}}"),
            0, {"380501"}, {"7"});
        // A repeated data member replaces the earlier rows; nothing from the first one remains.
        row("data repeated",
            JB("{'result':{'fields':['id','normalPhone'],'data':[[1,'380501']],"
               "'data':[[2,'380502'],[3,'380503']]}}"),
            0, {"380502", "380503"}, {"2", "3"});
        // A second result replaces the first entirely. With no id column there, the id is "0".
        row("result repeated",
            JB("{'result':{'fields':['id','normalPhone'],'data':[[1,'380501']]},"
               "'result':{'fields':['normalPhone'],'data':[['380509']]}}"),
            0, {"380509"}, {"0"});
        // An error after valid rows fails with the service's code 17 and keeps none of those rows.
        row("error after the rows",
            JB("{'result':{'fields':['id','normalPhone'],'data':[[1,'380501']]},"
               "'error':'Busy','code':17}"),
            17, none, none);
        // data turned into a string fails with -428, the missing-data code seen in phoneList.
        row("data turned into text", JB("{'result':{'fields':['id'],'data':[[1]],'data':'none'}}"),
            -428, none, none);
        // Truncated JSON fails with -427, the code for an answer that is not JSON, and keeps no
        // rows.
        row("broken after the rows",
            JB("{'result':{'fields':['id','normalPhone'],'data':[[1,'380501'],"), -427, none, none);
        // A leading byte order mark is skipped. Only id is named, so the phone cell is empty.
        row("byte order mark", "\xEF\xBB\xBF" + JB("{'result':{'fields':['id'],'data':[[4]]}}"), 0,
            {""}, {"4"});
        // An invalid byte becomes U+FFFD inside the cell instead of failing the answer.
        row("broken UTF-8 in a cell",
            JB("{'result':{'fields':['id','normalPhone'],'data':[[1,'38\xFF"
               "0']]}}"),
            0, {QStringLiteral("38\uFFFD0")}, {"1"});
    }
    void phoneListShapes() {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        QFETCH(QStringList, phones);
        QFETCH(QStringList, ids);
        TPhoneList rows;
        const TAnswer a = ParsePhoneList(answer, rows);
        QCOMPARE(a.code, code);
        // ok must be exactly code == 0 for these shapes, including the rows whose code comes from
        // the service.
        QCOMPARE(a.ok, code == 0);
        QCOMPARE(rows.Phones, phones);
        QCOMPARE(rows.IDs, ids);
        // Status is padded to the row count even when no status field is named.
        QCOMPARE(rows.Status.size(), phones.size());
        // The same answer read as text gives the same rows.
        QStringList lines;
        QList<qint64> numbers;
        // The text-line overload must agree: the same code, and each line's first ';' field is the
        // phone the column form gave.
        QCOMPARE(ParsePhoneList(answer, lines, numbers, false).code, code);
        QCOMPARE(lines.size(), phones.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(lines[i].section(u';', 0, 0), phones[i]);
    }

    void deliveryShapes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QStringList>("statuses");
        const QStringList none;
        const auto row = [](const char* name, const char* answer, int code,
                            const QStringList& phones, const QStringList& statuses) {
            QTest::newRow(name) << JB(answer) << code << phones << statuses;
        };
        // Columns in alphabetical order map by name; status words are translated, SENT to Sent and
        // SPAM to Spam.
        row("columns in name order",
            "{'result':{'donedate':['',''],'id':[1,2],'phone':['380501','380502'],"
            "'sentdate':['',''],'status':['SENT','SPAM']}}",
            0, {"380501", "380502"}, {"Sent", "Spam"});
        // When phone repeats, the last one counts, and the empty date arrays are padded to the
        // single id.
        row("column repeated",
            "{'result':{'phone':['1'],'sentdate':[],'donedate':[],'status':['SENT'],"
            "'phone':['380509'],'id':[5]}}",
            0, {"380509"}, {"Sent"});
        // status replaced by a string fails with -456, the code deliveryStats gets for empty
        // columns with no id.
        row("column turned into text",
            "{'result':{'phone':['1'],'sentdate':[],'donedate':[],'status':['SENT'],'id':[5],"
            "'status':'x'}}",
            -456, none, none);
        // Statuses that are not strings are kept as compact JSON text, such as {"a":2}, after the
        // second result replaced the first.
        row("result repeated",
            "{'result':{'phone':['1'],'sentdate':[],'donedate':[],'status':[],'id':[5]},"
            "'result':{'phone':['2','3'],'sentdate':[],'donedate':[],'status':[[1],{'a':2}],"
            "'id':[6,7]}}",
            0, {"2", "3"}, {"[1]", "{\"a\":2}"});
        // The service's code may come as text ('30'); it fails the answer and drops the rows
        // already read.
        row("error after the rows",
            "{'result':{'phone':['1'],'sentdate':[],'donedate':[],'status':[],'id':[5]},"
            "'error':'Gone','code':'30'}",
            30, none, none);
        // Truncated input gives -458, the delivery decoder's code for an answer that is not JSON.
        row("broken after the rows",
            "{'result':{'phone':['1'],'sentdate':[],'donedate':[],'status':[],'id':[5]", -458, none,
            none);
    }
    void deliveryShapes() {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        QFETCH(QStringList, phones);
        QFETCH(QStringList, statuses);
        TLstStatistics2 list;
        // The stale row must be gone in every case, since failures expect no phones.
        list.AddRow({"stale"});
        const TAnswer a = ParseDeliveryStats(answer, list);
        QCOMPARE(a.code, code);
        QCOMPARE(list.Phone, phones);
        QCOMPARE(list.Status, statuses);
        // Columns() yields a member pointer for each column, so every column, not only the two
        // compared, must hold one entry per row.
        for (const auto column : TLstStatistics2::Columns())
            QCOMPARE((list.*column).size(), phones.size());
        // The statuses alone come from the same shapes the same way.
        QStringList raw{"stale"};
        // ParseDeliveryStatuses must reach the same code and count from the same shapes. Its raw
        // statuses map through DeliveryStatusText to the translated ones.
        QCOMPARE(ParseDeliveryStatuses(answer, raw).code, code);
        QCOMPARE(raw.size(), statuses.size());
        for (qsizetype i = 0; i < raw.size(); ++i)
            QCOMPARE(DeliveryStatusText(raw.at(i)), statuses.at(i));
    }

    // List answers are read from their bytes as they come, keeping only the
    // cells their rows show: hostile shapes decode as the whole answer would.
    // A number written with more than 4096 characters is no number there.
    void hostileListAnswers_data() {
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<QStringList>>("rows");
        // A 1 MB string, far larger than any real cell, for the one-huge-string case.
        const QByteArray huge(1 << 20, 'x');
        // 5001 characters, past the 4096-character limit named above, so this text is no number.
        const QByteArray longNumber = QByteArray(5000, '0') + '5';
        const auto row = [](const char* name, const char* decoder, const QByteArray& answer,
                            int code, const QList<QStringList>& rows = {}) {
            QTest::newRow(name) << decoder << answer << code << rows;
        };
        // A column the fields do not use may hold a value 1000 levels deep; it is skipped and the
        // row still reads "1:A [3]".
        row("deep value in a column not asked for", "books",
            JB("{'result':{'fields':['x','id','name','phone'],'data':[[") + Nested(1000) +
                JB(",1,'A',3]]}}"),
            0, {{"1:A [3]"}});
        row("array where a name goes", "books",
            JB("{'result':{'fields':['id','name'],'data':[[1,[[{'a':'\\u00e9'}],[]]]]}}"), 0,
            {{QStringLiteral("1:[[{\"a\":\"\u00e9\"}],[]] []")}});
        // 1024 levels in a cell goes past the depth the reader accepts, and the answer fails with
        // -418, the books decoder's not-JSON code.
        row("nested deeper than any answer", "books",
            JB("{'result':{'fields':['id'],'data':[[1,") + Nested(1024) + "]]}}", -418);
        // The 1 MB string is taken whole as the phone; the row layout is phone, name, id, status.
        row("one huge string", "phones",
            JB("{'result':{'fields':['normalPhone','id'],'data':[['") + huge + JB("',5]]}}"), 0,
            {{QString::fromLatin1(huge), "", "5", ""}});
        // Entries that are not arrays (7, an object, a string, null) are dropped; only the last
        // entry becomes a row.
        row("rows that are no arrays", "phones",
            JB("{'result':{'fields':['id','normalPhone'],'data':[7,{'id':1},'x',null,[2,'3805']]}"
               "}"),
            0, {{"3805", "", "2", ""}});
        // Field names that are not strings take up positions but match nothing, while '
        // normalphone ' is trimmed and matched without regard to case. id is then unnamed and
        // reads "0".
        row("fields that are no names", "phones",
            JB("{'result':{'fields':[['id'],{'id':1},5,' normalphone '],'data':[[1,2,3,'380']]}}"),
            0, {{"380", "", "0", ""}});
        // A campaign row follows id even when body and total come first and body is longer: one
        // id, one row.
        row("ids after a longer column", "campaigns",
            JB("{'result':{'body':['a','b','c'],'total':3,'id':[7]}}"), 0,
            {{"7", "", "a", "Awaiting moderation", "", "", "", "", "", "", ""}});
        // An id column that is an object still gives one row, with an empty id. The status given
        // as the bare number 3 leaves the default text.
        row("a column that is an object", "campaigns",
            JB("{'result':{'id':{'0':1},'body':['a'],'status':3}}"), 0,
            {{"", "", "a", "Awaiting moderation", "", "", "", "", "", "", ""}});
        // Arrays and objects in cells are kept as compact JSON text, such as "[1,{\"a\":true}]"
        // and "{}".
        row("arrays in cells", "campaigns", JB("{'result':{'id':[[1,{'a':true}]],'sent':[{}]}}"), 0,
            {{"[1,{\"a\":true}]", "", "", "Awaiting moderation", "", "", "", "", "{}", "", ""}});
        // A trailing incomplete UTF-8 byte becomes U+FFFD instead of failing the answer.
        row("broken UTF-8 in a cell", "campaigns", JB("{'result':{'id':[1],'body':['a\xC3']}}"), 0,
            {{"1", "", QStringLiteral("a\uFFFD"), "Awaiting moderation", "", "", "", "", "", "",
              ""}});
        row("escapes in names and cells", "campaigns",
            JB("{'r\\u0065sult':{'\\u0069d':[[1,{'\\u0061':'\\t'}]],"
               "'body':['a\\'\\u00e9\\ud83d\\ude00']}}"),
            0,
            {{"[1,{\"a\":\"\\t\"}]", "", QStringLiteral("a\"\u00e9\U0001F600"),
              "Awaiting moderation", "", "", "", "", "", "", ""}});
        row("broken UTF-8 around an escape", "phones",
            JB("{'result':{'fields':['normalPhone','id'],'data':[['\xE2\\u00e9\x82',5]]}}"), 0,
            {{QStringLiteral("\uFFFD\u00e9\uFFFD"), "", "5", ""}});
        // A number past any double is no id, and costs no other row.
        row("number past the largest double", "phones",
            JB("{'result':{'fields':['id','normalPhone'],'data':[[1e400,'1'],[2,'3']]}}"), 0,
            {{"1", "", "0", ""}, {"3", "", "2", ""}});
        // In a cell, 1e400 is kept as the text the service wrote, since cells hold its digits.
        row("number past the largest double in a cell", "campaigns",
            JB("{'result':{'id':[1],'sent':[1e400],'body':['a']}}"), 0,
            {{"1", "", "a", "Awaiting moderation", "", "", "", "", "1e400", "", ""}});
        // As the total, -1e400 is no usable number and the whole answer fails with -480.
        row("total past the largest double", "campaigns",
            JB("{'result':{'id':[1],'total':-1e400}}"), -480);
        // A lone surrogate escape, high or low, becomes U+FFFD and keeps the characters around it.
        row("lone surrogate in a cell", "campaigns",
            JB("{'result':{'id':[1],'body':['a\\ud83d'],'taskname':['\\ude00b']}}"), 0,
            {{"1", "", QStringLiteral("a\uFFFD"), "Awaiting moderation", "", "", "", "", "", "",
              QStringLiteral("\uFFFDb")}});
        // A total written with 5001 digits is no number, so the answer fails with -480.
        row("total of 5000 digits", "campaigns",
            JB("{'result':{'id':[1],'total':'") + longNumber + JB("'}}"), -480);
        // Delivery rows follow id too: one id, despite two phones and three statuses, gives one
        // row.
        row("ids after a longer column", "delivery",
            JB("{'result':{'phone':['1','2'],'sentdate':[],'donedate':[],'status':['SENT','SENT',"
               "'SENT'],'id':[9]}}"),
            0, {{"1", "", "", "Sent", "9", ""}});
        // An error after the rows fails the exceptions list with code 17 and keeps none of the
        // rows.
        row("error after the rows", "exceptions",
            JB("{'result':{'count':1,'data':[[1,'380']]},'error':'Busy','code':17}"), 17);
        // A 5001-digit count is no number, giving -480 like the text 'many' in exceptionList.
        row("count of 5000 digits", "exceptions",
            JB("{'result':{'count':'") + longNumber + JB("','data':[[1]]}}"), -480);
        // Entries that are not arrays are dropped. In a long row, cells past the fourth, even one
        // 900 levels deep, are ignored.
        row("rows that are no arrays, long rows", "exceptions",
            JB("{'result':{'count':1,'data':[7,{'a':1},[1,'380','d','r','more',") + Nested(900) +
                "]]}}",
            0, {{"1", J("'380'"), J("'d'"), J("'r'")}});
        // Task entries that are not objects, or that lack an id, are dropped. A repeated id keeps
        // the last value, as JSON text.
        row("entries that are no objects, the last id counts", "tasks",
            JB("{'result':[[1],{'phone':'1'},{'id':2,'phone':[3],'id':'4'}]}"), 0,
            {{J("'4'"), "[3]", "", "", "", "", "", "", "", ""}});
        // A task list cut off after its entries fails with -481 instead of keeping what came.
        row("truncated after the entries", "tasks", JB("{'result':[{'id':1}"), -481);
        // The task result must be an array: an object gives -479.
        row("result an object", "tasks", JB("{'result':{'id':1}}"), -479);
        // A 5001-digit offset is no number and fails the zone list with -474.
        row("offset of 5000 digits", "zones", JB("{'list':{'UTC':'") + longNumber + JB("'}}"),
            -474);
        // A zone named twice keeps its first position but takes the later offset. The row is ID,
        // offset and the name after the last '/'.
        row("zone named twice, the last offset wins", "zones",
            JB("{'list':{'UTC':0,'Europe/Kyiv':7200,'UTC':60}}"), 0,
            {{"UTC", "60", "UTC"}, {"Europe/Kyiv", "7200", "Kyiv"}});
        // Unlike a skipped column, a deeply nested offset fails the whole zone list.
        row("offset nested deep", "zones", JB("{'list':{'UTC':0,'X':") + Nested(1000) + "}}", -474);
    }
    void hostileListAnswers() {
        QFETCH(QString, decoder);
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        QFETCH(QList<QStringList>, rows);
        // Only the first rows[i].size() cells of each row are compared, so expectations may list
        // just the leading columns.
        const TListResult result = ListDecoders().at(decoder)(answer);
        QCOMPARE(result.answer.code, code);
        QCOMPARE(result.answer.ok, code == 0);
        QCOMPARE(result.rows.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(result.rows[i].mid(0, rows[i].size()), rows[i]);
    }

    // The engine's failures come as bare numbers; a long text is one only as a
    // sign and digits around its blanks, read without a copy of it. Code 0: no
    // number, the decoder's own code.
    void bareNumbers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        const QByteArray blanks(100, ' ');
        // CR LF and 100 spaces on either side still count as blanks around the number.
        QTest::newRow("blanks around") << blanks + "599\r\n" + blanks << 599;
        // Blanks outside ASCII count too, so the text still reads as a bare number.
        QTest::newRow("Unicode blanks around")
            << QByteArray("\xC2\xA0\xE2\x80\x83-401\xE3\x80\x80") << -401;
        // One byte order mark at the very start, then a space, still leaves a bare number.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF 500") << 500;
        // A plus sign and 100 leading zeros do not make the number too long, while 100 nines below
        // do.
        QTest::newRow("leading zeros") << "+" + QByteArray(100, '0') + "599" << 599;
        QTest::newRow("too long for a number") << QByteArray(100, '9') << 0;
        // Anything after the blanks other than more blanks means the text is no bare number.
        QTest::newRow("a number and more") << "599" + blanks + "x" << 0;
        // An invalid byte after the number also means no number, so the answer is treated as not
        // JSON.
        QTest::newRow("broken UTF-8 after it") << QByteArray("599 \xFF") << 0;
        // A byte order mark counts only as the very first bytes, not after a blank.
        QTest::newRow("byte order mark after a blank") << QByteArray(" \xEF\xBB\xBF"
                                                                     "599")
                                                       << 0;
        // Only one byte order mark is skipped; the second makes the text no number.
        QTest::newRow("two byte order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                            "599")
                                              << 0;
    }
    void bareNumbers() {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        // These codes match each decoder's notJson column in envelope_data where one exists.
        const std::map<QString, int> notJson = {
            {"books", -418},      {"phones", -427}, {"campaigns", -481}, {"delivery", -458},
            {"exceptions", -481}, {"tasks", -481},  {"zones", -481}};
        for (const auto& [name, decode] : ListDecoders())
            QCOMPARE(decode(answer).answer.code, code != 0 ? code : notJson.at(name));
        // TimeZone receives QString::fromUtf8 of the bytes and must reach the same code, -481
        // being its not-JSON code.
        QCOMPARE(Decoders().at("TimeZone")(QString::fromUtf8(answer)).code,
                 code != 0 ? code : -481);
    }

    // An answer may start with one byte order mark; a second is a character no
    // JSON starts with. Text decoders get what QString::fromUtf8 makes of the
    // bytes, as from the engine.
    void byteOrderMarks_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("json");
        const QByteArray bom("\xEF\xBB\xBF");
        const QByteArray error = JB("{'error':'Busy','code':17}");
        QTest::newRow("none") << error << true;
        QTest::newRow("one") << bom + error << true;
        QTest::newRow("two") << bom + bom + error << false;
        QTest::newRow("one after a blank") << " " + bom + error << false;
    }
    void byteOrderMarks() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, json);
        for (const auto& [name, decode] : ListDecoders()) {
            // Each decoder's not-JSON code is learned by decoding "x" instead of repeating the
            // code tables.
            const int notJson = decode("x").answer.code;
            // A valid envelope carries code 17, so reaching 17 shows the JSON was read.
            QCOMPARE(decode(answer).answer.code, json ? 17 : notJson);
        }
        // The text decoders, excluding those that take bytes, each given what QString::fromUtf8
        // makes of the bytes.
        for (const char* name :
             {"Balance", "PriceByCountry", "SendTypes", "CampaignPrice", "CampaignPriceExt",
              "SendSmsGroup", "CreateCampaign", "AddressBookID", "PhoneID", "Successful",
              "DeleteCampaign", "DelException", "AddException", "TimeZone"}) {
            const Decode& decode = Decoders().at(name);
            const int notJson = decode("x").code;
            QCOMPARE(decode(QString::fromUtf8(answer)).code, json ? 17 : notJson);
        }
    }

    void deliveryStats() {
        // Sent dates move by 180 minutes; done dates are empty arrays and are padded.
        TimeZones.UserOffset = 180;
        const QByteArray answer =
            JB("{'result':{'phone':['380501','380502','380503'],"
               "'sentdate':['2024-05-01 10:00:00','0000-00-00 00:00:00'],'donedate':[],"
               "'status':['DELIVERED','0','WHATEVER'],'id':[7,8,9]}}");
        TLstStatistics2 list;
        QVERIFY(ParseDeliveryStats(answer, list).ok);
        QCOMPARE(list.Count(), 3);
        // The delivery row layout is phone, sent, done, status, id and one more column, empty
        // here.
        QCOMPARE(list.Row(0),
                 QStringList({"380501", "2024-05-01 13:00:00", "", "Delivered", "7", ""}));
        QCOMPARE(list.SentDate[1], "0000-00-00 00:00:00");
        // The status "0" reads "Queue", and an unknown word is kept as written.
        QCOMPARE(list.Status[1], "Queue");
        QCOMPARE(list.Status[2], "WHATEVER");
        // As the service wrote them, for counting: the queue's number too.
        QStringList statuses{"stale"};
        // ParseDeliveryStatuses keeps the words as written and replaces the stale entry.
        QVERIFY(ParseDeliveryStatuses(answer, statuses).ok);
        QCOMPARE(statuses, QStringList({"DELIVERED", "0", "WHATEVER"}));
        // Empty columns with no id fail with -456 and leave no rows.
        const TAnswer a = ParseDeliveryStats(JB("{'result':{'phone':[],'sentdate':[],"
                                                "'donedate':[],'status':[]}}"),
                                             list);
        QCOMPARE(a.code, -456);
        QCOMPARE(list.Count(), 0);
    }

    void deliveryStatusTexts_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("not delivered") << "NOT_DELIVERED"
                                       << "Undelivered";
        QTest::newRow("sent") << "SENT"
                              << "Sent";
        QTest::newRow("invalid") << "INVALID_PHONE_NUMBER"
                                 << "Invalid phone number";
        QTest::newRow("spam") << "SPAM"
                              << "Spam";
        // The lookup matches case exactly: lower-case "delivered" is shown unchanged.
        QTest::newRow("case matters") << "delivered"
                                      << "delivered";
    }
    void deliveryStatusTexts() {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QCOMPARE(DeliveryStatusText(status), text);
    }

    void taskInfo() {
        const QByteArray answer =
            JB("{'result':[{'id':11,'phone':'380501','country':'UA','parts':2,"
               "'sentdate':'2024-05-01 10:00:00','donedate':'0000-00-00 00:00:00',"
               "'price':0.5,'status':'DELIVERED','variable':'x','currency':'USD'},"
               "{'phone':'no id'},5,{'id':'12','price':'0.7'}]}");
        TLstTaskInfo list;
        QVERIFY(ParseTaskInfo(answer, list).ok);
        // The entry without an id and the number 5 are dropped, leaving two rows.
        QCOMPARE(list.Count(), 2);
        // Times pass unchanged: the report window shifts them itself.
        QCOMPARE(list.Row(0), QStringList({"11", "380501", J("'UA'"), "2", "2024-05-01 10:00:00",
                                           "0000-00-00 00:00:00", "0.5", "DELIVERED", "x", "USD"}));
        // String values such as '12' and '0.7' are kept as JSON text with quotes, and absent
        // members are empty.
        QCOMPARE(list.Row(1), QStringList({J("'12'"), "", "", "", "", "", J("'0.7'"), "", "", ""}));
        // A result that is an object, not an array, fails with -479.
        QCOMPARE(ParseTaskInfo(JB("{'result':{}}"), list).code, -479);
    }

    void timeZoneList() {
        TLstTimeZone zones;
        zones.UserZone = "Europe/Kyiv";
        const TAnswer a = ParseTimeZoneList(
            JB("{'list':{'America/Argentina/Buenos_Aires':-10800,'Europe/Kyiv':'7200','UTC':0}}"),
            zones);
        QVERIFY(a.ok);
        // Zones are found by ID because the test does not fix the row order.
        QCOMPARE(zones.Count(), 3);
        const qsizetype i = zones.ID.indexOf("America/Argentina/Buenos_Aires");
        // The name is the last path segment with underscores as spaces.
        QCOMPARE(zones.Name[i], "Buenos Aires");
        QCOMPARE(zones.Offset[i], "-10800");
        const qsizetype k = zones.ID.indexOf("Europe/Kyiv");
        QCOMPARE(zones.Name[k], "Kyiv");
        // A string offset stays JSON text with quotes, while numbers stay bare.
        QCOMPARE(zones.Offset[k], J("'7200'"));
        QCOMPARE(zones.Name[zones.ID.indexOf("UTC")], "UTC");
        QCOMPARE(zones.Caption.size(), 3);
        QCOMPARE(zones.UserZone, "Europe/Kyiv"); // not part of the list
        // The list must be a top-level member: nested under result, it fails with -474.
        QCOMPARE(ParseTimeZoneList(JB("{'result':{'list':{}}}"), zones).code, -474);
    }

    void sendTypes() {
        // Countries and routes keep the service's order (UA before RU here).
        const QString answer =
            J("{'result':{'UA':{'Ukraine':[{'sendType':1,'type':'2','text':'Fast','name':'F',"
              "'isDefault':true},{'sendType':'s2','text':5,'status':false,'errorText':'Closed',"
              "'isHide':true},{'type':'no send type'},7]},"
              "'RU':{'Russia':[{'sendType':3,'type':'1','status':'yes','isDefault':1}]},"
              "'XX':{}}}");
        TSendTypeList list;
        // A stale route from country ZZ shows that the list is cleared before parsing.
        list.New("old", "", false, false, true, "", "", "", "", "ZZ");
        QVERIFY(ParseSendTypes(answer, list).ok);
        // UA yields two routes: the entry without sendType and the bare 7 are dropped, and XX adds
        // none.
        QCOMPARE(list.Count(), 3);
        const TSendType& fast = list[0];
        QCOMPARE(fast.Country, "UA");
        QCOMPARE(fast.CountryName, "Ukraine");
        // Numeric sendType and type become their text, "1" and "2".
        QCOMPARE(fast.SendType, "1");
        QCOMPARE(fast.Type_, "2");
        QCOMPARE(fast.Text, "Fast");
        QCOMPARE(fast.Name, "F");
        // isDefault true also marks the route Selected.
        QVERIFY(fast.Status && fast.Default && fast.Selected && !fast.Hide);
        const TSendType& closed = list[1];
        QCOMPARE(closed.SendType, "s2");
        QCOMPARE(closed.Type_, "");
        // type missing and text as a number both read empty, while the string errorText is kept.
        QCOMPARE(closed.Text, ""); // not a string
        QCOMPARE(closed.ErrorText, "Closed");
        QVERIFY(!closed.Status && !closed.Default && closed.Hide);
        const TSendType& ru = list[2];
        QCOMPARE(ru.Country, "RU");
        QVERIFY(!ru.Status && !ru.Default); // only JSON true counts

        // An answer with no routes fails with -474 and clears the list.
        const TAnswer none = ParseSendTypes(J("{'result':{'XX':{}}}"), list);
        QVERIFY(!none.ok);
        QCOMPARE(none.code, -474);
        QCOMPARE(list.Count(), 0);
    }

    void campaignPriceExtAccumulates() {
        TOperatorsList list;
        const QString first =
            J("{'result':{'price':1.5,'count':2,'parts':1,'currency':'UAH',"
              "'isExistGateway':['UA'],'warnings':['Night time','Long text'],"
              "'details':[{'country':'UA','opID':10,'opName':'Kyiv','count':2,'amount':1.5,"
              "'sendType':2}]}}");
        const QString second =
            J("{'result':{'price':2.25,'count':3,'parts':2,"
              "'isExistGateway':['UA','RU'],'warnings':['Night time'],"
              "'details':[{'country':'UA','opID':10,'count':3,'amount':2.25,'sendType':'1'},"
              "{'country':'RU','opID':10},{'country':'UA'}]}}");
        // Two answers add up: prices 1.5 + 2.25 = 3.75 and counts 2 + 3 = 5.
        QVERIFY(ParseCampaignPriceExt(first, list).ok);
        QVERIFY(ParseCampaignPriceExt(second, list).ok);
        QCOMPARE(list.Price, 3.75);
        QCOMPARE(list.SmsCount, 5);
        QCOMPARE(list.Parts, 2);
        // The second answer has no currency, so the first one's UAH stays.
        QCOMPARE(list.Currency, "UAH");
        QVERIFY(list.IsExistGateway);
        // Gateways and warnings are merged without duplicates, in first-seen order.
        QCOMPARE(list.Gateways, QStringList({"UA", "RU"}));
        QCOMPARE(list.Warnings, QStringList({"Night time", "Long text"}));
        // Operators merge by country and opID: the two UA/10 lines become one, RU/10 stays
        // separate, and the UA line without opID is a third.
        QCOMPARE(list.Count(), 3);
        const TOperator& kyiv = list.GetItem(0);
        QCOMPARE(kyiv.SmsCount, 5);
        QCOMPARE(kyiv.Amount, 3.75);
        QCOMPARE(kyiv.SendType, "2"); // the first line's route stays
        QCOMPARE(list.GetItem(1).Country, "RU");
        // A line without opID gets OperatorID -1.
        QCOMPARE(list.GetItem(2).OperatorID, -1);

        // An answer without a price fails with -474 and adds nothing: SmsCount stays 5.
        const TAnswer noPrice = ParseCampaignPriceExt(J("{'result':{'count':1}}"), list);
        QVERIFY(!noPrice.ok);
        QCOMPARE(noPrice.code, -474);
        QCOMPARE(list.SmsCount, 5);
    }

    // Numbers keep the digits the service wrote, wherever a value or a JSON
    // text is handed on.
    void numbersAsWritten_data() {
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        // 100.50 keeps its trailing zero instead of becoming 100.5.
        QTest::newRow("balance") << "Balance"
                                 << J("{'result':{'balance_currency':100.50,'currency':'USD'}}")
                                 << "100.50 USD";
        QTest::newRow("price") << "CampaignPrice" << J("{'result':{'price':0.10}}") << "0.10";
        QTest::newRow("send") << "SendSmsGroup"
                              << J("{'result':{'id':12,'price':1.50,'currency':'USD'}}")
                              << "12;1.50 USD";
        QTest::newRow("campaign") << "CreateCampaign" << J("{'result':{'id':5,'price':3.00}}")
                                  << "5;3.00";
        // An id past 64 bits is handed on as its digits, with no conversion to a number.
        QTest::newRow("id beyond 64 bits") << "AddressBookID"
                                           << J("{'result':{'addressbook_id':"
                                                "123456789012345678901234}}")
                                           << "123456789012345678901234";
        // The exponent form is kept as written, not as 100.
        QTest::newRow("exponent") << "PhoneID" << J("{'result':{'phone_id':1.0E2}}") << "1.0E2";
    }
    void numbersAsWritten() {
        QFETCH(QString, decoder);
        QFETCH(QString, answer);
        QFETCH(QString, text);
        const TAnswer result = Decoders().at(decoder)(answer);
        QVERIFY(result.ok);
        QCOMPARE(result.text, text);
    }

    void numbersAsWrittenInLists() {
        TLstTaskInfo tasks;
        // List cells keep the written digits too: 7.0, 0.10 and 2.0.
        QVERIFY(ParseTaskInfo(JB("{'result':[{'id':7.0,'price':0.10,'parts':2.0}]}"), tasks).ok);
        QCOMPARE(tasks.Row(0).at(0), "7.0");
        QCOMPARE(tasks.Price[0], "0.10");
        QCOMPARE(tasks.Parts[0], "2.0");
        TLstTimeZone zones;
        // A zone offset of 2.50 is shown as "2.50".
        QVERIFY(ParseTimeZoneList(JB("{'list':{'Europe/Kyiv':2.50}}"), zones).ok);
        QCOMPARE(zones.Row(0).at(1), "2.50");
    }

    // Only numbers count: a price, count or part count sent as text does not.
    void campaignPriceExtNumbersOnly_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("price");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("parts");
        // Each row follows the baseline of price 1, count 4 and parts 2. A price given as text
        // fails the answer, and the totals stay unchanged.
        QTest::newRow("price as text") << J("{'result':{'price':'2.5','count':1,'parts':3}}")
                                       << false << 1.0 << qint64(4) << qint64(2);
        // A count as text is ignored while the price adds: 1 + 0.5 = 1.5, and the count stays 4.
        QTest::newRow("count as text")
            << J("{'result':{'price':0.5,'count':'3'}}") << true << 1.5 << qint64(4) << qint64(2);
        QTest::newRow("parts as text")
            << J("{'result':{'price':0.5,'parts':'7'}}") << true << 1.5 << qint64(4) << qint64(2);
        // All numbers: price 1.5, count 4 + 1 = 5, and parts 3.
        QTest::newRow("all numbers") << J("{'result':{'price':0.5,'count':1,'parts':3}}") << true
                                     << 1.5 << qint64(5) << qint64(3);
        // Numbers that are no numbers fail the part and add nothing to the totals.
        const auto unchanged = [](const char* name, const char* answer) {
            QTest::newRow(name) << J(answer) << false << 1.0 << qint64(4) << qint64(2);
        };
        unchanged("price negative", "{'result':{'price':-0.5,'count':1}}");
        unchanged("count an object", "{'result':{'price':0.5,'count':{'n':1}}}");
        unchanged("count negative", "{'result':{'price':0.5,'count':-2}}");
        unchanged("parts an array", "{'result':{'price':0.5,'parts':[3]}}");
        // One bad operator line fails the whole answer, even after a good UA line.
        unchanged("operator amount an object",
                  "{'result':{'price':0.5,'count':1,'details':[{'country':'UA','amount':1},"
                  "{'country':'RU','amount':{}}]}}");
        unchanged("operator count NaN",
                  "{'result':{'price':0.5,'details':[{'country':'UA','count':'NaN'}]}}");
        unchanged("operator amount negative",
                  "{'result':{'price':0.5,'details':[{'country':'UA','amount':-1}]}}");
        unchanged("operator id an array",
                  "{'result':{'price':0.5,'details':[{'country':'UA','opID':[10]}]}}");
        // Operator numbers that are absent or given as text are ignored without failing the
        // answer.
        QTest::newRow("operator numbers absent or as text")
            << J("{'result':{'price':0.5,'details':[{'country':'UA'},"
                 "{'country':'RU','opID':'7','count':'2','amount':'0,5'}]}}")
            << true << 1.5 << qint64(4) << qint64(2);
    }
    void campaignPriceExtNumbersOnly() {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(double, price);
        QFETCH(qint64, count);
        QFETCH(qint64, parts);
        TOperatorsList list;
        // A baseline answer that every row then adds to or must leave unchanged.
        QVERIFY(ParseCampaignPriceExt(J("{'result':{'price':1,'count':4,'parts':2}}"), list).ok);
        const TAnswer result = ParseCampaignPriceExt(answer, list);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.code, ok ? 0 : -474);
        QCOMPARE(list.Price, price);
        QCOMPARE(list.SmsCount, count);
        QCOMPARE(list.Parts, parts);
        // An operator per line of the answer, none from a failed one.
        QCOMPARE(list.Count(), ok ? answer.count("country") : 0);
    }

    void serviceTime_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("local");
        // The zero date is left as is instead of being shifted.
        QTest::newRow("no date") << "0000-00-00 00:00:00" << 180 << "0000-00-00 00:00:00";
        QTest::newRow("east") << "2024-05-01 10:00:00" << 180 << "2024-05-01 13:00:00";
        // A westward offset of -300 minutes crosses midnight into the previous year.
        QTest::newRow("west over midnight")
            << "2024-01-01 02:15:00" << -300 << "2023-12-31 21:15:00";
        // The +330 offset crosses into a leap day.
        QTest::newRow("half hour zone") << "2024-02-28 23:00:00" << 330 << "2024-02-29 04:30:00";
        // Single-digit parts are accepted and padded to two digits in the output.
        QTest::newRow("single digits") << "2024-5-1 9:05:00" << 0 << "2024-05-01 09:05:00";
        // A time without seconds is accepted and printed with ":00".
        QTest::newRow("no seconds") << "2024-05-01 10:00" << 60 << "2024-05-01 11:00:00";
        // Text that is no valid time, including a day or hour that does not exist, comes back
        // unchanged.
        QTest::newRow("not a time") << "yesterday" << 60 << "yesterday";
        QTest::newRow("no such day") << "2024-02-30 10:00:00" << 60 << "2024-02-30 10:00:00";
        QTest::newRow("no such hour") << "2024-02-01 24:00:00" << 60 << "2024-02-01 24:00:00";
        // Shifts across the 1970 boundary work in both directions.
        QTest::newRow("before 1970") << "1969-12-31 23:30:00" << 60 << "1970-01-01 00:30:00";
        QTest::newRow("into 1969") << "1970-01-01 00:10:00" << -60 << "1969-12-31 23:10:00";
        // Years past 9999 are printed with five digits.
        QTest::newRow("into year 10000") << "9999-12-31 23:30:00" << 60 << "10000-01-01 00:30:00";
        // The empty string stays empty.
        QTest::newRow("empty") << "" << 60 << "";
    }
    void serviceTime() {
        QFETCH(QString, time);
        QFETCH(int, offset);
        QFETCH(QString, local);
        QCOMPARE(ServiceTimeToLocal(time, offset), local);
    }

    void serviceNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("point") << "12.5" << true << 12.5;
        // A comma is accepted as the decimal separator, but both separators together are refused.
        QTest::newRow("comma") << "12,5" << true << 12.5;
        QTest::newRow("both") << "1,234.5" << false << 0.0;
        // Surrounding blanks are trimmed; text that is no number and "inf" give no value.
        QTest::newRow("blanks") << " 3 " << true << 3.0;
        QTest::newRow("text") << "abc" << false << 0.0;
        QTest::newRow("not finite") << "inf" << false << 0.0;
    }
    void serviceNumber() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const std::optional<double> number = ServiceNumber(text);
        QCOMPARE(number.has_value(), valid);
        if (valid)
            QCOMPARE(*number, value);
    }

    // A huge answer decodes row for row, without quadratic steps or a crash.
    void longDeliveryList() {
        // 200000 rows, so a step that costs more per row as the list grows would show up as a slow
        // run.
        constexpr int rows = 200000;
        QString phones, dates, statuses, ids;
        for (int i = 0; i < rows; ++i) {
            const QString sep = i ? QStringLiteral(",") : QString();
            phones += sep + u'"' + QString::number(380500000000LL + i) + u'"';
            dates += sep + QStringLiteral("\"2024-05-01 10:00:00\"");
            statuses += sep + QStringLiteral("\"SENT\"");
            ids += sep + QString::number(i);
        }
        // %2 fills both sentdate and donedate with the same dates.
        const QString answer = QStringLiteral("{\"result\":{\"phone\":[%1],\"sentdate\":[%2],"
                                              "\"donedate\":[%2],\"status\":[%3],\"id\":[%4]}}")
                                   .arg(phones, dates, statuses, ids);
        TLstStatistics2 list;
        QVERIFY(ParseDeliveryStats(answer.toUtf8(), list).ok);
        QCOMPARE(list.Count(), rows);
        QCOMPARE(list.ID.last(), QString::number(rows - 1));
        // Speed gets an entry for every row even though the answer has no such member.
        QCOMPARE(list.Speed.size(), rows);
    }

    // A campaign's status in the words of each language: a stopped campaign is
    // "Paused", not the command "Pause".
    void campaignStatusText_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << "English"
                                 << "8"
                                 << "Paused";
        QTest::newRow("Russian") << "Russian"
                                 << "8"
                                 << "Приостановлено";
        // Each language file gives its own word for status 8.
        QTest::newRow("Ukrainian") << "Ukrainian"
                                   << "8"
                                   << "Призупинено";
        // An unknown status number is shown as the number itself.
        QTest::newRow("unknown number") << "English"
                                        << "11"
                                        << "11";
    }
    void campaignStatusText() {
        QFETCH(QString, language);
        QFETCH(QString, status);
        QFETCH(QString, text);
        // Points the global LangFileName at the language's file; CampaignStatusText then answers
        // in that language.
        LangFileName = LanguageFilePath(language);
        QVERIFY(!LangFileName.isEmpty());
        QCOMPARE(CampaignStatusText(status), text);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstDecoders)
#include "tst_decoders.moc"
