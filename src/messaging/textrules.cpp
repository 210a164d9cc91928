/*
 * Holds text rules for the message editors. It builds counter captions from the SMS part count and
 * supplies typing guards that refuse characters once a text overflows. It filters and checks
 * sender names and control numbers. It transliterates Russian and Ukrainian text to Latin letters,
 * and adds or removes the localised unsubscribe line. For transliteration, each character is
 * looked up in small form in a per-language table, and the first Latin letter is capitalised when
 * the source letter was a capital. Characters outside a table pass through unchanged. No function
 * keeps state.
 */
#include "messaging/textrules.h"

#include "core/veluralng.h"

#include <algorithm>

namespace {

bool IsLetterOrDigit(QChar c) {
    // Only decimal digits count here; other numeric characters, such as fractions, do not.
    return c.isLetter() || c.category() == QChar::Number_DecimalDigit;
}

bool IsLatinLetterOrDigit(QChar c) {
    // ASCII only, so accented Latin letters and letters of other scripts fail this test.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// One table row: a small Cyrillic letter and its Latin forms. An empty form drops the letter from
// the output.
struct TTranslitEntry {
    char16_t letter;
    const char* mid;   // also the only form for the Russian table
    const char* start; // word-start form (Ukrainian)
};

// Small letters; capitals take the same strings with the first letter capitalised.
constexpr TTranslitEntry kRussian[] = {
    {u'а', "a", ""},  {u'б', "b", ""},    {u'в', "v", ""},  {u'г', "g", ""},  {u'д', "d", ""},
    {u'е', "e", ""},  {u'ё', "yo", ""},   {u'ж', "zh", ""}, {u'з', "z", ""},  {u'и', "i", ""},
    {u'й', "y", ""},  {u'к', "k", ""},    {u'л', "l", ""},  {u'м', "m", ""},  {u'н', "n", ""},
    {u'о', "o", ""},  {u'п', "p", ""},    {u'р', "r", ""},  {u'с', "s", ""},  {u'т', "t", ""},
    {u'у', "u", ""},  {u'ф', "f", ""},    {u'х', "kh", ""}, {u'ц', "ts", ""}, {u'ч', "ch", ""},
    {u'ш', "sh", ""}, {u'щ', "shch", ""}, {u'ь', "'", ""},  {u'ы', "y", ""},  {u'ъ', "'", ""},
    {u'э', "e", ""},  {u'ю', "yu", ""},   {u'я', "ya", ""},
};

// Some letters take a different form at a word start. For example, 'є' gives "ye" at a word start
// but "ie" inside a word, and 'й' gives "y" or "i" the same way.
constexpr TTranslitEntry kUkrainian[] = {
    {u'а', "a", "a"},   {u'б', "b", "b"},       {u'в', "v", "v"},   {u'г', "h", "h"},
    {u'ґ', "g", "g"},   {u'д', "d", "d"},       {u'е', "e", "e"},   {u'є', "ie", "ye"},
    {u'ж', "zh", "zh"}, {u'з', "z", "z"},       {u'и', "y", "y"},   {u'і', "i", "i"},
    {u'ї', "i", "yi"},  {u'й', "i", "y"},       {u'к', "k", "k"},   {u'л', "l", "l"},
    {u'м', "m", "m"},   {u'н', "n", "n"},       {u'о', "o", "o"},   {u'п', "p", "p"},
    {u'р', "r", "r"},   {u'с', "s", "s"},       {u'т', "t", "t"},   {u'у', "u", "u"},
    {u'ф', "f", "f"},   {u'х', "kh", "kh"},     {u'ц', "ts", "ts"}, {u'ч', "ch", "ch"},
    {u'ш', "sh", "sh"}, {u'щ', "shch", "shch"}, {u'ю', "iu", "yu"}, {u'я', "ia", "ya"},
    {u'ь', "", ""},     {u'\'', "", ""},
};

// Searches the table row by row. It sets *capital when lowering changed the character, so a
// capital uses its small letter's row. It returns null for characters outside the table, and
// callers then copy those characters unchanged.
template <size_t N>
const TTranslitEntry* FindLetter(const TTranslitEntry (&table)[N], QChar c, bool* capital) {
    const QChar small = c.toLower();
    *capital = small != c;
    const auto it = std::find_if(std::begin(table), std::end(table),
                                 [small](const TTranslitEntry& e) { return e.letter == small; });
    return it == std::end(table) ? nullptr : it;
}

// Only the first Latin letter is raised, so 'Щ' gives "Shch", not "SHCH".
void AppendLatin(QString& out, const char* latin, bool capital) {
    QString s = QString::fromLatin1(latin);
    if (capital && !s.isEmpty())
        s[0] = s[0].toUpper();
    out += s;
}

} // namespace

QString ProCounterCaption(const QString& text) {
    QString plain = text;
    plain.replace(u'\t', u' ');
    // Tabs count as blanks in the part count; the caption itself comes from the overload below.
    return ProCounterCaption(CalcSmsParts(plain));
}

QString ProCounterCaption(const TSmsCount& count) {
    return LangString(QStringLiteral("SendSMS"), QStringLiteral("lblSmsText"),
                      QStringLiteral("SMS text")) +
           QStringLiteral(" (") + count.Display() + QStringLiteral("):");
}

QString TemplateCounterCaption(const QString& text) {
    return LangString(QStringLiteral("TemplateEdit"), QStringLiteral("lblText"),
                      QStringLiteral("SMS text")) +
           QStringLiteral(" (") + CalcSmsParts(text).Display() + u')';
}

QString TooLongHint() {
    return LangString(QStringLiteral("messages"), QStringLiteral("MsgTooLong"),
                      QStringLiteral("Text messages is too long!"));
}

bool ProKeyAllowed(const QString& current, QChar typed) {
    if (typed == u'\n')
        return false;
    const bool blocked = IsLetterOrDigit(typed) || typed == u' ';
    // Letters, digits and blanks are refused once the current text already overflows, while
    // punctuation still gets through. Unlike LiteKeyAllowed, this checks the text as it stands
    // before the key.
    return !(blocked && CalcSmsParts(current).overflow);
}

bool LiteKeyAllowed(const QString& current, QChar typed) {
    if (typed == u'\n')
        return false;
    // Checks the text as it would be with the typed character, so the very key that would cause
    // the overflow is refused. Blanks and punctuation are never refused here.
    return !(IsLetterOrDigit(typed) && CalcSmsParts(current + typed).overflow);
}

bool IsSenderCharacter(QChar c) {
    return IsLatinLetterOrDigit(c) || c == u' ' || c == u'-' || c == u'.' || c == u'_';
}

QString FilterSender(const QString& text) {
    // A text of only blanks gives an empty name rather than the blanks.
    if (text.trimmed().isEmpty())
        return {};
    constexpr int kMaxSender = 11;
    QString out;
    // Characters that are not allowed are dropped, not replaced, and collecting stops at 11 kept
    // characters. For example, "Shop#1 Moscow" gives "Shop1 Mosco".
    for (const QChar c : text) {
        if (out.size() == kMaxSender)
            break;
        if (IsSenderCharacter(c))
            out += c;
    }
    return out;
}

// The trimmed name may have at most 15 characters. A leading '+' must be followed only by digits.
// Otherwise letters, digits, blank, '-' and '_' are allowed (no '.', unlike FilterSender). The
// limit is 11 characters when any non-digit is present and 14 when all are digits.
bool CheckSender(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty() || name.size() > 15)
        return false;
    const bool plus = name.startsWith(u'+');
    bool alpha = false;
    for (qsizetype i = plus ? 1 : 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!IsLatinLetterOrDigit(c) && c != u' ' && c != u'-' && c != u'_')
            return false;
        // Blanks, '-' and '_' also count as non-digits, so "123-45" is held to the 11-character
        // limit.
        if (!c.isDigit())
            alpha = true;
    }
    if (plus)
        return !alpha && name.size() > 1; // at most 15 checked above
    return alpha ? name.size() <= 11 : name.size() <= 14;
}

QString TranslitRussian(const QString& text) {
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        bool capital = false;
        const TTranslitEntry* e = FindLetter(kRussian, c, &capital);
        if (e == nullptr)
            out += c;
        else
            AppendLatin(out, e->mid, capital);
    }
    return out;
}

QString TranslitUkrainian(const QString& text) {
    // A blank-only text gives an empty result, whereas TranslitRussian returns such text
    // unchanged.
    if (text.trimmed().isEmpty())
        return {};
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The letters 'з' and 'г' together are written as one unit and both are consumed. A small
        // 'з' followed by 'г' gives "zgh". A capital 'З' gives "Zgh" before 'г' and "ZGH" before
        // 'Г'. A small 'з' before 'Г' falls through to the table.
        if ((c == u'з' || c == u'З') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            const char* pair = c == u'з'      ? (next == u'г' ? "zgh" : nullptr)
                               : next == u'г' ? "Zgh"
                               : next == u'Г' ? "ZGH"
                                              : nullptr;
            if (pair != nullptr) {
                out += QLatin1String(pair);
                ++i;
                continue;
            }
        }
        bool capital = false;
        const TTranslitEntry* e = FindLetter(kUkrainian, c, &capital);
        if (e == nullptr) {
            out += c;
            continue;
        }
        // A word starts only at the text's start or after a blank. After a line break or
        // punctuation, the inner form is used.
        const bool wordStart = i == 0 || text.at(i - 1) == u' ';
        AppendLatin(out, wordStart ? e->start : e->mid, capital);
    }
    return out;
}

TTranslit TranslitFor(const QString& appLanguage) {
    const QString lang = appLanguage.toUpper();
    if (lang == QLatin1String("RUSSIAN"))
        return TTranslit::Russian;
    if (lang == QLatin1String("UKRAINIAN"))
        return TTranslit::Ukrainian;
    return TTranslit::None;
}

QString FilterControlNumber(const QString& text) {
    // A blank-only input is returned as it is, blanks included.
    if (text.trimmed().isEmpty())
        return text;
    constexpr int kMaxDigits = 15;
    QString out;
    int digits = 0;
    for (const QChar c : text) {
        // Collecting ends at the 15th digit, so brackets and dashes after it are dropped too.
        // Other characters are skipped without ending the count.
        if (digits == kMaxDigits)
            break;
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c != u'(' && c != u')' && c != u'-')
            continue;
        out += c;
    }
    return out;
}

QString UnsubscribeLine() {
    return LangString(QStringLiteral("SendSMS"), QStringLiteral("UnsubscribeLink"),
                      QStringLiteral("Unsubscribe https://vlr.link/XXXXX"));
}

QString AddUnsubscribeLine(const QString& message) {
    // An empty message, or one that already ends with a line feed, gets the line directly.
    // Otherwise CR LF starts a new line first.
    if (message.isEmpty() || message.endsWith(u'\n'))
        return message + UnsubscribeLine();
    return message + QStringLiteral("\r\n") + UnsubscribeLine();
}

QString RemoveUnsubscribeLine(const QString& message) {
    QString out = message;
    // Removes every exact occurrence of the line in the current language. A line added under
    // another language stays, and so does the line break added before it.
    out.remove(UnsubscribeLine());
    return out;
}
