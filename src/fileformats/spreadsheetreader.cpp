/*
 * Sends each workbook read to the spreadsheets module, looked up through LoadPluginTable on every
 * call, and shapes the streamed cells into what the phone book takes. When the module cannot be
 * loaded, the read returns Failed with the module-missing message. TRowsSink builds ";"-joined
 * rows padded per sheet to the widest row, and TPhonesSink keeps cells that are valid phones. Both
 * report Full once their estimated size passes kMaxChars.
 */
#include "fileformats/spreadsheetreader.h"

#include "core/phonetext.h"
#include "core/plugins.h"
#include "core/veluralng.h"
#include "fileformats/sheetlimits.h"
#include "fileformats/spreadsheetmodule.h"

#include <algorithm>
#include <vector>

namespace {

// Rows as the phone book window takes them; see ReadRowsFromSpreadsheet.
class TRowsSink : public TSheetSink {
public:
    QStringList rows;

    // Rows the reader skipped become empty rows with 0 fields, so the list follows sheet rows.
    // After row 2, a call for row 5 first adds rows 3 and 4. With m_lastRow at 0, rows above the
    // first one read are added too.
    void Row(qint64 row, const std::vector<TSheetCell>& cells) override {
        // Rows without cells between rows with cells are rows of the range.
        for (qint64 r = m_lastRow + 1; r < row; ++r) {
            rows.append(QString());
            m_fields.push_back(0);
        }
        m_lastRow = row;
        QString text;
        int fields = 0;
        for (const TSheetCell& cell : cells) {
            // A ";" goes before every field after the first, so gaps become empty fields. Cells in
            // columns 1 and 3 give "a;;c" with 3 fields.
            while (fields < cell.col) {
                if (++fields > 1)
                    text += u';';
            }
            text += cell.text;
        }
        // Tabs and commas inside cell text also become ";" here, so such a row may split into more
        // fields than were counted.
        for (QChar& c : text)
            if (c == u'\t' || c == u',')
                c = u';';
        m_chars += text.size();
        rows.append(std::move(text));
        m_fields.push_back(fields);
        m_maxCol = std::max(m_maxCol, fields);
    }

    void EndSheet() override {
        // Every row of the sheet gets the used range's width.
        qsizetype kept = m_sheetStart;
        for (qsizetype i = m_sheetStart; i < rows.size(); ++i) {
            const int fields = m_fields[size_t(i - m_sheetStart)];
            // max(fields, 1) is used because an empty row already stands for one empty field. With
            // width 3, a one-field row gets ";;" added. Rows that stay empty, as in a sheet one
            // column wide, are compacted away through kept.
            const int pad = m_maxCol - std::max(fields, 1);
            if (pad > 0)
                rows[i] += QString(pad, u';');
            if (!rows.at(i).isEmpty()) {
                m_doneChars += rows.at(i).size() + kEntryChars;
                rows[kept++] = std::move(rows[i]);
            }
        }
        rows.resize(kept);
        // The next sheet's rows are appended after this one's, and its padding, width and row
        // numbering start afresh.
        m_sheetStart = rows.size();
        m_fields.clear();
        m_maxCol = 0;
        m_lastRow = 0;
        m_chars = 0;
    }

    // The sheets read, and this one as padded: its rows times its width at most.
    bool Full() const override {
        // m_fields.size() rows each costing at most the width plus kEntryChars, plus this sheet's
        // unpadded text, bounds this sheet once padded.
        return m_doneChars + qint64(m_fields.size()) * (m_maxCol + kEntryChars) + m_chars >
               kMaxChars;
    }

private:
    qsizetype m_sheetStart = 0;
    std::vector<int> m_fields;
    int m_maxCol = 0;
    qint64 m_lastRow = 0;
    qint64 m_chars = 0;     // of this sheet's rows before padding
    qint64 m_doneChars = 0; // of the rows kept from earlier sheets
};

class TPhonesSink : public TSheetSink {
public:
    QStringList phones;
    void Row(qint64, const std::vector<TSheetCell>& cells) override {
        for (const TSheetCell& cell : cells)
            if (IsValidPhone(cell.text)) {
                phones.append(cell.text);
                m_chars += cell.text.size() + kEntryChars;
            }
    }
    bool Full() const override { return m_chars > kMaxChars; }

private:
    qint64 m_chars = 0;
};

// The readers proper live in the spreadsheets module; without it every read
// fails with a message saying so.
const TSpreadsheetsPlugin* SpreadsheetsModule(TReadResult* failed) {
    QString reason;
    const auto* module = LoadPluginTable<TSpreadsheetsPlugin>(&reason);
    // failed is written only when the module cannot be loaded.
    if (module == nullptr)
        *failed = {TReadStatus::Failed, SpreadsheetsMissingText(reason)};
    return module;
}

} // namespace

QString SpreadsheetsMissingText(const QString& reason) {
    return PluginMissingText(LangString(QStringLiteral("Program"),
                                        QStringLiteral("SpreadsheetSupport"),
                                        QStringLiteral("Spreadsheet support")),
                             reason);
}

TReadResult ReadSpreadsheet(const QString& path, TSheetSink& sink, const TReadProgress& progress) {
    TReadResult failed;
    const auto* module = SpreadsheetsModule(&failed);
    return module ? module->readFile(path, sink, progress) : failed;
}

TReadResult ReadZippedSpreadsheet(const QByteArray& bytes, const QString& name, TSheetSink& sink,
                                  const TReadProgress& progress) {
    TReadResult failed;
    const auto* module = SpreadsheetsModule(&failed);
    return module ? module->readZipped(bytes, name, sink, progress) : failed;
}

TReadResult ReadXlsxSheetXml(const QByteArray& sharedStrings, const QByteArray& sheet,
                             TSheetSink& sink) {
    TReadResult failed;
    const auto* module = SpreadsheetsModule(&failed);
    return module ? module->readXlsxSheetXml(sharedStrings, sheet, sink) : failed;
}

TReadResult ReadOdsContentXml(const QByteArray& content, TSheetSink& sink) {
    TReadResult failed;
    const auto* module = SpreadsheetsModule(&failed);
    return module ? module->readOdsContentXml(content, sink) : failed;
}

QStringList ReadRowsFromSpreadsheet(const QString& path, TReadResult* result,
                                    const TReadProgress& progress) {
    TRowsSink sink;
    const TReadResult r = ReadSpreadsheet(path, sink, progress);
    if (result)
        *result = r;
    // On failure or cancel, the rows already gathered are dropped.
    return r.Ok() ? sink.rows : QStringList();
}

QStringList ReadPhonesFromSpreadsheet(const QString& path, TReadResult* result,
                                      const TReadProgress& progress) {
    TPhonesSink sink;
    const TReadResult r = ReadSpreadsheet(path, sink, progress);
    if (result)
        *result = r;
    return r.Ok() ? sink.phones : QStringList();
}
