#include "service/formencoding.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <string_view>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// Characters 0x21..0x80 that are still encoded.
constexpr std::string_view kReserved = "`~!@#\"$%^:&?*()_-+=,.<>/|\\';{}[]";

constexpr std::array<bool, 0x81> MakeUnchangedTable() {
    std::array<bool, 0x81> table{};
    for (int c = 0x21; c <= 0x80; ++c)
        table[c] = kReserved.find(char(c)) == std::string_view::npos;
    return table;
}
constexpr auto kUnchanged = MakeUnchangedTable();

// The width of each byte in AppendEncodedUtf8's output (C2 80 aside).
constexpr std::array<unsigned char, 256> MakeEncodedWidthTable() {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = b < 0x80 && kUnchanged[b] ? 1 : b == '\t' ? 6 : 3;
    return table;
}
constexpr auto kEncodedWidth = MakeEncodedWidthTable();

constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

// Appends the encoded form of value to out (a QString or a QByteArray), a block
// at a time: a group send encodes tens of megabytes.
template <typename Out> void AppendEncoded(Out& out, QStringView value) {
    char block[4096];
    qsizetype used = 0;
    const auto flush = [&] {
        if constexpr (std::is_same_v<Out, QByteArray>)
            out.append(block, used);
        else
            out.append(QLatin1StringView(block, used));
        used = 0;
    };
    const auto percent = [&](unsigned char b) {
        block[used++] = '%';
        block[used++] = kHex[b >> 4];
        block[used++] = kHex[b & 0xF];
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Room for one character's worst case: four UTF-8 bytes, each as %XX.
        if (used > qsizetype(sizeof block) - 12)
            flush();
        const char16_t c = value[i].unicode();
        if (c <= 0x80 && kUnchanged[c]) {
            block[used++] = char(c);
            continue;
        }
        if (c < 0x80) {
            percent(static_cast<unsigned char>(c));
            continue;
        }
        // A surrogate pair is one character: four UTF-8 bytes.
        const qsizetype length =
            QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate() ? 2
                                                                                               : 1;
        for (const char byte : value.sliced(i, length).toUtf8())
            percent(static_cast<unsigned char>(byte));
        i += length - 1;
    }
    flush();
}

// Writes a JSON string literal with standard escaping, from and to UTF-8, at
// to, which has room for JsonStringRoom(text); returns its end. Written
// straight into the buffer: a group send writes millions of them, twice.
constexpr qsizetype JsonStringRoom(QByteArrayView text) {
    return 6 * text.size() + 2;
}
char* WriteJsonString(char* to, QByteArrayView text) {
    *to++ = '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != '"' && c != '\\') {
            *to++ = ch;
            continue;
        }
        *to++ = '\\';
        switch (c) {
        case '"':
        case '\\':
            *to++ = ch;
            break;
        case '\b':
            *to++ = 'b';
            break;
        case '\f':
            *to++ = 'f';
            break;
        case '\n':
            *to++ = 'n';
            break;
        case '\r':
            *to++ = 'r';
            break;
        case '\t':
            *to++ = 't';
            break;
        default:
            to = std::copy_n("u00", 3, to);
            *to++ = kLowerHex[c >> 4];
            *to++ = kLowerHex[c & 0xF];
        }
    }
    *to++ = '"';
    return to;
}

// Each byte's encoded form as AppendEncodedUtf8 writes it, four bytes at a
// time: its text, then its size; 0 for the two it looks at further (C2, TAB).
struct TEncodedByte {
    char text[3];
    unsigned char size;
};
constexpr std::array<TEncodedByte, 256> MakeEncodedByteTable() {
    std::array<TEncodedByte, 256> table{};
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80 && kUnchanged[b])
            table[b] = {{char(b), 0, 0}, 1};
        else if (b != 0xC2 && b != '\t')
            table[b] = {{'%', kHex[b >> 4], kHex[b & 0xF]}, 3};
    }
    return table;
}
constexpr auto kEncodedByte = MakeEncodedByteTable();

// The encoded form of UTF-8 bytes, the same as AppendEncoded gives for their
// text: U+0080 (C2 80) stays as the one byte 0x80, TABs go out as CR LF.
void AppendEncodedUtf8(QByteArray& out, QByteArrayView utf8) {
    const qsizetype had = out.size();
    // One byte spare: every byte is written four wide.
    out.resize(had + 3 * utf8.size() + 1);
    char* to = out.data() + had;
    const auto* from = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = from + utf8.size();
    for (; from < end; ++from) {
        const TEncodedByte& encoded = kEncodedByte[*from];
        if (encoded.size != 0) [[likely]] {
            std::memcpy(to, &encoded, sizeof encoded);
            to += encoded.size;
            continue;
        }
        if (*from == 0xC2 && from + 1 < end && from[1] == 0x80) {
            *to++ = char(0x80);
            ++from;
        } else if (*from == 0xC2) {
            to = std::copy_n("%C2", 3, to);
        } else {
            // TAB: three bytes become six, and the room left for the rest runs short.
            const qsizetype at = to - out.data();
            out.resize(out.size() + 3);
            to = out.data() + at;
            to = std::copy_n("%0D%0A", 6, to);
        }
    }
    out.resize(to - out.data());
}

// The size AppendEncodedUtf8 gives utf8, without making it.
qint64 EncodedUtf8Size(QByteArrayView utf8) {
    const auto* from = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = from + utf8.size();
    qint64 size = 0;
    for (; from < end; ++from) {
        if (*from == 0xC2 && from + 1 < end && from[1] == 0x80) {
            ++size;
            ++from;
            continue;
        }
        size += kEncodedWidth[*from];
    }
    return size;
}

// The value encoded with its TABs as CR LF.
void AppendEncodedValue(QByteArray& out, QStringView value) {
    for (qsizetype tab = value.indexOf(u'\t'); tab >= 0; tab = value.indexOf(u'\t')) {
        AppendEncoded(out, value.first(tab));
        out += "%0D%0A";
        value = value.sliced(tab + 1);
    }
    AppendEncoded(out, value);
}

// "name=value": the name stays, the value is encoded. A line without "=" is
// copied unchanged.
void AppendEncodedLine(QByteArray& out, QStringView line) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
        out += line.toLatin1();
        return;
    }
    out += line.first(eq + 1).toLatin1();
    AppendEncodedValue(out, line.sliced(eq + 1));
}

// The line of text that starts at *at, and *at moved past its line break.
// lfOnly: the text holds no CR.
QByteArrayView TakeLine(const QByteArray& text, qsizetype* at, bool lfOnly) {
    const char* const begin = text.constData() + *at;
    const char* const end = text.constData() + text.size();
    const char* stop = begin;
    if (lfOnly) {
        const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', size_t(end - begin)));
        stop = lf ? lf : end;
    } else {
        while (stop < end && *stop != '\n' && *stop != '\r')
            ++stop;
    }
    const QByteArrayView line(begin, stop - begin);
    if (stop + 1 < end && stop[0] == '\r' && stop[1] == '\n')
        ++stop;
    *at = stop + 1 - text.constData();
    return line;
}

} // namespace

QString MD5Sum(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString MessageWireText(const QString& text) {
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return QString(text).replace(lineBreak, QStringLiteral("\r\n"));
}

QString EncodeParamValue(const QString& value) {
    QString out;
    out.reserve(value.size() * 3);
    AppendEncoded(out, value);
    return out;
}

void EncodeParams(QStringList& lines) {
    for (QString& line : lines) {
        QByteArray encoded;
        AppendEncodedLine(encoded, line);
        line = QString::fromLatin1(encoded);
    }
}

QByteArray FormBody(const TFormLines& lines) {
    QByteArray body;
    struct TPlace {
        qsizetype at;
        const TLateValue* late;
    };
    QList<TPlace> places;
    for (const TFormLine& line : lines) {
        if (!body.isEmpty())
            body += '&';
        body += line.name.toLatin1();
        body += '=';
        if (line.late.value) {
            places.append({body.size(), &line.late});
            body.append(line.late.width, ' ');
        } else if (line.writer) {
            line.writer([&body](QByteArrayView piece) {
                AppendEncodedUtf8(body, piece);
                return true;
            });
        } else {
            AppendEncodedValue(body, line.value);
        }
    }
    for (const TPlace& place : places) {
        QByteArray value;
        AppendEncodedValue(value, place.late->value());
        Q_ASSERT(value.size() == place.late->width);
        body.replace(place.at, place.late->width, value);
    }
    // Names are the program's own and encoded values hold no blanks: there is
    // nothing to trim.
    return body;
}

TFormBodyStream::TFormBodyStream(const TFormLines& lines) {
    struct TPlace {
        qsizetype part;
        qsizetype at;
        const TLateValue* late;
    };
    QList<TPlace> places;
    QByteArray head;
    for (const TFormLine& line : lines) {
        if (&line != &lines.first())
            head += '&';
        head += line.name.toLatin1();
        head += '=';
        if (line.late.value) {
            places.append({m_parts.size(), head.size(), &line.late});
            head.append(line.late.width, ' ');
        } else if (line.writer) {
            m_parts.append({std::exchange(head, {}), line.writer});
            line.writer([this](QByteArrayView piece) {
                m_size += EncodedUtf8Size(piece);
                return true;
            });
        } else {
            AppendEncodedValue(head, line.value);
        }
    }
    m_parts.append({std::move(head)});
    for (const TPlace& place : places) {
        QByteArray value;
        AppendEncodedValue(value, place.late->value());
        Q_ASSERT(value.size() == place.late->width);
        m_parts[place.part].bytes.replace(place.at, place.late->width, value);
    }
    for (const TPart& part : m_parts)
        m_size += part.bytes.size();
}

bool TFormBodyStream::Write(const std::function<bool(QByteArrayView piece)>& send) const {
    // Large enough that a socket write is worth its call, small enough to stay
    // in the cache.
    constexpr qsizetype kPiece = 256 << 10;
    QByteArray out;
    out.reserve(4 * kPiece);
    bool sending = true;
    const auto flush = [&](qsizetype atLeast) {
        if (out.size() >= atLeast && !out.isEmpty()) {
            sending = send(out);
            out.resize(0);
        }
        return sending;
    };
    for (const TPart& part : m_parts) {
        out += part.bytes;
        if (!flush(kPiece))
            return false;
        if (!part.writer)
            continue;
        part.writer([&](QByteArrayView piece) {
            AppendEncodedUtf8(out, piece);
            return flush(kPiece);
        });
        if (!sending)
            return false;
    }
    return flush(0);
}

void WritePhonesJSON(const TTextList& phones, const TTextList& values, const TValueSink& sink) {
    if (values.size() > phones.size()) {
        sink("[]");
        return;
    }
    constexpr qsizetype kPiece = 32 * 1024;
    QByteArray out(2 * kPiece, Qt::Uninitialized);
    char* to = out.data();
    const auto used = [&] { return to - out.constData(); };
    *to++ = '[';
    TTextList::TReader phoneReader(phones);
    TTextList::TReader valueReader(values);
    QByteArrayView phone;
    QByteArrayView value;
    for (qsizetype i = 0; phoneReader.Next(&phone); ++i) {
        if (!valueReader.Next(&value))
            value = {};
        if (phone.startsWith('+'))
            phone = phone.sliced(1);
        // Room for the item's worst case: ,[ "phone" , "value" ] and the final ].
        const qsizetype room = JsonStringRoom(phone) + JsonStringRoom(value) + 8;
        if (used() + room > out.size()) {
            const qsizetype at = used();
            out.resize(std::max(2 * out.size(), at + room));
            to = out.data() + at;
        }
        if (i > 0)
            *to++ = ',';
        *to++ = '[';
        to = WriteJsonString(to, phone);
        if (!value.isEmpty()) {
            *to++ = ',';
            to = WriteJsonString(to, value);
        }
        *to++ = ']';
        if (used() >= kPiece) {
            if (!sink(QByteArrayView(out.constData(), used())))
                return;
            to = out.data();
        }
    }
    *to++ = ']';
    sink(QByteArrayView(out.constData(), used()));
}

QString PhonesToJSON(const QStringList& phones, const QStringList& values) {
    QByteArray json;
    WritePhonesJSON(phones, values, [&json](QByteArrayView piece) {
        json += piece;
        return true;
    });
    return QString::fromUtf8(json);
}

TTextList TTextList::FromLines(const QByteArray& utf8) {
    TTextList list;
    list.m_lines = utf8;
    list.m_fromLines = true;
    list.m_lfOnly = !utf8.contains('\r');
    if (list.m_lfOnly) {
        // A loop the compiler does many bytes at a time.
        qsizetype lineFeeds = 0;
        for (const char c : utf8)
            lineFeeds += c == '\n';
        list.m_count = lineFeeds + (utf8.isEmpty() || utf8.endsWith('\n') ? 0 : 1);
        return list;
    }
    for (qsizetype at = 0; at < utf8.size(); ++list.m_count)
        TakeLine(utf8, &at, false);
    return list;
}

QStringList TTextList::toStringList() const {
    if (!m_fromLines)
        return m_items;
    QStringList items;
    items.reserve(m_count);
    TReader reader(*this);
    QByteArrayView item;
    while (reader.Next(&item))
        items.append(QString::fromUtf8(item));
    return items;
}

bool TTextList::TReader::Next(QByteArrayView* item) {
    if (m_index >= m_list.m_count)
        return false;
    ++m_index;
    if (m_list.m_fromLines) {
        *item = TakeLine(m_list.m_lines, &m_at, m_list.m_lfOnly);
        return true;
    }
    m_utf8 = m_list.m_items.at(m_index - 1).toUtf8();
    *item = m_utf8;
    return true;
}
