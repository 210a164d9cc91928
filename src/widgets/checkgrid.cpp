/*
 * A sortable table of checkable rows, with a check box in the header of the check column.
 * TCheckGrid creates its TCheckGridModel and installs both headers before setModel, so they share
 * that model. The header reads checkColumn and headerCheckState to draw its box, and calls
 * setAllChecked when the box is clicked. The grid copies the model's sort column and order back
 * onto the header arrow. Across a model reset it keeps the current record through the model's
 * m_keptRecord. It tracks the cell being edited so that editClosed reports it once the editor
 * closes.
 */
#include "widgets/checkgrid.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

// --- Header ----------------------------------------------------------------------

TCheckGridHeader::TCheckGridHeader(TCheckGridModel* model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_model(model) {
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
    setStretchLastSection(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header box shows the state of the row check marks, so it is repainted whenever the
    // counts change.
    connect(model, &TCheckGridModel::countsChanged, viewport(), qOverload<>(&QWidget::update));
}

// Places an indicator of the style's size at the section's left margin, centred vertically; e.g.
// section x=100, height 24 (top 0, so center y 11), indicator 13x13, margin 4 gives a box at (104,
// 5).
QRect TCheckGridHeader::BoxIn(const QRect& section) const {
    const int width = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int height = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    return {section.left() + margin, section.center().y() - height / 2, width, height};
}

QRect TCheckGridHeader::checkBoxRect(int logicalIndex) const {
    // Every column but the check column, and the -1 that logicalIndexAt gives for empty space,
    // yields an empty rect, so OnBox is false there.
    if (logicalIndex < 0 || logicalIndex != m_model->checkColumn())
        return {};
    // Uses the section's full viewport height, as paintSection's rect does, so hit-testing matches
    // the drawn box.
    return BoxIn({sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex),
                  viewport()->height()});
}

bool TCheckGridHeader::OnBox(const QPoint& pos) const {
    // True only when pos lies inside the check box of the section under it.
    return checkBoxRect(logicalIndexAt(pos)).contains(pos);
}

void TCheckGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (logicalIndex != m_model->checkColumn()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The section as the style draws it, with the caption moved right of the box.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    initStyleOptionForIndex(&opt, logicalIndex);
    const QRect box = BoxIn(rect);
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QStyleOptionHeader label = opt;
    // The caption's area starts just right of the box, so the text never overlaps it.
    label.rect.setLeft(box.right() + 1);
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &label, this);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    if (opt.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeader arrow = opt;
        arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &opt, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    }
    QStyleOptionButton check;
    check.initFrom(this);
    check.rect = box;
    // Focus and hover are dropped so the box never looks focused or hot just because the header
    // is.
    check.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    // Maps the model's three states to the style's on, no-change (partial) and off indicator.
    switch (m_model->headerCheckState()) {
    case Qt::Checked:
        check.state |= QStyle::State_On;
        break;
    case Qt::PartiallyChecked:
        check.state |= QStyle::State_NoChange;
        break;
    case Qt::Unchecked:
        check.state |= QStyle::State_Off;
        break;
    }
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, this);
    painter->restore();
}

void TCheckGridHeader::mousePressEvent(QMouseEvent* event) {
    // A left press on the box is taken here and kept from the stock header, so its release cannot
    // become a sorting click.
    if (event->button() == Qt::LeftButton && OnBox(event->position().toPoint())) {
        m_pressedOnBox = true;
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void TCheckGridHeader::mouseReleaseEvent(QMouseEvent* event) {
    // A release after a press elsewhere goes to the stock header, which sorts on a click.
    if (!m_pressedOnBox) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    m_pressedOnBox = false;
    event->accept();
    // Toggles only if the release is still on the box, as with a button: a fully checked header
    // unchecks all, while partial or none checks all (PartiallyChecked != Checked gives true).
    if (OnBox(event->position().toPoint()))
        m_model->setAllChecked(m_model->headerCheckState() != Qt::Checked);
}

void TCheckGridHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click toggles again, as a check box does.
    if (event->button() == Qt::LeftButton && OnBox(event->position().toPoint())) {
        // Arms the following release exactly as a press would.
        m_pressedOnBox = true;
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

// --- Rows ------------------------------------------------------------------------

void TCheckGridRows::reset() {
    const int before = count();
    const int after = model() ? model()->rowCount(rootIndex()) : 0;
    // The quick path is taken only when the rows shrank to a positive count and no section is
    // hidden. Growing, emptying or hidden sections go through the full stock reset.
    if (after <= 0 || after >= before || hiddenSectionCount() > 0) {
        QHeaderView::reset();
        return;
    }
    // Resets as an item view only. Initializing sections up to the last remaining row then cuts
    // the section count to after; e.g. 1000 rows falling to 400 initializes section 399.
    QAbstractItemView::reset();
    initializeSections(after - 1, after - 1);
}

// --- Grid ------------------------------------------------------------------------

TCheckGrid::TCheckGrid(QWidget* parent) : QTableView(parent), m_model(new TCheckGridModel(this)) {
    // Both headers are set before setModel, which then hands the model to them as well.
    setHorizontalHeader(new TCheckGridHeader(m_model, this));
    setVerticalHeader(new TCheckGridRows(this));
    setModel(m_model);
    setSortingEnabled(true);
    // After sorting is enabled, the header arrow is put on the model's own column and order.
    SyncSortIndicator();

    // One fixed row height keeps the layout of a million rows free.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row gets the font height plus 6 pixels, e.g. 16 gives 22; the minimum of 1 never
    // clamps it.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);

    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // An editor opens only on a click in an already selected cell or on the edit key, so a plain
    // click just selects.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);

    // A long sort runs on a pool thread; the grid stays usable meanwhile.
    connect(m_model, &TCheckGridModel::sortingChanged, this, [this](bool sorting) {
        if (sorting)
            viewport()->setCursor(Qt::BusyCursor);
        else
            viewport()->unsetCursor();
    });
    connect(m_model, &TCheckGridModel::countsChanged, this, [this] {
        // The footer is redone only while both a label and a text function are set; the QPointer
        // becomes null if the label is deleted.
        if (m_footer && m_footerText)
            m_footer->setText(m_footerText());
    });
    // The header may show a column the model does not sort by (a None column,
    // new rows appended, new data).
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &TCheckGrid::SyncSortIndicator);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TCheckGrid::SyncSortIndicator);
    // A reset (filter, removal, new data) keeps the current record where it is still shown.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_model->m_keptRecord = focusedRecord(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The kept record is cleared at once so a later reset cannot reuse it. A record now
        // filtered out or removed maps to row -1, and the current index is then left as the reset
        // made it.
        const int record = m_model->m_keptRecord;
        m_model->m_keptRecord = -1;
        const int row = record >= 0 ? m_model->rowOf(record) : -1;
        if (row >= 0)
            selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        SyncSortIndicator();
    });
}

void TCheckGrid::SyncSortIndicator() {
    QHeaderView* header = horizontalHeader();
    const int column = m_model->sortColumn();
    // Nothing is done when the header already matches; with no sort column (-1) the order is not
    // compared.
    if (header->sortIndicatorSection() == column &&
        (column < 0 || header->sortIndicatorOrder() == m_model->sortOrder()))
        return;
    // Blocked signals keep the new indicator from coming back into this slot or making the view
    // sort again.
    const QSignalBlocker blocker(header);
    header->setSortIndicator(column, m_model->sortOrder());
}

void TCheckGrid::setFooter(QLabel* label, std::function<QString()> text) {
    m_footer = label;
    m_footerText = std::move(text);
    // Fills the label at once, without waiting for the next change of counts.
    if (m_footer && m_footerText)
        m_footer->setText(m_footerText());
}

int TCheckGrid::focusedRecord() const {
    return recordAt(currentIndex());
}

void TCheckGrid::fitColumnToCaption(int column) {
    // E.g. a width of 80 with a caption hint of 120 becomes 120, while 150 stays 150.
    setColumnWidth(column,
                   std::max(columnWidth(column), horizontalHeader()->sectionSizeHint(column)));
}

int TCheckGrid::recordAt(const QModelIndex& index) const {
    // An invalid index, such as no current cell, gives -1.
    return index.isValid() ? m_model->recordAt(index.row()) : -1;
}

void TCheckGrid::setFocusedRecord(int record) {
    const int row = m_model->rowOf(record);
    // A record that is not shown leaves the current row and the scroll position as they are.
    if (row < 0)
        return;
    // Keeps the current column on the new row, and falls back to column 0 when there is no current
    // index (column -1).
    const QModelIndex cell = m_model->index(row, std::max(0, currentIndex().column()));
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    scrollTo(cell);
}

void TCheckGrid::editCell(int record, int column) {
    const int row = m_model->rowOf(record);
    if (row < 0)
        return;
    const QModelIndex cell = m_model->index(row, column);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    scrollTo(cell);
    // The public edit opens the editor whatever the edit triggers allow.
    edit(cell);
}

void TCheckGrid::keyPressEvent(QKeyEvent* event) {
    // Space toggles the current row whichever of its cells is current.
    const QModelIndex current = currentIndex();
    // Only bare Space toggles: modified keys fall through, an open editor receives the space
    // itself, and a grid without a check column ignores it.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        state() != EditingState && current.isValid() && m_model->checkColumn() >= 0) {
        const QModelIndex cell = m_model->index(current.row(), m_model->checkColumn());
        // Goes through setData on the check column, so the model does the toggling and counting as
        // for a click on the box.
        m_model->setData(cell, m_model->isChecked(recordAt(cell)) ? Qt::Unchecked : Qt::Checked,
                         Qt::CheckStateRole);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool TCheckGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool handled = QTableView::edit(index, trigger, event);
    // The cell is stored only when an editor actually opened; a refused edit leaves the previous
    // values in place.
    if (handled && state() == EditingState && index.isValid()) {
        m_editRecord = recordAt(index);
        m_editColumn = index.column();
    }
    return handled;
}

void TCheckGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Copied and cleared before the base call: a Tab opens the next editor inside it, and edit
    // then stores that new cell, which must not be wiped afterwards.
    const int record = m_editRecord;
    const int column = m_editColumn;
    m_editRecord = m_editColumn = -1;
    // With Tab the next cell's editor opens in here.
    QTableView::closeEditor(editor, hint);
    // Emits only for an editor that edit had tracked, whether or not its text was committed.
    if (record >= 0)
        Q_EMIT editClosed(record, column);
}
