/*
 * Turns the Lite window's inputs and the service's answers into plain values and user texts, with
 * no widgets involved. Send runs CheckLiteFields first, then PrepareLiteRecipients cleans a typed
 * list into valid, unrepeated numbers and records what it dropped; after the price answer,
 * LitePricedCount and LiteGroupSummary report the result. The other functions build status, cost,
 * failure and sent-list texts, compute the histories and the window position, and find the single
 * edit between two memo texts. Only TakeOldHistoryValues writes to the settings store, and
 * LiteStatusText may clear its credits argument.
 */
#include "messaging/literules.h"

#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/settingsstore.h"
#include "core/veluralng.h"
#include "messaging/phonerules.h"
#include "service/money.h"
#include "service/sendtypes.h"

#include <QSet>

namespace {

QString Message(const char* key, const char* def) {
    return LangString(QStringLiteral("messages"), QString::fromLatin1(key), QString::fromUtf8(def));
}

// A pasted paragraph must not fill the message box.
QString CutLine(const QString& line) {
    constexpr qsizetype kShown = 40;
    if (line.size() <= kShown)
        return line;
    // A longer line keeps 39 characters plus the ellipsis, 40 in all: a 50-character line shows
    // its first 39 and then the ellipsis.
    QString shown = line.left(kShown - 1);
    // Half a character pair would show as a box.
    if (shown.back().isHighSurrogate())
        shown.chop(1);
    return shown + u'\u2026';
}

} // namespace

TLiteFieldProblem CheckLiteFields(const QString& sender, bool recipientEmpty,
                                  const QString& message) {
    // The sender counts as blank when only spaces remain. The message is checked as given, so a
    // message of blanks alone passes. The first problem found is the one returned.
    if (sender.trimmed().isEmpty())
        return TLiteFieldProblem::NoFrom;
    if (recipientEmpty)
        return TLiteFieldProblem::NoTo;
    if (message.isEmpty())
        return TLiteFieldProblem::NoMessage;
    return TLiteFieldProblem::None;
}

QString LiteFieldProblemText(TLiteFieldProblem problem) {
    switch (problem) {
    case TLiteFieldProblem::NoFrom:
        return Message("noFrom",
                       "The sender field is blank. Please fill the sender field and try again.");
    case TLiteFieldProblem::NoTo:
        return Message(
            "noTo", "The recipient field is blank. Please fill the recipient field and try again.");
    case TLiteFieldProblem::NoMessage:
        return Message("noMessage", "No text of message. Please enter your message and try again.");
    case TLiteFieldProblem::None:
        break;
    }
    return {};
}

TLiteRecipients PrepareLiteRecipients(const QStringList& lines, const QString& message,
                                      const QStringList& bookRows) {
    TLiteRecipients out;
    // Cleaned in place, line by line: each keeps its number for the summary.
    QStringList cleaned = lines;
    // This first pass keeps one entry per input line, so index i below still points at the same
    // line of `lines` for the invalid report.
    CleanPhoneList(cleaned, false, false);
    QStringList valid;
    valid.reserve(cleaned.size());
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        QString phone = cleaned.at(i).trimmed();
        // Lines that clean to nothing are skipped: they count neither as invalid nor as
        // recipients.
        if (phone.isEmpty())
            continue;
        // The same check as the Pro send list.
        if (IsValidPhone(phone)) {
            valid.append(std::move(phone));
        } else {
            // The report shows the line as the user typed it, not its cleaned form, and numbers
            // lines from 1.
            out.left.invalid.append(lines.at(i).trimmed());
            out.left.invalidLines.append(i + 1);
        }
    }
    // Repeats of valid numbers only: the first stays, the order is kept.
    const qsizetype before = valid.size();
    CleanPhoneList(valid, true, false);
    // Example: seven valid numbers, two of them appearing twice, leave five phones and repeats 2.
    out.left.repeats = before - valid.size();
    out.phones = std::move(valid);
    if (!out.phones.isEmpty())
        FillListPersonal(out.phones, out.personal, message, bookRows);
    return out;
}

qsizetype LitePricedCount(const TOperatorsList& price, qsizetype prepared) {
    // The answer's own total wins. Otherwise the operator lines are summed, so a total of 0 with
    // lines of 3 and 4 gives 7. Only when they sum to 0 is `prepared` returned.
    if (price.SmsCount > 0)
        return price.SmsCount;
    qsizetype lines = 0;
    for (qsizetype i = 0; i < price.Count(); ++i)
        lines += price.GetItem(i).SmsCount;
    return lines > 0 ? lines : prepared;
}

QString LiteServiceWarnings(const QStringList& warnings) {
    QStringList shown;
    // Blank warnings are dropped and each kept one is trimmed. Line feeds inside a warning become
    // CR LF, matching the separator of the joined text.
    for (const QString& warning : warnings)
        if (!warning.trimmed().isEmpty())
            shown.append(warning.trimmed().replace(u'\n', QStringLiteral("\r\n")));
    return shown.join(QStringLiteral("\r\n"));
}

QString LiteGroupSummary(qsizetype priced, const TLiteLeftOut* left, const QStringList& warnings,
                         int listed) {
    // "Label: count" lines need no plural forms.
    QString text =
        FormatLangText(Message("LiteRecipients", "Recipients: %d"), {QString::number(priced)});
    if (left) {
        text += QStringLiteral("\r\n") +
                FormatLangText(Message("LiteInvalidLines", "Lines without a valid number: %d"),
                               {QString::number(left->invalid.size())});
        const QString pattern = Message("ErrInLine", "Line %d. Wrong number \"%s\".");
        QStringList named;
        // At most `listed` invalid lines are named, in input order. For example, 12 invalid lines
        // with listed 10 give 10 named lines and then "... and 2 more".
        const qsizetype shown = std::min<qsizetype>(left->invalid.size(), listed);
        for (qsizetype i = 0; i < shown; ++i)
            named.append(FormatLangText(pattern, {QString::number(left->invalidLines.value(i)),
                                                  CutLine(left->invalid.at(i))}));
        if (!named.isEmpty())
            text += QStringLiteral("\r\n") + named.join(QStringLiteral("\r\n"));
        if (left->invalid.size() > shown)
            text += QStringLiteral("\r\n") +
                    FormatLangText(Message("AndMoreLines", "... and %d more"),
                                   {QString::number(left->invalid.size() - shown)});
        // The repeats line is written whenever `left` is given, even for 0. A null `left` leaves
        // out every line about invalid numbers and repeats.
        text += QStringLiteral("\r\n") +
                FormatLangText(Message("LiteRepeatsDropped", "Repeated numbers dropped: %d"),
                               {QString::number(left->repeats)});
    }
    if (const QString service = LiteServiceWarnings(warnings); !service.isEmpty())
        text += QStringLiteral("\r\n") + service;
    return text;
}

QStringList BookRowPhones(const QStringList& rows) {
    QStringList phones;
    phones.reserve(rows.size());
    for (const QString& row : rows)
        phones.append(RowPhone(row));
    return phones;
}

TLiteBalance CutLiteBalance(const QString& amount) {
    TLiteBalance out;
    const QString text = amount.trimmed();
    bool ok = false;
    // This first read only tests that the text is a number. An unreadable amount returns ok false,
    // value -1 and an empty amount.
    ReadServiceNumber(text, &ok);
    if (!ok)
        return out;
    // Cut in the text, not in binary: 12.349 must not become 12.35 or 12.33.
    const QChar separator = text.contains(u',') ? u',' : u'.';
    const qsizetype at = text.indexOf(separator);
    QString cut = at < 0 ? text : text.left(at + 3);
    // Trailing zeros are stripped only after a separator, and then a bare separator goes too. So
    // 12.349 gives 12.34, 12.300 gives 12.3 and 5.00 gives 5, while 100 stays 100.
    if (at >= 0) {
        while (cut.endsWith(u'0'))
            cut.chop(1);
        if (cut.endsWith(separator))
            cut.chop(1);
    }
    // A small negative amount such as -0.004 cuts to -0 and is shown as 0.
    if (cut == u"-0")
        cut = QStringLiteral("0");
    out.value = ReadServiceNumber(cut, &out.ok);
    out.amount = cut;
    return out;
}

QString LiteStatusText(int code, const QString& serviceText, QString& credits) {
    if (code == 0)
        return credits;
    const QString text = GetErrorText(code, serviceText);
    // Only codes -1 to -4 keep the balance: code -2 with credits "Balance: 5" gives the error
    // text, a blank, then "Balance: 5". Any other code also clears the caller's credits.
    if (code < -4 || code > -1) {
        credits.clear();
        return text;
    }
    return credits.isEmpty() ? text : text + u' ' + credits;
}

QString LiteCostText(const QString& price) {
    const QString amount = price.contains(u' ') ? FormatPrice(price) : QString();
    return FormatLangText(
        Message("MesHasBeenSent", "Your message has been sent\r\nThe cost of sending totaled %s."),
        {amount});
}

QString LiteSendFailureText(TLiteSendStep step, int code, const QString& serviceText,
                            const QString& price, bool mayHaveGone) {
    QString error = FormatListError(code, serviceText);
    // It sits in parentheses before the sentence's own full stop.
    if (error.endsWith(u'.'))
        error.chop(1);
    // Price fails before anything went out. Send tells a refusal from a lost answer by
    // mayHaveGone. Records follows a sent message, so its text shows the cost when the price holds
    // a blank and warns against sending again.
    switch (step) {
    case TLiteSendStep::Price:
        return FormatLangText(Message("LitePriceFailed", "The price could not be checked (%s).\r\n"
                                                         "Nothing was sent."),
                              {error});
    case TLiteSendStep::Send:
        if (mayHaveGone)
            return FormatLangText(
                Message("LiteSendUnknown",
                        "The service did not answer the sending (%s).\r\nThe message may have "
                        "been sent: look at the statistics on the service before sending it "
                        "again."),
                {error});
        return FormatLangText(Message("LiteSendFailed", "The message was not sent (%s)."), {error});
    case TLiteSendStep::Records:
        return FormatLangText(
            Message("LiteRecordsFailed",
                    "Your message has been sent. The cost of sending totaled %s.\r\nIts delivery "
                    "records could not be fetched yet (%s); the report will show them once the "
                    "service answers. Do not send the message again."),
            {price.contains(u' ') ? FormatPrice(price) : QString(), error});
    }
    return error;
}

QString LiteNoNumbersText() {
    return Message("LiteNoNumbers",
                   "No valid phone number remains in the recipient list. Nothing was sent.");
}

QString LiteSentListUnreadText(bool damaged, const QString& path, const QString& aside) {
    // An empty aside is checked first, so damaged is not looked at when the file could not be
    // moved.
    if (aside.isEmpty())
        return FormatLangText(
            Message("LiteListNotMoved",
                    "The list of sent messages \"%s\" could not be read in full, nor set aside, "
                    "so it is left as it is. Messages sent now are kept in this window until the "
                    "list can be saved."),
            {path});
    if (damaged)
        return FormatLangText(Message("LiteListDamaged",
                                      "The list of sent messages \"%s\" is damaged: the entries "
                                      "that could be read are kept, and the file as it was is set "
                                      "aside as \"%s\"."),
                              {path, aside});
    return FormatLangText(Message("LiteListUnread",
                                  "The list of sent messages \"%s\" could not be read. It is set "
                                  "aside as \"%s\", and a new list is started."),
                          {path, aside});
}

QString LiteSentListUnsavedText(bool tooLarge, const QString& path) {
    if (tooLarge)
        return FormatLangText(
            Message("LiteListTooLarge",
                    "The list of sent messages is too large to be saved: the file \"%s\" would "
                    "be larger than 2 GB, more than the program reads back. The list is kept in "
                    "this window; clear it in the report window so that it can be saved again."),
            {path});
    return FormatLangText(
        Message("LiteListUnsaved",
                "The list of sent messages could not be saved to \"%s\". It is kept in this "
                "window and saved again with the next message, at the next balance check and "
                "when the window closes."),
        {path});
}

QString LiteSentListCloseQuestion() {
    return Message("LiteListCloseAnyway", "Close anyway? The messages sent since the list was "
                                          "last saved will be missing from it.");
}

QString LiteSentListNotice(bool unsaved) {
    return unsaved ? Message("LiteListNoticeUnsaved", "The list of sent messages is not saved.")
                   : Message("LiteListNoticeUnread",
                             "The list of sent messages could not be read in full.");
}

QString FirstLines(const QString& text, int lines) {
    qsizetype at = -1;
    for (int i = 0; i < lines; ++i) {
        at = text.indexOf(QStringLiteral("\r\n"), at + 1);
        if (at < 0)
            return text;
    }
    // Text past the cut: count its lines, a final CR LF closing the last one.
    QStringView rest = QStringView(text).mid(at + 2);
    if (rest.isEmpty())
        return text;
    qsizetype more = rest.count(QStringLiteral("\r\n"));
    if (!rest.endsWith(QStringLiteral("\r\n")))
        ++more;
    return text.left(at + 2) +
           FormatLangText(Message("AndMoreLines", "... and %d more"), {QString::number(more)});
}

qsizetype TTextEdit::Map(qsizetype position) const {
    // Positions at or before `from` stay put. Those at or after the removed range shift by
    // inserted.size() - removed, and those inside it land at the end of the insertion. With from
    // 5, removed 3 and inserted "ab", 10 maps to 9 and 6 maps to 7.
    if (position <= from)
        return position;
    if (position >= from + removed)
        return position - removed + inserted.size();
    return from + inserted.size();
}

TTextEdit TextDifference(QStringView before, QStringView after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    // The suffix is capped at shorter - prefix so it never overlaps the prefix, and removed and
    // the inserted length never go negative. For example, "abc" to "abXc" gives prefix 2, suffix
    // 1, removed 0 and inserted "X"; equal texts give removed 0 and nothing inserted.
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    TTextEdit edit;
    edit.from = prefix;
    edit.removed = before.size() - prefix - suffix;
    edit.inserted = after.mid(prefix, after.size() - prefix - suffix).toString();
    return edit;
}

QStringList TakeOldHistoryValues(TSettingsStore& store, const QString& key) {
    QStringList keys{key};
    for (int i = 0; i <= 7; ++i)
        keys << key + QString::number(i);
    QStringList values;
    for (const QString& name : keys) {
        if (!store.ValueExists(kMainSection, name))
            continue;
        const QString value = store.ReadString(kMainSection, name, {});
        if (!value.isEmpty())
            values << value;
        // Each existing key is deleted, empty or not, so the old values are taken only once.
        store.DeleteKey(kMainSection, name);
    }
    return values;
}

QStringList SenderHistoryToSave(const QString& current, const QStringList& dropDown) {
    // The current sender leads even when it trims to nothing, and drop-down entries are compared
    // and kept untrimmed.
    QStringList out{current.trimmed()};
    for (const QString& entry : dropDown) {
        // The check comes before a tenth entry would be added: at most the current sender and 8
        // others, 9 in all.
        if (out.size() > 8)
            break;
        if (!entry.isEmpty() && !out.contains(entry))
            out << entry;
    }
    return out;
}

QStringList RecipientHistoryToSave(const QString& current, const QStringList& dropDown,
                                   const QStringList& groupLines) {
    // The validity check sees the current number untrimmed. An invalid one still takes the first
    // place, as an empty string.
    QStringList out{IsValidPhone(current) ? current.trimmed() : QString()};
    QSet<QString> taken{out.first()};
    const auto take = [&](const QString& entry) {
        if (!entry.isEmpty() && !taken.contains(entry) && IsValidPhone(entry)) {
            out << entry;
            taken.insert(entry);
        }
        // This returns true once 7 entries are held, the current one and 6 more, which stops
        // whichever loop is running.
        return out.size() > 6;
    };
    for (const QString& entry : dropDown)
        if (take(entry))
            break;
    if (out.size() <= 6)
        for (const QString& line : groupLines)
            if (take(line.trimmed()))
                break;
    return out;
}

QStringList RecipientDropDown(const QStringList& history) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& entry : history)
        if (!entry.isEmpty() && !seen.contains(entry) && IsValidPhone(entry)) {
            seen.insert(entry);
            out << entry;
        }
    return out;
}

QPoint LiteWindowPosition(const QRect& screen, const QSize& window, std::optional<int> left,
                          std::optional<int> top) {
    // The window is centred by default: a 1920 by 1080 screen at 0,0 and an 800 by 600 window give
    // 560, 240.
    QPoint at(screen.x() + (screen.width() - window.width()) / 2,
              screen.y() + (screen.height() - window.height()) / 2);
    // With those numbers, a stored left of 1200 would put the right edge at 2000, past 1920, so
    // the centred x stays.
    if (left && *left >= 0 && *left + window.width() <= screen.x() + screen.width())
        at.setX(*left);
    if (top && *top >= 0 && *top + window.height() <= screen.y() + screen.height())
        at.setY(*top);
    return at;
}
