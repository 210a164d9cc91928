#include "widgets/checkgridmodel.h"

#include <bit>

// Removal in two steps: records go from the grid part by part, each part in
// time of its size, and leave the lists once, compacted on a worker.

void TCheckGridModel::recordsGone(const std::vector<int>& records) {
    if (records.empty())
        return;
    if (m_gone.empty())
        m_gone.assign(m_checked.size(), 0);
    rowOf(0); // the places in m_rows, made once for the whole removal
    beginResetModel();
    // Many at once (a local book's removal) make the tree anew in one pass
    // rather than a step of log n each.
    const bool many = records.size() > m_rows.size() / 16;
    for (const int record : records) {
        if (isGone(record))
            continue;
        SetCheckedMark(record, false);
        m_gone[size_t(record)] = 1;
        ++m_goneCount;
        const int position = m_rowOf[size_t(record)];
        if (position >= 0 && !many)
            MarkGonePosition(size_t(position));
    }
    if (many)
        RebuildGoneRows();
    ++m_layout;
    endResetModel();
    Q_EMIT countsChanged();
}

void TCheckGridModel::MarkGonePosition(size_t position) {
    if (m_goneRows.empty())
        m_goneRows.assign(m_rows.size() + 1, 0);
    for (size_t i = position + 1; i < m_goneRows.size(); i += i & (~i + 1))
        ++m_goneRows[i];
    ++m_goneShown;
}

int TCheckGridModel::GoneBefore(size_t position) const {
    int gone = 0;
    for (size_t i = position; i > 0; i -= i & (~i + 1))
        gone += m_goneRows[i];
    return gone;
}

size_t TCheckGridModel::GonePosition(int row) const {
    // The place whose shown ones up to and with it are row + 1, found by
    // halving: each node of the tree counts the gone places of a span.
    const size_t places = m_goneRows.size() - 1;
    size_t position = 0;
    int remaining = row + 1;
    for (size_t step = std::bit_floor(places); step > 0; step >>= 1) {
        const size_t next = position + step;
        if (next > places)
            continue;
        const int shown = int(step) - m_goneRows[next];
        if (shown < remaining) {
            position = next;
            remaining -= shown;
        }
    }
    return position;
}

void TCheckGridModel::RebuildGoneRows() {
    m_goneRows.clear();
    m_goneShown = 0;
    if (m_goneCount == 0)
        return;
    // Built in one pass: each node adds itself to its parent.
    m_goneRows.assign(m_rows.size() + 1, 0);
    for (size_t position = 0; position < m_rows.size(); ++position) {
        if (isGone(m_rows[position])) {
            m_goneRows[position + 1] = 1;
            ++m_goneShown;
        }
    }
    for (size_t i = 1; i < m_goneRows.size(); ++i) {
        const size_t parent = i + (i & (~i + 1));
        if (parent < m_goneRows.size())
            m_goneRows[parent] += m_goneRows[i];
    }
    if (m_goneShown == 0)
        m_goneRows.clear();
}

TCheckGridModel::TCompaction TCheckGridModel::compaction() const {
    TCompaction out;
    out.gone = m_gone;
    out.gone.resize(m_checked.size(), 0);
    out.order = m_order;
    out.rows = m_rows;
    out.checked = m_checked;
    out.hidden = m_hidden;
    out.layout = m_layout;
    return out;
}

void TCheckGridModel::TCompaction::Run() {
    index.resize(gone.size());
    int next = 0;
    for (size_t record = 0; record < gone.size(); ++record)
        index[record] = gone[record] ? -1 : next++;
    auto compact = [&](std::vector<quint8>& marks) {
        if (marks.empty())
            return;
        for (size_t record = 0; record < index.size(); ++record) {
            if (index[record] >= 0)
                marks[size_t(index[record])] = marks[record];
        }
        marks.resize(size_t(next));
    };
    compact(checked);
    compact(hidden);
    auto remap = [&](std::vector<int>& list) {
        size_t kept = 0;
        for (const int record : list) {
            if (index[size_t(record)] >= 0)
                list[kept++] = index[size_t(record)];
        }
        list.resize(kept);
    };
    remap(order);
    remap(rows);
    rowOf.assign(size_t(next), -1);
    for (size_t row = 0; row < rows.size(); ++row)
        rowOf[size_t(rows[row])] = int(row);
}

void TCheckGridModel::applyCompaction(TCompaction& done) {
    if (done.layout != m_layout) {
        // A sort or filter came back meanwhile: made again as things are now.
        done = compaction();
        done.Run();
    }
    ++m_records;
    beginResetModel();
    m_order.swap(done.order);
    m_rows.swap(done.rows);
    m_checked.swap(done.checked);
    m_hidden.swap(done.hidden);
    if (m_keptRecord >= 0)
        m_keptRecord = done.index[size_t(m_keptRecord)];
    m_gone.clear();
    m_goneCount = 0;
    m_goneRows.clear();
    m_goneShown = 0;
    RowsChanged();
    m_rowOf.swap(done.rowOf);
    DropKeys();
    endResetModel();
    Q_EMIT countsChanged();
}
