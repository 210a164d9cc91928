#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdio>

// Everything the command line prints from answers and files passes here, so no
// control character in them reaches the terminal: one could move the cursor,
// recolour or retitle the window, or fake a line of output.

enum class TControls {
    Escape,         // every control character
    KeepLineBreaks, // all but tab, line feed and CR LF: an answer as received
};

// C0 controls, DEL and C1 controls as \xNN (ESC as \x1B); text without them
// comes back as it is.
QString EscapeControls(const QString& text, TControls controls = TControls::Escape);

// Writes bytes as they are.
void WriteBytes(FILE* stream, QByteArrayView bytes);
// Writes text as UTF-8, as it is: for the program's own texts.
void Print(FILE* stream, const QString& text);
// Writes text with its control characters escaped, then a line feed.
void PrintLine(FILE* stream, const QString& text);

// Flushes standard output: exitCode when all of it was written, else 1 with
// the reason on stderr (a full disk, a closed or unwritable descriptor), so a
// script never takes a cut output for a whole one.
int FinishOutput(int exitCode);
