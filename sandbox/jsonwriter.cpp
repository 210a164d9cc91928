/*
 * Appends JSON tokens to one buffer and decides commas from a stack with one flag per open object
 * or array. Separate puts a comma before every value but the first in its container, and none
 * right after a key. Begin and End calls must pair up, since the buffer keeps no other record of
 * nesting.
 */
#include "sandbox/jsonwriter.h"

#include <charconv>

void TJsonWriter::Separate() {
    // The value after a key belongs to that key's member, so it gets no comma.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_first.empty())
        return;
    // Example: for [1,2], Number(1) only clears the flag and Number(2) writes the comma.
    if (!m_first.back())
        m_text.append(',');
    m_first.back() = false;
}

void TJsonWriter::Open(char bracket) {
    Separate();
    m_text.append(bracket);
    m_first.push_back(true);
}

void TJsonWriter::Close(char bracket) {
    m_text.append(bracket);
    m_first.pop_back();
}

void TJsonWriter::Key(std::string_view name) {
    Separate();
    Quoted(name);
    m_text.append(':');
    m_afterKey = true;
}

void TJsonWriter::String(std::string_view utf8) {
    Separate();
    Quoted(utf8);
}

void TJsonWriter::Number(qint64 value) {
    Separate();
    char digits[24];
    // 24 chars exceed the 20 of the longest qint64, -9223372036854775808, so to_chars always fits.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_text.append(digits, end - digits);
}

void TJsonWriter::Json(std::string_view json) {
    Separate();
    m_text.append(json.data(), qsizetype(json.size()));
}

void TJsonWriter::Quoted(std::string_view utf8) {
    m_text.append('"');
    size_t plain = 0; // start of the run not yet written
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Bytes of 0x80 and above pass through, so UTF-8 text is kept as it is; runs of plain
        // bytes are copied with one append.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        m_text.append(utf8.data() + plain, qsizetype(i - plain));
        plain = i + 1;
        switch (c) {
        case '"':
            m_text.append("\\\"");
            break;
        case '\\':
            m_text.append("\\\\");
            break;
        case '\b':
            m_text.append("\\b");
            break;
        case '\f':
            m_text.append("\\f");
            break;
        case '\n':
            m_text.append("\\n");
            break;
        case '\r':
            m_text.append("\\r");
            break;
        case '\t':
            m_text.append("\\t");
            break;
        default:
            m_text.append("\\u00");
            m_text.append("0123456789abcdef"[c >> 4]);
            m_text.append("0123456789abcdef"[c & 15]);
        }
    }
    m_text.append(utf8.data() + plain, qsizetype(utf8.size() - plain));
    m_text.append('"');
}
