/*
 * Maps each command-line action name to a table entry holding the inputs it accepts, a builder
 * that turns those inputs into a request form (or refuses with a reason), and a decoder that turns
 * the service's raw answer into a TCliOutput: the decoded answer plus tab-separated rows. Decoders
 * flatten records through Row and Cell, so each value stays in one cell. The table is built once,
 * on the first call to Actions, and lives for the rest of the run. FindCliAction and
 * CliActionNames are the only ways in, and both read that same table.
 */
#include "cli/cliactions.h"

#include "cli/clioutput.h"
#include "core/errortexts.h"
#include "service/actions/api3_actions.h"
#include "service/api3_key.h"
#include "service/records.h"
#include "service/sendtypes.h"

#include <vector>

namespace {

// A value printed in a row: its tabs and line breaks would split the row, its
// other control characters reach the terminal.
QString Cell(QString value) {
    // "\r\n" is replaced first so a Windows line break becomes one space, not two; for example
    // "a\r\nb\tc" becomes "a b c" before EscapeControls sees it.
    return EscapeControls(value.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                              .replace(u'\r', u' ')
                              .replace(u'\n', u' ')
                              .replace(u'\t', u' '));
}

QString Row(const QStringList& values) {
    // Every value goes through Cell, so tabs inside a value can never be confused with the
    // separators added by join.
    QStringList cells;
    for (const QString& value : values)
        cells.append(Cell(value));
    return cells.join(u'\t');
}

template <typename Record> QStringList Rows(const Record& record) {
    QStringList rows;
    // Works for any record type that offers Count and a Row(i) returning a QStringList; the rows
    // come out in the record's own order.
    for (qsizetype i = 0; i < record.Count(); ++i)
        rows.append(Row(record.Row(i)));
    return rows;
}

// Decoders whose only output is their text; their answers are small.
std::function<TCliOutput(const QByteArray&)> Text(TAnswer (*decoder)(const QString&)) {
    // Bytes are read as UTF-8 before the text decoder runs, and no rows are ever produced.
    return [decoder](const QByteArray& answer) {
        return TCliOutput{decoder(QString::fromUtf8(answer)), {}};
    };
}

TCliOutput Balance(const QByteArray& answer) {
    // Only the returned answer is kept; the balance and currency out-parameters are dropped.
    QString balance, currency;
    return {ParseBalance(QString::fromUtf8(answer), balance, currency), {}};
}

// The service's verdict "false" is a refusal without a reason, not an error
// with code 0.
TCliOutput DelException(const QByteArray& answer) {
    TCliOutput out{ParseDelException(QString::fromUtf8(answer)), {}};
    // For example, the answer "false" decodes as not ok, code 0 and text "false", which becomes
    // kRefusedNoCode with an empty text.
    if (!out.answer.ok && out.answer.code == 0 && out.answer.text == u"false")
        out.answer = {false, kRefusedNoCode, {}};
    return out;
}

TCliOutput PriceByCountry(const QByteArray& answer) {
    QString credits, currency;
    return {ParsePriceByCountry(QString::fromUtf8(answer), credits, currency), {}};
}

// The totals, then one row per operator and one per warning.
TCliOutput PriceExt(const QByteArray& answer) {
    TOperatorsList list;
    // Totals and rows are added only on success; a failed answer goes out with its decoded text
    // and no rows.
    TCliOutput out{ParseCampaignPriceExt(QString::fromUtf8(answer), list), {}};
    if (!out.answer.ok)
        return out;
    // The answer's text becomes price and currency joined by a space; for example a Price of 3.5
    // and a Currency of "EUR" give "3.5 EUR".
    out.answer.text = QStringLiteral("%1 %2").arg(list.Price).arg(list.Currency);
    // The first column names each row's kind ("total", "operator" or "warning"), so a reader can
    // tell the three row shapes apart.
    out.rows.append(
        Row({QStringLiteral("total"), QString::number(list.Price), QString::number(list.SmsCount),
             QString::number(list.Parts), list.Currency}));
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const TOperator& op = list.GetItem(i);
        out.rows.append(Row({QStringLiteral("operator"), op.Country, op.OperatorName,
                             QString::number(op.OperatorID), QString::number(op.SmsCount),
                             op.SendType, QString::number(op.Amount)}));
    }
    for (const QString& warning : list.Warnings)
        out.rows.append(Row({QStringLiteral("warning"), warning}));
    return out;
}

TCliOutput SendTypes(const QByteArray& answer) {
    TSendTypeList list;
    TCliOutput out{ParseSendTypes(QString::fromUtf8(answer), list), {}};
    // Boolean columns print as "1" or "0".
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // Rows are built from whatever the list holds, even when the decoded answer is a failure.
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const TSendType& type = list.GetItem(i);
        out.rows.append(
            Row({type.Country, type.CountryName, type.SendType, type.Type_, type.Name, type.Text,
                 flag(type.Status), type.ErrorText, flag(type.Default), flag(type.Hide)}));
    }
    return out;
}

TCliOutput AddressBooks(const QByteArray& answer) {
    TPhoneBookList books;
    // This decoder, like the other record decoders below, takes the raw bytes rather than UTF-8
    // text.
    const TAnswer decoded = ParseAddressBooks(answer, books);
    return {decoded, Rows(books)};
}

TCliOutput Phones(const QByteArray& answer) {
    QStringList lines;
    QList<qint64> ids;
    // The last argument, true, is passed on to ParsePhoneList unchanged.
    TCliOutput out{ParsePhoneList(answer, lines, ids, true), {}};
    for (qsizetype i = 0; i < lines.size(); ++i)
        out.rows.append(Row({QString::number(ids.value(i)), lines.at(i)}));
    return out;
}

TCliOutput Delivery(const QByteArray& answer) {
    TLstStatistics2 list;
    const TAnswer decoded = ParseDeliveryStats(answer, list);
    return {decoded, Rows(list)};
}

TCliOutput TaskInfo(const QByteArray& answer) {
    TLstTaskInfo list;
    const TAnswer decoded = ParseTaskInfo(answer, list);
    return {decoded, Rows(list)};
}

TCliOutput CampaignList(const QByteArray& answer) {
    TLstStatistics list;
    int total = 0;
    // Rows are built whether or not decoding succeeded.
    TCliOutput out{ParseCampaignList(answer, list, total), Rows(list)};
    // On failure the text is the service's message.
    if (out.answer.code == 0)
        out.answer.text = QString::number(total);
    return out;
}

TCliOutput Exceptions(const QByteArray& answer) {
    TLstExceptions list;
    const TAnswer decoded = ParseExceptionList(answer, list);
    return {decoded, Rows(list)};
}

TCliOutput TimeZoneList(const QByteArray& answer) {
    TLstTimeZone zones;
    const TAnswer decoded = ParseTimeZoneList(answer, zones);
    return {decoded, Rows(zones)};
}

// An integer input; not given: fallback.
bool Integer(const TCliInputs& in, const QString& name, qint32 fallback, qint32& value,
             QString* refusal) {
    // An absent input is not an error: the fallback is used and no refusal is set.
    if (!in.Has(name)) {
        value = fallback;
        return true;
    }
    bool ok = false;
    // For example "12x" fails to convert, so refusal becomes "from must be an integer" and false
    // is returned.
    value = in.Value(name).toInt(&ok);
    if (!ok)
        *refusal = QStringLiteral("%1 must be an integer").arg(name);
    return ok;
}

// Appended to the input lists of sendSmsGroup and createCampaign, so these six names are accepted
// there too.
const QStringList kSendFull{"datetime",     "batch",         "batchinterval",
                            "sms_lifetime", "controlnumber", "sendOption"};

bool AnyOf(const TCliInputs& in, const QStringList& names) {
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return in.Has(n); });
}

// The full form's fields of a group or book mailing; the short form unless one
// of them is given.
template <class TMail> void TakeSendOptions(const TCliInputs& in, TMail& mailing) {
    // If any one of the six is given, all six are copied into the mailing, whether each was given
    // or not.
    if (!AnyOf(in, kSendFull))
        return;
    mailing.datetime = in.Value("datetime");
    mailing.batch = in.Value("batch");
    mailing.batchInterval = in.Value("batchinterval");
    mailing.lifetime = in.Value("sms_lifetime");
    mailing.controlPhone = in.Value("controlnumber");
    mailing.sendOption = in.Value("sendOption");
}

const std::vector<TCliAction>& Actions() {
    // Order here is the order CliActionNames reports. Each entry holds the name, the accepted
    // inputs, a form builder, and the answer decoder.
    static const std::vector<TCliAction> actions{
        {"getUserBalance",
         {"currency"},
         [](const TCliInputs& in, QString*) {
             // The builders that never refuse ignore the refusal pointer and return the action's
             // form directly.
             return CheckBalanceAction(in.Value("currency")).form;
         },
         Balance},
        {"setNewCurrency",
         {"currency"},
         [](const TCliInputs& in, QString*) {
             return SetCurrencyAction(in.Value("currency")).form;
         },
         Text(ParseSuccessful)},
        {"checkCampaignPrice",
         {"sender", "text", "list_id"},
         [](const TCliInputs& in, QString*) {
             return CheckCampaignPriceAction(in.Value("sender"), in.Value("text"),
                                             in.Value("list_id"))
                 .form;
         },
         Text(ParseCampaignPrice)},
        {"checkCampaignPriceGroup",
         {"sender", "text", "phones", "personal"},
         [](const TCliInputs& in, QString*) {
             return CheckCampaignPriceGroupAction(in.Value("sender"), in.Value("text"),
                                                  in.List("phones"), in.List("personal"))
                 .form;
         },
         Text(ParseCampaignPrice)},
        {"checkCampaignPriceExt",
         {"sender", "text", "list_id", "sendOption", "lng"},
         [](const TCliInputs& in, QString*) {
             return CheckCampaignPriceExtAction(in.Value("sender"), in.Value("text"),
                                                in.Value("list_id"), in.Value("sendOption"),
                                                in.Value("lng"))
                 .form;
         },
         PriceExt},
        {"checkCampaignPriceGroupExt",
         {"sender", "text", "phones", "personal", "sendOption", "lng"},
         [](const TCliInputs& in, QString*) {
             return CheckCampaignPriceGroupExtAction(in.Value("sender"), in.Value("text"),
                                                     in.List("phones"), in.List("personal"),
                                                     in.Value("sendOption"), in.Value("lng"))
                 .form;
         },
         PriceExt},
        {"sendSmsGroup", QStringList{"sender", "phones", "text", "personal"} + kSendFull,
         [](const TCliInputs& in, QString*) {
             // Phones and personal values are taken as lists, while the other inputs are single
             // values.
             TMailing mailing;
             mailing.sender = in.Value("sender");
             mailing.phones = in.List("phones");
             mailing.text = in.Value("text");
             mailing.personal = in.List("personal");
             TakeSendOptions(in, mailing);
             return SendSmsGroupAction(mailing).form;
         },
         Text(ParseSendSmsGroup)},
        {"createCampaign", QStringList{"sender", "list_id", "text"} + kSendFull,
         [](const TCliInputs& in, QString*) {
             // Same send options as sendSmsGroup, but aimed at an address book by list_id instead
             // of a phone list.
             TBookMailing mailing;
             mailing.sender = in.Value("sender");
             mailing.listId = in.Value("list_id");
             mailing.text = in.Value("text");
             TakeSendOptions(in, mailing);
             return CreateCampaignAction(mailing).form;
         },
         Text(ParseCreateCampaign)},
        {"addAddressbook",
         {"name", "description"},
         [](const TCliInputs& in, QString*) {
             // The answer decodes to the new book's id as text.
             return CreateAddressBookAction(in.Value("name"), in.Value("description")).form;
         },
         Text(ParseAddressBookID)},
        {"delAddressbook",
         {"idAddressBook"},
         [](const TCliInputs& in, QString*) {
             return DelAddressBookAction(in.Value("idAddressBook")).form;
         },
         Text(ParseSuccessful)},
        {"getAddressbook",
         {"idAddressBook"},
         [](const TCliInputs& in, QString*) {
             return GetAddressBookAction(in.Value("idAddressBook")).form;
         },
         AddressBooks},
        {"editAddressbook",
         {"idAddressBook", "newName", "newDescr"},
         [](const TCliInputs& in, QString*) {
             return EditAddressBookAction(in.Value("idAddressBook"), in.Value("newName"),
                                          in.Value("newDescr"))
                 .form;
         },
         Text(ParseSuccessful)},
        {"addPhoneToAddressBook",
         {"idAddressBook", "phone", "variables"},
         [](const TCliInputs& in, QString*) {
             return AddPhoneToAddressBookAction(in.Value("idAddressBook"), in.Value("phone"),
                                                in.Value("variables"))
                 .form;
         },
         Text(ParsePhoneID)},
        {"getPhoneFromAddressBook",
         {"idAddressBook", "idPhone"},
         [](const TCliInputs& in, QString*) {
             // Decoded by Phones, which pairs each returned line with its id.
             return GetPhoneFromAddressBookAction(in.Value("idAddressBook"), in.Value("idPhone"))
                 .form;
         },
         Phones},
        {"delPhoneFromAddressBook",
         {"idAddressBook", "idPhone"},
         [](const TCliInputs& in, QString*) {
             return DelPhoneFromAddressBookAction(in.Value("idAddressBook"), in.Value("idPhone"))
                 .form;
         },
         Text(ParseSuccessful)},
        {"delPhoneFromAddressBookGroup",
         {"idAddressBook", "idPhones"},
         [](const TCliInputs& in, QString*) {
             // idPhones is read as a list, while idAddressBook stays single.
             return DelPhoneFromAddressBookGroupAction(in.Value("idAddressBook"),
                                                       in.List("idPhones"))
                 .form;
         },
         Text(ParseSuccessful)},
        {"editPhone",
         {"idPhone", "phone", "variables"},
         [](const TCliInputs& in, QString*) {
             return EditPhoneAction(in.Value("idPhone"), in.Value("phone"), in.Value("variables"))
                 .form;
         },
         Text(ParseSuccessful)},
        {"getCampaignDeliveryStats",
         {"id"},
         [](const TCliInputs& in, QString*) {
             return GetCampaignDeliveryStatsAction(in.Value("id")).form;
         },
         Delivery},
        {"getCampaignDeliveryStatsGroup",
         {"id"},
         [](const TCliInputs& in, QString*) {
             // Same decoder as the single-campaign form; id here is read as a list.
             return GetCampaignDeliveryStatsGroupAction(in.List("id")).form;
         },
         Delivery},
        {"gettaskinfo",
         {"taskIds"},
         [](const TCliInputs& in, QString*) { return GetTaskInfoAction(in.List("taskIds")).form; },
         TaskInfo},
        {"getCampaignList",
         {"from", "offset"},
         [](const TCliInputs& in, QString* refusal) -> std::optional<TActionForm> {
             // Not given: left out of the form, as a negative number is.
             qint32 from = 0, offset = 0;
             // A bad "from" stops before "offset" is read, so the refusal always names the first
             // bad input.
             if (!Integer(in, "from", -1, from, refusal) ||
                 !Integer(in, "offset", -1, offset, refusal))
                 return std::nullopt;
             // For example, with neither input given, both are -1 and both are left out of the
             // form.
             return GetCampaignListAction(from, offset).form;
         },
         CampaignList},
        {"getException",
         {"idException", "phone", "idAddresBook"},
         [](const TCliInputs& in, QString*) {
             return GetExceptionAction(in.Value("idException"), in.Value("phone"),
                                       in.Value("idAddresBook"))
                 .form;
         },
         Exceptions},
        {"addPhoneToExceptions",
         {"idPhone", "phone", "reason"},
         [](const TCliInputs& in, QString* refusal) -> std::optional<TActionForm> {
             *refusal = QStringLiteral("idPhone or phone is needed");
             // The refusal text is set before the form is built; the form the builder returns is
             // passed on as is.
             return AddPhoneToExceptionsAction(in.Value("idPhone"), in.Value("phone"),
                                               in.Value("reason"))
                 .form;
         },
         Text(ParseAddException)},
        {"delPhoneFromExceptions",
         {"idPhone", "phone", "idException"},
         [](const TCliInputs& in, QString* refusal) -> std::optional<TActionForm> {
             *refusal = QStringLiteral("idPhone, phone or idException is needed");
             // As with addPhoneToExceptions, the refusal is written first and the form is returned
             // unchanged.
             return DelPhoneFromExceptionsAction(in.Value("idPhone"), in.Value("phone"),
                                                 in.Value("idException"))
                 .form;
         },
         DelException},
        {"gettimezonelist",
         {},
         [](const TCliInputs&, QString*) { return GetTimeZoneListAction().form; },
         TimeZoneList},
        {"gettimezone",
         {},
         [](const TCliInputs&, QString*) { return GetTimeZoneAction().form; },
         Text(ParseTimeZone)},
        {"settimezone",
         {"tz"},
         [](const TCliInputs& in, QString*) { return SetTimeZoneAction(in.Value("tz")).form; },
         Text(ParseSuccessful)},
        {"getpricebycountrycode",
         {"countrycode", "count"},
         [](const TCliInputs& in, QString* refusal) -> std::optional<TActionForm> {
             qint32 count = 0;
             // An absent count means 1; a non-integer count refuses with "count must be an
             // integer".
             if (!Integer(in, "count", 1, count, refusal))
                 return std::nullopt;
             return GetPriceByCountryCodeAction(in.Value("countrycode"), count).form;
         },
         PriceByCountry},
        {"deleteCampaign",
         {"id"},
         [](const TCliInputs& in, QString* refusal) -> std::optional<TActionForm> {
             *refusal = QStringLiteral("id must be an integer");
             // The refusal is set ahead; the id text goes to the builder unconverted.
             return DeleteCampaignAction(in.Value("id")).form;
         },
         Text(ParseDeleteCampaign)},
        {"getSendTypes",
         {"lng"},
         [](const TCliInputs& in, QString*) { return GetSendTypesAction(in.Value("lng")).form; },
         SendTypes},
    };
    // The reference stays valid for the program's life, since the vector is a function-local
    // static.
    return actions;
}

} // namespace

const TCliAction* FindCliAction(const QString& name) {
    // Linear search with an exact, case-sensitive match; if two entries shared a name, the first
    // would win.
    for (const TCliAction& action : Actions())
        if (action.name == name)
            return &action;
    // An unknown name gives nullptr; a found pointer points into the static table and never
    // dangles.
    return nullptr;
}

QStringList CliActionNames() {
    // Names come out in table order, one per entry.
    QStringList names;
    for (const TCliAction& action : Actions())
        names.append(action.name);
    return names;
}
