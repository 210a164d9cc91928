/*
 * Serves a grid of integer-numbered records to Qt views. m_order holds every record in sort order
 * and m_rows the records placed in the grid, a subsequence of m_order. m_rowOf caches each
 * record's place in m_rows; RowsChanged empties it and rowOf rebuilds it on demand. Sorts and
 * filters on long lists run on a worker from a snapshot of their inputs, and m_records counts
 * record changes, so a result that comes back after a change is redone instead of applied. Number
 * and date keys are cached per column until DropKeys, and rowCount is capped by m_revealed so that
 * long lists reach the views in steps.
 */
#include "widgets/checkgridmodel.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Key of a text with no number or date: negative infinity sorts first ascending and last
// descending, and sum skips it.
constexpr double kNoKey = -std::numeric_limits<double>::infinity();

// The leading number of a text: "12,50" and "12.50" alike, "7.5 USD" gives 7.5.
double NumberKey(QStringView text) {
    // Copies the leading token into a char buffer for std::from_chars: "12,50" becomes "12.50" and
    // gives 12.5, while "7.5 USD" stops at the space and gives 7.5.
    text = text.trimmed();
    char buffer[64];
    qsizetype length = 0;
    for (const QChar c : text) {
        // Stops at the first space, at 64 chars to stay inside the buffer, or at a non-ASCII unit,
        // which would not survive the narrowing to char.
        if (c.isSpace() || length == qsizetype(sizeof buffer) || c.unicode() > 0x7f)
            break;
        buffer[length++] = c == u',' ? '.' : char(c.unicode());
    }
    const char* begin = buffer;
    // std::from_chars takes a leading minus but not a plus, so a plus is stepped over; the length
    // check keeps an empty buffer from being read.
    if (length > 0 && *begin == '+')
        ++begin;
    double value = 0;
    // from_chars reads the longest number at begin and leaves the rest, so "3x" gives 3; it throws
    // nothing and reports failure through error.
    const auto [end, error] = std::from_chars(begin, buffer + length, value);
    // Falls to kNoKey when nothing was read, or when the value is infinite or NaN, which
    // from_chars reads from "inf" and "nan".
    return error == std::errc() && end != begin && std::isfinite(value) ? value : kNoKey;
}

// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd" read as the number yyyyMMddHHmmss, which
// orders like the moments; "0000-00-00 00:00:00" (no date) comes first.
double DateKey(QStringView text) {
    // Trimmed first, so surrounding spaces do not change the length test below.
    text = text.trimmed();
    // A '0' in the layout stands for any digit; every other unit must appear exactly as written.
    static constexpr char16_t kLayout[] = u"0000-00-00 00:00:00";
    // Only the full date-time (19 units) or the date alone (10 units) is read.
    if (text.size() != 19 && text.size() != 10)
        return kNoKey;
    double key = 0;
    // Walks all 19 layout places even for a 10-unit text, so both give 14-digit keys of one scale;
    // the largest, 99999999999999, is below 2^53, so every key is exact in a double.
    for (qsizetype i = 0; i < 19; ++i) {
        const bool digit = kLayout[i] == u'0';
        // Past the end of a date alone, each digit place appends a zero, so a date keys like the
        // same day at 00:00:00.
        if (i >= text.size()) {
            if (digit)
                key *= 10;
            continue;
        }
        const char16_t c = text[i].unicode();
        // A digit where a separator belongs, a non-digit where a digit belongs, or a wrong
        // separator makes the whole text keyless.
        if (digit != (c >= u'0' && c <= u'9') || (!digit && c != kLayout[i]))
            return kNoKey;
        if (digit)
            key = key * 10 + (c - u'0');
    }
    return key;
}

// The first code units of a text packed into numbers that compare like the
// texts, so that sorting reads the texts themselves only for long equal starts.
constexpr qsizetype kKeyUnits = 12;

// Sort entry for a text: three 64-bit words hold its first 12 UTF-16 units, beside its full
// length, its record and its present place for ties.
struct TextKey {
    std::array<quint64, kKeyUnits / 4> prefix{};
    quint32 length = 0;
    int record = 0;
    int place = 0;
};

TextKey MakeTextKey(QStringView text, int record, int place) {
    TextKey key;
    // Length clamped to 32 bits; CompareTexts uses it to tell whether the prefix holds the whole
    // text.
    key.length = quint32(std::min(text.size(), qsizetype(UINT32_MAX)));
    key.record = record;
    key.place = place;
    // A text shorter than 12 units leaves its later units zero.
    const qsizetype units = std::min(text.size(), kKeyUnits);
    for (qsizetype i = 0; i < units; ++i)
        key.prefix[size_t(i / 4)] |= quint64(text[i].unicode()) << (48 - 16 * (i % 4));
    return key;
}

int CompareTexts(const TextKey& a, const TextKey& b, const QStringList& texts) {
    // std::array compares word by word, hence unit by unit over the first 12.
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    // The shorter text then comes first and equal lengths tie, so "ab" sorts before "abc".
    if (a.length <= kKeyUnits || b.length <= kKeyUnits) // one is the start of the other
        return int(a.length > b.length) - int(a.length < b.length);
    // Both longer than 12 units with equal starts: the full texts decide, by QString::compare,
    // case-sensitive on code units.
    return texts.at(a.record).compare(texts.at(b.record));
}

} // namespace

// What a sort reads, taken from the model at its start; the lists are shared
// copies, so the model may change meanwhile.
struct TCheckGridModel::TSortInput {
    TSortKind kind = TSortKind::Text;
    bool descending = false;
    QStringList texts;           // the column's texts (Text kinds, or keys not made yet)
    std::vector<double> numbers; // Number and Date: the keys, when made already
    std::vector<int> place;      // each record's place in the present order
};

// Static and reading only its argument, so it can run on a worker; returns the records in their
// new order.
std::vector<int> TCheckGridModel::SortedOrder(TSortInput in) {
    // Keys are made in list order, where the texts lie one after another in
    // memory, and carry their record's place in the present order, so that an
    // in-place sort keeps rows with equal keys in that order.
    const size_t count = in.place.size();
    std::vector<int> order(count);
    const bool descending = in.descending;
    // Entry i of the sorted entries gives the record at place i.
    auto put = [&order](const auto& entries) {
        for (size_t i = 0; i < entries.size(); ++i)
            order[i] = entries[i].record;
    };
    if (in.kind == TSortKind::Number || in.kind == TSortKind::Date) {
        // Keys not handed over (a long list without cached keys) are made here from the texts, on
        // the worker when the sort runs there.
        if (in.numbers.size() != count) {
            const bool date = in.kind == TSortKind::Date;
            in.numbers.resize(count);
            for (size_t record = 0; record < count; ++record) {
                const QString& text = in.texts.at(qsizetype(record));
                in.numbers[record] = date ? DateKey(text) : NumberKey(text);
            }
        }
        struct Entry {
            double key;
            int place;
            int record;
        };
        std::vector<Entry> entries;
        entries.reserve(count);
        for (size_t record = 0; record < count; ++record)
            entries.push_back({in.numbers[record], in.place[record], int(record)});
        in = {};
        // std::sort is not stable, so ties fall back to place: equal keys keep their present order
        // in both directions, since only the key test is reversed.
        std::sort(entries.begin(), entries.end(), [descending](const Entry& a, const Entry& b) {
            if (a.key != b.key)
                return descending ? b.key < a.key : a.key < b.key;
            return a.place < b.place;
        });
        put(entries);
        return order;
    }
    // Texts compared by code units; folded texts are made once.
    if (in.kind == TSortKind::TextNoCase) {
        // Folds the input's own copy, each text once rather than on every comparison.
        for (QString& text : in.texts)
            text = text.toCaseFolded();
    }
    const QStringList& texts = in.texts;
    std::vector<TextKey> entries;
    entries.reserve(count);
    for (size_t record = 0; record < count; ++record)
        entries.push_back(MakeTextKey(texts.at(qsizetype(record)), int(record), in.place[record]));
    // Only the places are freed here: the texts must live on for CompareTexts.
    in.place = {};
    std::sort(entries.begin(), entries.end(),
              [&texts, descending](const TextKey& a, const TextKey& b) {
                  const int cmp = CompareTexts(a, b, texts);
                  if (cmp != 0)
                      return descending ? cmp > 0 : cmp < 0;
                  // Same tie rule as for numbers: equal texts keep their present order.
                  return a.place < b.place;
              });
    put(entries);
    return order;
}

// What a filter reads, taken from the model at its start, as for a sort.
struct TCheckGridModel::TFilterInput {
    QString text;
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    QList<QStringList> texts;   // of each filter column, entry r for record r
    std::vector<quint8> hidden; // narrowing: records a shorter text hid already
    size_t records = 0;
};

// Static like SortedOrder; returns one mark per record, 1 meaning hidden.
std::vector<quint8> TCheckGridModel::HiddenRecords(TFilterInput in) {
    // Records are tested in list order, where their texts lie one after
    // another in memory; a narrowing text tests only the shown ones, since
    // every record the longer text matches also matched the shorter one.
    std::vector<quint8> hidden = std::move(in.hidden);
    // A list of another size (none handed over, or the records changed) restarts with every record
    // shown and tested.
    if (hidden.size() != in.records)
        hidden.assign(in.records, 0);
    for (size_t record = 0; record < hidden.size(); ++record) {
        // Hidden by the shorter text already: stays hidden without a test.
        if (hidden[record])
            continue;
        // Shown when any filter column contains the text; with no filter columns, every tested
        // record is hidden.
        const bool found =
            std::any_of(in.texts.cbegin(), in.texts.cend(), [&](const QStringList& texts) {
                return texts.at(qsizetype(record)).contains(in.text, in.cs);
            });
        hidden[record] = found ? 0 : 1;
    }
    return hidden;
}

TCheckGridModel::TCheckGridModel(QObject* parent) : QAbstractTableModel(parent) {}

TCheckGridModel::~TCheckGridModel() = default;

void TCheckGridModel::setColumns(QList<TCheckGridColumn> columns, int checkColumn) {
    beginResetModel();
    m_columns = std::move(columns);
    m_checkColumn = checkColumn;
    m_sortColumn = -1;
    // A filter names columns, so new columns show every record.
    m_filter.clear();
    m_filterColumns.clear();
    // Bumped so that a sort still on its way comes back stale; SortDone then drops its order,
    // since no column is sorted now.
    ++m_records;
    m_filterLatest.Drop();
    m_filtering = false;
    // With the filter cleared this empties m_hidden and rebuilds m_rows from m_order.
    Refilter(false);
    // Cached keys are held per column index and would not fit the new columns.
    DropKeys();
    endResetModel();
}

void TCheckGridModel::setRowForeground(std::function<QVariant(int)> foreground) {
    m_rowForeground = std::move(foreground);
    // Guarded because index(rowCount() - 1, ...) is invalid when nothing is shown.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::ForegroundRole});
}

// --- Records -------------------------------------------------------------------

void TCheckGridModel::setRecordCount(int count, TFreshRecords* fresh) {
    const size_t records = size_t(count);
    // Arrays from FreshRecords are taken only when all three have exactly count entries; otherwise
    // they are made here.
    const bool made = fresh && fresh->order.size() == records && fresh->rows.size() == records &&
                      fresh->checked.size() == records;
    beginResetModel();
    // Record numbers start over, so no kept record survives.
    m_keptRecord = -1;
    if (made) {
        m_order.swap(fresh->order);
        m_checked.swap(fresh->checked);
    } else {
        m_order.resize(records);
        std::iota(m_order.begin(), m_order.end(), 0);
        m_checked.assign(records, 0);
    }
    m_checkedCount = 0;
    m_gone.clear();
    m_goneCount = 0;
    m_sortColumn = -1;
    DropKeys();
    // Bumped so sorts and filters on their way come back stale.
    ++m_records;
    // A long list shows every record until its filter has been applied.
    const bool onWorker = !m_filter.isEmpty() && count >= kLongList;
    // The fresh rows list every record in list order, which fits when no filter is set or the
    // filter will come from the worker; m_gone was cleared, so nothing is gone.
    if (made && (onWorker || m_filter.isEmpty())) {
        // Every record shown, in list order: the rows were made with them.
        m_hidden.clear();
        m_rows.swap(fresh->rows);
        RowsChanged();
        m_goneRows.clear();
        m_goneShown = 0;
        // No record is checked yet.
        m_visibleChecked = 0;
    } else if (onWorker) {
        m_hidden.clear();
        ShowUnhidden();
    } else {
        // Short list, or no usable fresh rows: the filter is applied here at once, and an empty
        // one shows every record.
        Refilter(false);
    }
    // Only kRevealStep rows are told at first; RevealMore adds the rest from the event loop.
    const bool inSteps = ShownRows() > kRevealStep;
    m_revealed = inSteps ? kRevealStep : std::numeric_limits<int>::max();
    endResetModel();
    Q_EMIT countsChanged();
    if (inSteps)
        QTimer::singleShot(0, this, &TCheckGridModel::RevealMore);
    // Started after endResetModel, so the filter input is read from the new records.
    if (onWorker)
        StartFilter(false);
}

void TCheckGridModel::recordsAppended(int count) {
    if (count <= 0)
        return;
    // New rows are shown whatever the filter (a row added to be typed into must
    // not vanish); the next change of the filter tests them. They stand at the
    // end, so the grid is no longer in sort order.
    RevealAll();
    // Read before the arrays grow: the new records are numbered first to first + count - 1.
    const int first = recordCount();
    // After RevealAll every shown row is counted, so the insert starts right after them.
    const int shownBefore = rowCount();
    ++m_records;
    // Qt's views walk every row they hold on an insert: a long append is told
    // as a reset (the current record kept), its rows shown in steps.
    const bool asReset = count >= kLongList;
    if (asReset)
        beginResetModel();
    else
        beginInsertRows({}, shownBefore, shownBefore + count - 1);
    // New records start unchecked.
    m_checked.resize(m_checked.size() + size_t(count), 0);
    // m_hidden is grown only when a filter is set; an entry of 0 shows the new record.
    if (!m_filter.isEmpty())
        m_hidden.resize(m_checked.size(), 0);
    // m_gone stays empty while no record is gone; once in use it keeps one entry per record.
    if (!m_gone.empty())
        m_gone.resize(m_checked.size(), 0);
    // Both lists get the new numbers in sequence, so the new records stand at the end of the grid.
    for (std::vector<int>* list : {&m_order, &m_rows}) {
        list->resize(list->size() + size_t(count));
        std::iota(list->end() - count, list->end(), first);
    }
    RowsChanged();
    // The gone tree has one node per place in m_rows, so it must be built again at the new size.
    RebuildGoneRows();
    // The appended rows break the sort order, so no column shows as sorted.
    m_sortColumn = -1;
    DropKeys();
    if (!asReset) {
        endInsertRows();
        Q_EMIT countsChanged();
        return;
    }
    // Steps are counted from the new rows only: the old ones stay revealed.
    const bool inSteps = ShownRows() - shownBefore > kRevealStep;
    m_revealed = inSteps ? shownBefore + kRevealStep : std::numeric_limits<int>::max();
    endResetModel();
    Q_EMIT countsChanged();
    if (inSteps)
        QTimer::singleShot(0, this, &TCheckGridModel::RevealMore);
}

void TCheckGridModel::recordsRemoved(const std::vector<int>& records) {
    if (records.empty())
        return;
    // Maps each old record to its new number, or -1 if removed: removing {1, 3} of five gives [0,
    // -1, 1, -1, 2] and next = 3.
    std::vector<int> newIndex(m_checked.size(), 0);
    for (const int record : records)
        newIndex[size_t(record)] = -1;
    int next = 0;
    for (int& entry : newIndex)
        entry = entry < 0 ? -1 : next++;

    ++m_records;
    beginResetModel();
    auto compact = [&](std::vector<quint8>& marks) {
        if (marks.empty())
            return;
        // A record's new number never exceeds its old one, so copying forward in place never
        // overwrites a mark not yet read.
        for (size_t record = 0; record < newIndex.size(); ++record) {
            if (newIndex[record] >= 0)
                marks[size_t(newIndex[record])] = marks[record];
        }
        marks.resize(size_t(next));
    };
    compact(m_checked);
    compact(m_hidden);
    compact(m_gone);
    // Gone records that were removed are no longer counted.
    m_goneCount = int(std::count(m_gone.begin(), m_gone.end(), quint8(1)));
    auto remap = [&](std::vector<int>& list) {
        size_t kept = 0;
        // Kept records are written over the front of the same list, renumbered, in their old
        // order.
        for (const int record : list) {
            if (newIndex[size_t(record)] >= 0)
                list[kept++] = newIndex[size_t(record)];
        }
        list.resize(kept);
    };
    remap(m_order);
    remap(m_rows);
    // The kept record becomes -1 if it was removed.
    if (m_keptRecord >= 0)
        m_keptRecord = newIndex[size_t(m_keptRecord)];
    RowsChanged();
    RebuildGoneRows();
    m_checkedCount = int(std::count(m_checked.begin(), m_checked.end(), quint8(1)));
    // Gone records may still sit in m_rows, but their marks were cleared and SetCheckedMark will
    // not set them again, so they add nothing.
    m_visibleChecked = 0;
    for (const int record : m_rows)
        m_visibleChecked += m_checked[size_t(record)];
    DropKeys();
    endResetModel();
    Q_EMIT countsChanged();
}

void TCheckGridModel::recordChanged(int record) {
    // Bumped so a sort or filter on its way is redone with the new texts.
    ++m_records;
    // Cached number and date keys are updated in place for this record alone, so sum and later
    // sorts see the new value without rebuilding the column.
    for (size_t column = 0; column < m_numbers.size(); ++column) {
        if (m_numbers[column])
            (*m_numbers[column])[size_t(record)] = m_columns[int(column)].sort == TSortKind::Date
                                                       ? DateKey(Text(record, int(column)))
                                                       : NumberKey(Text(record, int(column)));
    }
    // A changed record stays shown even when it no longer passes the filter:
    // rows do not vanish under the user's hands.
    const int row = rowOf(record);
    // rowOf gives -1 for a record not shown or not yet revealed, which then gets no signal.
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT countsChanged();
}

int TCheckGridModel::rowOf(int record) const {
    // The cache is rebuilt whenever its size differs from the record count; RowsChanged empties it
    // to force that, and it is filled from this const method.
    if (m_rowOf.size() != m_checked.size()) {
        m_rowOf.assign(m_checked.size(), -1);
        for (size_t row = 0; row < m_rows.size(); ++row)
            m_rowOf[size_t(m_rows[row])] = int(row);
    }
    const int position = m_rowOf[size_t(record)];
    // A position in m_rows becomes a row by subtracting the gone places before it: with m_rows [4,
    // 2, 7] and record 2 gone, record 7 sits at position 2 and shows as row 1; a gone record has
    // no row.
    const int row = position < 0 || m_goneShown == 0 ? position
                    : isGone(record)                 ? -1
                                                     : position - GoneBefore(size_t(position));
    // A row not yet told to the views is not shown yet.
    return row < m_revealed ? row : -1;
}

// Call after any change to m_rows; the m_layout bump also tells applyCompaction that a compaction
// made earlier is out of date.
void TCheckGridModel::RowsChanged() {
    m_rowOf.clear();
    ++m_layout;
}

// --- Check marks -----------------------------------------------------------------

void TCheckGridModel::SetCheckedMark(int record, bool checked) {
    quint8& mark = m_checked[size_t(record)];
    // Nothing happens when the mark already has that value; a gone record can lose its mark but
    // never get one.
    if (mark == quint8(checked) || (checked && isGone(record)))
        return;
    // A check change bumps m_layout as well, since a compaction copies the marks.
    ++m_layout;
    mark = checked;
    const int delta = checked ? 1 : -1;
    m_checkedCount += delta;
    // m_visibleChecked counts marks on records the filter does not hide; an empty m_hidden hides
    // none.
    if (m_hidden.empty() || !m_hidden[size_t(record)])
        m_visibleChecked += delta;
}

void TCheckGridModel::setChecked(const std::vector<int>& records, bool checked) {
    const int before = m_checkedCount;
    for (const int record : records)
        SetCheckedMark(record, checked);
    // Each change moves the count by one, so an unchanged count means no mark changed and nothing
    // is signalled.
    if (m_checkedCount == before)
        return;
    // One record repaints one cell; several repaint the whole check column.
    if (records.size() == 1) {
        const int row = rowOf(records.front());
        // No cell when the record is not shown or there is no check column (-1).
        if (row >= 0 && m_checkColumn >= 0) {
            const QModelIndex cell = index(row, m_checkColumn);
            Q_EMIT dataChanged(cell, cell, {Qt::CheckStateRole});
        }
    } else if (!m_rows.empty() && m_checkColumn >= 0) {
        Q_EMIT dataChanged(index(0, m_checkColumn), index(rowCount() - 1, m_checkColumn),
                           {Qt::CheckStateRole});
    }
    Q_EMIT countsChanged();
}

void TCheckGridModel::setAllChecked(bool checked, bool visibleOnly) {
    const int before = m_checkedCount;
    // visibleOnly walks m_rows, including rows not yet revealed; otherwise every record in
    // m_order.
    for (const int record : visibleOnly ? m_rows : m_order)
        SetCheckedMark(record, checked);
    if (m_checkedCount == before)
        return;
    if (!m_rows.empty() && m_checkColumn >= 0)
        Q_EMIT dataChanged(index(0, m_checkColumn), index(rowCount() - 1, m_checkColumn),
                           {Qt::CheckStateRole});
    Q_EMIT countsChanged();
}

std::vector<int> TCheckGridModel::checkedRecords(bool visibleOnly) const {
    std::vector<int> checked;
    // With nothing checked the walk is skipped.
    if (m_checkedCount == 0)
        return checked;
    // Returned in grid order or in sort order, not by record number.
    for (const int record : visibleOnly ? m_rows : m_order) {
        if (m_checked[size_t(record)])
            checked.push_back(record);
    }
    return checked;
}

Qt::CheckState TCheckGridModel::headerCheckState() const {
    if (m_visibleChecked == 0)
        return Qt::Unchecked;
    // Fully checked only when every shown row has a mark; any fewer gives the partial state.
    return m_visibleChecked == ShownRows() ? Qt::Checked : Qt::PartiallyChecked;
}

// --- Sorting and filtering -----------------------------------------------------------

QString TCheckGridModel::Text(int record, int column) const {
    const TCheckGridColumn& c = m_columns.at(column);
    // A values list wins over a text function; QList::value gives an empty text for a record past
    // its end.
    if (c.values)
        return c.values->value(record);
    return c.text ? c.text(record) : QString();
}

const std::vector<double>& TCheckGridModel::Numbers(int column) const {
    // Grown to the column count on first use, then each column's keys are made for every record
    // when first asked.
    if (m_numbers.size() < size_t(columnCount()))
        m_numbers.resize(size_t(columnCount()));
    auto& keys = m_numbers[size_t(column)];
    if (!keys) {
        const bool date = m_columns[column].sort == TSortKind::Date;
        // One key per record, numbered as in m_checked.
        keys = std::make_unique<std::vector<double>>(m_checked.size());
        for (size_t record = 0; record < keys->size(); ++record) {
            const QString text = Text(int(record), column);
            (*keys)[record] = date ? DateKey(text) : NumberKey(text);
        }
    }
    return *keys;
}

void TCheckGridModel::DropKeys() {
    // Numbers makes the keys again when next asked.
    m_numbers.clear();
}

void TCheckGridModel::sort(int column, Qt::SortOrder order) {
    // Columns of kind None do not sort, and out-of-range columns are ignored.
    if (column < 0 || column >= columnCount() || m_columns[column].sort == TSortKind::None)
        return;
    // The same sort asked for again (a view's sortByColumn asks twice) while it
    // is on its way and nothing changed.
    if (m_sorting && m_sortingRecords == m_records && column == m_sortColumn &&
        order == m_sortOrder)
        return;
    // The column shows as sorted at once; a sort on its way is superseded.
    m_sortLatest.Drop();
    // Set before any work, so that SortDone can sort again by the same column and order.
    m_sortColumn = column;
    m_sortOrder = order;

    TSortInput input;
    input.kind = m_columns[column].sort;
    input.descending = order == Qt::DescendingOrder;
    // place[record] is the record's index in m_order: m_order [2, 0, 1] gives place [1, 2, 0].
    input.place.resize(m_checked.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        input.place[size_t(m_order[i])] = int(i);
    const bool onWorker = recordCount() >= kLongList;
    const bool numbers = input.kind == TSortKind::Number || input.kind == TSortKind::Date;
    const bool keysMade = m_numbers.size() > size_t(column) && m_numbers[size_t(column)];
    // Cached keys are copied when present, and a short list makes and caches them here; a long
    // list without keys sends texts, and the worker's keys are not cached.
    if (numbers && (keysMade || !onWorker)) {
        input.numbers = Numbers(column);
    } else if (const QStringList* values = m_columns[column].values) {
        input.texts = *values;
    } else {
        // Computed texts read the view: made here.
        input.texts.reserve(recordCount());
        for (int record = 0; record < recordCount(); ++record)
            input.texts.append(Text(record, column));
    }
    // Short lists sort at once on this thread, and a long sort still shown as running is reported
    // ended.
    if (!onWorker) {
        if (m_sorting) {
            m_sorting = false;
            Q_EMIT sortingChanged(false);
        }
        ApplyOrder(SortedOrder(std::move(input)));
        return;
    }
    m_sorting = true;
    // Lets a repeat of this same request be ignored while it runs.
    m_sortingRecords = m_records;
    Q_EMIT sortingChanged(true);
    auto shared = std::make_shared<TSortInput>(std::move(input));
    // Only the newest sort's order comes back; an older one is dropped.
    RunLatestLongJob(
        this, m_sortLatest,
        [shared] { return std::make_shared<std::vector<int>>(SortedOrder(std::move(*shared))); },
        [this, records = m_records](std::shared_ptr<std::vector<int>> sorted) {
            // The m_records value at launch travels with the job, and SortDone compares it with
            // the present one.
            SortDone(records, std::move(*sorted));
        });
}

bool TCheckGridModel::isSorting() const {
    return m_sorting;
}

void TCheckGridModel::SortDone(quint64 records, std::vector<int> order) {
    m_sorting = false;
    // Unchanged records: the order applies as it came back.
    if (records == m_records) {
        ApplyOrder(std::move(order));
    } else if (m_sortColumn >= 0) {
        // The records changed meanwhile: sorted again as they are now.
        sort(m_sortColumn, m_sortOrder);
        return;
    }
    // Also reached when the records changed and no column is sorted any more: the order is
    // dropped.
    Q_EMIT sortingChanged(false);
}

void TCheckGridModel::ApplyOrder(std::vector<int> order) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are held by row, so each one's record is read before the rows change.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> persistentRecords;
    persistentRecords.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        persistentRecords.push_back(recordAt(i.row()));

    m_order = std::move(order);
    // Rebuilds m_rows from the new order, leaving out hidden and gone records and emptying the
    // gone tree.
    ShowUnhidden();

    if (!before.isEmpty()) {
        QModelIndexList after;
        after.reserve(before.size());
        // Each index moves to its record's new row; a record no longer shown gets row -1, which
        // index() turns into an invalid index.
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(index(rowOf(persistentRecords[size_t(i)]), before[i].column()));
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

TCheckGridModel::TFilterInput TCheckGridModel::FilterInput(bool narrowing) {
    TFilterInput in;
    in.text = m_filter;
    in.cs = m_filterCase;
    // One mark per record, so HiddenRecords sizes its result by this.
    in.records = m_checked.size();
    for (const int column : std::as_const(m_filterColumns)) {
        const TCheckGridColumn& c = m_columns.at(column);
        if (c.values) {
            in.texts.append(*c.values);
            continue;
        }
        // Computed texts read the view: made here.
        QStringList texts;
        texts.reserve(recordCount());
        for (int record = 0; record < recordCount(); ++record)
            texts.append(Text(record, column));
        in.texts.append(texts);
    }
    // Narrowing hands over the present marks, so only shown records are tested.
    if (narrowing)
        in.hidden = m_hidden;
    return in;
}

void TCheckGridModel::ShowUnhidden() {
    RowsChanged();
    m_goneRows.clear();
    m_goneShown = 0;
    // Nothing hidden and nothing gone: m_rows is m_order as it stands.
    if (m_hidden.empty() && m_gone.empty()) {
        m_rows = m_order;
    } else {
        m_rows.clear();
        for (const int record : m_order) {
            // Gone records are left out altogether, so no gone place remains in m_rows and the
            // tree stays empty.
            if ((!m_hidden.empty() && m_hidden[size_t(record)]) || isGone(record))
                continue;
            m_rows.push_back(record);
        }
    }
    m_visibleChecked = 0;
    // Recounted only when some record is checked.
    if (m_checkedCount > 0) {
        for (const int record : m_rows)
            m_visibleChecked += m_checked[size_t(record)];
    }
}

void TCheckGridModel::Refilter(bool narrowing) {
    // Runs on this thread; an empty text shows every record.
    if (m_filter.isEmpty())
        m_hidden.clear();
    else
        m_hidden = HiddenRecords(FilterInput(narrowing));
    ShowUnhidden();
}

void TCheckGridModel::StartFilter(bool narrowing) {
    // While set, setFilter does not narrow: m_hidden still belongs to an older text until
    // FilterDone.
    m_filtering = true;
    auto input = std::make_shared<TFilterInput>(FilterInput(narrowing));
    // Only the newest filter's result comes back; an older one is dropped.
    RunLatestLongJob(
        this, m_filterLatest,
        [input] { return std::make_shared<std::vector<quint8>>(HiddenRecords(std::move(*input))); },
        [this, records = m_records](std::shared_ptr<std::vector<quint8>> hidden) {
            FilterDone(records, std::move(*hidden));
        });
}

void TCheckGridModel::FilterDone(quint64 records, std::vector<quint8> hidden) {
    // The marks may no longer line up with the records, so a full test starts over and m_filtering
    // stays set.
    if (records != m_records) {
        // The records changed meanwhile: tested again as they are now.
        StartFilter(false);
        return;
    }
    m_filtering = false;
    beginResetModel();
    m_hidden = std::move(hidden);
    ShowUnhidden();
    endResetModel();
    Q_EMIT countsChanged();
}

void TCheckGridModel::setFilter(const QString& text, const QList<int>& columns) {
    // Same text and columns, or an empty text again whatever the columns: nothing to do.
    if (text == m_filter && (text.isEmpty() || columns == m_filterColumns))
        return;
    // A narrowing text tests only what the applied filter still shows.
    const bool narrowing = !m_filter.isEmpty() && !m_filtering && columns == m_filterColumns &&
                           text.contains(m_filter, Qt::CaseInsensitive);
    m_filter = text;
    m_filterColumns = columns;
    // Case only matters to a text with letters; digits compare faster without it.
    const bool letters =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
    m_filterCase = letters ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A non-empty text on a long list goes to the worker and the rows keep their present state
    // until the result; an empty text always clears at once below.
    if (!text.isEmpty() && recordCount() >= kLongList) {
        StartFilter(narrowing);
        return;
    }
    // Any filter on its way is superseded.
    m_filterLatest.Drop();
    m_filtering = false;
    beginResetModel();
    Refilter(narrowing);
    endResetModel();
    Q_EMIT countsChanged();
}

double TCheckGridModel::sum(int column, bool checkedOnly) const {
    // With nothing checked, a checked-only sum is zero without making keys.
    if (checkedOnly && m_checkedCount == 0)
        return 0;
    const std::vector<double>& keys = Numbers(column);
    double total = 0;
    for (size_t record = 0; record < keys.size(); ++record) {
        // Texts without a number and gone records are skipped; records hidden by the filter still
        // count.
        if (keys[record] != kNoKey && (!checkedOnly || m_checked[record]) && !isGone(int(record)))
            total += keys[record];
    }
    return total;
}

// --- QAbstractItemModel ------------------------------------------------------------------

int TCheckGridModel::rowCount(const QModelIndex& parent) const {
    // Capped at m_revealed, so views see only the rows revealed so far.
    return parent.isValid() ? 0 : std::min(ShownRows(), m_revealed);
}

int TCheckGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TCheckGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int record = recordAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // The service's "no date" shows as nothing.
        QString text = Text(record, index.column());
        if (m_columns[index.column()].sort == TSortKind::Date &&
            QStringView(text).trimmed() == QLatin1StringView("0000-00-00 00:00:00"))
            text.clear();
        return text;
    }
    case Qt::EditRole:
        // Editing starts from the raw text, including the no-date text.
        return Text(record, index.column());
    case Qt::CheckStateRole:
        // Only the check column carries a check state.
        if (index.column() == m_checkColumn)
            return isChecked(record) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        // The caller's function gives each record's foreground; without one there is none.
        return m_rowForeground ? m_rowForeground(record) : QVariant();
    default:
        return {};
    }
}

bool TCheckGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    const int record = recordAt(index.row());
    if (role == Qt::CheckStateRole && index.column() == m_checkColumn) {
        // Any state other than Unchecked, partial included, counts as checked.
        const bool checked = value.toInt() != Qt::Unchecked;
        // Already in that state: accepted with no signal.
        if (checked == isChecked(record))
            return true;
        setChecked(record, checked);
        // checkToggled goes out only for a change made through the view.
        Q_EMIT checkToggled(record, checked);
        return true;
    }
    // Edits need EditRole and a column that flags() marks editable, which requires a values list.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TCheckGridEdit edit{record, index.column(), value.toString()};
    Q_EMIT cellEdited(edit);
    // The edit is stored only if edit.accepted is true after the signal, with edit.text as the
    // stored text.
    if (!edit.accepted)
        return false;
    (*m_columns[index.column()].values)[record] = edit.text;
    // Refreshes the cached keys and repaints the row, which stays shown even if it now fails the
    // filter.
    recordChanged(record);
    return true;
}

Qt::ItemFlags TCheckGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == m_checkColumn)
        f |= Qt::ItemIsUserCheckable;
    const TCheckGridColumn& c = m_columns.at(index.column());
    // Editable only when there is a values list to write into.
    if (c.editable && c.values)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TCheckGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount() &&
        (role == Qt::DisplayRole || role == Qt::EditRole))
        return m_columns[section].caption;
    // Tells views which order a first click on a header sorts in.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return int(m_firstSortOrder);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TCheckGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                    int role) {
    // Only horizontal captions of existing columns can be renamed.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_columns[section].caption = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

QModelIndexList TCheckGridModel::match(const QModelIndex& start, int role, const QVariant& value,
                                       int hits, Qt::MatchFlags flags) const {
    const Qt::MatchFlags known = Qt::MatchStartsWith | Qt::MatchWrap | Qt::MatchCaseSensitive;
    // The fast path covers one hit, StartsWith, optional wrap and case, from a valid start in the
    // display role; anything else goes to the base class.
    if (!start.isValid() || role != Qt::DisplayRole || hits != 1 || (flags & ~known) ||
        (flags & Qt::MatchTypeMask) != Qt::MatchStartsWith)
        return QAbstractTableModel::match(start, role, value, hits, flags);
    const QString text = value.toString();
    const Qt::CaseSensitivity cs =
        flags & Qt::MatchCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int column = start.column();
    const QStringList* values = m_columns[column].values;
    // Every record is tested once up front, shown or not; only places in m_rows are visited below.
    std::vector<quint8> found(m_checked.size());
    for (size_t record = 0; record < found.size(); ++record)
        found[record] = values ? values->at(qsizetype(record)).startsWith(text, cs)
                               : Text(int(record), column).startsWith(text, cs);
    // Walked by place in m_rows: a gone record's place is skipped, not searched for.
    const size_t places = m_rows.size();
    const size_t first = Position(start.row());
    // With wrap every place is visited once from the start's place on; without it, only from there
    // to the end.
    const size_t span = flags & Qt::MatchWrap ? places : places - first;
    for (size_t i = 0; i < span; ++i) {
        // Places wrap round: with 10 places and first 7, the walk goes 7, 8, 9, then 0 to 6.
        const size_t place = (first + i) % places;
        const int record = m_rows[place];
        if (found[size_t(record)] && !isGone(record))
            return {index(int(place) - (m_goneShown ? GoneBefore(place) : 0), column)};
    }
    return {};
}
