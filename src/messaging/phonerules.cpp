/*
 * Cleans, checks and assembles recipient lists for the Lite and Pro send paths. CleanPhoneList
 * strips the characters marked in kCleanTable. Through RemoveRepeats, it also drops repeated lines
 * in one pass over an index-based open-addressing table. CheckPhoneList builds on these to report
 * wrong numbers and repeats. FillListPersonal pairs book rows with list entries by phone, and
 * BuildProSendList turns checked book rows and typed numbers into a TListForSend.
 */
#include "messaging/phonerules.h"
#include "core/phonetext.h"

#include "core/veluralng.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

// The characters CleanPhoneList removes inside a line.
constexpr auto kCleanTable = [] {
    // Built at compile time: each listed ASCII character, space and tab included, marks its code
    // for removal. Characters from 128 up are never looked up, so they always stay.
    std::array<bool, 128> table{};
    for (const char c : std::string_view("'\",;.!?<>(){}[]`~@#$%^&*=-|\\/ \t"))
        table[size_t(c)] = true;
    return table;
}();

bool IsCleaned(QChar c) {
    // The range check comes first, so the table is never indexed past its 128 entries.
    return c.unicode() < 128 && kCleanTable[c.unicode()];
}

// Trims every line and drops the empty ones.
void TrimList(QStringList& list) {
    // Compacts in place: kept is the next free position and surviving lines move down to it, so
    // order is kept and the list shrinks once at the end.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString line = list.at(i).trimmed();
        if (!line.isEmpty())
            list[kept++] = std::move(line);
    }
    list.resize(kept);
}

// Remembers kept lines to find repeats: open addressing over list indices, as
// a hash set of a million strings spends most of its time copying them.
class TSeenLines {
public:
    explicit TSeenLines(const QStringList& lines) : m_lines(lines) {
        // The capacity is the smallest power of two, at least 16, that is no less than twice the
        // line count. The table is thus at most half full, a probe always reaches a free slot, and
        // a mask replaces a modulo. For 20 lines, 16 and 32 are below 40, so the capacity is 64.
        size_t capacity = 16;
        while (capacity < size_t(lines.size()) * 2)
            capacity <<= 1;
        m_slots.assign(capacity, -1);
        m_mask = capacity - 1;
    }
    // The slot of line; *found when an equal kept line is there.
    size_t Probe(const QString& line, bool* found) const {
        // Linear probing: starts at the hash's masked slot and steps forward, wrapping, until it
        // finds a free slot (-1) or an equal kept line.
        for (size_t slot = qHash(line) & m_mask;; slot = (slot + 1) & m_mask) {
            const qsizetype kept = m_slots[slot];
            *found = kept >= 0 && m_lines.at(kept) == line;
            if (kept < 0 || *found)
                return slot;
        }
    }
    void Keep(size_t slot, qsizetype index) { m_slots[slot] = index; }

private:
    // A reference to the list being compacted: slots hold positions in it, and each one points at
    // the kept line that was moved there.
    const QStringList& m_lines;
    std::vector<qsizetype> m_slots;
    size_t m_mask = 0;
};

// Removes repeats of lines in place, keeping the first of each and the order;
// calls repeat(line) for each removed one. Empty lines are never repeats
// when keepEmpty is set.
template <class OnRepeat> void RemoveRepeats(QStringList& list, bool keepEmpty, OnRepeat repeat) {
    TSeenLines seen(list);
    qsizetype kept = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        size_t slot = 0;
        bool found = false;
        // With keepEmpty, an empty line is neither looked up nor remembered, so every empty line
        // survives in its place.
        const bool empty = keepEmpty && list.at(i).isEmpty();
        if (!empty) {
            slot = seen.Probe(list.at(i), &found);
            if (found) {
                repeat(list.at(i));
                continue;
            }
        }
        // Earlier repeats leave kept behind i, so the line moves down. The slot was probed before
        // the move, and Keep then records the line's new position.
        if (kept != i)
            list[kept] = std::move(list[i]);
        if (!empty)
            seen.Keep(slot, kept);
        ++kept;
    }
    list.resize(kept);
}

void CleanLine(QString& line) {
    // Scanning first means removeIf, which modifies the string, runs only when something needs
    // removing.
    if (std::any_of(line.cbegin(), line.cend(), IsCleaned))
        line.removeIf(IsCleaned);
}

} // namespace

void CleanPhoneList(QStringList& list, bool removeDuplicates, bool trimLines) {
    if (trimLines)
        TrimList(list);
    for (QString& line : list)
        CleanLine(line);
    if (removeDuplicates)
        RemoveRepeats(list, false, [](const QString&) {});
    // The second trim drops lines that became empty once cleaned, such as a line of only
    // punctuation.
    if (trimLines)
        TrimList(list);
}

TPhoneListCheck CheckPhoneList(QStringList& list, bool singleNumber) {
    TPhoneListCheck check;
    // Trims only for a single number; a group list keeps its empty lines, so the reported line
    // numbers match the field.
    CleanPhoneList(list, false, singleNumber);
    if (list.isEmpty())
        return check;
    check.ok = true;
    const QString pattern = LangString(QStringLiteral("messages"), QStringLiteral("ErrInLine"),
                                       QStringLiteral("Line %d. Wrong number \"%s\"."));
    for (qsizetype k = 0; k < list.size(); ++k) {
        const QString& line = list.at(k);
        // Line numbers count from 1 and include empty lines, which are passed over in a group
        // list.
        if ((!line.isEmpty() || singleNumber) && !IsValidPhone(line)) {
            check.errorText +=
                FormatLangText(pattern, {QString::number(k + 1), line}) + QStringLiteral("\r\n");
            check.ok = false;
        }
    }
    // Repeats are looked for only when every number is valid and there are at least two lines.
    if (!check.ok || list.size() < 2)
        return check;
    // Repeats of non-empty lines go, the first stays; empty lines keep their place.
    RemoveRepeats(list, true, [&check](const QString& line) {
        check.duplicatesText += QStringLiteral("\r\n") + line;
        check.duplicatesRemoved = true;
    });
    return check;
}

QString DuplicatesRemovedMessage(const TPhoneListCheck& check) {
    return FormatLangText(LangString(QStringLiteral("messages"),
                                     QStringLiteral("DuplicatesHaveBeenRemoved"),
                                     QStringLiteral("In the list were found and removed "
                                                    "duplicates:%s")),
                          {check.duplicatesText});
}

void FillListPersonal(const QStringList& listToSend, QStringList& listPersonal,
                      const QString& message, const QStringList& bookRows) {
    listPersonal.clear();
    if (message.isEmpty())
        return;
    static const QRegularExpression placeholder(QStringLiteral("(?>%)(\\d)(?>%)"));
    // d ends as the largest placeholder digit in the message; with none, or only %0%, listPersonal
    // stays empty.
    int d = -1;
    for (auto it = placeholder.globalMatch(message); it.hasNext();)
        d = std::max(d, it.next().captured(1).toInt());
    if (d <= 0)
        return;
    listPersonal = listToSend;
    // Entries still holding a phone, by phone, in list order.
    QHash<QString, std::vector<qsizetype>> open;
    // Indices are pushed from the end, so back() is the earliest open entry for each phone. A
    // phone listed twice therefore takes its book rows in their order.
    for (qsizetype i = listPersonal.size() - 1; i >= 0; --i)
        open[listPersonal.at(i)].push_back(i);
    for (const QString& row : bookRows) {
        const auto it = open.find(RowPhone(row));
        // Rows whose phone is not in the list, or whose entries are all taken, are skipped; such
        // entries keep the phone copied from listToSend.
        if (it == open.end() || it->empty())
            continue;
        const qsizetype index = it->back();
        it->pop_back();
        QStringList fields = SplitRowFields(row).mid(1);
        // The phone column is dropped, and the rest is cut or padded with empty fields to exactly
        // d. For d = 3 and the single field "Ann", the entry becomes "Ann;;;".
        fields.resize(d);
        // The service's form: values as they are, each followed by ";".
        listPersonal[index] = fields.join(u';') + u';';
    }
}

QStringList LiteSendList(const QStringList& lines) {
    QStringList list = lines;
    CleanPhoneList(list, true, true);
    return list;
}

QString BookNameFromDisplay(const QString& display) {
    // The last "[" starts the suffix, so a name that itself holds "[" keeps it; without a bracket
    // the whole text is the name. "Clients [12]" gives "Clients".
    const qsizetype bracket = display.lastIndexOf(u'[');
    QString name = bracket < 0 ? display : display.left(bracket);
    while (name.endsWith(u' '))
        name.chop(1);
    return name;
}

bool BuildProSendList(const TAddressBookList& books, const QList<bool>& checked,
                      const QStringList& manualInput, const TBookLinesReader& readBook,
                      TListForSend& out, QString* error, QStringList* bookRows) {
    out = TListForSend{};
    error->clear();
    if (bookRows)
        bookRows->clear();
    for (qsizetype i = 0; i < books.BookList.size(); ++i) {
        if (!checked.value(i))
            continue;
        const QString& id = books.StatusList.value(i);
        // Any id other than "0" is an online book: it becomes its own campaign and is not read
        // here.
        if (id != QLatin1String("0")) {
            out.BookList.append(id);
            continue;
        }
        QStringList lines;
        // One unreadable local book fails the whole list: out is reset so no partial list remains,
        // and error holds the reader's message.
        if (!readBook(BookNameFromDisplay(books.BookList.at(i)), &lines, error)) {
            out = TListForSend{};
            return false;
        }
        if (bookRows)
            bookRows->append(lines);
        for (const QString& line : lines) {
            // A line without ";" yields no phone.
            if (!line.contains(u';'))
                continue;
            const QString phone = RowPhone(line);
            if (IsValidPhone(phone))
                out.PhoneList.append(phone);
        }
    }
    for (const QString& line : manualInput)
        if (IsValidPhone(line))
            out.PhoneList.append(StripPhone(line));
    // One transaction per online book plus one for all loose numbers together: 2 books and any
    // phones give 3. The result is false when nothing was taken.
    out.TransCount = int(out.BookList.size()) + (out.PhoneList.isEmpty() ? 0 : 1);
    return out.TransCount > 0;
}

bool ManualInputKeyAllowed(QChar typed) {
    return (typed >= u'0' && typed <= u'9') || typed == u'+' || typed == u'-' || typed == u'(' ||
           typed == u')' || typed == u'\r';
}

QString ManualInputBookLine(const QString& displayName) {
    return LangString(QStringLiteral("PhoneList"), QStringLiteral("lblTitle"),
                      QStringLiteral("Address Book")) +
           QStringLiteral(" \"") + displayName + u'"';
}
