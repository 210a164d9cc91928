#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class TOperatorsList;
class TSettingsStore;

// Rules of the Lite window and its Send flow, free of widgets.

// Recipient modes: one number, a group of numbers, a phone book.
enum TToType { ttOne, ttGroup, ttBook };

// The first check that stops Send before any request, in the order they run.
enum class TLiteFieldProblem { None, NoFrom, NoTo, NoMessage };
TLiteFieldProblem CheckLiteFields(const QString& sender, bool recipientEmpty,
                                  const QString& message);
// The warning for a problem; empty for None.
QString LiteFieldProblemText(TLiteFieldProblem problem);

// What a typed or local list left out before the price: the lines holding no
// valid number, each counted (a repeated one too) with its number from 1 and
// its text, and the repeats of valid numbers.
struct TLiteLeftOut {
    QStringList invalid;
    QList<qsizetype> invalidLines;
    qsizetype repeats = 0;
};
// What one group message goes to: the cleaned numbers that pass the phone
// check, repeats removed, and their personal values from the phone book rows
// last chosen; and what was left out.
struct TLiteRecipients {
    QStringList phones;
    QStringList personal;
    TLiteLeftOut left;
};
TLiteRecipients PrepareLiteRecipients(const QStringList& lines, const QString& message,
                                      const QStringList& bookRows);
// The recipients a price answer covers: its count, else the count of its
// operator lines, else `prepared` (an answer that tells none).
qsizetype LitePricedCount(const TOperatorsList& price, qsizetype prepared);
// The service's warnings of a price answer (numbers it refused, numbers in the
// exceptions), one a line, as the Pro price dialog shows them.
QString LiteServiceWarnings(const QStringList& warnings);
// What a list or book send goes to and what it left out: the recipients the
// service priced; for a typed or local list (`left`) the lines left out, the
// first `listed` of them named, and the repeats dropped; then the service's
// warnings.
QString LiteGroupSummary(qsizetype priced, const TLiteLeftOut* left, const QStringList& warnings,
                         int listed);
// The first ";"-separated field of every row.
QStringList BookRowPhones(const QStringList& rows);

// The balance as the window shows it: the amount cut (not rounded) to two
// decimals, the service's decimal separator kept, and its value.
struct TLiteBalance {
    bool ok = false;
    double value = -1;
    QString amount;
};
TLiteBalance CutLiteBalance(const QString& amount);

// The status line's text for a code: the shared texts for -1 to -4 keep the
// balance text after them, other codes drop it (credits is cleared). 0 shows
// the balance text alone.
QString LiteStatusText(int code, const QString& serviceText, QString& credits);

// The cost message after a send; an empty amount when the price holds no blank.
QString LiteCostText(const QString& price);

// The steps of a send, for telling the user which one failed.
enum class TLiteSendStep { Price, Send, Records };
// What the user reads when a step fails: which step, the code and the
// service's text, and what has gone out already. A send that was refused or
// never started sent nothing; one whose answer was lost or unreadable
// (mayHaveGone) may have gone out; the delivery records come after the send.
QString LiteSendFailureText(TLiteSendStep step, int code, const QString& serviceText,
                            const QString& price = {}, bool mayHaveGone = false);
// No number remained after cleaning.
QString LiteNoNumbersText();

// The list of sent messages and its file. Read only in part or not at all:
// the file set aside as `aside`, or left where it is (`aside` empty) when it
// could not be moved; damaged: the entries that could be read are kept.
QString LiteSentListUnreadText(bool damaged, const QString& path, const QString& aside);
// Not saved to `path`; tooLarge: the file would be more than the program reads back.
QString LiteSentListUnsavedText(bool tooLarge, const QString& path);
// Asked before the window closes while the list is not saved.
QString LiteSentListCloseQuestion();
// The status line while the list is not saved, or after it was not read in full.
QString LiteSentListNotice(bool unsaved);

// At most `lines` lines of a CR LF separated text, then a line telling how
// many more there are: a message box stays on the screen.
QString FirstLines(const QString& text, int lines);

// The one edit that turns `before` into `after`: `removed` characters at
// `from` replaced by `inserted`. A cleaned memo is mended in place this way,
// so a long list is not laid out again for one changed line.
struct TTextEdit {
    qsizetype from = 0;
    qsizetype removed = 0;
    QString inserted;
    // Where a position of `before` lies in `after`.
    qsizetype Map(qsizetype position) const;
};
TTextEdit TextDifference(QStringView before, QStringView after);

// The history values of older versions: key, then key + 0..7, of the main
// section, the non-empty ones in that order; all of them are deleted.
QStringList TakeOldHistoryValues(TSettingsStore& store, const QString& key);

// The histories written when the window goes: the trimmed current sender, then
// at most 8 other drop-down entries, each name once.
QStringList SenderHistoryToSave(const QString& current, const QStringList& dropDown);
// The trimmed current number, the non-empty drop-down entries not yet taken,
// then the trimmed non-empty group lines not yet taken; each loop stops once
// more than 6 entries are taken. Only valid numbers are kept, so a typo is not
// offered again next time (an invalid current number is kept as empty).
QStringList RecipientHistoryToSave(const QString& current, const QStringList& dropDown,
                                   const QStringList& groupLines);
// The recipient drop-down from the stored history: valid numbers, each once.
QStringList RecipientDropDown(const QStringList& history);

// Where the window opens: centred on the screen, each stored coordinate used
// when it is not negative and the window then still fits in that direction.
QPoint LiteWindowPosition(const QRect& screen, const QSize& window, std::optional<int> left,
                          std::optional<int> top);
