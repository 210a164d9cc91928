#pragma once

#include "core/handback.h"
#include "widgets/checkgridmodel.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

// Frees what value holds on a long-job thread and leaves it empty: a million
// rows take the UI thread longer to free than a paint may wait, and a free on
// Qt's global pool keeps a paint waiting for its thread.
template <class T> void FreeOnPool(T& value) {
    auto old = std::make_shared<T>(std::move(value));
    value = T();
    // The task holds the only reference, so the rows go with it.
    StartLongJob([old = std::move(old)] {});
}

// Binds a record of parallel lists to a check grid's model. The widgets do not
// know the records (they live with the service); any Record that lists its
// QStringList members in a static Columns() and has Count(), AddRow(),
// AppendRows() and Clear() fits, which every TParallelLists record does. The
// grid's columns then read the record's lists in place, and every row change
// made here updates the lists and the model together.
template <class Record> class TCheckGridRecord {
public:
    TCheckGridRecord(TCheckGridModel* model, Record* record) : m_model(model), m_record(record) {}

    // A grid column showing one list of the record.
    TCheckGridColumn column(QStringList Record::*list, const QString& caption,
                            TSortKind sort = TSortKind::Text, bool editable = false) const {
        return {caption, &(m_record->*list), {}, sort, editable};
    }

    // The record was filled anew.
    void reload() { m_model->setRecordCount(int(m_record->Count())); }

    // Shows rows in place of the record's (rows is left empty); fresh as
    // setRecordCount takes it.
    void replace(Record& rows, TCheckGridModel::TFreshRecords* fresh = nullptr) {
        FreeOnPool(*m_record);
        std::swap(*m_record, rows);
        m_model->setRecordCount(int(m_record->Count()), fresh);
    }

    void clear() {
        FreeOnPool(*m_record);
        m_model->setRecordCount(0);
    }

    // Appends one row (values in the record's column order); returns its record.
    int addRow(std::initializer_list<QString> values) {
        m_record->AddRow(values);
        m_model->recordsAppended(1);
        return int(m_record->Count()) - 1;
    }

    void appendRows(const Record& rows) {
        m_record->AppendRows(rows);
        m_model->recordsAppended(int(rows.Count()));
    }

    void setCell(int record, QStringList Record::*list, const QString& text) {
        (m_record->*list)[record] = text;
        m_model->recordChanged(record);
    }

    // Removes the records in one pass over each list, however many they are.
    void removeRecords(const std::vector<int>& records) {
        if (records.empty())
            return;
        std::vector<quint8> removed(size_t(m_record->Count()), 0);
        for (const int record : records)
            removed[size_t(record)] = 1;
        for (auto member : Record::Columns()) {
            QStringList& list = m_record->*member;
            qsizetype kept = 0;
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (removed[size_t(i)])
                    continue;
                if (kept != i)
                    list[kept] = std::move(list[i]);
                ++kept;
            }
            list.resize(kept);
        }
        m_model->recordsRemoved(records);
    }

    void removeChecked() { removeRecords(m_model->checkedRecords()); }

    // One list's texts of the checked records, in display order.
    QStringList checkedValues(QStringList Record::*list, bool visibleOnly = false) const {
        QStringList values;
        for (const int record : m_model->checkedRecords(visibleOnly))
            values.append((m_record->*list).at(record));
        return values;
    }

private:
    TCheckGridModel* m_model;
    Record* m_record;
};
