#pragma once

#include <QString>

class QObject;

// The one mapping from error codes to the texts users see and to help topics.

// A service code that every view treats as nothing to report.
constexpr int kNothingToReport = 208;

// A book or other file on this computer could not be read or written. The
// program's own code, outside the service's codes and the decoders' bands.
constexpr int kFileErrorCode = -490;
// Answers that failed without a code of their own: a change answered "false"
// (the service refused it and gave no reason), a new entry without its id.
constexpr int kRefusedNoCode = -463;
constexpr int kNewIdMissingCode = -471;

// How a view shows a code: 0 the success state, 208 leaves the screen as it
// is, every other code an error with its "Why?" link.
enum class TErrorDisplay { Success, Unchanged, Error };
TErrorDisplay ErrorDisplayFor(int code);

// The message for a code: the shared texts for -1 to -4; for a code the
// service sent, its own message first (a program code that coincides with it,
// such as 3, never stands in for it); else the language's "ErrorCodes" text
// with the service's text as default. "%d" shows the code.
QString GetErrorText(int code, const QString& serviceText);

// The message of a failed answer. As GetErrorText, except that code 0 is no
// success here: an error the service sent with code 0 shows its own message,
// or the no-reason text when it sent none.
QString FailureText(int code, const QString& serviceText);

// The error line of the list views: "Error:<code> " and the code's text.
QString FormatListError(int code, const QString& serviceText);

// Help topic of a code: "file.html" or "file.html#anchor"; empty for the
// start page.
QString ErrorHelpTopic(int code);

// The code a "Why?" or error label carries (its tag).
void AttachErrorCode(QObject* label, int code);
int AttachedErrorCode(const QObject* label);
