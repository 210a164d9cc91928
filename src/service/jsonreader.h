#pragma once

#include <QByteArrayView>

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

// Deeper than any answer; writing a value back recurses this far at most.
constexpr std::size_t kMaxJsonDepth = 1024;

// The tokens of a JSON text (RFC 8259) read straight from its bytes, with no
// copy of a token kept beside what it reads as: a string without escapes is
// handed over where it stands in the text, any other is decoded once into a
// buffer of the reader's. A string keeps the bytes it was written with, broken
// UTF-8 and all, for QString::fromUtf8 to read each byte that starts no
// well-formed sequence as U+FFFD, as it reads the whole answer; such a byte is
// no JSON anywhere else; an escaped half of a surrogate pair without its other
// half reads as U+FFFD too. A leading byte order mark is skipped, and a NUL byte
// ends the text, as it always ended answers read here.
class TJsonTokens {
public:
    explicit TJsonTokens(QByteArrayView bytes);

    // The next byte after the blanks, taken; 0 at the end (or a NUL byte).
    unsigned char Next() {
        SkipBlanks();
        return m_p < m_end ? *m_p++ : 0;
    }
    // The same, left where it is.
    unsigned char Peek() {
        SkipBlanks();
        return m_p < m_end ? *m_p : 0;
    }
    // After the opening quote: the text of the string, valid until the next
    // string of the same kind (name or not) is read; false when it is none.
    bool String(bool name, std::string_view& text);
    // After the first character of a number: the number as it was written,
    // but "0" for "-0"; false when it is none. Its size is for the reader of
    // the field to check: one number past any double must not cost a list.
    bool Number(std::string_view& text);
    // After the first letter of word: whether the rest follows.
    bool Literal(std::string_view word);

private:
    void SkipBlanks() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool Decode(std::string& out, std::string_view& text);
    bool Escape(std::string& out);
    // The four hex digits of a \u escape, -1 when they are not there.
    int Hex4();
    // The low half of a surrogate pair as the next escape, else -1.
    int LowSurrogateNext() const;

    const unsigned char* m_p;
    const unsigned char* m_end;
    std::string m_name;  // a name that had to be decoded
    std::string m_value; // the same for any other string
};

// Reads text and hands its values to handler in the text's order:
//   Null(), Bool(bool), Number(text), String(text), Key(name), BeginArray(),
//   BeginObject() and End() for either; each returns false to stop.
// A name stays valid through the call that hands over or begins the value
// after it; any other text only during its call. False when the text is not
// JSON, nests deeper than kMaxJsonDepth or the handler stops; the handler may
// have had parts of it by then.
template <class Handler> bool ReadJson(QByteArrayView text, Handler& handler) {
    TJsonTokens in(text);
    std::bitset<kMaxJsonDepth> inObject;
    std::size_t depth = 0;
    const auto name = [&] {
        std::string_view key;
        return in.Next() == '"' && in.String(true, key) && handler.Key(key) && in.Next() == ':';
    };
    while (true) {
        std::string_view token;
        switch (const unsigned char c = in.Next()) {
        case '[':
        case '{': {
            const bool object = c == '{';
            if (depth == kMaxJsonDepth || !(object ? handler.BeginObject() : handler.BeginArray()))
                return false;
            if (in.Peek() == (object ? '}' : ']')) {
                in.Next();
                if (!handler.End())
                    return false;
                break;
            }
            inObject[depth++] = object;
            if (object && !name())
                return false;
            continue;
        }
        case '"':
            if (!in.String(false, token) || !handler.String(token))
                return false;
            break;
        case 't':
            if (!in.Literal("true") || !handler.Bool(true))
                return false;
            break;
        case 'f':
            if (!in.Literal("false") || !handler.Bool(false))
                return false;
            break;
        case 'n':
            if (!in.Literal("null") || !handler.Null())
                return false;
            break;
        default:
            if ((c != '-' && (c < '0' || c > '9')) || !in.Number(token) || !handler.Number(token))
                return false;
            break;
        }
        // A value is complete: close what ends with it, go on at a comma.
        while (true) {
            if (depth == 0)
                return in.Next() == 0;
            const bool object = inObject[depth - 1];
            const unsigned char c = in.Next();
            if (c == ',') {
                if (object && !name())
                    return false;
                break;
            }
            if (c != (object ? '}' : ']') || !handler.End())
                return false;
            --depth;
        }
    }
}
