#include "service/formencoding.h"

#include "service/linechunks.h"

#include <QFile>

#include <algorithm>
#include <memory>

namespace {

// One run over a piece of text, many bytes at a time (byte-wide sums a block
// at a time, which a compiler vectorizes): its line feeds, and whether it is
// plain (ASCII with no NUL and no CR), which needs no closer look.
struct TTextScan {
    qsizetype lineFeeds = 0;
    bool plain = true;
};
TTextScan ScanText(QByteArrayView text) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The most a byte-wide sum holds.
    constexpr qsizetype kBlock = 255;
    TTextScan scan;
    unsigned char odd = 0;
    for (qsizetype block = 0; block < text.size(); block += kBlock) {
        const qsizetype end = std::min(text.size(), block + kBlock);
        unsigned char feeds = 0;
        for (qsizetype i = block; i < end; ++i) {
            feeds += bytes[i] == '\n';
            odd |= (bytes[i] >= 0x80) | (bytes[i] == 0) | (bytes[i] == '\r');
        }
        scan.lineFeeds += feeds;
    }
    scan.plain = odd == 0;
    return scan;
}

// Line ends in the text of lineFeeds LFs: each LF, and each CR not followed by
// an LF.
qsizetype CountLineEnds(QByteArrayView text, qsizetype lineFeeds) {
    qsizetype ends = lineFeeds;
    if (text.contains('\r'))
        for (qsizetype i = 0; i < text.size(); ++i)
            ends += text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
    return ends;
}

} // namespace

TTextList TTextList::FromLines(const QByteArray& utf8) {
    TTextList list;
    list.m_lines = utf8;
    list.m_fromLines = true;
    list.m_count = CountLineEnds(utf8, ScanText(utf8).lineFeeds) +
                   (utf8.isEmpty() || IsLineBreak(utf8.back()) ? 0 : 1);
    return list;
}

std::optional<TTextList> TTextList::FromFile(const QString& path, bool* invalid) {
    *invalid = false;
    auto file = std::make_shared<TLinesFile>();
    file->path = path;
    {
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly))
            return std::nullopt;
        file->from = input.peek(3) == "\xEF\xBB\xBF" ? 3 : 0;
        file->size = input.size() - file->from;
    }
    TTextList list;
    TLineChunks chunks({}, file.get());
    QByteArrayView chunk;
    bool endsWithBreak = true;
    while (chunks.Next(&chunk)) {
        const TTextScan scan = ScanText(chunk);
        // No NULs: a UTF-16 text is valid UTF-8 too.
        if (!scan.plain && (!chunk.isValidUtf8() || chunk.contains('\0'))) {
            *invalid = true;
            return std::nullopt;
        }
        list.m_count += scan.plain ? scan.lineFeeds : CountLineEnds(chunk, scan.lineFeeds);
        endsWithBreak = chunk.isEmpty() || IsLineBreak(chunk.back());
    }
    if (chunks.Failed())
        return std::nullopt;
    list.m_count += endsWithBreak ? 0 : 1;
    list.m_file = std::move(file);
    return list;
}

bool TTextList::ReadFailed() const {
    return m_file && m_file->failed;
}

QStringList TTextList::toStringList() const {
    if (!m_fromLines && !m_file)
        return m_items;
    QStringList items;
    items.reserve(m_count);
    TReader reader(*this);
    QByteArrayView item;
    while (reader.Next(&item))
        items.append(QString::fromUtf8(item));
    return items;
}

TTextList::TReader::TReader(const TTextList& list) : m_list(list) {
    if (list.m_fromLines || list.m_file)
        m_chunks = std::make_unique<TLineChunks>(list.m_lines, list.m_file.get());
}

TTextList::TReader::~TReader() = default;

bool TTextList::TReader::Next(QByteArrayView* item) {
    if (m_index >= m_list.m_count)
        return false;
    ++m_index;
    if (!m_chunks) {
        m_utf8 = m_list.m_items.at(m_index - 1).toUtf8();
        *item = m_utf8;
        return true;
    }
    if (m_chunk.isEmpty() && !m_chunks->Next(&m_chunk)) {
        // Fewer lines than counted: the file changed.
        m_chunks->Fail();
        return false;
    }
    const char* const begin = m_chunk.data();
    const char* const end = begin + m_chunk.size();
    const char* stop = begin;
    while (stop < end && !IsLineBreak(*stop))
        ++stop;
    *item = QByteArrayView(begin, stop - begin);
    const char* const next = stop < end ? SkipLineBreak(stop, end) : end;
    m_chunk = QByteArrayView(next, end - next);
    return true;
}

bool TTextList::TReader::Failed() const {
    return m_chunks && m_chunks->Failed();
}
