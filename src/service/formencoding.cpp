#include "service/formencoding.h"

#include "service/linechunks.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtEndian>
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

// Whether a byte of UTF-8 goes out as it is (kUnchanged below 0x80; a byte
// 0x80 is part of a character), in compares a compiler does many bytes at a
// time.
constexpr bool KeptByte(unsigned char b) {
    using U = unsigned char;
    return U(b - '0') < 10 || U((b | 0x20) - 'a') < 26 || b == 0x7F;
}
static_assert([] {
    for (int b = 0; b < 256; ++b)
        if (KeptByte(static_cast<unsigned char>(b)) != (b > 0x20 && b < 0x80 && kUnchanged[b]))
            return false;
    return true;
}());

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

// How many of the eight bytes at from, counted from the first, are ASCII
// digits: the bulk of a phone list, which neither JSON nor the form encoding
// changes.
unsigned LeadingDigits(const char* from) {
    constexpr quint64 kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    // Digits become 0..9.
    const quint64 v = qFromLittleEndian<quint64>(from) ^ 0x3030303030303030ULL;
    // The high bit of each byte that is not: 10 or more in its low seven bits
    // (no carry into the next byte), or its high bit set.
    const quint64 other = (((v & kLow7) + 0x7676767676767676ULL) | v) & kHigh;
    return other == 0 ? 8 : unsigned(qCountTrailingZeroBits(other)) / 8;
}

// The same of the sixteen bytes at from.
unsigned LeadingDigits16(const char* from) {
    const unsigned first = LeadingDigits(from);
    return first < 8 ? first : 8 + LeadingDigits(from + 8);
}

// The size AppendEncodedUtf8 gives utf8, without making it: two bytes more
// for each byte encoded and three more again for a TAB, counted a block of
// bytes at a time into byte-wide sums (which a compiler vectorizes; a table
// lookup per byte it cannot), and U+0080 (C2 80) made one byte from six.
qint64 EncodedUtf8Size(QByteArrayView utf8) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    // The most a byte-wide sum holds.
    constexpr qsizetype kBlock = 255;
    qint64 size = utf8.size();
    for (qsizetype block = 0; block < utf8.size(); block += kBlock) {
        const qsizetype end = std::min(utf8.size(), block + kBlock);
        unsigned char encoded = 0;
        unsigned char tabs = 0;
        for (qsizetype i = block; i < end; ++i) {
            encoded += !KeptByte(bytes[i]);
            tabs += bytes[i] == '\t';
        }
        size += 2 * qint64(encoded) + 3 * qint64(tabs);
    }
    for (qsizetype at = utf8.indexOf('\xC2'); at >= 0 && at + 1 < utf8.size();
         at = utf8.indexOf('\xC2', at + 1))
        if (static_cast<unsigned char>(utf8[at + 1]) == 0x80)
            size -= 5;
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
            // The views' lists are in memory: their writers cannot fail.
            line.writer(
                [&body](QByteArrayView piece) {
                    AppendEncodedUtf8(body, piece);
                    return true;
                },
                TValueForm::Utf8);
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
            m_ok = line.writer(
                       [this](QByteArrayView piece) {
                           m_size += EncodedUtf8Size(piece);
                           return true;
                       },
                       TValueForm::Utf8) &&
                   m_ok;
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

TFormBodyStream::TWrite
TFormBodyStream::Write(const std::function<bool(QByteArrayView piece)>& send) const {
    // Large enough that a socket write is worth its call, small enough to stay
    // in the cache.
    constexpr qsizetype kPiece = 256 << 10;
    QByteArray out;
    qint64 sent = 0;
    bool sending = true;
    bool over = false;
    // A written value that came out longer than in the first run is not sent
    // past the size announced.
    const auto pass = [&](QByteArrayView piece) {
        if (sent + piece.size() > m_size) {
            over = true;
            return false;
        }
        sent += piece.size();
        sending = send(piece);
        return sending;
    };
    for (const TPart& part : m_parts) {
        out += part.bytes;
        if (!part.writer && out.size() < kPiece)
            continue;
        if (!out.isEmpty() && !pass(out))
            return over ? TWrite::Failed : TWrite::Stopped;
        out.resize(0);
        // Made in its form encoding straight into the pieces sent.
        if (part.writer && (!part.writer(pass, TValueForm::Encoded) || over))
            return TWrite::Failed;
        if (!sending)
            return TWrite::Stopped;
    }
    if (!out.isEmpty() && !pass(out))
        return over ? TWrite::Failed : TWrite::Stopped;
    return sent == m_size ? TWrite::Sent : TWrite::Failed;
}

namespace {

// Writes JSON text, as UTF-8 or in its form encoding (as AppendEncodedUtf8
// would encode that UTF-8), straight into a buffer.
template <TValueForm Form> struct TJsonWriter {
    // A structural character or a byte of an escape: none is C2 or TAB.
    static char* Put(char* to, char c) {
        if constexpr (Form == TValueForm::Utf8) {
            *to++ = c;
        } else {
            const TEncodedByte& encoded = kEncodedByte[static_cast<unsigned char>(c)];
            std::memcpy(to, &encoded, sizeof encoded);
            to += encoded.size;
        }
        return to;
    }
    // The room one byte of a string takes at most: an escape \u00XX, encoded.
    static constexpr qsizetype kByteRoom = Form == TValueForm::Utf8 ? 6 : 10;

    // The escaped content of a string from *from: to the end, or with
    // AtBreak to the first line break. Leaves *from there.
    template <bool AtBreak> static char* Content(char* to, const char** from, const char* end) {
        const char* at = *from;
        while (at < end) {
            // Eight bytes are written whole: the room left is at least that
            // of eight bytes escaped.
            if (end - at >= 8) {
                if (const unsigned digits = LeadingDigits(at); digits != 0) {
                    std::memcpy(to, at, 8);
                    to += digits;
                    at += digits;
                    continue;
                }
            }
            const auto c = static_cast<unsigned char>(*at);
            if (c >= 0x20 && c != '"' && c != '\\') [[likely]] {
                if constexpr (Form == TValueForm::Utf8) {
                    *to++ = char(c);
                } else {
                    const TEncodedByte& encoded = kEncodedByte[c];
                    if (encoded.size != 0) [[likely]] {
                        std::memcpy(to, &encoded, sizeof encoded);
                        to += encoded.size;
                    } else if (at + 1 < end && static_cast<unsigned char>(at[1]) == 0x80) {
                        // U+0080 (C2 80) stays the one byte 0x80.
                        *to++ = char(0x80);
                        ++at;
                    } else {
                        to = std::copy_n("%C2", 3, to);
                    }
                }
                ++at;
                continue;
            }
            if (AtBreak && IsLineBreak(char(c)))
                break;
            to = Put(to, '\\');
            switch (c) {
            case '"':
            case '\\':
                to = Put(to, char(c));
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
            ++at;
        }
        *from = at;
        return to;
    }

    // A line of one to fifteen digits after an optional "+", ended by a line
    // feed, as one recipient: the bulk of a phone list, written without a
    // look at each byte. Past the line, or null for a line of another kind
    // or too near the end to read sixteen digits' worth.
    //
    // The lines of a list are mostly of one width: the last one's (*width) is
    // tried first, so the next line's start waits for no reading of this one.
    static const char* DigitsLine(char** to, const char* at, const char* end, bool comma,
                                  unsigned* width) {
        if (end - at <= 17)
            return nullptr;
        const unsigned plus = *at == '+';
        const char* const digits = at + plus;
        const char* next = at + *width + 1;
        unsigned count = *width - plus;
        if (count - 1 >= 15 || digits[count] != '\n' || LeadingDigits16(digits) != count) {
            count = LeadingDigits16(digits);
            if (count == 0 || count == 16 || digits[count] != '\n')
                return nullptr;
            *width = plus + count;
            next = digits + count + 1;
        }
        char* out = *to;
        if (comma)
            out = Put(out, ',');
        out = Put(Put(out, '['), '"');
        std::memcpy(out, digits, 16);
        *to = Put(Put(out + count, '"'), ']');
        return next;
    }

    // One recipient: ["phone"] or ["phone","value"], the phone's "+" dropped.
    static char* Item(char* to, QByteArrayView phone, QByteArrayView value) {
        if (phone.startsWith('+'))
            phone = phone.sliced(1);
        to = Put(Put(to, '['), '"');
        const char* from = phone.data();
        to = Content<false>(to, &from, phone.data() + phone.size());
        to = Put(to, '"');
        if (!value.isEmpty()) {
            to = Put(Put(to, ','), '"');
            from = value.data();
            to = Content<false>(to, &from, value.data() + value.size());
            to = Put(to, '"');
        }
        return Put(to, ']');
    }
};

// Pieces of a value a buffer at a time.
class TPieces {
public:
    explicit TPieces(const TValueSink& sink)
        : m_sink(sink), m_out(kPiece + kSlack, Qt::Uninitialized) {}
    static constexpr qsizetype kPiece = 64 << 10;

    char* To() const { return m_to; }
    void Set(char* to) { m_to = to; }
    // Room for bytes more, flushing first when the piece is full or they would
    // not fit; false once the sink wants no more.
    bool Room(qsizetype bytes) {
        if (Used() + bytes > m_out.size() || Used() >= kPiece) {
            if (!Flush())
                return false;
            if (bytes > m_out.size())
                Grow(bytes);
        }
        return true;
    }
    bool Flush() {
        const qsizetype used = Used();
        m_to = m_out.data();
        return used == 0 || (m_wanted = m_sink(QByteArrayView(m_out.constData(), used)));
    }
    bool Wanted() const { return m_wanted; }

private:
    static constexpr qsizetype kSlack = 4 << 10;
    qsizetype Used() const { return m_to - m_out.constData(); }
    void Grow(qsizetype bytes) {
        m_out.resize(bytes + kSlack);
        m_to = m_out.data();
    }

    const TValueSink& m_sink;
    QByteArray m_out;
    char* m_to = m_out.data();
    bool m_wanted = true;
};

// The recipients item by item: phones and values of any kind of list.
template <TValueForm Form>
bool WriteItems(const TTextList& phones, const TTextList& values, TPieces& out) {
    using W = TJsonWriter<Form>;
    TTextList::TReader phoneReader(phones);
    TTextList::TReader valueReader(values);
    QByteArrayView phone;
    QByteArrayView value;
    for (qsizetype i = 0; phoneReader.Next(&phone); ++i) {
        if (!valueReader.Next(&value))
            value = {};
        if (!out.Room(W::kByteRoom * (phone.size() + value.size()) + 64))
            return true;
        char* to = out.To();
        if (i > 0)
            to = W::Put(to, ',');
        out.Set(W::Item(to, phone, value));
    }
    return !phoneReader.Failed() && !valueReader.Failed();
}

// The recipients of a list of lines without values: each line read once, in
// one run over its bytes. A line far longer than a phone is cut at a
// character's start.
template <TValueForm Form>
bool WriteLines(const TTextList& phones, const QByteArray& lines, const TLinesFile* file,
                TPieces& out) {
    using W = TJsonWriter<Form>;
    // Bytes of a line written between checks for room.
    constexpr qsizetype kRun = 64;
    TLineChunks chunks(lines, file);
    QByteArrayView chunk;
    qsizetype items = 0;
    unsigned width = 0;
    const char* at = nullptr;
    const char* end = nullptr;
    while (items < phones.size() && chunks.Next(&chunk)) {
        at = chunk.data();
        end = at + chunk.size();
        while (at < end && items < phones.size()) {
            if (!out.Room(W::kByteRoom * kRun + 32))
                return true;
            char* to = out.To();
            if (const char* next = W::DigitsLine(&to, at, end, items > 0, &width)) {
                ++items;
                out.Set(to);
                at = next;
                continue;
            }
            if (items++ > 0)
                to = W::Put(to, ',');
            if (*at == '+')
                ++at;
            to = W::Put(W::Put(to, '['), '"');
            for (;;) {
                // A run of the line at a time, ended at a character's start,
                // with room made between runs.
                const char* stop = std::min(end, at + kRun - 4);
                while (stop < end && (static_cast<unsigned char>(*stop) & 0xC0) == 0x80)
                    ++stop;
                to = W::template Content<true>(to, &at, stop);
                if (at == end || IsLineBreak(*at))
                    break;
                out.Set(to);
                if (!out.Room(W::kByteRoom * kRun + 32))
                    return true;
                to = out.To();
            }
            to = W::Put(W::Put(to, '"'), ']');
            out.Set(to);
            if (at < end)
                at = SkipLineBreak(at, end);
        }
    }
    // Fewer lines than counted, or more: the file changed.
    if (chunks.Failed() || items != phones.size() || at < end || chunks.Next(&chunk)) {
        chunks.Fail();
        return false;
    }
    return true;
}

template <TValueForm Form>
bool WriteRecipients(const TTextList& phones, const TTextList& values, const TValueSink& sink,
                     const QByteArray& lines, const TLinesFile* file, bool asLines) {
    using W = TJsonWriter<Form>;
    TPieces out(sink);
    out.Room(8);
    out.Set(W::Put(out.To(), '['));
    const bool whole = asLines ? WriteLines<Form>(phones, lines, file, out)
                               : WriteItems<Form>(phones, values, out);
    if (!out.Wanted())
        return whole;
    out.Room(8);
    out.Set(W::Put(out.To(), ']'));
    out.Flush();
    return whole;
}

} // namespace

bool WritePhonesJSON(const TTextList& phones, const TTextList& values, const TValueSink& sink,
                     TValueForm form) {
    if (values.size() > phones.size()) {
        sink(form == TValueForm::Utf8 ? "[]" : "%5B%5D");
        return !values.ReadFailed();
    }
    const bool asLines = values.isEmpty() && (phones.m_fromLines || phones.m_file);
    return form == TValueForm::Utf8
               ? WriteRecipients<TValueForm::Utf8>(phones, values, sink, phones.m_lines,
                                                   phones.m_file.get(), asLines)
               : WriteRecipients<TValueForm::Encoded>(phones, values, sink, phones.m_lines,
                                                      phones.m_file.get(), asLines);
}

QString PhonesToJSON(const QStringList& phones, const QStringList& values) {
    QByteArray json;
    WritePhonesJSON(phones, values, [&json](QByteArrayView piece) {
        json += piece;
        return true;
    });
    return QString::fromUtf8(json);
}
