#pragma once

#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <vector>

// Base of the records whose columns are parallel string lists: entry i of every
// list belongs to row i. Record lists its columns in a static Columns() (an array
// of pointers to its QStringList members); every row operation here changes all
// of them together, so no caller has to keep them aligned by hand.
template <class Record> class TParallelLists {
public:
    qsizetype Count() const { return (self().*Record::Columns()[0]).size(); }
    bool IsEmpty() const { return Count() == 0; }

    void Clear() {
        for (auto column : Record::Columns())
            (self().*column).clear();
    }

    void Reserve(qsizetype rows) {
        for (auto column : Record::Columns())
            (self().*column).reserve(rows);
    }

    // Value k goes to column k; columns without a value get an empty entry.
    void AddRow(std::initializer_list<QString> values) {
        auto value = values.begin();
        for (auto column : Record::Columns())
            (self().*column).append(value != values.end() ? *value++ : QString());
    }

    // Row values in column order.
    QStringList Row(qsizetype row) const {
        QStringList values;
        for (auto column : Record::Columns())
            values.append((self().*column).at(row));
        return values;
    }

    void DeleteRow(qsizetype row) {
        for (auto column : Record::Columns())
            (self().*column).removeAt(row);
    }

    void ExchangeRows(qsizetype a, qsizetype b) {
        for (auto column : Record::Columns())
            (self().*column).swapItemsAt(a, b);
    }

    void AppendRows(const Record& other) {
        for (auto column : Record::Columns())
            (self().*column).append(other.*column);
    }

    // Stable sort of whole rows; less(a, b) compares rows by their indices.
    template <class Less> void SortRows(Less less) {
        std::vector<qsizetype> order(static_cast<size_t>(Count()));
        std::iota(order.begin(), order.end(), qsizetype(0));
        std::stable_sort(order.begin(), order.end(), less);
        for (auto column : Record::Columns()) {
            const QStringList old = self().*column;
            QStringList& list = self().*column;
            for (size_t i = 0; i < order.size(); ++i)
                list[qsizetype(i)] = old.at(order[i]);
        }
    }

private:
    Record& self() { return static_cast<Record&>(*this); }
    const Record& self() const { return static_cast<const Record&>(*this); }
};
