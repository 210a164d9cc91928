#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// MD5 of the UTF-8 bytes as 32 lower-case hex digits; every action's "sum".
QString MD5Sum(const QString& text);

// A message text as the service takes and bills it: every line break (LF, CR
// or CR LF) as CR LF.
QString MessageWireText(const QString& text);

// Form encoding of one value: ASCII letters and digits (and U+007F, U+0080)
// stay, everything else becomes its UTF-8 bytes as %XX.
QString EncodeParamValue(const QString& value);

// Encodes the value of every "name=value" line in place; TABs in a value stand
// for line breaks of a message text and go out as CR LF.
void EncodeParams(QStringList& lines);

// Takes a large value piece by piece; a writer hands its whole value to one.
using TValueSink = std::function<void(QStringView piece)>;
using TValueWriter = std::function<void(const TValueSink& sink)>;

// One form line. A value too large to copy (a group send's recipient list) comes
// from its writer instead, straight into the body and the signature.
struct TFormLine {
    QString name;
    QString value;
    TValueWriter writer;
};
using TFormLines = QList<TFormLine>;

// The form body: "name=value" lines with their values encoded (TABs as CR LF),
// joined with "&". Built in one pass straight into bytes; a group send carries
// tens of megabytes.
QByteArray FormBody(const TFormLines& lines);

// JSON recipient list: one array per phone (leading "+" dropped), holding the
// phone and, when present and not empty, the value of the same line. More value
// lines than phones give "[]".
QString PhonesToJSON(const QStringList& phones, const QStringList& values);
// The same text in pieces of some kilobytes each, never split inside a phone.
void WritePhonesJSON(const QStringList& phones, const QStringList& values, const TValueSink& sink);
