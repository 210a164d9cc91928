#pragma once

#include "service/formencoding.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>

// The lines of a list's text read in pieces: for the list itself
// (TTextList) and for the recipients' writer, which reads them in one run.

// The file of a list of lines, as TTextList::FromFile found it.
class TLinesFile {
public:
    QString path;
    qint64 from = 0; // after a byte-order mark
    qint64 size = 0; // bytes from there
    // Set by a pass that found the file other than it was.
    mutable std::atomic<bool> failed = false;
};

// Whole lines of a list's text in pieces: the text in memory at once, a file's
// 256 KB or so at a time (small enough to stay in the cache while it is
// encoded), each piece cut after a line feed (no character and no CR LF is
// split). The last piece's last line may have no line break.
class TLineChunks {
public:
    TLineChunks(QByteArrayView lines, const TLinesFile* file) : m_lines(lines), m_file(file) {}

    // False at the end, or when the file could not be read as it was.
    bool Next(QByteArrayView* chunk) {
        if (m_done)
            return false;
        if (!m_file) {
            m_done = true;
            *chunk = m_lines;
            return !m_lines.isEmpty();
        }
        if (!m_opened && !Open())
            return Fail();
        // The start of a line the last piece ended in.
        m_buffer.remove(0, m_taken);
        for (;;) {
            const qsizetype had = m_buffer.size();
            const qint64 want = std::min<qint64>(std::max(kPiece, had), m_left);
            m_buffer.resize(had + qsizetype(want));
            const qint64 read = want > 0 ? m_input.read(m_buffer.data() + had, want) : 0;
            if (read < 0 || (read == 0 && want > 0))
                return Fail(); // shorter than it was
            m_buffer.resize(had + qsizetype(read));
            m_left -= read;
            const qsizetype cut = m_left == 0 ? m_buffer.size() : m_buffer.lastIndexOf('\n') + 1;
            if (cut > 0) {
                m_taken = cut;
                m_done = m_left == 0;
                *chunk = QByteArrayView(m_buffer).first(cut);
                return true;
            }
            if (m_left == 0)
                return false;
        }
    }
    bool Failed() const { return m_failed; }
    // Sets the failure of a list that came out other than counted.
    bool Fail() {
        m_failed = true;
        m_done = true;
        if (m_file)
            m_file->failed = true;
        return false;
    }

private:
    static constexpr qint64 kPiece = 256 << 10;

    bool Open() {
        m_opened = true;
        m_left = m_file->size;
        m_input.setFileName(m_file->path);
        return m_input.open(QIODevice::ReadOnly | QIODevice::Unbuffered) &&
               m_input.seek(m_file->from);
    }

    const QByteArrayView m_lines;
    const TLinesFile* const m_file;
    QFile m_input;
    QByteArray m_buffer;
    qsizetype m_taken = 0;
    qint64 m_left = 0;
    bool m_opened = false;
    bool m_done = false;
    bool m_failed = false;
};

inline bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Past the line break at from (CR LF is one).
inline const char* SkipLineBreak(const char* from, const char* end) {
    return from[0] == '\r' && from + 1 < end && from[1] == '\n' ? from + 2 : from + 1;
}
