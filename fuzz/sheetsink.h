#pragma once

#include "fileformats/spreadsheetreader.h"

#include <cstdio>
#include <cstdlib>

// A sink for the workbook targets that checks what the readers promise (rows
// rising within a sheet, cells trimmed, never empty, in column order, within
// the sheet's limits) and stops a read early: the readers' own limits let a
// small input yield millions of cells, which only slows the search down.
class TFuzzSink : public TSheetSink {
public:
    void Row(qint64 row, const std::vector<TSheetCell>& cells) override {
        Check(row > m_lastRow && row <= 1048576 && !cells.empty(), "row out of order");
        int col = 0;
        for (const TSheetCell& cell : cells) {
            Check(cell.col > col && cell.col <= 16384, "cell out of order");
            Check(!cell.text.isEmpty() && cell.text.size() <= 32767 &&
                      cell.text.trimmed().size() == cell.text.size(),
                  "cell text untrimmed, empty or too long");
            col = cell.col;
            m_chars += cell.text.size();
        }
        m_cells += qint64(cells.size());
        m_lastRow = row;
    }
    void EndSheet() override { m_lastRow = 0; }
    bool Full() const override { return m_cells > 100'000 || m_chars > 4'000'000; }
    qint64 Cells() const { return m_cells; }

private:
    static void Check(bool holds, const char* what) {
        if (!holds) {
            std::fprintf(stderr, "sheet reader: %s\n", what);
            std::abort();
        }
    }

    qint64 m_lastRow = 0;
    qint64 m_cells = 0;
    qint64 m_chars = 0;
};
