#include "core/veluralng.h"
#include "service/records.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridrecord.h"
#include "widgets/translateform.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

namespace {

// A phone list view's grid: phone (check boxes, editable) and name columns.
struct PhoneGrid {
    TPhoneList list;
    TCheckGrid grid;
    TCheckGridRecord<TPhoneList> binding{grid.gridModel(), &list};

    explicit PhoneGrid(const QList<QStringList>& rows) {
        for (const QStringList& row : rows)
            list.AddRow({row.value(0), row.value(1), row.value(2), row.value(3)});
        grid.gridModel()->setColumns(
            {binding.column(&TPhoneList::Phones, "Phone", TSortKind::Text, true),
             binding.column(&TPhoneList::Names, "Name", TSortKind::TextNoCase)});
        binding.reload();
        grid.resize(400, 300);
    }
    TCheckGridModel* model() { return grid.gridModel(); }

    // Phones of the shown rows, top to bottom.
    QStringList shown() {
        QStringList phones;
        for (int row = 0; row < model()->rowCount(); ++row)
            phones.append(list.Phones.at(model()->recordAt(row)));
        return phones;
    }
    QStringList checked(bool visibleOnly = false) {
        return binding.checkedValues(&TPhoneList::Phones, visibleOnly);
    }
    void clickHeaderBox() {
        auto* header = static_cast<TCheckGridHeader*>(grid.horizontalHeader());
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          header->checkBoxRect(model()->checkColumn()).center());
    }
    void clickHeader(int section) {
        QHeaderView* header = grid.horizontalHeader();
        const QPoint pos(header->sectionViewportPosition(section) + header->sectionSize(section) -
                             10,
                         header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, pos);
    }
};

const QList<QStringList> kPhones = {{"380501111111", "Ann"},
                                    {"380672222222", "bob"},
                                    {"17077098405", "Cid"},
                                    {"442032397742", "ann"},
                                    {"380509999999", "Dan"}};

} // namespace

class TstCheckGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Check marks belong to records: sorting and filtering move rows, not marks;
    // the header check box sets the shown rows and shows their state.
    void checksFollowRecordsThroughSortAndFilter() {
        PhoneGrid g(kPhones);
        g.grid.show();
        QSignalSpy toggled(g.model(), &TCheckGridModel::checkToggled);
        g.model()->setChecked(1, true);
        g.grid.setFocusedRecord(2);
        QTest::keyClick(&g.grid, Qt::Key_Space);
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toInt(), 2);
        QCOMPARE(g.checked(), QStringList({"380672222222", "17077098405"}));

        g.clickHeader(0);
        QCOMPARE(g.shown(), QStringList({"17077098405", "380501111111", "380509999999",
                                         "380672222222", "442032397742"}));
        QCOMPARE(g.checked(), QStringList({"17077098405", "380672222222"}));
        QCOMPARE(g.grid.focusedRecord(), 2);
        QCOMPARE(g.grid.horizontalHeader()->sortIndicatorSection(), 0);

        g.model()->setFilter("3805", {0});
        QCOMPARE(g.shown(), QStringList({"380501111111", "380509999999"}));
        QCOMPARE(g.model()->headerCheckState(), Qt::Unchecked);
        g.clickHeaderBox();
        QCOMPARE(g.model()->headerCheckState(), Qt::Checked);
        QCOMPARE(g.checked(true), QStringList({"380501111111", "380509999999"}));
        QCOMPARE(g.model()->checkedCount(), 4);
        QCOMPARE(toggled.count(), 1); // the header is not a row's toggle

        g.model()->setFilter({}, {0});
        QCOMPARE(g.model()->rowCount(), 5);
        QCOMPARE(g.model()->headerCheckState(), Qt::PartiallyChecked);
        g.clickHeaderBox();
        QCOMPARE(g.model()->checkedCount(), 5);
        g.clickHeaderBox();
        QCOMPARE(g.model()->checkedCount(), 0);
        QCOMPARE(g.grid.horizontalHeader()->sortIndicatorSection(), 0);
    }

    // A narrowed search (one more character typed) finds what a full pass finds.
    void filterNarrowsLikeAFullPass() {
        QList<QStringList> rows;
        for (int i = 0; i < 300; ++i)
            rows.append(
                {QString::number(380500000000LL + i * 7919LL % 100000), i % 3 ? "Anna" : "ANDREW"});
        PhoneGrid g(rows);
        g.model()->sort(1, Qt::AscendingOrder);
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return g.list.Names[a].toCaseFolded() < g.list.Names[b].toCaseFolded();
        });
        const QList<QPair<QString, QList<int>>> steps = {{"9", {0}},  {"90", {0}},   {"901", {0}},
                                                         {"01", {0}}, {"an", {1}},   {"ann", {1}},
                                                         {"NN", {1}}, {"a", {0, 1}}, {"", {0, 1}}};
        for (const auto& [text, columns] : steps) {
            g.model()->setFilter(text, columns);
            QStringList expected;
            for (const int r : order) {
                bool hit = false;
                for (const int c : columns)
                    hit |= (c == 0 ? g.list.Phones : g.list.Names)
                               .at(r)
                               .contains(text, Qt::CaseInsensitive);
                if (hit)
                    expected.append(g.list.Phones.at(r));
            }
            QCOMPARE(g.shown(), expected);
        }
    }

    void sortKinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<int>>("ascending");  // records, top to bottom
        QTest::addColumn<QList<int>>("descending"); // equal texts keep their order
        const QStringList text = {"b", "B", "a", "10", "9", "b"};
        QTest::newRow("text by code units")
            << int(TSortKind::Text) << text << QList<int>{3, 4, 1, 2, 0, 5}
            << QList<int>{0, 5, 2, 1, 4, 3};
        QTest::newRow("text ignoring case")
            << int(TSortKind::TextNoCase) << text << QList<int>{3, 4, 2, 0, 1, 5}
            << QList<int>{0, 1, 5, 2, 4, 3};
        QTest::newRow("numbers") << int(TSortKind::Number)
                                 << QStringList{"10", "9", "-", "2,5", "12.50 USD", "9.0", "-3"}
                                 << QList<int>{2, 6, 3, 1, 5, 0, 4}
                                 << QList<int>{4, 0, 1, 5, 3, 6, 2};
        QTest::newRow("dates")
            << int(TSortKind::Date)
            << QStringList{"2016-05-01 10:00:00", "0000-00-00 00:00:00", "",
                           "2015-12-31",          "2016-05-01 09:59:59", "2016-05-01 10:00:00"}
            << QList<int>{2, 1, 3, 4, 0, 5} << QList<int>{0, 5, 4, 3, 1, 2};
    }

    void sortKinds() {
        QFETCH(int, kind);
        QFETCH(QStringList, values);
        QFETCH(QList<int>, ascending);
        QFETCH(QList<int>, descending);
        TCheckGridModel model;
        model.setColumns({{"Value", &values, {}, TSortKind(kind)}});
        model.setRecordCount(int(values.size()));
        auto order = [&] {
            QList<int> records;
            for (int row = 0; row < model.rowCount(); ++row)
                records.append(model.recordAt(row));
            return records;
        };
        model.sort(0, Qt::AscendingOrder);
        QCOMPARE(order(), ascending);
        model.setRecordCount(int(values.size())); // descending from the list order
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(order(), descending);
        // The service's "no date" sorts first and shows as nothing.
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString value = values.at(model.recordAt(row));
            const bool noDate = kind == int(TSortKind::Date) && value.startsWith("0000");
            QCOMPARE(model.index(row, 0).data().toString(), noDate ? QString() : value);
            QCOMPARE(model.index(row, 0).data(Qt::EditRole).toString(), value);
        }
    }

    // Many records sort on a pool thread, with the same order as a small sort:
    // keys rising, equal keys in their list order. A record changed meanwhile
    // is sorted in by its new text.
    void sortOnPool_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("text") << int(TSortKind::Text);
        QTest::newRow("text ignoring case") << int(TSortKind::TextNoCase);
        QTest::newRow("numbers") << int(TSortKind::Number);
        QTest::newRow("dates") << int(TSortKind::Date);
    }
    void sortOnPool() {
        QFETCH(int, kind);
        const auto text = [kind](int key) {
            switch (TSortKind(kind)) {
            case TSortKind::TextNoCase:
                return (key % 2 ? QStringLiteral("V") : QStringLiteral("v")) +
                       QStringLiteral("%1").arg(key, 6, 10, QChar(u'0'));
            case TSortKind::Number:
                return QString::number(key) + (key % 2 ? QStringLiteral(" USD") : QString());
            case TSortKind::Date:
                return QDate(2000, 1, 1).addDays(key).toString(Qt::ISODate);
            default:
                return QStringLiteral("v%1").arg(key, 6, 10, QChar(u'0'));
            }
        };
        // Each key twice, in a shuffled order.
        constexpr int kKeys = 50'000;
        std::vector<int> keys(2 * kKeys);
        for (int i = 0; i < 2 * kKeys; ++i)
            keys[size_t(i)] = (i * 7919) % kKeys;
        QStringList values;
        for (const int key : keys)
            values.append(text(key));
        TCheckGridModel model;
        model.setColumns({{"Value", &values, {}, TSortKind(kind)}});
        model.setRecordCount(int(values.size()));
        QSignalSpy sorting(&model, &TCheckGridModel::sortingChanged);
        const auto sortedAs = [&](Qt::SortOrder order) {
            for (int row = 1; row < model.rowCount(); ++row) {
                const int a = model.recordAt(row - 1), b = model.recordAt(row);
                const int ka = keys[size_t(a)], kb = keys[size_t(b)];
                if (ka == kb ? a > b : (order == Qt::AscendingOrder) != (ka < kb))
                    return false;
            }
            return true;
        };
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            // Asked twice, as a view's sortByColumn does: one sort runs.
            model.sort(0, order);
            model.sort(0, order);
            QVERIFY(model.isSorting());
            QCOMPARE(model.sortColumn(), 0);
            // A generous wait: a sanitized build on a busy machine is slow.
            QTRY_VERIFY_WITH_TIMEOUT(!model.isSorting(), 120'000);
            QVERIFY(sortedAs(order));
        }
        QCOMPARE(sorting.count(), 4);
        // The last record takes the smallest key while the sort runs.
        model.sort(0, Qt::AscendingOrder);
        const int last = int(values.size()) - 1;
        keys.back() = -1;
        values.last() = kind == int(TSortKind::Number) ? QStringLiteral("-1")
                        : kind == int(TSortKind::Date) ? QStringLiteral("1999-12-31")
                                                       : QStringLiteral("a");
        model.recordChanged(last);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSorting(), 120'000);
        QCOMPARE(model.recordAt(0), last);
        QVERIFY(sortedAs(Qt::AscendingOrder));
    }

    // A long grid tests a search on a pool thread: the rows follow when it is
    // done, a later text supersedes one on its way, records changed meanwhile
    // are tested again, and new records with a search set come out filtered.
    void filterOnPool() {
        constexpr int kRecords = 120'000;
        QStringList values;
        for (int i = 0; i < kRecords; ++i)
            values.append(QString::number(380500000000LL + i));
        TCheckGridModel model;
        model.setColumns({{"Phone", &values, {}, TSortKind::Text}});
        model.setRecordCount(kRecords);
        const auto shownMatch = [&](const QString& text) {
            qsizetype expected = 0;
            for (const QString& value : std::as_const(values))
                expected += value.contains(text) ? 1 : 0;
            for (int row = 0; row < model.rowCount(); ++row)
                if (!values.at(model.recordAt(row)).contains(text))
                    return false;
            return model.rowCount() == expected;
        };

        model.setFilter("11111", {0});
        QVERIFY(model.isFiltering());
        QCOMPARE(model.filterText(), "11111");
        QCOMPARE(model.rowCount(), kRecords); // until the result comes
        model.setFilter("0011", {0});
        QTRY_VERIFY_WITH_TIMEOUT(!model.isFiltering(), 60'000);
        QVERIFY(shownMatch("0011"));

        // Record 0 comes to match while the filter runs.
        model.setFilter("0099999", {0});
        values[0] = "380500099999";
        model.recordChanged(0);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isFiltering(), 60'000);
        QVERIFY(shownMatch("0099999"));
        QCOMPARE(model.rowCount(), 2);

        model.setRecordCount(kRecords);
        QVERIFY(model.isFiltering());
        QTRY_VERIFY_WITH_TIMEOUT(!model.isFiltering(), 60'000);
        QVERIFY(shownMatch("0099999"));

        // An empty text shows every record at once.
        model.setFilter("", {0});
        QVERIFY(!model.isFiltering());
        QCOMPARE(model.rowCount(), kRecords);
    }

    // A column that does not sort leaves the order and the header as they were;
    // the first click on a column uses the model's first order, the next flips it.
    void headerClicksAndFirstOrder() {
        PhoneGrid g(kPhones);
        QList<TCheckGridColumn> columns = {
            g.binding.column(&TPhoneList::Phones, "Phone"),
            g.binding.column(&TPhoneList::Names, "Name", TSortKind::None)};
        g.model()->setColumns(columns);
        g.model()->setFirstSortOrder(Qt::DescendingOrder);
        g.grid.show();
        g.clickHeader(0);
        QCOMPARE(g.shown().first(), QStringList(kPhones[3]).first());
        QCOMPARE(g.model()->sortOrder(), Qt::DescendingOrder);
        g.clickHeader(1);
        QCOMPARE(g.model()->sortColumn(), 0);
        QCOMPARE(g.grid.horizontalHeader()->sortIndicatorSection(), 0);
        g.clickHeader(0);
        QCOMPARE(g.model()->sortOrder(), Qt::AscendingOrder);
        QCOMPARE(g.shown().first(), QStringLiteral("17077098405"));
    }

    // Typing into the grid jumps to the next shown row whose text starts so.
    void typeAheadFollowsDisplayOrder() {
        PhoneGrid g(kPhones);
        g.grid.show();
        g.model()->sort(1, Qt::AscendingOrder); // Ann, ann, bob, Cid, Dan
        g.grid.setFocusedRecord(0);
        g.grid.setCurrentIndex(g.model()->index(0, 1));
        g.grid.keyboardSearch("a");
        QCOMPARE(g.grid.focusedRecord(), 3);
        g.grid.keyboardSearch("x");
        QCOMPARE(g.grid.focusedRecord(), 3);
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        g.grid.keyboardSearch("A");
        QCOMPARE(g.grid.focusedRecord(), 0); // wrapped round
    }

    // The view decides about every edit typed into a cell.
    void editIsVetoedOrAccepted() {
        PhoneGrid g(kPhones);
        g.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
        connect(g.model(), &TCheckGridModel::cellEdited, &g.grid, [](TCheckGridEdit& edit) {
            edit.accepted = edit.text.startsWith(u'+') || edit.text.front().isDigit();
            edit.text.remove(u'+');
        });
        QSignalSpy closed(&g.grid, &TCheckGrid::editClosed);
        auto type = [&](int record, const QString& text) {
            g.grid.editCell(record, 0);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        type(4, "wrong");
        QTRY_COMPARE(closed.count(), 1); // the delegate commits from the event loop
        QCOMPARE(g.list.Phones.at(4), QStringLiteral("380509999999"));
        type(4, "+17077098406");
        QTRY_COMPARE(closed.count(), 2);
        QCOMPARE(g.list.Phones.at(4), QStringLiteral("17077098406"));
        QCOMPARE(closed.at(1).at(0).toInt(), 4);
        QVERIFY(!(g.model()->flags(g.model()->index(0, 1)) & Qt::ItemIsEditable));
    }

    // Row changes through the record keep lists, marks, focus and footer in step.
    void recordChangesKeepMarksFocusAndFooter() {
        TPhoneBookList books;
        for (const auto& [name, phones] : {std::pair{"A", "10"}, {"B", "9"}, {"C", "100"}})
            books.AddRow({"1", name, {}, phones, {}, {}});
        TCheckGrid grid;
        TCheckGridRecord<TPhoneBookList> binding(grid.gridModel(), &books);
        TCheckGridModel* model = grid.gridModel();
        model->setColumns(
            {binding.column(&TPhoneBookList::Names, "Name"),
             binding.column(&TPhoneBookList::PhoneCount, "Phone count", TSortKind::Number)});
        binding.reload();
        QLabel footer;
        grid.setFooter(&footer, [&] {
            return QStringLiteral("Total %1, phones %2, checked %3 (%4)")
                .arg(model->recordCount())
                .arg(model->sum(1))
                .arg(model->checkedCount())
                .arg(model->sum(1, true));
        });
        model->sort(1, Qt::DescendingOrder);
        model->setChecked(std::vector<int>{0, 2}, true);
        grid.setFocusedRecord(1);
        QCOMPARE(footer.text(), QStringLiteral("Total 3, phones 119, checked 2 (110)"));

        binding.removeRecords({0});
        QCOMPARE(books.Names, QStringList({"B", "C"}));
        QCOMPARE(books.PhoneCount, QStringList({"9", "100"}));
        QCOMPARE(grid.focusedRecord(), 0); // still "B"
        QCOMPARE(binding.checkedValues(&TPhoneBookList::Names), QStringList{"C"});
        QCOMPARE(footer.text(), QStringLiteral("Total 2, phones 109, checked 1 (100)"));

        model->setFilter("C", {0});
        const int added = binding.addRow({"0", "Zed", {}, "5"});
        QCOMPARE(added, 2);
        QCOMPARE(model->rowCount(), 2); // a new row is shown until the filter changes
        model->setFilter("Ce", {0});
        QCOMPARE(model->rowCount(), 0);
        model->setFilter("", {0});
        QVERIFY(!model->isChecked(added));
        QCOMPARE(model->sortColumn(), -1); // new rows stand at the end
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), -1);
        binding.setCell(added, &TPhoneBookList::PhoneCount, "7");
        QCOMPARE(footer.text(), QStringLiteral("Total 3, phones 116, checked 1 (100)"));
    }

    // A new list's arrays made elsewhere (a worker) show it as setRecordCount
    // alone does, and come back holding the arrays they replaced.
    void freshRecords() {
        for (const QString& filter : {QString(), QStringLiteral("ann")}) {
            PhoneGrid g({{"3"}, {"1"}, {"2"}});
            TCheckGridModel* model = g.model();
            model->sort(0);
            model->setChecked(std::vector<int>{0, 1}, true);
            model->setFilter(filter, {1});
            g.list = {};
            for (int i = 0; i < 4; ++i)
                g.list.AddRow({QString::number(i), i % 2 ? "Bob" : "Ann", {}, {}});
            TCheckGridModel::TFreshRecords fresh = TCheckGridModel::FreshRecords(4);
            model->setRecordCount(4, &fresh);
            QCOMPARE(g.shown(), filter.isEmpty() ? QStringList({"0", "1", "2", "3"})
                                                 : QStringList({"0", "2"}));
            QCOMPARE(model->checkedCount(), 0);
            QCOMPARE(model->sortColumn(), -1);
            QCOMPARE(g.grid.verticalHeader()->count(), model->rowCount());
            QCOMPARE(fresh.checked.size(), size_t(3));
        }
    }

    // A long list reaches the view in steps, an event each; rows added
    // meanwhile show it whole at once.
    void longListInSteps() {
        QList<QStringList> rows;
        for (int i = 0; i < 600'000; ++i)
            rows.append({QString::number(i)});
        PhoneGrid g(rows);
        TCheckGridModel* model = g.model();
        QVERIFY(model->rowCount() < 600'000);
        QCOMPARE(g.grid.verticalHeader()->count(), model->rowCount());
        QCOMPARE(model->rowOf(599'999), -1);
        QTRY_COMPARE(model->rowCount(), 600'000);
        QCOMPARE(model->rowOf(599'999), 599'999);
        QCOMPARE(g.grid.verticalHeader()->count(), 600'000);

        g.binding.reload();
        QVERIFY(model->rowCount() < 600'000);
        g.binding.addRow({"new"});
        QCOMPARE(model->rowCount(), 600'001);
        QCOMPARE(g.list.Phones.at(model->recordAt(600'000)), QStringLiteral("new"));
        QCOMPARE(g.grid.verticalHeader()->count(), 600'001);
    }

    // A long append reaches the view in steps as well: the filter, the check
    // marks and the current record stay, and the new rows show whatever the
    // filter.
    void longAppendInSteps() {
        PhoneGrid g({{"1", "Ann"}, {"2", "Bob"}, {"3", "Ann"}});
        TCheckGridModel* model = g.model();
        model->setFilter("ann", {1});
        model->setChecked(std::vector<int>{2}, true);
        g.grid.setFocusedRecord(2);
        TPhoneList added;
        for (int i = 0; i < 400'000; ++i)
            added.AddRow({QString::number(i + 10), "Cid", {}, {}});
        g.binding.appendRows(added);
        QVERIFY(model->rowCount() < 400'002);
        QCOMPARE(g.grid.verticalHeader()->count(), model->rowCount());
        QCOMPARE(g.grid.focusedRecord(), 2);
        QTRY_COMPARE(model->rowCount(), 400'002);
        QCOMPARE(g.grid.verticalHeader()->count(), 400'002);
        QCOMPARE(g.shown().first(3), QStringList({"1", "3", "10"}));
        QCOMPARE(g.list.Phones.at(model->recordAt(400'001)), QStringLiteral("400009"));
        QCOMPARE(g.checked(), QStringList{"3"});
        QCOMPARE(g.grid.focusedRecord(), 2);
        // The next change of the filter tests them.
        model->setFilter("an", {1});
        QTRY_COMPARE(model->rowCount(), 2);
    }

    // Records gone part by part leave their rows at once and keep every index;
    // the compaction takes them out of the lists in one step. Rows, order,
    // filter, check marks and the current row stay right throughout, and a
    // record that never went (a refused or cancelled part) stays shown.
    void goneRecords_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("chunks");
        QTest::addColumn<QString>("meanwhile"); // between compaction() and its apply
        QTest::newRow("chunks out of order") << "" << false << "7 3|0|9 5"
                                             << "";
        QTest::newRow("every record") << "" << false << "0 1 2 3 4|9 8 7 6 5"
                                      << "";
        QTest::newRow("sorted") << "" << true << "1 2|8"
                                << "";
        QTest::newRow("filter active") << "ann" << false << "0 1|4|3"
                                       << "";
        QTest::newRow("sorted meanwhile") << "" << false << "1 4"
                                          << "sort";
        QTest::newRow("filtered meanwhile") << "" << true << "5|2"
                                            << "filter";
    }

    void goneRecords() {
        QFETCH(QString, filter);
        QFETCH(bool, descending);
        QFETCH(QString, chunks);
        QFETCH(QString, meanwhile);
        // Phone i sorts as i; even records are Ann and checked, odd ones Bob.
        QList<QStringList> rows;
        for (int i = 0; i < 10; ++i)
            rows.append({QString("38050000000%1").arg(i), i % 2 ? "Bob" : "Ann"});
        PhoneGrid g(rows);
        TCheckGridModel* model = g.model();
        if (descending)
            model->sort(0, Qt::DescendingOrder);
        model->setFilter(filter, {1});
        model->setChecked(std::vector<int>{0, 2, 4, 6, 8}, true);
        const int focused = filter.isEmpty() ? 6 : 8;
        g.grid.setFocusedRecord(focused);
        const QString focusedPhone = rows.at(focused).at(0);

        QList<int> gone;
        // What the grid must show: the records not gone that pass the filter, by phone.
        auto expect = [&](const QString& name) {
            QStringList shown, checked;
            for (int i = 0; i < 10; ++i) {
                const int r = descending ? 9 - i : i;
                if (gone.contains(r))
                    continue;
                if (r % 2 == 0)
                    checked.append(rows.at(r).at(0));
                if (name.isEmpty() || rows.at(r).at(1).contains(name, Qt::CaseInsensitive))
                    shown.append(rows.at(r).at(0));
            }
            QCOMPARE(g.shown(), shown);
            // The view's rows follow the model's, each one row high.
            QHeaderView* rowsHeader = g.grid.verticalHeader();
            QCOMPARE(rowsHeader->count(), model->rowCount());
            QCOMPARE(rowsHeader->length(), model->rowCount() * rowsHeader->defaultSectionSize());
            QCOMPARE(g.checked(), checked);
            QCOMPARE(model->checkedCount(), int(checked.size()));
            int visibleChecked = 0;
            for (int row = 0; row < model->rowCount(); ++row) {
                const int record = model->recordAt(row);
                QCOMPARE(model->rowOf(record), row);
                visibleChecked += int(model->isChecked(record));
            }
            QCOMPARE(model->headerCheckState(), visibleChecked == 0 ? Qt::Unchecked
                                                : visibleChecked == model->rowCount()
                                                    ? Qt::Checked
                                                    : Qt::PartiallyChecked);
            const int current = g.grid.focusedRecord();
            if (!gone.contains(focused) && shown.contains(focusedPhone))
                QCOMPARE(g.list.Phones.at(current), focusedPhone);
        };

        for (const QString& chunk : chunks.split(u'|')) {
            std::vector<int> records;
            for (const QString& record : chunk.split(u' '))
                records.push_back(record.toInt());
            model->recordsGone(records);
            gone.append(QList<int>(records.begin(), records.end()));
            QCOMPARE(model->goneCount(), int(gone.size()));
            for (const int record : records)
                QCOMPARE(model->rowOf(record), -1);
            model->setChecked(records, true); // a gone record takes no mark
            expect(filter);
            if (QTest::currentTestFailed())
                return;
        }

        TCheckGridModel::TCompaction compaction = model->compaction();
        if (meanwhile == "sort") {
            descending = !descending;
            model->sort(0, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        } else if (meanwhile == "filter") {
            filter = "bob";
            model->setFilter(filter, {1});
        }
        for (QStringList* list : {&g.list.Phones, &g.list.Names, &g.list.IDs, &g.list.Status}) {
            QStringList kept;
            for (qsizetype r = 0; r < list->size(); ++r)
                if (!compaction.gone[size_t(r)])
                    kept.append(list->at(r));
            *list = kept;
        }
        compaction.Run();
        model->applyCompaction(compaction);
        QCOMPARE(model->goneCount(), 0);
        QCOMPARE(model->recordCount(), 10 - int(gone.size()));
        QStringList left;
        for (int r = 0; r < 10; ++r)
            if (!gone.contains(r))
                left.append(rows.at(r).at(0));
        QCOMPARE(g.list.Phones, left);
        expect(filter); // by phone: the same whatever the records' numbers
    }

    // The grid's name keys its header captions in the language file.
    void translatedCaptions() {
        QTemporaryDir dir;
        const QString path = dir.filePath("lang.vlng");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[PhoneList]\nvstPhones.columns.1=Имя\n");
        file.close();
        LangFileName = path;
        QWidget view;
        PhoneGrid g(kPhones);
        g.grid.setParent(&view);
        g.grid.setObjectName("vstPhones");
        TranslateForm(&view, "PhoneList");
        QCOMPARE(g.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Имя"));
        QCOMPARE(g.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Phone"));
    }
};

QTEST_MAIN(TstCheckGrid)
#include "tst_checkgrid.moc"
