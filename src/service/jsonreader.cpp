#include "service/jsonreader.h"

namespace {

// 64 KB: a decode buffer grown past this is freed before its next use, while a smaller one is
// reused with its memory.
constexpr std::size_t kKeptCapacity = 64 << 10;

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

const unsigned char* SkipDigits(const unsigned char* p, const unsigned char* end) {
    while (p < end && IsDigit(*p))
        ++p;
    return p;
}

// The first byte from p that ends a run of a string's bytes as they stand:
// its end, an escape or a control character.
const unsigned char* PlainRun(const unsigned char* p, const unsigned char* end) {
    while (p < end && *p != '"' && *p != '\\' && *p >= 0x20)
        ++p;
    return p;
}

// Encodes one code point as one to four UTF-8 bytes; for example U+00E9 gives 0xC0|3 and
// 0x80|0x29, that is C3 A9.
void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | (point >> 6));
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | (point >> 12));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | (point >> 18));
        out += char(0x80 | ((point >> 12) & 0x3F));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

// The four hex digits at p, -1 when they are not that.
int HexValue(const unsigned char* p) {
    // Reads exactly four bytes, so the caller must check that they exist first; for example "00e9"
    // gives 233.
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = p[i];
        int digit = -1;
        if (IsDigit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

constexpr char32_t kReplacement = 0xFFFD;

std::string_view View(const unsigned char* begin, const unsigned char* end) {
    return {reinterpret_cast<const char*>(begin), std::size_t(end - begin)};
}

} // namespace

TJsonTokens::TJsonTokens(QByteArrayView bytes)
    : m_p(reinterpret_cast<const unsigned char*>(bytes.data())), m_end(m_p + bytes.size()) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        m_p += 3;
}

// The common case, a string with no escape, costs no copy: the view points into the input bytes.
bool TJsonTokens::String(bool name, std::string_view& text) {
    const unsigned char* const start = m_p;
    m_p = PlainRun(m_p, m_end);
    if (m_p < m_end && *m_p == '"') {
        text = View(start, m_p++);
        return true;
    }
    // Separate buffers keep a decoded name valid while the value after it is decoded.
    std::string& out = name ? m_name : m_value;
    // A long text gives its memory back once it is done with.
    if (out.capacity() > kKeptCapacity)
        std::string().swap(out);
    out.assign(View(start, m_p));
    return Decode(out, text);
}

// Starts with m_p on the byte that ended the plain run. The loop appends each escape and the plain
// run after it, until a quote ends the string.
bool TJsonTokens::Decode(std::string& out, std::string_view& text) {
    while (m_p < m_end) {
        const unsigned char c = *m_p++;
        if (c == '"') {
            text = out;
            return true;
        }
        // Else a control character, which no string holds as it is.
        if (c != '\\' || !Escape(out))
            return false;
        const unsigned char* const start = m_p;
        m_p = PlainRun(m_p, m_end);
        out.append(View(start, m_p));
    }
    return false;
}

bool TJsonTokens::Escape(std::string& out) {
    if (m_p == m_end)
        return false;
    const unsigned char c = *m_p++;
    switch (c) {
    case '"':
    case '\\':
    case '/':
        out += char(c);
        return true;
    case 'b':
        out += '\b';
        return true;
    case 'f':
        out += '\f';
        return true;
    case 'n':
        out += '\n';
        return true;
    case 'r':
        out += '\r';
        return true;
    case 't':
        out += '\t';
        return true;
    case 'u':
        break;
    default:
        return false;
    }
    // Hex4 has moved past the four digits even when they fail, but the string is then rejected
    // anyway.
    const int unit = Hex4();
    if (unit < 0)
        return false;
    char32_t point = char32_t(unit);
    // Half a character alone reads as U+FFFD, as a byte of broken UTF-8 does;
    // what follows a high half that has no low one is read on its own.
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        point = kReplacement;
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        const int low = LowSurrogateNext();
        if (low < 0) {
            point = kReplacement;
        } else {
            m_p += 6;
            point = 0x10000 + ((point - 0xD800) << 10) + char32_t(low - 0xDC00);
        }
    }
    AppendUtf8(out, point);
    return true;
}

int TJsonTokens::LowSurrogateNext() const {
    if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u')
        return -1;
    const int low = HexValue(m_p + 2);
    return low >= 0xDC00 && low <= 0xDFFF ? low : -1;
}

int TJsonTokens::Hex4() {
    if (m_end - m_p < 4)
        return -1;
    const int value = HexValue(m_p);
    m_p += 4;
    return value;
}

bool TJsonTokens::Number(std::string_view& text) {
    // The sign or first digit was taken by Next, so the number starts one byte back.
    const unsigned char* const start = m_p - 1;
    const unsigned char* whole = *start == '-' ? m_p : start;
    if (whole == m_end || !IsDigit(*whole))
        return false;
    // No digit follows a leading 0 in the number.
    const unsigned char* const point = *whole == '0' ? whole + 1 : SkipDigits(whole, m_end);
    const unsigned char* exponent = point;
    if (exponent < m_end && *exponent == '.') {
        const unsigned char* fraction = exponent + 1;
        exponent = SkipDigits(fraction, m_end);
        if (exponent == fraction)
            return false;
    }
    const unsigned char* end = exponent;
    if (end < m_end && (*end == 'e' || *end == 'E')) {
        const unsigned char* digits = end + 1;
        if (digits < m_end && (*digits == '+' || *digits == '-'))
            ++digits;
        end = SkipDigits(digits, m_end);
        if (end == digits)
            return false;
    }
    m_p = end;
    text = View(start, end);
    // Only the exact text "-0" is changed; "-0.0" stays as written.
    if (text == "-0")
        text = "0";
    return true;
}

bool TJsonTokens::Literal(std::string_view word) {
    // The first letter was taken by Next; only the remaining letters are compared.
    const std::string_view rest = word.substr(1);
    if (std::size_t(m_end - m_p) < rest.size() || View(m_p, m_p + rest.size()) != rest)
        return false;
    m_p += rest.size();
    return true;
}
