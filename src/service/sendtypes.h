#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>

// One send type (route) of one country, as the service offers it.
struct TSendType {
    QString Country; // the country code the service lists it under
    QString CountryName;
    QString SendType;   // "sendType" of the answer
    QString Type_;      // route identifier used in the send option
    QString Name;       // short name for the price table
    QString Text;       // description shown as the choice
    bool Status = true; // can be chosen now
    QString ErrorText;  // why it cannot
    bool Default = false;
    bool Selected = false;
    bool Hide = false; // never offered as a choice
};

// The route catalogue in the service's order, with the user's choice.
class TSendTypeList {
public:
    // Appends a route; it starts selected when it is the default.
    void New(const QString& sendType, const QString& type, bool hide, bool isDefault, bool status,
             const QString& errorText, const QString& text, const QString& name,
             const QString& countryName, const QString& country);

    qsizetype Count() const { return m_items.size(); }
    TSendType& GetItem(qsizetype index) { return m_items[index]; }
    const TSendType& GetItem(qsizetype index) const { return m_items.at(index); }
    TSendType& operator[](qsizetype index) { return GetItem(index); }
    const TSendType& operator[](qsizetype index) const { return GetItem(index); }
    void Clear() { m_items.clear(); }

    // The send option: {"<country>":"<route>",...} over the selected routes in
    // list order, or an empty text (not "{}") when none is selected.
    QString GetSelectedSendType() const;

    // Applies an earlier send option: for each country it names, exactly the
    // routes with the named identifier become selected; other countries keep
    // their choice. Text that is not a JSON object changes nothing.
    void SetSelectedTypes(const QString& sendTypeOld);

    // The user picks route index: it becomes selected and every other route of
    // its country that is offered as a choice (not hidden) is deselected.
    void ChooseRoute(qsizetype index);

    // Name of the first route of country whose identifier is type; empty when
    // none. Identifiers repeat across countries ("2" is a different route in
    // each), so the country decides.
    QString RouteName(const QString& country, const QString& type) const;

private:
    QList<TSendType> m_items;
};

// The program-wide catalogue: it lives as long as the Pro main window, which
// owns a TSendTypeListOwner; null while there is none.
extern TSendTypeList* SendTypeList;
// When the catalogue was last loaded from the service. Starts 600 seconds in
// the past, so the first price check finds it stale.
extern QDateTime SendTypeListLoaded;

// Whether the catalogue should be loaded again (loaded over 600 seconds ago).
bool IsSendTypeListStale(const QDateTime& now = QDateTime::currentDateTimeUtc());
// Records a load at now.
void MarkSendTypeListLoaded(const QDateTime& now = QDateTime::currentDateTimeUtc());

// Creates the program-wide catalogue and removes it again when destroyed.
class TSendTypeListOwner {
public:
    TSendTypeListOwner();
    ~TSendTypeListOwner();
    TSendTypeListOwner(const TSendTypeListOwner&) = delete;
    TSendTypeListOwner& operator=(const TSendTypeListOwner&) = delete;

private:
    TSendTypeList m_list;
};

// Route name shown for an operator line of country; empty without a catalogue.
QString RouteNameFor(const QString& country, const QString& type);

// One line of a price breakdown.
struct TOperator {
    QString Country;
    QString OperatorName;
    qint64 OperatorID = 0;
    qint64 SmsCount = 0;
    QString SendType; // route identifier
    double Amount = 0;
};

// The accumulated price answers of one mailing.
class TOperatorsList {
public:
    double Price = 0;
    qint64 SmsCount = 0;
    qint64 Parts = 0;
    QString Currency;
    bool IsExistGateway = false;
    QStringList Warnings;
    QStringList Gateways; // countries with a choice of routes

    // Adds a line, or merges it into the line of the same operator and country
    // (counts and amounts summed; the first line's route stays).
    void New(const QString& country, const QString& operatorName, double amount, qint64 operatorID,
             qint64 smsCount, const QString& sendType);

    qsizetype Count() const { return m_items.size(); }
    const TOperator& GetItem(qsizetype index) const { return m_items.at(index); }
    void SetItem(qsizetype index, const TOperator& item);

    // Empties the lines and resets the totals; Gateways is kept.
    void ClearAll();

private:
    QList<TOperator> m_items;
    // Line of each (operator, country), so merging stays cheap for long answers.
    std::map<std::pair<qint64, QString>, qsizetype> m_index;
};
