/*
 * Tests the column-per-field record lists. Each list keeps one string list per field, and a row is
 * the entry at the same index in every column. TLstExceptions must add, exchange, delete, append
 * and clear rows across all columns at once. TLstTimeZone's SortRows must reorder every column by
 * a comparator over row indexes, stably, and leave non-column fields such as UserOffset untouched.
 */
#include "service/records.h"
#include "testhome.h"

#include <QTest>

class TstRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    // Every row operation moves whole rows: the columns never drift apart.
    void rowOperations() {
        TLstExceptions list;
        list.AddRow({"1", "380501", "2024-01-01", "a"});
        // AddRow pads the row, so DateAdded and Comment still get an entry at index 1.
        list.AddRow({"2", "380502"}); // missing values become empty entries
        list.AddRow({"3", "380503", "2024-01-03", "c"});
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.Comment, QStringList({"a", "", "c"}));

        // Only rows 0 and 2 swap; the middle row stays where it is.
        list.ExchangeRows(0, 2);
        QCOMPARE(list.Row(0), QStringList({"3", "380503", "2024-01-03", "c"}));
        QCOMPARE(list.Row(2), QStringList({"1", "380501", "2024-01-01", "a"}));

        // Deleting index 1 removes the middle row ("2"), leaving the former first and last rows,
        // "3" then "1", in every column.
        list.DeleteRow(1);
        QCOMPARE(list.ID, QStringList({"3", "1"}));
        QCOMPARE(list.DateAdded, QStringList({"2024-01-03", "2024-01-01"}));

        TLstExceptions page;
        page.AddRow({"4", "380504", "", "d"});
        // AppendRows adds the page's rows after the existing ones, keeping the empty DateAdded as
        // an entry.
        list.AppendRows(page);
        QCOMPARE(list.Phone, QStringList({"380503", "380501", "380504"}));
        QCOMPARE(list.Comment.size(), 3);

        list.Clear();
        QVERIFY(list.IsEmpty());
        QVERIFY(list.Comment.isEmpty());
    }

    void sortKeepsRowsTogetherAndIsStable() {
        TLstTimeZone zones;
        zones.UserOffset = 120;
        zones.AddRow({"B", "3600", "Berlin"});
        zones.AddRow({"K", "7200", "Kyiv"});
        zones.AddRow({"A", "3600", "Amsterdam"});
        zones.AddRow({"L", "0", "London"});
        // By offset only: rows with the same offset keep their order.
        zones.SortRows([&](qsizetype a, qsizetype b) {
            return zones.Offset[a].toInt() < zones.Offset[b].toInt();
        });
        // The offsets are 3600, 7200, 3600 and 0. London (0) comes first, then Berlin and
        // Amsterdam (both 3600, in their added order), then Kyiv (7200).
        QCOMPARE(zones.ID, QStringList({"L", "B", "A", "K"}));
        QCOMPARE(zones.Name, QStringList({"London", "Berlin", "Amsterdam", "Kyiv"}));
        // Caption was never given a value, yet it still holds four entries after the sort, so
        // padded columns move with the rows.
        QCOMPARE(zones.Caption.size(), 4);
        QCOMPARE(zones.UserOffset, 120);
    }
};

QTEST_GUILESS_MAIN(TstRecords)
#include "tst_records.moc"
