#include "jsonreader.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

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

std::string_view View(const unsigned char* begin, const unsigned char* end) {
    return {reinterpret_cast<const char*>(begin), std::size_t(end - begin)};
}

// Whether a number in JSON's form reads as a finite double. Its power of ten
// settles all but the numbers between 1e308 and 1e309, so only those, however
// many digits they are written with, are converted.
bool IsFinite(std::string_view number, const unsigned char* whole, const unsigned char* point,
              const unsigned char* exponent, const unsigned char* end) {
    // The power of ten of the first digit that is not 0.
    std::int64_t power = 0;
    const unsigned char* first = whole;
    while (first < point && *first == '0')
        ++first;
    if (first < point) {
        power = point - first - 1;
    } else {
        const unsigned char* fraction = point < exponent ? point + 1 : exponent;
        first = fraction;
        while (first < exponent && *first == '0')
            ++first;
        if (first == exponent)
            return true; // zero
        power = -(first - fraction) - 1;
    }
    if (exponent < end) {
        const unsigned char* p = exponent + 1;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        // Far past any double: the count of digits cannot take it back.
        constexpr std::int64_t kFar = std::int64_t(1) << 50;
        std::int64_t value = 0;
        for (; p < end && value < kFar; ++p)
            value = value * 10 + (*p - '0');
        power += negative ? -value : value;
    }
    constexpr std::int64_t kLargest = 308; // DBL_MAX is 1.8e308
    if (power != kLargest)
        return power < kLargest;
    double value = 0;
    const auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc() && rest == number.data() + number.size() && std::isfinite(value);
}

} // namespace

TJsonTokens::TJsonTokens(QByteArrayView bytes)
    : m_p(reinterpret_cast<const unsigned char*>(bytes.data())), m_end(m_p + bytes.size()) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        m_p += 3;
}

bool TJsonTokens::String(bool name, std::string_view& text) {
    const unsigned char* const start = m_p;
    m_p = PlainRun(m_p, m_end);
    if (m_p < m_end && *m_p == '"') {
        text = View(start, m_p++);
        return true;
    }
    std::string& out = name ? m_name : m_value;
    // A long text gives its memory back once it is done with.
    if (out.capacity() > kKeptCapacity)
        std::string().swap(out);
    out.assign(View(start, m_p));
    return Decode(out, text);
}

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
    const int unit = Hex4();
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
        return false;
    char32_t point = char32_t(unit);
    // A high surrogate is half a character: the low half must follow.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
            return false;
        m_p += 2;
        const int low = Hex4();
        if (low < 0xDC00 || low > 0xDFFF)
            return false;
        point = 0x10000 + ((point - 0xD800) << 10) + char32_t(low - 0xDC00);
    }
    AppendUtf8(out, point);
    return true;
}

int TJsonTokens::Hex4() {
    if (m_end - m_p < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = *m_p++;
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

bool TJsonTokens::Number(std::string_view& text) {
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
    if (text == "-0") {
        text = "0";
        return true;
    }
    return IsFinite(text, whole, point, exponent, end);
}

bool TJsonTokens::Literal(std::string_view word) {
    const std::string_view rest = word.substr(1);
    if (std::size_t(m_end - m_p) < rest.size() || View(m_p, m_p + rest.size()) != rest)
        return false;
    m_p += rest.size();
    return true;
}
