/*
 * Keeps the catalogue of send routes, each a type for a country, with a selection that is read and
 * written as a JSON object of country to type. One owner object publishes its list through the
 * global pointer, and a load time decides when the list counts as stale. The operator list merges
 * rows by operator ID and country through an index of row positions.
 */
#include "service/sendtypes.h"

#include "service/jsontext.h"

#include <QJsonDocument>
#include <QJsonObject>

TSendTypeList* SendTypeList = nullptr;
// The value is set before any load, so the first staleness check already finds the list stale.
QDateTime SendTypeListLoaded = QDateTime::currentDateTimeUtc().addSecs(-600);

namespace {
constexpr qint64 kStaleAfterSeconds = 600;
}

void TSendTypeList::New(const QString& sendType, const QString& type, bool hide, bool isDefault,
                        bool status, const QString& errorText, const QString& text,
                        const QString& name, const QString& countryName, const QString& country) {
    TSendType item;
    item.Country = country;
    item.CountryName = countryName;
    item.SendType = sendType;
    item.Type_ = type;
    item.Name = name;
    item.Text = text;
    item.Status = status;
    item.ErrorText = errorText;
    item.Default = isDefault;
    item.Selected = isDefault;
    item.Hide = hide;
    m_items.append(item);
}

// Gives an empty string when nothing is selected, otherwise the country:type pairs joined by
// commas inside braces.
QString TSendTypeList::GetSelectedSendType() const {
    QString members;
    for (const TSendType& item : m_items) {
        if (!item.Selected)
            continue;
        if (!members.isEmpty())
            members += u',';
        members += JsonText(item.Country) + u':' + JsonText(item.Type_);
    }
    return members.isEmpty() ? QString() : u'{' + members + u'}';
}

// Invalid JSON or JSON that is not an object changes nothing. Countries missing from the object
// keep their selection. For a listed country, only the items whose type matches stay selected, so
// a type that matches no item leaves that country with nothing selected.
void TSendTypeList::SetSelectedTypes(const QString& sendTypeOld) {
    const QJsonDocument doc = QJsonDocument::fromJson(sendTypeOld.toUtf8());
    if (!doc.isObject())
        return;
    const QJsonObject choice = doc.object();
    for (TSendType& item : m_items) {
        const auto chosen = choice.constFind(item.Country);
        if (chosen != choice.constEnd())
            item.Selected = item.Type_ == JsonValueText(*chosen);
    }
}

// Hidden routes of the same country keep their selection, and the chosen route is selected even
// when it is hidden.
void TSendTypeList::ChooseRoute(qsizetype index) {
    TSendType& chosen = m_items[index];
    if (chosen.Selected)
        return;
    for (TSendType& item : m_items) {
        if (!item.Hide && item.Country == chosen.Country)
            item.Selected = false;
    }
    chosen.Selected = true;
}

// The first matching item wins.
QString TSendTypeList::RouteName(const QString& country, const QString& type) const {
    for (const TSendType& item : m_items) {
        if (item.Country == country && item.Type_ == type)
            return item.Name;
    }
    return {};
}

bool IsSendTypeListStale(const QDateTime& now) {
    // At exactly the start value the list must already count as stale.
    return SendTypeListLoaded.secsTo(now) >= kStaleAfterSeconds;
}

void MarkSendTypeListLoaded(const QDateTime& now) {
    SendTypeListLoaded = now;
}

TSendTypeListOwner::TSendTypeListOwner() {
    SendTypeList = &m_list;
    // A new, empty catalogue is never current, whenever the last one was loaded.
    SendTypeListLoaded = QDateTime::currentDateTimeUtc().addSecs(-kStaleAfterSeconds);
}

// The pointer is cleared only while it still points here, so an owner made later stays published.
TSendTypeListOwner::~TSendTypeListOwner() {
    if (SendTypeList == &m_list)
        SendTypeList = nullptr;
}

QString RouteNameFor(const QString& country, const QString& type) {
    return SendTypeList ? SendTypeList->RouteName(country, type) : QString();
}

// A repeated (operatorID, country) only adds to the count and amount, keeping the first name and
// send type: adding 0.5 for 2 messages, then 0.25 for 3, gives 5 messages and 0.75.
void TOperatorsList::New(const QString& country, const QString& operatorName, double amount,
                         qint64 operatorID, qint64 smsCount, const QString& sendType) {
    const auto [line, added] = m_index.try_emplace({operatorID, country}, m_items.size());
    if (!added) {
        TOperator& item = m_items[line->second];
        item.SmsCount += smsCount;
        item.Amount += amount;
        return;
    }
    m_items.append({country, operatorName, operatorID, smsCount, sendType, amount});
}

// The old key is erased only when it maps to this row. try_emplace leaves any other row already
// holding the new key in place.
void TOperatorsList::SetItem(qsizetype index, const TOperator& item) {
    TOperator& old = m_items[index];
    const auto key = std::pair{old.OperatorID, old.Country};
    const auto found = m_index.find(key);
    if (found != m_index.end() && found->second == index)
        m_index.erase(found);
    old = item;
    m_index.try_emplace({item.OperatorID, item.Country}, index);
}

void TOperatorsList::ClearAll() {
    // The index holds positions in m_items, so both are cleared together.
    m_items.clear();
    m_index.clear();
    Price = 0;
    SmsCount = 0;
    Parts = 0;
    Currency.clear();
    IsExistGateway = false;
    Warnings.clear();
}
