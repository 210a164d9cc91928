#pragma once

#include <QtGlobal>

// Characters of the cells one spreadsheet read takes, and of the rows or
// phones it returns (a quarter of a GB as UTF-16); each row or phone also
// costs its list entry and header, about as much as this many characters.
constexpr qint64 kMaxChars = 120'000'000;
constexpr qint64 kEntryChars = 24;
