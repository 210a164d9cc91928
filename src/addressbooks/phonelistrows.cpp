/*
 * Builds and edits a phone list's rows: the parallel lists of TPhoneList plus TBookColumns, where
 * extra column c holds each record's value c+1 past the name. The decoders fill both from a local
 * book file or an online answer and count the rows with status "1", and BookLines writes them back
 * as lines. The editing helpers set one row, append rows, drop marked rows from every list and
 * look for repeated phones. Each list must keep one entry per record, so every step that adds
 * columns pads them to rows.Count().
 */
#include "addressbooks/phonelistrows.h"

#include "addressbooks/bookstore.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "service/decoders.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// Used as the ID of every decoded local row and as the default status.
const QString kZero = QStringLiteral("0");
} // namespace

int CountExceptions(const TPhoneList& rows) {
    // Only exact "1" entries count; " 1" or "01" do not.
    return int(std::count(rows.Status.cbegin(), rows.Status.cend(), QStringLiteral("1")));
}

void AppendFurther(TBookColumns& extra, qsizetype record, const QStringList& fields,
                   qsizetype first) {
    // Column f-first is created on first need. resize(record) pads it with empty strings for
    // earlier records, so the value lands at index record. For example, a third field first seen
    // at r=5 creates a column, pads it to 5 entries, then adds entry 5.
    for (qsizetype f = first; f < fields.size(); ++f) {
        if (size_t(f - first) == extra.size())
            extra.emplace_back();
        QStringList& column = extra[size_t(f - first)];
        column.resize(record);
        column.append(fields.at(f));
    }
}

TLoadedList DecodeLocalBook(const QString& path) {
    TLoadedList out;
    bool ok = true;
    const QStringList lines = ReadBookLines(path, &ok, &out.text);
    out.code = ok ? 0 : kFileErrorCode;
    // When the read fails, out.text holds the message from ReadBookLines.
    out.unreadable = !ok;
    out.rows->Reserve(lines.size());
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const QStringList fields = SplitRowFields(lines.at(r));
        out.rows->Phones.append(fields.value(0));
        out.rows->Names.append(fields.value(1));
        out.rows->IDs.append(kZero);
        const QString status = fields.value(2);
        out.rows->Status.append(status.isEmpty() ? kZero : status);
        // Starting at field 2 makes extra column 0 repeat the status field.
        AppendFurther(*out.extra, r, fields, 2);
    }
    // Pads the columns that short rows never reached to one entry per line.
    for (QStringList& column : *out.extra)
        column.resize(lines.size());
    out.exceptions = CountExceptions(*out.rows);
    return out;
}

QStringList BookLines(const TPhoneList& rows, const TBookColumns& extra) {
    QStringList lines;
    lines.reserve(rows.Count());
    QStringList fields;
    for (qsizetype i = 0; i < rows.Count(); ++i) {
        fields = {rows.Phones.at(i), rows.Names.at(i)};
        qsizetype width = 0;
        // width ends after the last non-empty value, so trailing empty columns are not written.
        // Values {"1", "", "x", ""} give width 3. Every column must hold at least Count() entries.
        for (size_t c = 0; c < extra.size(); ++c)
            if (!extra[c].at(i).isEmpty())
                width = qsizetype(c) + 1;
        for (qsizetype c = 0; c < width; ++c)
            fields.append(extra[size_t(c)].at(i));
        lines.append(JoinRowFields(fields));
    }
    return lines;
}

QStringList WithoutTrailingEmpty(QStringList values) {
    while (!values.isEmpty() && values.last().isEmpty())
        values.removeLast();
    return values;
}

TLoadedList DecodeOnlineBook(QByteArray answer) {
    TLoadedList out;
    const TAnswer result = ParsePhoneList(answer, *out.rows);
    // answer is this function's own copy, so clearing it drops its hold on the bytes before the
    // loop.
    answer = QByteArray();
    out.code = result.code;
    out.text = result.text;
    QStringList& names = out.rows->Names;
    // Moves the variables texts out of Names into out.variables, leaving Names empty so it can be
    // rebuilt from the first values.
    std::swap(*out.variables, names);
    names.reserve(out.variables->size());
    // A text repeated in the next row shares its values, as the decoder shares the text.
    QStringList fields;
    QString last;
    bool rewritten = false;
    for (qsizetype r = 0; r < out.variables->size(); ++r) {
        QString& text = (*out.variables)[r];
        // Identical consecutive texts reuse the last split, so only the first text of a run is
        // parsed.
        if (r == 0 || text != last) {
            fields = SplitRowFields(text);
            // The text counts as rewritten only when rejoining its values without trailing empties
            // gives it back exactly.
            rewritten = JoinRowFields(WithoutTrailingEmpty(fields)) == text;
            last = text;
        }
        names.append(fields.value(0));
        AppendFurther(*out.extra, r, fields, 1);
        // Every row of a run is nulled, the first included, because `last` holds its own copy for
        // the comparison.
        if (rewritten)
            text = QString();
    }
    for (QStringList& column : *out.extra)
        column.resize(out.variables->size());
    out.exceptions = CountExceptions(*out.rows);
    return out;
}

QString WithValue(const QString& variables, qsizetype index, const QString& text) {
    QStringList fields = RawRowFields(variables);
    // Pads with empty fields so a value past the end can be set. Index 3 on "a;b;" gives a, b, ""
    // and then the text.
    if (fields.size() <= index)
        fields.resize(index + 1);
    // Encodes text as a one-field row and drops its last character. The loop below ends every
    // field with ";".
    fields[index] = JoinRowFields({text}).chopped(1);
    QString out;
    for (const QString& field : fields)
        out += field + u';';
    return out;
}

void SetRow(TPhoneList& rows, TBookColumns& extra, int record, const QString& phone,
            const QString& variables) {
    const QStringList fields = SplitRowFields(variables);
    // Adds one column for each value past the name, each padded to Count() entries. Columns are
    // never removed here.
    while (extra.size() + 1 < size_t(fields.size()))
        extra.emplace_back().resize(rows.Count());
    rows.Phones[record] = phone;
    rows.Names[record] = fields.value(0);
    // Columns with no matching value are set to empty, clearing the row's old entries there.
    for (size_t c = 0; c < extra.size(); ++c)
        extra[c][record] = fields.value(qsizetype(c) + 1);
}

qsizetype FindRepeatPhone(const QStringList& phones, QStringView phone, qsizetype except,
                          Qt::CaseSensitivity cs) {
    const qsizetype size = phone.size();
    const QChar* const wanted = phone.data();
    const QString* const rows = phones.constData();
    const qsizetype count = phones.size();
    // A raw compare for the usual exact check: a compare call per row cost
    // more than reading the rows.
    for (qsizetype r = 0; r < count; ++r) {
        // Checking the size first skips most compares. Passing except = -1 checks every row.
        if (rows[r].size() != size || r == except)
            continue;
        if (cs == Qt::CaseSensitive
                ? std::memcmp(rows[r].constData(), wanted, size_t(size) * sizeof(QChar)) == 0
                : QStringView(rows[r]).compare(phone, cs) == 0)
            return r;
    }
    return -1;
}

qsizetype DropKnownPhones(const QStringList& known, QStringList& phones, QStringList& names) {
    QSet<QString> have;
    // Folding the case of both sides makes the match ignore case. Repeats within phones are not in
    // the set, so they stay.
    have.reserve(known.size());
    for (const QString& phone : known)
        have.insert(phone.toCaseFolded());
    // Copied into new lists, never moved within: the lists may share their
    // data with the caller's, and an element read while a write detaches the
    // list would point into data that the other owner may free at any moment.
    QStringList keptPhones, keptNames;
    keptPhones.reserve(phones.size());
    keptNames.reserve(phones.size());
    for (qsizetype i = 0; i < phones.size(); ++i) {
        if (have.contains(phones.at(i).toCaseFolded()))
            continue;
        keptPhones.append(phones.at(i));
        // value() gives an empty name when names is shorter than phones.
        keptNames.append(names.value(i));
    }
    const qsizetype dropped = phones.size() - keptPhones.size();
    phones = std::move(keptPhones);
    names = std::move(keptNames);
    return dropped;
}

std::vector<quint8> Marked(qsizetype count, const std::vector<int>& records) {
    // Each record must be at least 0 and below count.
    std::vector<quint8> marks(size_t(count), 0);
    for (const int record : records)
        marks[size_t(record)] = 1;
    return marks;
}

void DropMarked(QStringList& list, const std::vector<quint8>& removed) {
    // Marks past the list's end are ignored, and entries past the marks' end are kept.
    const qsizetype count = std::min(list.size(), qsizetype(removed.size()));
    const auto marks = removed.cbegin();
    const qsizetype first = std::find(marks, marks + count, quint8(1)) - marks;
    if (first == count)
        return;
    qsizetype last = count - 1;
    // Stops at or above `first`, which is known to be marked.
    while (!marks[last])
        --last;
    // Moves whichever side is smaller: the entries after the first mark, or those up to the last.
    // With size 10 and marks at 1 and 2, 9 > 3, so entry 0 moves to slot 2 and the first two slots
    // are removed.
    if (list.size() - first <= last + 1) {
        qsizetype kept = first;
        for (qsizetype i = first; i < list.size(); ++i) {
            if (i < count && marks[i])
                continue;
            if (kept != i)
                list[kept] = std::move(list[i]);
            ++kept;
        }
        list.resize(kept);
        return;
    }
    // Kept entries are packed downward, ending just below last + 1. The slots before `free` hold
    // only dropped or moved-from entries.
    qsizetype free = last + 1;
    for (qsizetype i = last; i >= 0; --i) {
        if (marks[i])
            continue;
        if (--free != i)
            list[free] = std::move(list[i]);
    }
    list.remove(0, free);
}

void DropMarkedRows(TPhoneList& rows, TBookColumns& extra, const std::vector<quint8>& removed) {
    for (const auto member : TPhoneList::Columns())
        DropMarked(rows.*member, removed);
    for (QStringList& column : extra)
        DropMarked(column, removed);
}

void AppendBookRows(TPhoneList& rows, TBookColumns& extra, const QStringList& phones,
                    const QStringList& names, bool values) {
    // Collects the new rows separately so rows takes them in one AppendRows call.
    TPhoneList added;
    added.Reserve(phones.size());
    const qsizetype before = rows.Count();
    for (qsizetype i = 0; i < phones.size(); ++i) {
        QString name = names.value(i);
        if (values) {
            const QStringList fields = SplitRowFields(name);
            name = fields.value(0);
            // Values past the name go to the extra columns as record before + i. Without values,
            // the extra columns are only padded below.
            AppendFurther(extra, before + i, fields, 1);
        }
        // New rows get "0" as both ID and status.
        added.AddRow({phones.at(i), name, kZero, kZero});
    }
    rows.AppendRows(added);
    // Pads every column to the new row count, including columns no added row reached.
    for (QStringList& column : extra)
        column.resize(rows.Count());
}
