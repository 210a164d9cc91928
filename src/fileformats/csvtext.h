#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// CSV as other programs write it (RFC 4180): a field in double quotes may hold
// the separator, line breaks and doubled quotes; records end at CR LF, LF or
// CR outside quotes. Every value is trimmed of leading and trailing blanks;
// blanks inside stay.

// The separator of a text: of ";", TAB and ",", the one that splits most of the
// first records into the same number of fields (ties in that order; ";" when
// none splits anything, as in a one-column list).
QChar DetectCsvSeparator(QStringView text);

// Reads records one after the other from a decoded text that outlives it.
// A record of one field that holds another of the separators (a hand-typed
// list mixes them: "1;Ann" on one line, "2<TAB>Bob,Kyiv" on the next) is
// split at every tab, ";" and "," instead.
class TCsvReader {
public:
    TCsvReader(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

    // Fields past maxFields are read over but not kept (negative: all kept).
    void SetFieldLimit(qsizetype maxFields) { m_maxFields = maxFields; }
    // Off: a record of one field stays one field, whatever it holds.
    void SetSplitMixed(bool split) { m_splitMixed = split; }

    // The next record into fields; a blank line gives no fields. False at the end.
    bool Next(QStringList& fields);
    // Characters read so far, for progress.
    qsizetype Position() const { return m_pos; }
    // The line (from 1) on which the last record read began.
    qsizetype Line() const { return m_recordLine; }
    // Fields of the last record up to its last non-empty one, those past the
    // limit counted too.
    qsizetype Width() const { return m_width; }
    // The line on which a quote opened that no later quote closes (the last
    // record then ran to the end of the text); 0 when every quote closed.
    qsizetype UnclosedQuoteLine() const { return m_unclosedLine; }

private:
    QString Field(bool* recordEnds);
    void ReadRecord(QStringList& fields);
    bool EndsField(QChar c) const;
    void SkipLineBreak();

    QStringView m_text;
    QChar m_separator;
    bool m_splitMixed = true;
    bool m_anySeparator = false;
    qsizetype m_maxFields = -1;
    qsizetype m_pos = 0;
    qsizetype m_line = 1;
    qsizetype m_recordLine = 1;
    qsizetype m_width = 0;
    qsizetype m_unclosedLine = 0;
};

// At most maxRecords records (all when negative) of text.
QList<QStringList> ParseCsv(QStringView text, QChar separator, qsizetype maxRecords = -1);

// A cell as a CSV reader reads it back: enclosed in double quotes, quotes
// doubled, when it holds the separator, a quote or a line break.
QString QuoteCell(const QString& cell, QChar separator);
QString JoinCells(const QStringList& cells, QChar separator);
// A line of an export that spreadsheet programs open: every cell through
// NeutralizeFormula, then joined.
QString ExportLine(QStringList cells, QChar separator);

// A plain decimal number: an optional sign, digits, and at most one "." or ","
// followed by digits.
bool IsPlainNumber(QStringView cell);

// A cell that a spreadsheet program would run as a formula ("=", "+", "-" or
// "@" first, or a tab or CR, which some programs drop before they look) gets
// an apostrophe in front, unless it is a plain number such as a phone
// "+380671234567" or "-12.50".
QString NeutralizeFormula(const QString& cell);
