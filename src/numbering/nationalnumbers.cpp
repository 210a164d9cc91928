/*
 * Turns a typed number into a reading in three steps. Digits strips it to digits and a leading
 * plus. TState::Short then tries to settle it from cached plan verdicts, keyed by calling code,
 * national length and first four national digits. ReadSlow hands whatever is left to
 * libphonenumber's parser, which also names the problem of every impossible number. Each reader
 * owns its TState: the region, its calling code and trunk prefix from the constructor, plus a
 * verdict cache and a calling-code table that fill up as numbers are read.
 */
#include "numbering/nationalnumbers.h"

#include "core/veluralng.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <QHash>

#include <array>
#include <optional>
#include <string>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

// Section of the language strings that NumberProblemText looks up.
const QString kSection = QStringLiteral("NationalNumbers");

// Digits, with the leading "+" kept; blanks, brackets, hyphens and dots set
// aside. Empty when anything else is in the number.
std::string Digits(QStringView number) {
    std::string digits;
    digits.reserve(size_t(number.size()));
    // For "8 (916) 123-45-67" the loop keeps "89161234567"; a "+" after any digit, a letter or any
    // other character returns empty at once.
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (c >= u'0' && c <= u'9')
            digits.push_back(char(c.unicode()));
        else if (c == u'+' && digits.empty())
            digits.push_back('+');
        else if (c != u' ' && c != u'-' && c != u'(' && c != u')' && c != u'.' && c != u'\t')
            return {};
    }
    return digits == "+" ? std::string() : digits;
}

// parsed says the parser accepted the text at all, valid that the plans also take the result as an
// assigned number; valid implies parsed.
struct TParsed {
    bool parsed = false;
    bool valid = false;
    PhoneNumber number;
};

TParsed Parse(const PhoneNumberUtil& util, const std::string& digits, const std::string& region) {
    TParsed out;
    out.parsed = util.Parse(digits, region, &out.number) == PhoneNumberUtil::NO_PARSING_ERROR;
    out.valid = out.parsed && util.IsValidNumber(out.number);
    return out;
}

// Verdict compares this text with "+", the calling code and the national digits to tell whether
// the parser read the same number it built itself.
QString E164(const PhoneNumberUtil& util, const PhoneNumber& number) {
    std::string out;
    util.Format(number, PhoneNumberUtil::E164, &out);
    return QString::fromStdString(out);
}

// A code shared by several countries may give an invalid number no region; then the code's main
// region is taken, and "ZZ" (unknown) becomes an empty string.
QString RegionOf(const PhoneNumberUtil& util, const PhoneNumber& number) {
    std::string region;
    util.GetRegionCodeForNumber(number, &region);
    if (region.empty() || region == "ZZ")
        util.GetRegionCodeForCountryCode(number.country_code(), &region);
    return region == "ZZ" ? QString() : QString::fromStdString(region);
}

// Only called for a reading that is not valid: text the parser rejected counts as an unknown
// country, and a length the plan finds possible (the default branch) means the range is not in
// use.
TNumberProblem ProblemOf(const PhoneNumberUtil& util, const TParsed& parsed) {
    if (!parsed.parsed)
        return TNumberProblem::UnknownCountry;
    switch (util.IsPossibleNumberWithReason(parsed.number)) {
    case PhoneNumberUtil::INVALID_COUNTRY_CODE:
        return TNumberProblem::UnknownCountry;
    case PhoneNumberUtil::TOO_SHORT:
        return TNumberProblem::TooShort;
    case PhoneNumberUtil::TOO_LONG:
        return TNumberProblem::TooLong;
    case PhoneNumberUtil::INVALID_LENGTH:
        return TNumberProblem::InvalidLength;
    default:
        return TNumberProblem::NotInUse;
    }
}

// The reading through the numbering plans' own parser: every number the short
// path does not settle, and the reason of every impossible one.
TNumberReading ReadSlow(const PhoneNumberUtil& util, const std::string& digits,
                        const std::string& region, bool known) {
    TNumberReading reading;
    // digits is never empty here, since Read returns early on empty Digits.
    const bool plus = digits.front() == '+';
    // As international: with its "+", or digits that start with a calling code.
    const TParsed international = Parse(util, plus ? digits : '+' + digits, "ZZ");
    if (international.valid) {
        reading.form = TNumberForm::International;
        reading.international = E164(util, international.number);
        reading.region = RegionOf(util, international.number);
        return reading;
    }
    // A written "+" rules out the national reading, and so does a region the plans do not know.
    known = known && !plus;
    // When no national attempt is made, national stays unparsed, so the problem below comes from
    // the international reading.
    const TParsed national = known ? Parse(util, digits, region) : TParsed();
    if (national.valid) {
        reading.form = TNumberForm::Convertible;
        reading.international = E164(util, national.number);
        reading.region = RegionOf(util, national.number);
        return reading;
    }
    // Neither reading is a number: the reason of the one the writer most likely
    // meant — national, unless it starts with the country's own calling code
    // and not with its trunk prefix ("380…" in Ukraine, "7…" in Russia).
    std::string trunk;
    if (known)
        util.GetNddPrefixForRegion(region, true, &trunk);
    const auto startsWith = [&digits](const std::string& prefix) {
        return !prefix.empty() && digits.rfind(prefix, 0) == 0;
    };
    // For region UA (code 380, trunk "0"), "0671" starts with the trunk and is judged national;
    // "3806712" does not, but starts with 380, so the international reading's reason is given.
    const bool meantNational =
        known && national.parsed &&
        (!startsWith(std::to_string(util.GetCountryCodeForRegion(region))) || startsWith(trunk));
    const TParsed& meant = meantNational ? national : international;
    reading.form = TNumberForm::Impossible;
    reading.problem = ProblemOf(util, meant);
    // The region falls back to the default one when the meant reading did not even parse, and to
    // empty when there is no default.
    reading.region = meant.parsed ? RegionOf(util, meant.number)
                     : known      ? QString::fromStdString(region)
                                  : QString();
    return reading;
}

} // namespace

// verdicts and codes fill up as numbers are read, which is why Read is not const.
struct TNumberReader::TState {
    struct TVerdict {
        bool valid = false;
        bool settled = false; // the same for every number of the key
        QString region;
    };

    // libphonenumber's process-wide instance, held by reference.
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    std::string region;
    bool known = false;
    // 0 when the region is unknown; Short then tries only the international reading.
    int callingCode = 0;
    // The national trunk prefix as digits, such as "0" or "8"; empty where the region has none.
    std::string trunk;
    QHash<quint64, TVerdict> verdicts;
    // Calling codes (below 1000) that name a country: 1 yes, 2 no, 0 not asked.
    std::array<quint8, 1000> codes{};

    // Asks the plans once per code and caches the answer; code must be below 1000, which Short's
    // at most three digits ensure.
    bool IsCallingCode(int code) {
        if (codes[size_t(code)] == 0) {
            std::string name;
            util.GetRegionCodeForCountryCode(code, &name);
            codes[size_t(code)] = name == "ZZ" ? 2 : 1;
        }
        return codes[size_t(code)] == 1;
    }

    // Builds the number straight from code and national digits, bypassing the parser, so it costs
    // only the validity check; national must be all digits and at most 17 long, as Verdict checks
    // first.
    TVerdict Check(int code, const std::string& national) const {
        PhoneNumber number;
        number.set_country_code(code);
        number.set_national_number(std::stoull(national));
        TVerdict verdict;
        verdict.valid = util.IsValidNumber(number);
        if (verdict.valid)
            verdict.region = RegionOf(util, number);
        return verdict;
    }

    // The plan's verdict on code + national (no leading zero: the plans keep
    // those apart), kept per key of calling code, length and first digits. A
    // key is settled when the parser reads `text` (the number as written, for
    // `parseRegion`) as the same number, and the key's lowest and highest tails
    // get the same verdict; nothing for a number the parser must read.
    std::optional<TVerdict> Verdict(int code, const std::string& national, const std::string& text,
                                    const std::string& parseRegion) {
        constexpr size_t kPrefix = 4;
        // A leading zero would be lost in the integer national number, so such numbers, empty ones
        // and those over 17 digits go to the parser.
        if (national.empty() || national.front() == '0' || national.size() > 17)
            return std::nullopt;
        const size_t prefix = std::min(national.size(), kPrefix);
        // Code 380 with national "671234567" gives key (380 << 32) | (9 << 24) | 6712; a national
        // shorter than four digits uses all of them.
        const quint64 key = (quint64(code) << 32) | (quint64(national.size()) << 24) |
                            quint64(std::stoul(national.substr(0, prefix)));
        const auto found = verdicts.constFind(key);
        // A settled key answers from the cache with no plan call at all; an unsettled one is
        // checked afresh for every number.
        if (found != verdicts.cend() && found->settled)
            return *found;
        const TVerdict verdict = Check(code, national);
        // The parser may read more into a number (carrier codes, prefixes): then
        // only it decides.
        const TParsed parsed = Parse(util, text, parseRegion);
        // For code 380 and "671234567" the two agree when the parser also finds the number valid
        // and formats it as "+380671234567"; if it strips a carrier code or prefix, the texts
        // differ.
        const bool sameReading =
            parsed.valid == verdict.valid &&
            (!parsed.valid || E164(util, parsed.number) ==
                                  u'+' + QString::number(code) + QString::fromStdString(national));
        // Only the first number of a key decides whether the key is settled; an unsettled entry is
        // stored too, so later numbers skip the probes but are still checked one by one.
        if (found == verdicts.cend()) {
            TVerdict kept = verdict;
            kept.settled = sameReading;
            const size_t tail = national.size() - prefix;
            // With tail 0 (a national of at most four digits) the key covers one number and rests
            // on sameReading alone; otherwise the all-0 and all-9 tails, such as "671200000" and
            // "671299999", must match validity and region.
            for (const char digit : {'0', '9'}) {
                if (!kept.settled || tail == 0)
                    break;
                const TVerdict probe =
                    Check(code, national.substr(0, prefix) + std::string(tail, digit));
                kept.settled = probe.valid == verdict.valid && probe.region == verdict.region;
            }
            verdicts.insert(key, kept);
        }
        // Even a settled verdict is not returned when this number's parser reading differs, so the
        // caller falls back to the parser.
        if (!sameReading)
            return std::nullopt;
        return verdict;
    }

    // The short path: digits read as international, then as national with the
    // trunk prefix taken off; nothing where the parser must decide.
    std::optional<TNumberReading> Short(const std::string& digits) {
        const bool plus = digits.front() == '+';
        const std::string body = plus ? digits.substr(1) : digits;
        // Tries calling codes of one, two and three digits, always leaving at least one national
        // digit; a body starting with 0 skips this, since no calling code does.
        for (size_t length = 1; length <= 3 && length < body.size() && body.front() != '0';
             ++length) {
            const int code = std::stoi(body.substr(0, length));
            if (!IsCallingCode(code))
                continue;
            const auto verdict = Verdict(code, body.substr(length), '+' + body, "ZZ");
            // An unsettled key means the parser must decide, so the whole number goes to ReadSlow
            // rather than on to the national reading.
            if (!verdict)
                return std::nullopt;
            if (verdict->valid)
                return TNumberReading{TNumberForm::International,
                                      u'+' + QString::fromStdString(body), verdict->region,
                                      TNumberProblem::None};
            // Only the first code that names a country is tried; an invalid international reading
            // falls through to the national one.
            break;
        }
        // With a written "+", or without a known region, there is no national reading to try here.
        if (plus || !known)
            return std::nullopt;
        // For region UA with trunk "0", "0671234567" becomes national "671234567" and, if valid,
        // "+380671234567"; digits without the trunk are taken as national as they stand.
        const std::string national =
            !trunk.empty() && digits.rfind(trunk, 0) == 0 ? digits.substr(trunk.size()) : digits;
        const auto verdict = Verdict(callingCode, national, digits, region);
        if (verdict && verdict->valid)
            return TNumberReading{TNumberForm::Convertible,
                                  u'+' + QString::number(callingCode) +
                                      QString::fromStdString(national),
                                  verdict->region, TNumberProblem::None};
        // Every impossible number, and every one the cache cannot settle, ends up in ReadSlow,
        // where the parser gives its reason.
        return std::nullopt;
    }
};

// The region is upper-cased so "ua" works; an unknown or empty region gives calling code 0, which
// is what known tests.
TNumberReader::TNumberReader(const QString& defaultRegion) : m_state(std::make_unique<TState>()) {
    m_state->region = defaultRegion.toUpper().toStdString();
    m_state->callingCode = m_state->util.GetCountryCodeForRegion(m_state->region);
    m_state->known = m_state->callingCode != 0;
    if (m_state->known)
        m_state->util.GetNddPrefixForRegion(m_state->region, true, &m_state->trunk);
}

TNumberReader::~TNumberReader() = default;

TNumberReading TNumberReader::Read(QStringView number) {
    const std::string digits = Digits(number);
    // No digits, a stray character or a lone "+" leave the default reading, NotANumber.
    if (digits.empty())
        return {};
    if (auto reading = m_state->Short(digits))
        return *reading;
    return ReadSlow(m_state->util, digits, m_state->region, m_state->known);
}

// A reader made for this call alone, so nothing is cached between calls; a kept TNumberReader
// reuses its verdicts across a list.
TNumberReading ReadNumber(QStringView number, const QString& defaultRegion) {
    return TNumberReader(defaultRegion).Read(number);
}

// None yields empty text and UnknownCountry a sentence with no country in it; every other problem
// fills each "%s" of its pattern with countryName.
QString NumberProblemText(TNumberProblem problem, const QString& countryName) {
    QString pattern;
    switch (problem) {
    case TNumberProblem::None:
        return {};
    case TNumberProblem::UnknownCountry:
        return LangString(kSection, QStringLiteral("UnknownCountry"),
                          QStringLiteral("no country has this calling code"));
    case TNumberProblem::TooShort:
        pattern =
            LangString(kSection, QStringLiteral("TooShort"), QStringLiteral("too short for %s"));
        break;
    case TNumberProblem::TooLong:
        pattern =
            LangString(kSection, QStringLiteral("TooLong"), QStringLiteral("too long for %s"));
        break;
    case TNumberProblem::InvalidLength:
        pattern = LangString(kSection, QStringLiteral("InvalidLength"),
                             QStringLiteral("no number of %s has this length"));
        break;
    case TNumberProblem::NotInUse:
        pattern = LangString(kSection, QStringLiteral("NotInUse"),
                             QStringLiteral("not a number in use in %s"));
        break;
    }
    return pattern.replace(QStringLiteral("%s"), countryName);
}

// A region counts as known when the plans give it a nonzero calling code; case does not matter,
// since it is upper-cased first.
bool IsKnownRegion(const QString& region) {
    return PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(
               region.toUpper().toStdString()) != 0;
}
