#pragma once

#include <QChar>
#include <QString>

// Size of a message in parts, as the service bills it.
struct TSmsCount {
    int parts = 0;
    int left = 0; // characters still free in the last part
    bool overflow = false;
    QString Display() const { return QStringLiteral("%1/%2").arg(parts).arg(left); }
};

// Measures a text as it goes out: an editor's line break (LF) is sent, and
// billed, as CR LF, two characters.
TSmsCount CalcSmsParts(const QString& text);
// The count of a text of `units` UTF-16 code units as it goes out (line
// breaks already counted as two), Unicode when one of them is beyond ASCII.
TSmsCount CountSmsUnits(qsizetype units, bool unicode);

// Captions of the three editors' counters.
QString ProCounterCaption(const QString& text); // tabs count as blanks
QString ProCounterCaption(const TSmsCount& count);
QString TemplateCounterCaption(const QString& text);
// The editors' hint while a text is too long.
QString TooLongHint();

// Typing guards: whether a typed character is kept. A line feed (Ctrl+Enter)
// never is.
bool ProKeyAllowed(const QString& current, QChar typed);
bool LiteKeyAllowed(const QString& current, QChar typed);

// Sender name: Latin letters, digits, blank, '-', '.', '_', at most 11.
QString FilterSender(const QString& text);
bool IsSenderCharacter(QChar c);
// The Lite window's stricter validity rule.
bool CheckSender(const QString& text);

QString TranslitRussian(const QString& text);
QString TranslitUkrainian(const QString& text);
// Which transliteration the send view offers for the application language;
// none when the language has no table.
enum class TTranslit { None, Russian, Ukrainian };
TTranslit TranslitFor(const QString& appLanguage);

// Control number: keeps "(", ")", "-" and digits, at most 15 digits.
QString FilterControlNumber(const QString& text);

// The unsubscribe line and its check box: appended as a new last line, or every
// occurrence removed.
QString UnsubscribeLine();
QString AddUnsubscribeLine(const QString& message);
QString RemoveUnsubscribeLine(const QString& message);
