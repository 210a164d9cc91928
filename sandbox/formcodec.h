#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// A decoded form: field name to value bytes. A repeated name keeps its first value,
// so the signature check and the action always see the same value.
using TFormFields = std::map<std::string, std::string, std::less<>>;

// Percent-decoding that refuses what a lenient decoder would guess at: a "%" must be
// followed by two hex digits.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// application/x-www-form-urlencoded body of the API and the key request. nullopt when
// the body is malformed (bad escapes, values that are not UTF-8).
std::optional<TFormFields> DecodeForm(std::string_view body);

// Members-site bodies separate fields by "&&" (each line after the first starts with
// "&" and lines are joined with "&"), so a single "&" inside a raw e-mail address
// stays part of the value. Values may be raw or percent-encoded ("+" stays "+").
TFormFields DecodeMembersBody(std::string_view body);

bool IsValidUtf8(std::string_view text);

// Value of a field, empty when absent.
std::string_view FieldOf(const TFormFields& form, std::string_view name);

// Value of one hexadecimal digit, or -1.
int HexValue(char c);
