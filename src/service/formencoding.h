#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// MD5 of the UTF-8 bytes as 32 lower-case hex digits; every action's "sum".
QString MD5Sum(const QString& text);

// Form encoding of one value: ASCII letters and digits (and U+007F, U+0080)
// stay, everything else becomes its UTF-8 bytes as %XX.
QString EncodeParamValue(const QString& value);

// Encodes the value of every "name=value" line in place; TABs in a value stand
// for line breaks of a message text and go out as CR LF.
void EncodeParams(QStringList& lines);

// The form body: the encoded lines joined with "&", surrounding blanks trimmed.
// Built in one pass straight into bytes; a group send carries tens of megabytes.
QByteArray FormBody(const QStringList& lines);

// JSON recipient list: one array per phone (leading "+" dropped), holding the
// phone and, when present and not empty, the value of the same line. More value
// lines than phones give "[]".
QString PhonesToJSON(const QStringList& phones, const QStringList& values);
