/*
 * Holds small rules for sending a mailing. It proposes a template name from the first sentence or
 * line, maps the lifetime index and the application language to the values the service takes, and
 * turns a picked local time into UTC text. It also adds priced answers to a mailing's total and
 * describes the first unusable recipient line. The functions keep no state. AddPrice counts
 * TransCount down by one on each call, so its true result marks the last answer only if TransCount
 * started at the number of expected answers.
 */
#include "messaging/sendrules.h"

#include "core/phonetext.h"
#include "core/veluralng.h"
#include "messaging/phonerules.h"
#include "service/money.h"

#include <QTimeZone>

// Tries these in order: the text before the first dot, if the dot lies within the first 30
// characters and before any line break; then the first line, if it is shorter than 30 characters;
// then the whole message, if it is short and has one line. Otherwise the text is cut at a blank.
// For example, "Sale today. Come in" gives "Sale today".
QString ProposeTemplateName(const QString& message) {
    constexpr qsizetype kLimit = 30;
    // Position of the earliest CR or LF, or -1 when the message has neither.
    const qsizetype lineBreak = [&] {
        const qsizetype cr = message.indexOf(u'\r');
        const qsizetype lf = message.indexOf(u'\n');
        if (cr < 0)
            return lf;
        return lf < 0 ? cr : std::min(cr, lf);
    }();
    const qsizetype dot = message.indexOf(u'.');
    if (dot >= 0 && dot < kLimit && (lineBreak < 0 || dot < lineBreak))
        return message.left(dot);
    if (lineBreak >= 0 && lineBreak < kLimit)
        return message.left(lineBreak);
    if (message.size() <= kLimit && lineBreak < 0)
        return message;
    // The search starts at 25 but may find a blank far beyond it, and the first start that finds
    // any blank wins. So a 60-character text whose only blank is at position 40 is cut at 40.
    for (const qsizetype from : {25, 20, 10, 1}) {
        const qsizetype blank = message.indexOf(u' ', from);
        if (blank >= 0)
            return message.left(blank);
    }
    // When no blank follows position 1, the whole message is returned, however long.
    return message;
}

QString LifetimeValue(int index) {
    // An index out of range falls back to "0", the same value as the list's first entry.
    static const char* const kValues[] = {"0", "1", "6", "12", "24"};
    return index >= 0 && index < 5 ? QString::fromLatin1(kValues[index]) : QStringLiteral("0");
}

QString ScheduleToUtc(const QDateTime& local) {
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool ZoneDiffers(const QDateTime& at, int accountOffsetMinutes) {
    // offsetFromUtc is in seconds, so a zone at UTC+3 gives 10800 / 60 = 180 minutes to compare.
    return at.toLocalTime().offsetFromUtc() / 60 != accountOffsetMinutes;
}

bool AddPrice(TListForSend& list, const QString& price) {
    const QString text = price.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    bool ok = false;
    // Only the part before the first blank is read as the number. For example, "12,5 USD" reads
    // "12,5" and keeps "USD" as the currency.
    const double amount = ReadServiceNumber(blank < 0 ? text : text.left(blank), &ok);
    // A zero, negative or unreadable price adds nothing and leaves the currency as it was.
    if (ok && amount > 0) {
        list.TotalCost += amount;
        if (blank >= 0)
            list.Currency = text.mid(blank + 1).trimmed();
    }
    // Each call counts one answer whether or not its price was usable, so an answer without a
    // price still brings the mailing to its end.
    --list.TransCount;
    return list.TransCount <= 0;
}

QString PriceLanguage(const QString& appLanguage) {
    const QString upper = appLanguage.toUpper();
    if (upper == QLatin1String("RUSSIAN"))
        return QStringLiteral("ru");
    if (upper == QLatin1String("UKRAINIAN"))
        return QStringLiteral("ua");
    return QStringLiteral("en");
}

QString FirstBadLineText(const QStringList& lines) {
    constexpr qsizetype kShown = 40;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || IsValidPhone(line))
            continue;
        QString shown = line;
        if (shown.size() > kShown) {
            // Keeps 39 characters plus the ellipsis, so the shown text is at most 40 characters
            // long.
            shown.truncate(kShown - 1);
            // Half a character pair would show as a box.
            if (shown.back().isHighSurrogate())
                shown.chop(1);
            shown += u'\u2026';
        }
        return FormatLangText(LangString(QStringLiteral("messages"),
                                         QStringLiteral("msgInvalidRecipientLine"),
                                         QStringLiteral("Line %d holds no valid number: \"%s\"")),
                              {QString::number(i + 1), shown});
    }
    return {};
}
