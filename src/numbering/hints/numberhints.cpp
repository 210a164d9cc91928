/*
 * Classifies the lines of a phone list through a numbering module that is loaded only when the
 * first line with a digit turns up. Each line is sorted as convertible (with its international
 * form), international, impossible (with a reason) or not a number, and readable numbers are
 * counted per country. Read serves plain lists, a text split into views, and a book's TPhoneCopy.
 * Book reads pass a stop callback that is checked every 4096 lines against a shared token. Hint
 * texts are built from the count and the first example, and WithInternationalForms relies on
 * convertible indices ascending over the same split of the text.
 */
#include "numbering/hints/numberhints.h"

#include "core/accountstate.h"
#include "core/countrycodes.h"
#include "core/plugins.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "numbering/hints/numbermodule.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// Language section that every hint text below is looked up in.
const QString kSection = QStringLiteral("NationalNumbers");

// The reader takes ASCII digits only.
bool HasDigit(QStringView line) {
    // A line with any ASCII digit goes to the reader: "tel 5" does and "Kyiv" does not.
    return std::any_of(line.begin(), line.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// "067 123 45 67 → +380671234567", and " …" after it when more follow.
QString Example(const QString& line, const QString& international, qsizetype count) {
    // Trimmed so that a line's own indentation does not show in the hint.
    QString text = line.trimmed();
    if (!international.isEmpty())
        text += QStringLiteral(" → ") + international;
    if (count > 1)
        text += QStringLiteral(" …");
    return text;
}

} // namespace

// The account's country is used only if it is exactly two letters after trimming and upper-casing,
// so " ua" gives "UA". Otherwise the locale's region is used.
QString AutomaticNumberRegion() {
    const QString account = Account().CountryShort().trimmed().toUpper();
    return account.size() == 2 ? account : LocaleRegion();
}

TNumberHintsFor NumberHintsNow() {
    const TSettings& s = Settings();
    // Read once per language: hints are asked for at each change of a list.
    static QString namesLanguage;
    static QHash<QString, QString> names;
    // The cache is static and unlocked, which is why this stays on the UI thread. An empty table
    // is read again at every call.
    if (names.isEmpty() || namesLanguage != s.sAppLng) {
        namesLanguage = s.sAppLng;
        names = CountryNamesIn(s.sAppLng);
    }
    // A chosen country is upper-cased, so "pl" gives "PL". An empty setting means automatic.
    return {s.bNumberHints,
            s.sNumberCountry.isEmpty() ? AutomaticNumberRegion() : s.sNumberCountry.toUpper(),
            names};
}

namespace {

QString CountryName(const TNumberHintsFor& hintsFor, const QString& region) {
    const auto name = hintsFor.countryNames.constFind(region);
    // A region missing from the language's table falls back to RegionName.
    return name != hintsFor.countryNames.cend() ? *name : RegionName(region);
}

} // namespace

namespace {

// One pass over lines (QString or QStringView): the module is loaded with the
// first number, so a list of none, such as an empty memo at start, maps none
// of the plans' libraries.
template <class Lines, class Stop = bool (*)()>
TNumberHints Read(
    const Lines& lines, const TNumberHintsFor& hintsFor, Stop stop = [] { return false; }) {
    TNumberHints hints;
    if (!hintsFor.on)
        return hints;
    const TNumberingPlugin* plans = nullptr;
    std::unique_ptr<TNumberReader, void (*)(TNumberReader*)> reader(nullptr, nullptr);
    // This is set before the loop and cleared only when the module fails to load. A list with no
    // digits therefore comes back read with nothing found.
    hints.read = true;
    QHash<QString, qint64> perCountry;
    // Lists run country by country: the last one's count is at hand.
    QString lastRegion;
    qint64* lastCount = nullptr;
    // The pointer is fetched again whenever the region changes, so a rehash from a new key never
    // leaves a stale pointer in use. For UA, UA, PL there is one lookup for both UAs and one for
    // PL.
    const auto count = [&](const QString& region) {
        if (lastCount == nullptr || region != lastRegion) {
            lastRegion = region;
            lastCount = &perCountry[region];
        }
        ++*lastCount;
    };
    // A list for the wrong country may be impossible throughout.
    QHash<QString, QString> reasons;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A read overtaken by a newer one stops: its hints are not shown.
        if (i % 4096 == 0 && stop())
            return hints;
        const QStringView line = QStringView(lines.at(i)).trimmed();
        if (line.isEmpty() || !HasDigit(line))
            continue;
        if (plans == nullptr) {
            plans = LoadPluginTable<TNumberingPlugin>();
            if (plans == nullptr) {
                hints.read = false;
                return hints;
            }
            // The reader is freed through the module's own deleter, since the module created it.
            reader = {plans->newReader(hintsFor.region), plans->deleteReader};
        }
        TNumberReading reading = plans->read(reader.get(), line);
        switch (reading.form) {
        case TNumberForm::Convertible:
            hints.convertible.append(i);
            hints.international.append(std::move(reading.international));
            count(reading.region);
            break;
        case TNumberForm::International:
            count(reading.region);
            break;
        case TNumberForm::Impossible: {
            // Region "UA" with problem 1 gives key "UA1", so its text is built once and shared by
            // every line with that pair.
            const QString key = reading.region + QChar(u'0' + int(reading.problem));
            auto reason = reasons.constFind(key);
            if (reason == reasons.cend())
                reason =
                    reasons.insert(key, plans->problemText(reading.problem,
                                                           CountryName(hintsFor, reading.region)));
            hints.impossible.append({i, *reason});
            break;
        }
        case TNumberForm::NotANumber:
            break;
        }
    }
    // Numbers of no known country arrive with an empty region and are dropped from the counts
    // here.
    perCountry.remove(QString());
    for (auto it = perCountry.cbegin(); it != perCountry.cend(); ++it)
        hints.countries.append({it.key(), it.value()});
    // Most first, with ties by code: {PL:3, UA:1204, DE:3} sorts as UA, DE, PL.
    std::sort(hints.countries.begin(), hints.countries.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return hints;
}

QString WriteInternational(const TNumberHints& hints) {
    return LangCount(kSection, QStringLiteral("WriteInternational"), hints.convertible.size(),
                     QStringLiteral("Write %d number in international form"),
                     QStringLiteral("Write %d numbers in international form"));
}

template <class Lines> QString LineAt(const Lines& lines, qsizetype i) {
    // An index past the end gives an empty example instead of reading out of range.
    return i < lines.size() ? QStringView(lines.at(i)).toString() : QString();
}

template <class Lines> QString National(const TNumberHints& hints, const Lines& lines) {
    const qsizetype count = hints.convertible.size();
    if (count == 0)
        return {};
    return FormatLangText(
        LangCount(kSection, QStringLiteral("NationalHint"), count,
                  QStringLiteral("%d number is written the national way: %s"),
                  QStringLiteral("%d numbers are written the national way: %s")),
        {Example(LineAt(lines, hints.convertible.first()), hints.international.first(), count)});
}

template <class Lines> QString Impossible(const TNumberHints& hints, const Lines& lines) {
    const qsizetype count = hints.impossible.size();
    if (count == 0)
        return {};
    const TNumberImpossible& first = hints.impossible.first();
    return FormatLangText(
        LangCount(kSection, QStringLiteral("ImpossibleHint"), count,
                  QStringLiteral("%d number cannot exist: %s"),
                  QStringLiteral("%d numbers cannot exist: %s")),
        {Example(LineAt(lines, first.line) + QStringLiteral(" (") + first.reason + u')', {},
                 count)});
}

template <class Lines, class Stop = bool (*)()>
TBookNumberHints ReadBook(
    const Lines& phones, const TNumberHintsFor& hintsFor, Stop stop = [] { return false; }) {
    TBookNumberHints read;
    const TNumberHints hints = Read(phones, hintsFor, stop);
    // With nothing convertible, the result has no rewrites and empty texts.
    if (hints.convertible.isEmpty())
        return read;
    // These views point into phones, which outlives this set.
    QSet<QStringView> known;
    known.reserve(phones.size());
    for (qsizetype i = 0; i < phones.size(); ++i)
        known.insert(QStringView(phones.at(i)).trimmed());
    TNumberHints offered;
    for (qsizetype k = 0; k < hints.convertible.size(); ++k) {
        const qsizetype row = hints.convertible.at(k);
        const QString& international = hints.international.at(k);
        // Skipped when the book already holds "+380671234567" or "380671234567", since offering it
        // would make a repeat.
        if (known.contains(international) || known.contains(QStringView(international).mid(1)))
            continue;
        read.rewrites.append({row, LineAt(phones, row), international});
        offered.convertible.append(row);
        offered.international.append(international);
    }
    // The texts count only the offered rewrites, so their number matches the list shown.
    read.national = National(offered, phones);
    read.writeInternational = WriteInternational(offered);
    return read;
}

} // namespace

TNumberHints ReadNumberHints(const QStringList& lines, const TNumberHintsFor& hintsFor) {
    return Read(lines, hintsFor);
}

TBookNumberHints ReadBookNumberHints(const QStringList& phones, const TNumberHintsFor& hintsFor) {
    return ReadBook(phones, hintsFor);
}

// "12" and "345" become buffer "12345" with ends {2, 5}, and at(1) slices positions 2 to 5.
TPhoneCopy::TPhoneCopy(const QStringList& phones) {
    qsizetype size = 0;
    for (const QString& phone : phones)
        size += phone.size();
    m_buffer.reserve(size);
    m_ends.reserve(size_t(phones.size()));
    for (const QString& phone : phones) {
        m_buffer += phone;
        m_ends.push_back(m_buffer.size());
    }
}

TBookNumberHints TBookHintReads::Read(const TPhoneCopy& phones, const TNumberHintsFor& hintsFor,
                                      const std::shared_ptr<const std::atomic<quint64>>& latest,
                                      quint64 token) {
    // A later Start or Drop raises the token, so this read stops at its next 4096-line check.
    return ReadBook(phones, hintsFor,
                    [&] { return latest->load(std::memory_order_relaxed) != token; });
}

QString WithInternationalForms(const QString& text, const TNumberHints& hints) {
    // This must split exactly as ReadTextHints did, or the convertible indices would point at the
    // wrong lines.
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    QString written;
    written.reserve(text.size() + 4 * hints.convertible.size());
    qsizetype k = 0; // convertible lines are in list order
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            written += u'\n';
        // k only moves on a match, which works because convertible is ascending.
        if (k < hints.convertible.size() && hints.convertible.at(k) == i)
            written += hints.international.at(k++);
        else
            written += lines.at(i);
    }
    return written;
}

TNumberTextHints ReadTextHints(const QString& text, const TNumberHintsFor& hintsFor) {
    TNumberTextHints read;
    if (!hintsFor.on)
        return read;
    // Views: a million lines of their own would cost more than reading them.
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    read.hints = Read(lines, hintsFor);
    read.national = National(read.hints, lines);
    read.writeInternational = WriteInternational(read.hints);
    read.impossible = Impossible(read.hints, lines);
    return read;
}

QString CountryCountsText(const TNumberHints& hints, const TNumberHintsFor& hintsFor) {
    QStringList parts;
    // The default locale groups digits, so 1204 shows as "1,204" in English.
    const QLocale locale;
    for (const auto& [region, count] : hints.countries)
        parts.append(CountryName(hintsFor, region) + u' ' + locale.toString(count));
    return parts.join(QStringLiteral(" · "));
}
