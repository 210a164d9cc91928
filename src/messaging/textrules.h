#pragma once

#include "service/smsparts.h"

#include <QChar>
#include <QString>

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
