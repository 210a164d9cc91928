#pragma once

#include "service/records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TSendTypeList;
class TOperatorsList;

// Outcome of decoding one answer. code is 0 on success, else the service's
// code or the decoder's own (each decoder has its band, see decoders.cpp);
// text is the decoder's text output, on failure the service's message if any.
struct TAnswer {
    bool ok = false;
    int code = 0;
    QString text;
    // The service answered with an error of its own (it said no), as opposed to
    // no answer or one that could not be read: known from the one reading.
    bool refused = false;
};

// Every decoder takes the completion handler's result: the service's JSON
// answer or the engine's failure number ("599"). The decoders of list answers
// take the bytes that came and keep their rows while they read them, so an
// answer never stands whole in memory a second time; the others take the
// text of an answer the engine holds to 1 MB. Output lists and records are
// cleared first and stay aligned row by row whatever the answer holds.

// An amount of money as the service wrote it; currency empty when it sent none.
struct TAmount {
    QString amount;
    QString currency;
};
// A campaign the service took: its id, and its price and currency where it
// sent them.
struct TCampaignTaken {
    QString id;
    std::optional<QString> price;
    std::optional<QString> currency;
};

// getUserBalance: text = balance + " " + currency.
[[nodiscard]] TAnswer ParseBalance(const QString& answer, QString& balance, QString& currency);
// getpricebycountrycode: text = credits + " " + currency.
[[nodiscard]] TAnswer ParsePriceByCountry(const QString& answer, QString& credits,
                                          QString& currency);
// getSendTypes: the routes, in the service's order, into list (cleared first).
[[nodiscard]] TAnswer ParseSendTypes(const QString& answer, TSendTypeList& list);
// checkCampaignPrice(Group): text = price [+ " " + currency].
[[nodiscard]] TAnswer ParseCampaignPrice(const QString& answer);
[[nodiscard]] TAnswer ParseCampaignPrice(const QString& answer, TAmount& price);
// checkCampaignPrice(Group)Ext: adds one partial answer to list (not cleared:
// the answers for the parts of one mailing accumulate).
[[nodiscard]] TAnswer ParseCampaignPriceExt(const QString& answer, TOperatorsList& list);
// sendSmsGroup: text = id [+ ";" + price] [+ " " + currency].
[[nodiscard]] TAnswer ParseSendSmsGroup(const QString& answer);
[[nodiscard]] TAnswer ParseSendSmsGroup(const QString& answer, TCampaignTaken& taken);
// createCampaign: text = id + ";" + price [+ " " + currency].
[[nodiscard]] TAnswer ParseCreateCampaign(const QString& answer);
[[nodiscard]] TAnswer ParseCreateCampaign(const QString& answer, TCampaignTaken& taken);
// getAddressbook: one line per book, "id:name" or "id:name [phones]".
[[nodiscard]] TAnswer ParseAddressBookList(const QByteArray& answer, QStringList& books,
                                           bool withPhoneCount);
// getAddressbook: the online books (creation time in the account's zone).
[[nodiscard]] TAnswer ParseAddressBooks(const QByteArray& answer, TPhoneBookList& books);
// getPhoneFromAddressBook: "phone;variables[;status]" per phone, with the
// phone's id at the same index of ids (0 when not a number).
[[nodiscard]] TAnswer ParsePhoneList(const QByteArray& answer, QStringList& lines,
                                     QList<qint64>& ids, bool withStatus);
// The same answer straight into rows: the id as a number ("0" when not one).
[[nodiscard]] TAnswer ParsePhoneList(const QByteArray& answer, TPhoneList& rows);
// addAddressbook, addPhoneToAddressBook: text = the new id.
[[nodiscard]] TAnswer ParseAddressBookID(const QString& answer);
[[nodiscard]] TAnswer ParsePhoneID(const QString& answer);
// editPhone, editAddressbook, delAddressbook, delPhoneFromAddressBookGroup,
// setNewCurrency: text = "true" or "false"; ok whenever the service answered it.
[[nodiscard]] TAnswer ParseSuccessful(const QString& answer);
// deleteCampaign: ok whenever the service answered "successful".
[[nodiscard]] TAnswer ParseDeleteCampaign(const QString& answer);
// delPhoneFromExceptions: ok only when the service reports success.
[[nodiscard]] TAnswer ParseDelException(const QString& answer);
// addPhoneToExceptions: text = JSON text of the new exception's id.
[[nodiscard]] TAnswer ParseAddException(const QString& answer);
// getException: the JSON texts of the first four values of each row (id,
// phone, date, reason); "no exceptions" (code 256) is an empty success.
[[nodiscard]] TAnswer ParseExceptionList(const QByteArray& answer, TLstExceptions& list);
// getCampaignList: one page of campaigns and the total count on the service.
[[nodiscard]] TAnswer ParseCampaignList(const QByteArray& answer, TLstStatistics& list, int& total);
// getCampaignDeliveryStatsGroup: phone, times (account's zone), status text and
// id per message; Speed is left empty for the view.
[[nodiscard]] TAnswer ParseDeliveryStats(const QByteArray& answer, TLstStatistics2& list);
// The same answer's status per message, as the service writes it ("DELIVERED", "0").
[[nodiscard]] TAnswer ParseDeliveryStatuses(const QByteArray& answer, QStringList& statuses);
// gettaskinfo: the state of single messages, times as sent (UTC).
[[nodiscard]] TAnswer ParseTaskInfo(const QByteArray& answer, TLstTaskInfo& list);
// gettimezone: text = the account's zone ID.
[[nodiscard]] TAnswer ParseTimeZone(const QString& answer);
// gettimezonelist: ID, Name and Offset of every zone (Caption left empty).
[[nodiscard]] TAnswer ParseTimeZoneList(const QByteArray& answer, TLstTimeZone& zones);

// A service time "yyyy-MM-dd HH:mm:ss" (UTC) shifted into the account's zone by
// offsetMinutes, no daylight saving applied; a text that is not such a time
// (the service's "0000-00-00 00:00:00" included) comes back unchanged.
QString ServiceTimeToLocal(const QString& serviceTime, int offsetMinutes);
// The same with the account's offset, TimeZones.UserOffset.
QString ServiceTimeToLocal(const QString& serviceTime);

// A decimal number from the service: "," is the separator when the text has a
// comma, else ".". Empty when the text is not a number.
std::optional<double> ServiceNumber(const QString& text);

// Localized text of a campaign status (0..10; not a number counts as 10, other
// numbers are shown as they are).
QString CampaignStatusText(const QString& status);
// Localized text of a message's delivery status; unknown values unchanged.
QString DeliveryStatusText(const QString& status);
