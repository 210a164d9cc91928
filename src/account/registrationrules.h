#pragma once

#include <QString>

// Field rules of the sign-up form.
bool IsValidFullName(const QString& name);
bool IsValidEmail(const QString& email);
bool IsValidRegPassword(const QString& password);

// What the phone field keeps of typed text: blanks, "(", ")", "-" and at most
// 14 digits.
QString FilterPhoneInput(const QString& text);
// The phone as sent: blanks, "-", "(" and ")" removed.
QString StripPhoneSeparators(const QString& text);
// A known calling code followed by a plausible number of digits.
bool IsValidRegPhone(const QString& text);
bool IsKnownCallingCode(const QString& code);

// Message for a registration error code; unknown or non-numeric codes give the
// general text.
QString RegistrationErrorText(const QString& code);
