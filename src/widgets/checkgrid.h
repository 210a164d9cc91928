#pragma once

#include "widgets/checkgridmodel.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include <functional>

class QLabel;

// The grid of every list view: a check box per row, a check box in the header
// of the check column (it sets the shown rows), sorting by a click on a header
// (the column's TSortKind; the first click sorts in the model's first order,
// the next flips it), in-place editing of the columns marked editable, a filter
// and a footer redone whenever the counts change. It owns its TCheckGridModel;
// the view's name (vstPhones, ...) goes into objectName, and TranslateForm
// translates its header captions like any table's.
//
// A table, not a tree: the lists are flat, and a table lays out a million rows
// without a per-row item (the rows share one fixed height).
class TCheckGrid : public QTableView {
    Q_OBJECT
    Q_CLASSINFO("VeluraLangKind", "QTableView")
public:
    explicit TCheckGrid(QWidget* parent = nullptr);

    TCheckGridModel* gridModel() const { return m_model; }

    // `label` shows text() after every change of rows, shown rows or check marks.
    void setFooter(QLabel* label, std::function<QString()> text);

    // The record of the current row, or -1.
    int focusedRecord() const;
    // Makes the record's row current and selected and scrolls to it (when shown).
    void setFocusedRecord(int record);
    int recordAt(const QModelIndex& index) const;
    // Opens the editor of a cell (the record's row becomes current).
    void editCell(int record, int column);
    // Widens a column as far as its caption needs; never narrows it.
    void fitColumnToCaption(int column);
    using QTableView::edit;

Q_SIGNALS:
    // An editor closed, whether its text was committed or not.
    void editClosed(int record, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void SyncSortIndicator();

    TCheckGridModel* m_model;
    QPointer<QLabel> m_footer;
    std::function<QString()> m_footerText;
    int m_keptRecord = -1; // current record across a reset
    int m_editRecord = -1;
    int m_editColumn = -1;
};

// The rows' header of a check grid (hidden): one height for every row. A
// reset that leaves fewer rows drops the ones past the end in time of their
// number; the stock header also walked every row left for hidden ones, which
// a grid never hides, so each answered part of a long removal cost the
// whole list.
class TCheckGridRows : public QHeaderView {
    Q_OBJECT
public:
    explicit TCheckGridRows(QWidget* parent = nullptr) : QHeaderView(Qt::Vertical, parent) {}
    void reset() override;
};

// The header of a check grid: draws the check box of the check column and
// toggles the shown rows when it is clicked; clicks elsewhere sort.
class TCheckGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TCheckGridHeader(TCheckGridModel* model, QWidget* parent = nullptr);

    // Where the check box of a section is drawn, in viewport coordinates.
    QRect checkBoxRect(int logicalIndex) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect BoxIn(const QRect& section) const;
    bool OnBox(const QPoint& pos) const;

    TCheckGridModel* m_model;
    bool m_pressedOnBox = false;
};
