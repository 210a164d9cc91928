#include "widgets/checkgridmodel.h"

#include <QTimer>

#include <numeric>

// A long list shown without a stall: its arrays made on a worker, its rows
// told to the views in steps.

TCheckGridModel::TFreshRecords TCheckGridModel::FreshRecords(int count) {
    TFreshRecords fresh;
    fresh.order.resize(size_t(count));
    std::iota(fresh.order.begin(), fresh.order.end(), 0);
    fresh.rows = fresh.order;
    fresh.checked.assign(size_t(count), 0);
    return fresh;
}

void TCheckGridModel::RevealMore() {
    if (m_revealed == std::numeric_limits<int>::max())
        return;
    // Grown by a reset: the row header's inserting walks every row it has.
    beginResetModel();
    const bool last = m_revealed >= ShownRows() - kRevealStep;
    m_revealed = last ? std::numeric_limits<int>::max() : m_revealed + kRevealStep;
    endResetModel();
    if (!last)
        QTimer::singleShot(0, this, &TCheckGridModel::RevealMore);
}

void TCheckGridModel::RevealAll() {
    if (m_revealed == std::numeric_limits<int>::max())
        return;
    beginResetModel();
    m_revealed = std::numeric_limits<int>::max();
    endResetModel();
}
