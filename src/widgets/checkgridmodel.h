#pragma once

#include "core/handback.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

// The one model behind every check grid (see checkgrid.h for the widget and
// checkgridrecord.h for binding a record of parallel lists to it).
//
// The model owns no texts: each column reads entry r of a QStringList that the
// view keeps (a member list of its record), or computes its text from the
// record index. Records keep the order in which they were loaded; what the grid
// shows is a vector of record indices in display order, so sorting and
// filtering move integers, never strings, and the check marks, kept per record
// in one byte each, survive both. Rows of the grid are display positions,
// records are indices into the lists: recordAt() and rowOf() translate.

// How a column compares its texts when the grid is sorted by it.
enum class TSortKind {
    Text,       // by UTF-16 code units, case-sensitive ("B" before "a")
    TextNoCase, // the same after case folding
    Number,     // the leading number ("12,50", "-3", "7.5 USD"); other texts first
    Date,       // "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd"; other texts first
    None,       // a click on its header does not sort
};

struct TCheckGridColumn {
    QString caption;
    // Entry r is the text of record r. Edits are stored here when accepted.
    QStringList* values = nullptr;
    // Used instead of values for a text made from several lists; not editable.
    std::function<QString(int record)> text;
    TSortKind sort = TSortKind::Text;
    bool editable = false;
};

// An edit the user has typed into a cell. A handler of cellEdited(), connected
// directly, may change text or clear accepted to keep the old text (it may store
// the text later itself, for example when the service has answered).
struct TCheckGridEdit {
    int record = -1;
    int column = -1;
    QString text;
    bool accepted = true;
};

class TCheckGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCheckGridModel(QObject* parent = nullptr);
    ~TCheckGridModel() override;

    // --- Columns -----------------------------------------------------------
    // Replaces the columns; the records and their check marks stay, the sort
    // and the filter go. Column `checkColumn` carries the check boxes and the
    // header check box (-1: no check boxes).
    void setColumns(QList<TCheckGridColumn> columns, int checkColumn = 0);
    const TCheckGridColumn& gridColumn(int column) const { return m_columns.at(column); }
    int checkColumn() const { return m_checkColumn; }
    // Foreground of a whole row (a QBrush or QColor), e.g. numbers in the exceptions.
    void setRowForeground(std::function<QVariant(int record)> foreground);

    // --- Records (call after changing the lists) ------------------------------
    // The lists now hold `count` new records: all unchecked, in list order, the
    // filter applied again. A long list's arrays take a paint's time to fill:
    // a view makes them on a worker (FreshRecords) and hands them over in
    // `fresh`, which is left holding the arrays replaced, to be freed off the
    // UI thread as well.
    struct TFreshRecords {
        std::vector<int> order;
        std::vector<int> rows;
        std::vector<quint8> checked;
    };
    static TFreshRecords FreshRecords(int count); // any thread
    static bool IsLongList(qsizetype count) { return count >= kLongList; }
    void setRecordCount(int count, TFreshRecords* fresh = nullptr);
    int recordCount() const { return int(m_checked.size()); }
    // `count` records were appended to the lists: shown at the end (even when
    // the filter would hide them), unchecked.
    void recordsAppended(int count);
    // These records were removed from the lists (indices from before the removal).
    void recordsRemoved(const std::vector<int>& records);
    // The texts of one record changed.
    void recordChanged(int record);

    // --- Removal in two steps (checkgridgone.cpp) --------------------------------
    // A removal answered in parts: each part's records are gone from the grid at
    // once, in time of their number (their rows go, their check marks too), while
    // the lists still hold them and every index stays. Sorting and filtering
    // skip them. Gone records are taken out of the lists once, at the end: the
    // model's share of it is a TCompaction, made here, run on a worker beside
    // the lists' own (by its marks), and applied in the same step as they are.
    void recordsGone(const std::vector<int>& records);
    bool isGone(int record) const { return !m_gone.empty() && m_gone[size_t(record)]; }
    int goneCount() const { return m_goneCount; }
    struct TCompaction {
        std::vector<quint8> gone; // per record: what the lists drop
        std::vector<int> order;
        std::vector<int> rows;
        std::vector<quint8> checked;
        std::vector<quint8> hidden;
        // Made by Run: the inverse of rows, and each record's index after (-1 gone).
        std::vector<int> rowOf;
        std::vector<int> index;
        quint64 layout = 0;
        void Run();
    };
    TCompaction compaction() const;
    // No record may go between compaction() and this; other changes made
    // meanwhile (a sort or filter that finished) are compacted again here.
    // Leaves done holding the arrays let go of: a long list's are freed off
    // the UI thread.
    void applyCompaction(TCompaction& done);

    // --- Display order --------------------------------------------------------
    int recordAt(int row) const { return m_rows.at(Position(row)); }
    // -1 when hidden by the filter, gone, or not yet told to the views (a
    // long list reaches them in steps).
    int rowOf(int record) const;

    // --- Check marks ----------------------------------------------------------
    bool isChecked(int record) const { return m_checked.at(size_t(record)) != 0; }
    void setChecked(int record, bool checked) { setChecked(std::vector<int>{record}, checked); }
    void setChecked(const std::vector<int>& records, bool checked);
    // Every shown row (visibleOnly) or every record.
    void setAllChecked(bool checked, bool visibleOnly = true);
    int checkedCount() const { return m_checkedCount; }
    // Checked records in display order; hidden ones too unless visibleOnly.
    std::vector<int> checkedRecords(bool visibleOnly = false) const;
    // State of the header check box: over the shown rows.
    Qt::CheckState headerCheckState() const;

    // --- Sorting and filtering -------------------------------------------------
    // Order of the first click on a column's header (later clicks flip it).
    void setFirstSortOrder(Qt::SortOrder order) { m_firstSortOrder = order; }
    // Stable: rows equal in this column keep their previous order. A grid of
    // many records sorts on a pool thread: sortColumn() tells the new column at
    // once, the rows follow (sortingChanged); should the records change
    // meanwhile, they are sorted again as they are then.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool isSorting() const;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Shows only records whose text in one of `columns` contains `text`,
    // ignoring case; an empty text shows all. Records keep their check marks.
    // A grid of many records tests them on a pool thread: filterText() tells
    // the new text at once, the rows follow (countsChanged).
    void setFilter(const QString& text, const QList<int>& columns);
    QString filterText() const { return m_filter; }
    bool isFiltering() const { return m_filtering; }

    // Sum of the numbers of a column (texts that are not numbers count 0).
    double sum(int column, bool checkedOnly = false) const;

    // --- QAbstractItemModel ---------------------------------------------------
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    // The grid's type-ahead (a text's start, one hit) reads the lists in their own
    // order; a row-by-row search through a million rows would stall typing.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

Q_SIGNALS:
    // The user toggled one row's check box (not emitted for changes made by
    // setChecked or the header check box).
    void checkToggled(int record, bool checked);
    // Rows, shown rows or check marks changed: time to redo a footer.
    void countsChanged();
    // The user committed an edit; see TCheckGridEdit.
    void cellEdited(TCheckGridEdit& edit);
    // A sort on a pool thread began or ended.
    void sortingChanged(bool sorting);

private:
    // Grids with more records than this sort and filter on a pool thread:
    // sorting a million texts takes seconds, testing them for a search a tenth
    // of one.
    static constexpr int kLongList = 100'000;
    // A long list's rows reach the views in steps of this many, an event
    // each: a view's row header takes time in the number of rows it gains
    // (tens of milliseconds for millions).
    static constexpr int kRevealStep = 250'000;
    void RevealMore();
    void RevealAll();
    // The rows shown, the ones not yet told to the views too.
    int ShownRows() const { return int(m_rows.size()) - m_goneShown; }
    struct TSortInput;
    static std::vector<int> SortedOrder(TSortInput in);
    // A sort made on a pool thread from the records as they were at `records`.
    void SortDone(quint64 records, std::vector<int> order);
    void ApplyOrder(std::vector<int> order);
    QString Text(int record, int column) const;
    const std::vector<double>& Numbers(int column) const;
    void DropKeys();
    struct TFilterInput;
    static std::vector<quint8> HiddenRecords(TFilterInput in);
    TFilterInput FilterInput(bool narrowing);
    void Refilter(bool narrowing);
    void StartFilter(bool narrowing);
    void FilterDone(quint64 records, std::vector<quint8> hidden);
    // The rows: the records of the order that the filter does not hide.
    void ShowUnhidden();
    void SetCheckedMark(int record, bool checked);
    void RowsChanged();
    // The place in m_rows of a row, past the gone records there.
    size_t Position(int row) const { return m_goneShown == 0 ? size_t(row) : GonePosition(row); }
    size_t GonePosition(int row) const;
    int GoneBefore(size_t position) const;
    void MarkGonePosition(size_t position);
    void RebuildGoneRows();

    QList<TCheckGridColumn> m_columns;
    int m_checkColumn = 0;
    std::function<QVariant(int)> m_rowForeground;

    std::vector<int> m_order;         // every record, in display order
    std::vector<int> m_rows;          // the shown ones, in display order
    mutable std::vector<int> m_rowOf; // each record's place in m_rows, made on first use
    std::vector<quint8> m_checked;    // per record
    std::vector<quint8> m_hidden;     // per record, while a filter is set
    int m_checkedCount = 0;
    int m_visibleChecked = 0;
    // Gone records (see recordsGone): per record, while any is; their places in
    // m_rows are counted in a Fenwick tree, so a row is found past them in log n.
    std::vector<quint8> m_gone;
    int m_goneCount = 0;
    std::vector<int> m_goneRows;
    int m_goneShown = 0;
    // Every change of order, rows, marks or gone records: a compaction made
    // on a worker learns whether it still fits.
    quint64 m_layout = 0;
    // Rows told to the views while a long list is shown in steps.
    int m_revealed = std::numeric_limits<int>::max();

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    Qt::SortOrder m_firstSortOrder = Qt::AscendingOrder;
    // The version of the records: every change counts, so a sort or filter
    // finished on a pool thread learns whether its result still fits.
    quint64 m_records = 0;
    // A sort on a pool thread, of the records at m_sortingRecords.
    TLatestOnly m_sortLatest;
    bool m_sorting = false;
    quint64 m_sortingRecords = 0;
    QString m_filter;
    QList<int> m_filterColumns;
    TLatestOnly m_filterLatest;
    bool m_filtering = false;
    Qt::CaseSensitivity m_filterCase = Qt::CaseInsensitive;

    // The grid's current record across a reset, renumbered by a removal.
    friend class TCheckGrid;
    int m_keptRecord = -1;

    // Parsed numbers of Number columns (sorting and sums), made on first use.
    mutable std::vector<std::unique_ptr<std::vector<double>>> m_numbers; // per column
};
