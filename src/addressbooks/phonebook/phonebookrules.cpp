/*
 * Builds the phone book window's data: it checks typed phones, marks books as online in the lists
 * handed back, and turns book rows or a loaded list into a column grid with ids and checked
 * records. GridBookRows joins a grid's columns back into rows. Both MakeBookGrid overloads fill
 * the columns and ids before CheckWanted, which reads column 0.
 */
#include "addressbooks/phonebook/phonebookrules.h"

#include "addressbooks/bookstore.h"
#include "addressbooks/phonelistrows.h"
#include "core/phonetext.h"
#include "core/veluralng.h"

#include <QSet>

// The length test comes first, so phone[0] is in range: "+1234567890" has 11 characters and
// passes.
bool IsValidBookPhone(const QString& phone) {
    if (phone.size() < 10 || phone.size() > 14)
        return false;
    if ((phone[0] < u'0' || phone[0] > u'9') && phone[0] != u'+')
        return false;
    for (qsizetype i = 1; i < phone.size(); ++i) {
        if (phone[i] < u'0' || phone[i] > u'9')
            return false;
    }
    return true;
}

QString OnlineBookText(const QString& name) {
    return name + u' ' +
           LangString(QStringLiteral("PhoneBook"), QStringLiteral("OnlineMark"),
                      QStringLiteral("(Online)"));
}

void TPhoneBookResult::BookUploaded(const QString& name) {
    // Every matching entry not yet online gets the marker, so duplicate names all change, and none
    // is marked twice.
    for (qsizetype i = 0; i < books.size(); ++i)
        if (books.at(i) == name && !booksOnline.at(i)) {
            books[i] = OnlineBookText(name);
            booksOnline[i] = true;
        }
    if (bookName == name && !bookOnline) {
        bookName = OnlineBookText(name);
        bookOnline = true;
    }
}

namespace {

// Checks the records whose phone is one of `wanted`, without regard to case.
void CheckWanted(TBookGrid& grid, const QStringList& wanted) {
    if (wanted.isEmpty())
        return;
    // Folding once into a set makes each row a single lookup instead of a pass over every wanted
    // phone.
    QSet<QString> folded;
    for (const QString& phone : wanted)
        folded.insert(phone.toCaseFolded());
    const QStringList& phones = grid.cols[0];
    for (qsizetype r = 0; r < phones.size(); ++r)
        if (folded.contains(phones.at(r).toCaseFolded()))
            grid.checked.push_back(int(r));
}

} // namespace

TBookGrid MakeBookGrid(const QStringList& rows, QStringList ids, const QStringList& wanted) {
    TBookGrid grid;
    grid.cols.resize(2);
    const qsizetype count = rows.size();
    for (QStringList& column : grid.cols)
        column.reserve(count);
    for (qsizetype r = 0; r < count; ++r) {
        const QStringList fields = SplitRowFields(CleanBookPhone(rows.at(r)));
        // A row wider than all earlier ones adds a column prefilled with r empty strings, so each
        // column keeps one entry per record; row r=2 with three fields adds a column holding two.
        while (fields.size() > qsizetype(grid.cols.size()))
            grid.cols.emplace_back(r, QString());
        for (size_t c = 0; c < grid.cols.size(); ++c)
            grid.cols[c].append(qsizetype(c) < fields.size() ? fields.at(qsizetype(c)) : QString());
    }
    // Ids short of the row count are padded with "0" (no online id); extra ids are cut off.
    ids.resize(count, QStringLiteral("0"));
    grid.ids = std::move(ids);
    CheckWanted(grid, wanted);
    return grid;
}

TBookGrid MakeBookGrid(const TLoadedList& list, const QStringList& wanted) {
    TBookGrid grid;
    // The lists are shared, not copied; only the phones get cleaned.
    grid.cols = {list.rows->Phones, list.rows->Names};
    grid.cols.insert(grid.cols.end(), list.extra->cbegin(), list.extra->cend());
    for (QString& phone : grid.cols[0])
        phone.removeIf([](QChar c) { return QStringView(u"'\"<>(){}[] ").contains(c); });
    grid.ids = list.rows->IDs;
    CheckWanted(grid, wanted);
    return grid;
}

QStringList GridBookRows(const std::deque<QStringList>& cols) {
    // Each column must hold at least as many entries as the first, since at(r) reads every one;
    // `fields` is reused for every row.
    const qsizetype count = cols.empty() ? 0 : cols.front().size();
    QStringList rows;
    rows.reserve(count);
    QStringList fields(qsizetype(cols.size()));
    for (qsizetype r = 0; r < count; ++r) {
        for (size_t c = 0; c < cols.size(); ++c)
            fields[qsizetype(c)] = cols[c].at(r);
        rows.append(JoinRowFields(fields));
    }
    return rows;
}
