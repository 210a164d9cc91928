#pragma once

// What the spreadsheets module's readers share: the limits of a read, its
// messages and the row feeder that checks them.
#include "fileformats/sheetlimits.h"
#include "fileformats/spreadsheetreader.h"

#include <vector>

// Sheet limits of the formats; larger numbers in a file are damage.
constexpr qint64 kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
// Characters of one cell, the xlsx limit. UTF-8 takes at most three bytes
// for each, so longer cell text is refused while it streams in.
constexpr qsizetype kMaxCellChars = 32767;
constexpr std::size_t kMaxCellBytes = 3 * kMaxCellChars;
// Characters of the cells of one row.
constexpr qint64 kMaxRowChars = 1 << 20;
// Cells of one read (a million rows of twenty); more would not fit any book.
constexpr qint64 kMaxCells = 20'000'000;
// Characters of an xlsx's shared strings, entries counted the same way.
constexpr qint64 kMaxSharedChars = 64'000'000;
constexpr int kProgressEvery = 4096; // rows of an .xls

TReadResult ReadFailed(const QString& key, const QString& def, const QString& path);
TReadResult Damaged(const QString& path);
TReadResult Encrypted(const QString& path);
TReadResult TooLarge(const QString& path);
// A workbook saved with a password is an OLE file holding an "EncryptedPackage"
// stream; its directory sits near the start in files of any usual size.
bool IsEncryptedPackage(const QString& path);

// read's limits as the cells come, before anything large is built.
class TRowFeeder {
public:
    explicit TRowFeeder(TSheetSink& sink) : m_sink(sink) {}

    // False when the cell is too long or makes its row too long.
    bool Add(int col, QString text) {
        // Counted untrimmed: blanks cost their trimming too.
        m_rowChars += text.size();
        if (text.size() > kMaxCellChars || m_rowChars > kMaxRowChars)
            return false;
        text = text.trimmed();
        if (text.isEmpty() || col < 1 || col > kMaxCols)
            return true;
        // Cells out of order in a damaged file go after the last one.
        if (!m_cells.empty() && col <= m_cells.back().col)
            col = m_cells.back().col + 1;
        if (col <= kMaxCols)
            m_cells.push_back({col, std::move(text)});
        return true;
    }
    // Ends the row; false when the read must stop (limits).
    bool EndRow(qint64 row) {
        m_charCount += m_rowChars;
        m_rowChars = 0;
        if (m_cells.empty())
            return m_charCount <= kMaxChars;
        if (row <= m_lastRow)
            row = m_lastRow + 1;
        if (row > kMaxRows)
            return false;
        // Rows skipped count as cells: the row reader fills them in. The row
        // as joined has a separator per column.
        m_cellCount += qint64(m_cells.size()) + (row - m_lastRow - 1);
        m_charCount += m_cells.back().col;
        m_sink.Row(row, m_cells);
        m_lastRow = row;
        m_cells.clear();
        return m_cellCount <= kMaxCells && m_charCount <= kMaxChars && !m_sink.Full();
    }
    void EndSheet() {
        m_cells.clear();
        m_rowChars = 0;
        m_lastRow = 0;
        m_sink.EndSheet();
    }

private:
    TSheetSink& m_sink;
    std::vector<TSheetCell> m_cells;
    qint64 m_rowChars = 0;
    qint64 m_lastRow = 0;
    qint64 m_cellCount = 0;
    qint64 m_charCount = 0;
};

// An .xls, read by freexl in a child process of bounded memory.
TReadResult ReadXls(const QString& path, TSheetSink& sink, const TReadProgress& progress);
