/*
 * Reads and writes separated-value text. DetectCsvSeparator tries ';', tab and ',' in turn,
 * reading the first records with each and scoring how many split into the same number of fields.
 * TCsvReader walks the text from m_pos: Field reads one field, ReadRecord one record, and Next
 * re-reads a single-field record with any of the three separators when mixed splitting is on. The
 * export side quotes cells that hold the separator, a quote or a line break, and puts an
 * apostrophe before cells that start like a formula.
 */
#include "fileformats/csvtext.h"

#include <algorithm>
#include <array>

namespace {

bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

// Line breaks in a piece of text: CR LF, LF and CR each count once.
qsizetype CountLineBreaks(QStringView text) {
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == u'\n' ||
            (text.at(i) == u'\r' && (i + 1 == text.size() || text.at(i + 1) != u'\n')))
            ++breaks;
    return breaks;
}

// How many of the first records a separator splits into the same number of
// fields, more than one: the most that agree.
int SeparatorScore(QStringView text, QChar separator) {
    constexpr int kSampled = 20;
    TCsvReader reader(text, separator);
    reader.SetSplitMixed(false);
    QStringList fields;
    // Indexed by field count; records of 63 or more fields share the last slot.
    std::array<int, 64> counts{};
    int sampled = 0;
    while (sampled < kSampled && reader.Next(fields)) {
        // A blank line gives no fields and does not use up one of the twenty samples.
        if (fields.isEmpty())
            continue;
        ++sampled;
        ++counts[size_t(std::min<qsizetype>(fields.size(), qsizetype(counts.size()) - 1))];
    }
    int best = 0;
    // Counting starts at two fields, so a separator that never splits a record scores zero. Twenty
    // records of three fields score 20.
    for (size_t n = 2; n < counts.size(); ++n)
        best = std::max(best, counts[n]);
    return best;
}

} // namespace

bool IsPlainNumber(QStringView cell) {
    // One sign is allowed, digits are required, and a single '.' or ',' needs digits after it:
    // "-1,5" passes, while "1." and "+" fail.
    qsizetype i = cell.startsWith(u'+') || cell.startsWith(u'-') ? 1 : 0;
    const qsizetype digitsFrom = i;
    while (i < cell.size() && cell.at(i).isDigit())
        ++i;
    if (i == digitsFrom)
        return false;
    if (i < cell.size() && (cell.at(i) == u'.' || cell.at(i) == u',')) {
        const qsizetype fractionFrom = ++i;
        while (i < cell.size() && cell.at(i).isDigit())
            ++i;
        if (i == fractionFrom)
            return false;
    }
    return i == cell.size();
}

QChar DetectCsvSeparator(QStringView text) {
    QChar chosen = u';';
    int best = 0;
    for (const QChar separator : {QChar(u';'), QChar(u'\t'), QChar(u',')}) {
        const int score = SeparatorScore(text, separator);
        // Strict comparison keeps the earlier candidate on a tie, so ';' wins when nothing splits.
        if (score > best) {
            best = score;
            chosen = separator;
        }
    }
    return chosen;
}

void TCsvReader::SkipLineBreak() {
    if (m_pos >= m_text.size())
        return;
    // CR LF is consumed as a single break and counted as one line.
    if (m_text.at(m_pos) == u'\r')
        ++m_pos;
    if (m_pos < m_text.size() && m_text.at(m_pos) == u'\n')
        ++m_pos;
    ++m_line;
}

bool TCsvReader::EndsField(QChar c) const {
    if (IsLineBreak(c))
        return true;
    return m_anySeparator ? c == u';' || c == u'\t' || c == u',' : c == m_separator;
}

QString TCsvReader::Field(bool* recordEnds) {
    const qsizetype n = m_text.size();
    qsizetype i = m_pos;
    // Leading blanks are skipped, but never a separator or line break, so a tab separator still
    // ends an empty field.
    while (i < n && !EndsField(m_text.at(i)) && m_text.at(i).isSpace())
        ++i;
    QString value;
    // Inside quotes, separators and line breaks are kept and "" becomes one quote. m_line counts
    // the breaks inside. An unclosed quote runs to the end of the text, and m_unclosedLine records
    // the line where it opened.
    if (i < n && m_text.at(i) == u'"') {
        const qsizetype opened = m_line;
        ++i;
        for (;;) {
            const qsizetype quote = m_text.indexOf(u'"', i);
            const QStringView piece = m_text.mid(i, (quote < 0 ? n : quote) - i);
            value += piece;
            m_line += CountLineBreaks(piece);
            if (quote < 0) {
                m_unclosedLine = opened;
                i = n;
                break;
            }
            if (quote + 1 < n && m_text.at(quote + 1) == u'"') {
                value += u'"';
                i = quote + 2;
                continue;
            }
            i = quote + 1;
            break;
        }
    }
    // Unquoted text, or what a sloppy writer put after the closing quote.
    qsizetype end = i;
    while (end < n && !EndsField(m_text.at(end)))
        ++end;
    value += m_text.mid(i, end - i);
    *recordEnds = end >= n || IsLineBreak(m_text.at(end));
    // After a separator, reading resumes past it. At the end of a record, SkipLineBreak consumes
    // the break instead.
    m_pos = *recordEnds ? end : end + 1;
    if (*recordEnds)
        SkipLineBreak();
    // Trimming also drops blanks kept inside quotes at the edges.
    return value.trimmed();
}

void TCsvReader::ReadRecord(QStringList& fields) {
    fields.clear();
    m_width = 0;
    bool ends = false;
    // m_width ends as the 1-based position of the last non-empty field. Fields beyond m_maxFields
    // are still read, so the whole record is consumed, but they are not kept.
    for (qsizetype count = 1; !ends; ++count) {
        QString field = Field(&ends);
        if (!field.isEmpty())
            m_width = count;
        if (m_maxFields < 0 || count <= m_maxFields)
            fields.append(std::move(field));
    }
    if (fields.size() == 1 && fields.first().isEmpty())
        fields.clear();
}

bool TCsvReader::Next(QStringList& fields) {
    fields.clear();
    if (m_pos >= m_text.size())
        return false;
    m_recordLine = m_line;
    const qsizetype start = m_pos;
    ReadRecord(fields);
    // A one-field record holding ';', tab or ',' is read again from its start with any of them as
    // separator. With ';' as separator, "a,b" becomes "a" and "b".
    if (!m_splitMixed || fields.size() != 1)
        return true;
    const QStringView record = m_text.mid(start, m_pos - start);
    if (!record.contains(u';') && !record.contains(u'\t') && !record.contains(u','))
        return true;
    m_pos = start;
    m_line = m_recordLine;
    m_anySeparator = true;
    ReadRecord(fields);
    m_anySeparator = false;
    return true;
}

QList<QStringList> ParseCsv(QStringView text, QChar separator, qsizetype maxRecords) {
    QList<QStringList> records;
    TCsvReader reader(text, separator);
    QStringList fields;
    // A negative maxRecords reads every record.
    while ((maxRecords < 0 || records.size() < maxRecords) && reader.Next(fields))
        records.append(fields);
    return records;
}

QString QuoteCell(const QString& cell, QChar separator) {
    bool quote = false;
    for (const QChar c : cell) {
        if (c == separator || c == u'"' || IsLineBreak(c)) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return cell;
    QString quoted = cell;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString JoinCells(const QStringList& cells, QChar separator) {
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line.append(separator);
        line.append(QuoteCell(cells.at(i), separator));
    }
    return line;
}

QString ExportLine(QStringList cells, QChar separator) {
    for (QString& cell : cells)
        cell = NeutralizeFormula(cell);
    return JoinCells(cells, separator);
}

QString NeutralizeFormula(const QString& cell) {
    // Cells starting with =, +, -, @, tab or CR get an apostrophe unless they are plain numbers:
    // "-5" stays, "=SUM(A1)" becomes "'=SUM(A1)".
    if (cell.isEmpty() || !QStringView(u"=+-@\t\r").contains(cell.front()) || IsPlainNumber(cell))
        return cell;
    return u'\'' + cell;
}
