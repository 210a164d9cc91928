#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <memory>

// Numbers as people write them at home ("067 123 45 67", "8 (916) 123-45-67",
// "0044 20 3239 7742"), read with the numbering plans of libphonenumber for a
// default country. Nothing here changes a number: it says what a number would
// become and what is wrong with it; the caller offers the change.

enum class TNumberForm {
    International, // already written as the service takes it
    Convertible,   // national or with an international prefix: `international` is the number
    Impossible,    // no number of its country: `problem` says why
    NotANumber,    // no digits to read
};

enum class TNumberProblem {
    None,
    UnknownCountry, // no country has the calling code it starts with
    TooShort,
    TooLong,
    InvalidLength, // between lengths the country uses
    NotInUse,      // the length fits, the range is not assigned
};

struct TNumberReading {
    TNumberForm form = TNumberForm::NotANumber;
    QString international; // "+380671234567" for International and Convertible
    QString region;        // "UA": the country the number belongs to (or was read for)
    TNumberProblem problem = TNumberProblem::None;
};

// Reads numbers typed, pasted or imported for a default country (two letters;
// empty or unknown: only numbers with a calling code are read). A number that
// is valid read as international is left alone, even where a national reading
// would be valid too.
//
// The numbering plans' own parser takes some 16 µs a number and their check
// 5 µs, which would make a million numbers a matter of seconds. So a reader
// splits the calling code off itself and keeps each plan's verdict for the
// number's length and first six national digits; a verdict is kept only where
// the same prefix with the rest all 0s and all 9s gets it too (the tail of a
// plan's pattern is almost always any digits), else each number is checked.
// Anything the short path does not settle (national prefixes other than the
// trunk prefix, international prefixes, leading zeros) goes to the parser.
// One reader per list and thread.
class TNumberReader {
public:
    explicit TNumberReader(const QString& defaultRegion);
    ~TNumberReader();
    TNumberReader(const TNumberReader&) = delete;
    TNumberReader& operator=(const TNumberReader&) = delete;

    TNumberReading Read(QStringView number);

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// One number, for a single use.
TNumberReading ReadNumber(QStringView number, const QString& defaultRegion);

// The problem in words for the country's name ("too short for Ukraine").
QString NumberProblemText(TNumberProblem problem, const QString& countryName);

// The country's English name for a region code ("UA": "Ukraine"), the code
// itself when unknown. Inline, with LocaleRegion: the program names countries
// without loading the numbering plans.
inline QString RegionName(const QString& region) {
    const QLocale::Territory territory = QLocale::codeToTerritory(region);
    return territory == QLocale::AnyTerritory ? region : QLocale::territoryToString(territory);
}

// Whether libphonenumber knows the country of a two-letter code ("ua" too).
bool IsKnownRegion(const QString& region);

// The default country when the account gives none: the computer's locale.
inline QString LocaleRegion() {
    const QLocale::Territory territory = QLocale::system().territory();
    return territory == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(territory);
}
