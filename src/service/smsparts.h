#pragma once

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
