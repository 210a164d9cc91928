#include "cli/cliactions.h"

#include "cli/clioutput.h"
#include "core/errortexts.h"
#include "service/actions/api3_actions.h"
#include "service/api3_key.h"
#include "service/records.h"
#include "service/sendtypes.h"

#include <vector>

namespace {

using TStart = decltype(TCliAction::start);

// A value printed in a row: its tabs and line breaks would split the row, its
// other control characters reach the terminal.
QString Cell(QString value) {
    return EscapeControls(value.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                              .replace(u'\r', u' ')
                              .replace(u'\n', u' ')
                              .replace(u'\t', u' '));
}

QString Row(const QStringList& values) {
    QStringList cells;
    for (const QString& value : values)
        cells.append(Cell(value));
    return cells.join(u'\t');
}

template <typename Record> QStringList Rows(const Record& record) {
    QStringList rows;
    for (qsizetype i = 0; i < record.Count(); ++i)
        rows.append(Row(record.Row(i)));
    return rows;
}

// Decoders whose only output is their text; their answers are small.
std::function<TCliOutput(const QByteArray&)> Text(TAnswer (*decoder)(const QString&)) {
    return [decoder](const QByteArray& answer) {
        return TCliOutput{decoder(QString::fromUtf8(answer)), {}};
    };
}

TCliOutput Balance(const QByteArray& answer) {
    QString balance, currency;
    return {ParseBalance(QString::fromUtf8(answer), balance, currency), {}};
}

// The service's verdict "false" is a refusal without a reason, not an error
// with code 0.
TCliOutput DelException(const QByteArray& answer) {
    TCliOutput out{ParseDelException(QString::fromUtf8(answer)), {}};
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
    TCliOutput out{ParseCampaignPriceExt(QString::fromUtf8(answer), list), {}};
    if (!out.answer.ok)
        return out;
    out.answer.text = QStringLiteral("%1 %2").arg(list.Price).arg(list.Currency);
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
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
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
    const TAnswer decoded = ParseAddressBooks(answer, books);
    return {decoded, Rows(books)};
}

TCliOutput Phones(const QByteArray& answer) {
    QStringList lines;
    QList<qint64> ids;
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
    if (!in.Has(name)) {
        value = fallback;
        return true;
    }
    bool ok = false;
    value = in.Value(name).toInt(&ok);
    if (!ok)
        *refusal = QStringLiteral("%1 must be an integer").arg(name);
    return ok;
}

bool Refused(const QString& reason, QString* refusal, int& code) {
    *refusal = reason;
    code = kStartRefused;
    return false;
}

const QStringList kSendFull{"datetime",     "batch",         "batchinterval",
                            "sms_lifetime", "controlnumber", "sendOption"};

bool AnyOf(const TCliInputs& in, const QStringList& names) {
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return in.Has(n); });
}

const std::vector<TCliAction>& Actions() {
    static const std::vector<TCliAction> actions{
        {"getUserBalance",
         {"currency"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3CheckBalance(c.login, c.password, c.context, c.Text(),
                                         in.Value("currency"), code);
         },
         Balance},
        {"setNewCurrency",
         {"currency"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3SetCurrency(c.login, c.password, c.context, c.Text(),
                                        in.Value("currency"), code);
         },
         Text(ParseSuccessful)},
        {"checkCampaignPrice",
         {"sender", "text", "list_id"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3CheckCampaignPrice(c.login, c.password, c.context, c.Text(),
                                               in.Value("sender"), in.Value("text"),
                                               in.Value("list_id"), code);
         },
         Text(ParseCampaignPrice)},
        {"checkCampaignPriceGroup",
         {"sender", "text", "phones", "personal"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3CheckCampaignPriceGroup(c.login, c.password, c.context, c.Text(),
                                                    in.Value("sender"), in.Value("text"),
                                                    in.List("phones"), in.List("personal"), code);
         },
         Text(ParseCampaignPrice)},
        {"checkCampaignPriceExt",
         {"sender", "text", "list_id", "sendOption", "lng"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3CheckCampaignPriceExt(
                 c.login, c.password, c.context, c.Text(), in.Value("sender"), in.Value("text"),
                 in.Value("list_id"), in.Value("sendOption"), in.Value("lng"), code);
         },
         PriceExt},
        {"checkCampaignPriceGroupExt",
         {"sender", "text", "phones", "personal", "sendOption", "lng"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3CheckCampaignPriceGroupExt(
                 c.login, c.password, c.context, c.Text(), in.Value("sender"), in.Value("text"),
                 in.List("phones"), in.List("personal"), in.Value("sendOption"), in.Value("lng"),
                 code);
         },
         PriceExt},
        {"sendSmsGroup", QStringList{"sender", "phones", "text", "personal"} + kSendFull,
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             // The short form unless a field of the full one is given.
             if (!AnyOf(in, kSendFull))
                 return CallAPI3SendSMSGroup(c.login, c.password, c.context, c.Text(),
                                             in.Value("sender"), in.List("phones"),
                                             in.Value("text"), in.List("personal"), code);
             return CallAPI3SendSMSGroup(
                 c.login, c.password, c.context, c.Text(), in.Value("sender"), in.List("phones"),
                 in.Value("text"), in.List("personal"), in.Value("datetime"), in.Value("batch"),
                 in.Value("batchinterval"), in.Value("sms_lifetime"), in.Value("controlnumber"),
                 in.Value("sendOption"), code);
         },
         Text(ParseSendSmsGroup)},
        {"createCampaign", QStringList{"sender", "list_id", "text"} + kSendFull,
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             if (!AnyOf(in, kSendFull))
                 return CallAPI3CreateCampaign(c.login, c.password, c.context, c.Text(),
                                               in.Value("sender"), in.Value("list_id"),
                                               in.Value("text"), code);
             return CallAPI3CreateCampaign(
                 c.login, c.password, c.context, c.Text(), in.Value("sender"), in.Value("list_id"),
                 in.Value("text"), in.Value("datetime"), in.Value("batch"),
                 in.Value("batchinterval"), in.Value("sms_lifetime"), in.Value("controlnumber"),
                 in.Value("sendOption"), code);
         },
         Text(ParseCreateCampaign)},
        {"addAddressbook",
         {"name", "description"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3CreateAddressBook(c.login, c.password, c.context, c.Text(),
                                              in.Value("name"), in.Value("description"), code);
         },
         Text(ParseAddressBookID)},
        {"delAddressbook",
         {"idAddressBook"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3DelAddressBook(c.login, c.password, c.context, c.Text(),
                                           in.Value("idAddressBook"), code);
         },
         Text(ParseSuccessful)},
        {"getAddressbook",
         {"idAddressBook"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3GetAddressBook(c.login, c.password, c.context, c.Bytes(),
                                           in.Value("idAddressBook"), code);
         },
         AddressBooks},
        {"editAddressbook",
         {"idAddressBook", "newName", "newDescr"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3EditAddressBook(c.login, c.password, c.context, c.Text(),
                                            in.Value("idAddressBook"), in.Value("newName"),
                                            in.Value("newDescr"), code);
         },
         Text(ParseSuccessful)},
        {"addPhoneToAddressBook",
         {"idAddressBook", "phone", "variables"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3AddPhoneToAddressBook(c.login, c.password, c.context, c.Text(),
                                                  in.Value("idAddressBook"), in.Value("phone"),
                                                  in.Value("variables"), code);
         },
         Text(ParsePhoneID)},
        {"getPhoneFromAddressBook",
         {"idAddressBook", "idPhone"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3GetPhoneFromAddressBook(c.login, c.password, c.context, c.Bytes(),
                                                    in.Value("idAddressBook"), in.Value("idPhone"),
                                                    code);
         },
         Phones},
        {"delPhoneFromAddressBook",
         {"idAddressBook", "idPhone"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3DelPhoneFromAddressBook(c.login, c.password, c.context, c.Text(),
                                                    in.Value("idAddressBook"), in.Value("idPhone"),
                                                    code);
         },
         Text(ParseSuccessful)},
        {"delPhoneFromAddressBookGroup",
         {"idAddressBook", "idPhones"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3DelPhoneFromAddressBookGroup(c.login, c.password, c.context, c.Text(),
                                                         in.Value("idAddressBook"),
                                                         in.List("idPhones"), code);
         },
         Text(ParseSuccessful)},
        {"editPhone",
         {"idPhone", "phone", "variables"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3EditPhoneFromAddressBook(c.login, c.password, c.context, c.Text(),
                                                     in.Value("idPhone"), in.Value("phone"),
                                                     in.Value("variables"), code);
         },
         Text(ParseSuccessful)},
        {"getCampaignDeliveryStats",
         {"id"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3GetCampaignDeliveryStats(c.login, c.password, c.context, c.Bytes(),
                                                     in.Value("id"), code);
         },
         Delivery},
        {"getCampaignDeliveryStatsGroup",
         {"id"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3GetCampaignDeliveryStatsGroup(c.login, c.password, c.context, c.Bytes(),
                                                          in.List("id"), code);
         },
         Delivery},
        {"gettaskinfo",
         {"taskIds"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3GetTaskInfo(c.login, c.password, c.context, c.Bytes(),
                                        in.List("taskIds"), code);
         },
         TaskInfo},
        {"getCampaignList",
         {"from", "offset"},
         [](const TCliCall& c, const TCliInputs& in, QString* refusal, int& code) {
             // Not given: left out of the form, as a negative number is.
             qint32 from = 0, offset = 0;
             if (!Integer(in, "from", -1, from, refusal) ||
                 !Integer(in, "offset", -1, offset, refusal))
                 return Refused(*refusal, refusal, code);
             return CallAPI3GetCampaignList(c.login, c.password, c.context, c.Bytes(), from, offset,
                                            code);
         },
         CampaignList},
        {"getException",
         {"idException", "phone", "idAddresBook"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3GetException(c.login, c.password, c.context, c.Bytes(),
                                         in.Value("idException"), in.Value("phone"),
                                         in.Value("idAddresBook"), code);
         },
         Exceptions},
        {"addPhoneToExceptions",
         {"idPhone", "phone", "reason"},
         [](const TCliCall& c, const TCliInputs& in, QString* refusal, int& code) {
             *refusal = QStringLiteral("idPhone or phone is needed");
             return CallAPI3AddPhoneToExceptions(c.login, c.password, c.context, c.Text(),
                                                 in.Value("idPhone"), in.Value("phone"),
                                                 in.Value("reason"), code);
         },
         Text(ParseAddException)},
        {"delPhoneFromExceptions",
         {"idPhone", "phone", "idException"},
         [](const TCliCall& c, const TCliInputs& in, QString* refusal, int& code) {
             *refusal = QStringLiteral("idPhone, phone or idException is needed");
             return CallAPI3DelPhoneFromExceptions(c.login, c.password, c.context, c.Text(),
                                                   in.Value("idPhone"), in.Value("phone"),
                                                   in.Value("idException"), code);
         },
         DelException},
        {"gettimezonelist",
         {},
         [](const TCliCall& c, const TCliInputs&, QString*, int& code) {
             return CallAPI3GetTimeZoneList(c.login, c.password, c.context, c.Bytes(), code);
         },
         TimeZoneList},
        {"gettimezone",
         {},
         [](const TCliCall& c, const TCliInputs&, QString*, int& code) {
             return CallAPI3GetTimeZone(c.login, c.password, c.context, c.Text(), code);
         },
         Text(ParseTimeZone)},
        {"settimezone",
         {"tz"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3SetTimeZone(c.login, c.password, c.context, c.Text(), in.Value("tz"),
                                        code);
         },
         Text(ParseSuccessful)},
        {"getpricebycountrycode",
         {"countrycode", "count"},
         [](const TCliCall& c, const TCliInputs& in, QString* refusal, int& code) {
             qint32 count = 0;
             if (!Integer(in, "count", 1, count, refusal))
                 return Refused(*refusal, refusal, code);
             return CallAPI3GetPriceByCountryCode(c.login, c.password, c.context, c.Text(),
                                                  in.Value("countrycode"), count, code);
         },
         PriceByCountry},
        {"deleteCampaign",
         {"id"},
         [](const TCliCall& c, const TCliInputs& in, QString* refusal, int& code) {
             *refusal = QStringLiteral("id must be an integer");
             return CallAPI3DeleteCampaign(c.login, c.password, c.context, c.Text(), in.Value("id"),
                                           code);
         },
         Text(ParseDeleteCampaign)},
        {"getSendTypes",
         {"lng"},
         [](const TCliCall& c, const TCliInputs& in, QString*, int& code) {
             return CallAPI3GetSendTypes(c.login, c.password, c.context, c.Text(), in.Value("lng"),
                                         code);
         },
         SendTypes},
    };
    return actions;
}

} // namespace

const TCliAction* FindCliAction(const QString& name) {
    for (const TCliAction& action : Actions())
        if (action.name == name)
            return &action;
    return nullptr;
}

QStringList CliActionNames() {
    QStringList names;
    for (const TCliAction& action : Actions())
        names.append(action.name);
    return names;
}
