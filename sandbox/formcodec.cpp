/*
 * Decodes form bodies into TFormFields in two ways that share AddField. DecodeForm is strict: it
 * percent-decodes names and values with "+" as space, and it refuses the whole body on a bad
 * escape or on bytes that are not UTF-8. DecodeMembersBody never fails: it keeps names raw and
 * falls back to a value's raw text when that value does not decode. A name met again keeps its
 * first value, because map emplace leaves an existing entry alone.
 */
#include "sandbox/formcodec.h"

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

enum class TFieldCoding { Form, Members };

void AddField(TFormFields& form, std::string_view piece, TFieldCoding coding, bool* ok) {
    if (piece.empty())
        return;
    // A piece without "=" is a name with an empty value: "flag" gives {"flag", ""}.
    const size_t eq = piece.find('=');
    const std::string_view rawName = piece.substr(0, eq);
    const std::string_view rawValue =
        eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    if (coding == TFieldCoding::Members) {
        // Values may come percent-encoded or raw; a "%" that starts no escape is raw.
        auto value = PercentDecode(rawValue, false);
        // Example: "a%20b" becomes "a b", while "100%" fails to decode and is kept as it is.
        form.emplace(std::string(rawName), value ? std::move(*value) : std::string(rawValue));
        return;
    }
    auto name = PercentDecode(rawName, true);
    auto value = PercentDecode(rawValue, true);
    // One bad field stops DecodeForm's loop and makes it refuse the whole body.
    if (!name || !value || !IsValidUtf8(*name) || !IsValidUtf8(*value)) {
        *ok = false;
        return;
    }
    form.emplace(std::move(*name), std::move(*value));
}

} // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Two characters must follow the "%": "%41" gives "A", while "%4" at the end fails.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // Any byte can come out, NUL included; DecodeForm's fields are checked for UTF-8
            // afterwards in AddField.
            out.push_back(char(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<TFormFields> DecodeForm(std::string_view body) {
    TFormFields form;
    bool ok = true;
    size_t start = 0;
    // Letting start reach size means a trailing "&" or an empty body gives one last empty piece,
    // which AddField skips.
    while (ok && start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        AddField(form, body.substr(start, end - start), TFieldCoding::Form, &ok);
        start = end + 1;
    }
    if (!ok)
        return std::nullopt;
    return form;
}

TFormFields DecodeMembersBody(std::string_view body) {
    TFormFields form;
    bool ok = true;
    // One separator holds for the whole body: in "a=1&&b=x&y" the "&&" makes b's value "x&y",
    // while "a=1&b=2" splits at each "&".
    const bool doubled = body.find("&&") != std::string_view::npos;
    const std::string_view separator = doubled ? "&&" : "&";
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find(separator, start);
        if (end == std::string_view::npos)
            end = body.size();
        std::string_view piece = body.substr(start, end - start);
        // Line breaks left at a piece's end, from the joined lines, are not part of the value.
        while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n'))
            piece.remove_suffix(1);
        AddField(form, piece, TFieldCoding::Members, &ok);
        start = end + separator.size();
    }
    return form;
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned int cp = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte needs all its continuation bytes inside the text, so C3 as the last byte
        // fails.
        if (i + size_t(extra) >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Example: C3 A9 gives (3 << 6) | 0x29 = 0xE9; C0 80 gives 0 and is then refused as
            // overlong.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) ||
            (extra == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

std::string_view FieldOf(const TFormFields& form, std::string_view name) {
    const auto it = form.find(name);
    // The view points into the map's string and stays valid while that entry lives; std::less<>
    // lets the lookup use the string_view without building a string.
    return it == form.end() ? std::string_view() : std::string_view(it->second);
}
