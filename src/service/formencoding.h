#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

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

// A list of texts: a QStringList from a view, or the lines of a UTF-8 text
// split only as they are read (a million phones as QStrings take ~72 bytes
// each, as lines of a file ~14).
class TTextList {
public:
    TTextList() = default;
    TTextList(const QStringList& items) : m_items(items), m_count(items.size()) {}
    TTextList(std::initializer_list<QString> items) : TTextList(QStringList(items)) {}
    // CR LF, CR and LF each end a line; a final line break ends the last line
    // instead of starting an empty one. utf8 must be valid UTF-8.
    static TTextList FromLines(const QByteArray& utf8);

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    QStringList toStringList() const;
    // For the actions that take their lists as QStringList.
    operator QStringList() const { return toStringList(); }

    // The items in order, as UTF-8.
    class TReader {
    public:
        explicit TReader(const TTextList& list) : m_list(list) {}
        bool Next(QByteArrayView* item);

    private:
        const TTextList& m_list;
        qsizetype m_index = 0;
        qsizetype m_at = 0; // in the lines
        QByteArray m_utf8;  // the current item of a QStringList
    };

private:
    QStringList m_items;
    QByteArray m_lines;
    bool m_fromLines = false;
    bool m_lfOnly = false; // lines end with LF alone
    qsizetype m_count = 0;
};

// Takes a large value piece by piece as UTF-8; no piece ends inside a character.
// False: the rest is not wanted (the connection it went to is gone), and the
// writer stops.
using TValueSink = std::function<bool(QByteArrayView utf8)>;
using TValueWriter = std::function<void(const TValueSink& sink)>;

// A value known only once the whole body is written (the signature over a
// written value): the body keeps room for its width in characters that need
// no encoding and fills it in at the end.
struct TLateValue {
    qsizetype width = 0;
    std::function<QString()> value;
};

// One form line. A value too large to copy (a group send's recipient list) comes
// from its writer instead, straight into the body.
struct TFormLine {
    QString name;
    QString value;
    TValueWriter writer = {};
    TLateValue late = {};
};
using TFormLines = QList<TFormLine>;

// The form body: "name=value" lines with their values encoded (TABs as CR LF),
// joined with "&". Built in one pass straight into bytes; a group send carries
// tens of megabytes.
QByteArray FormBody(const TFormLines& lines);

// The same body made a piece at a time as it is sent, never held whole: a
// first run of the written values learns the size and the late values (the
// signature) without keeping anything, Write makes the bytes.
class TFormBodyStream {
public:
    explicit TFormBodyStream(const TFormLines& lines);
    qint64 Size() const { return m_size; }
    // Hands the body to send in pieces of some hundred KB, in order; false as
    // soon as send returns false, and the rest is not made.
    bool Write(const std::function<bool(QByteArrayView piece)>& send) const;

private:
    struct TPart {
        QByteArray bytes;         // encoded, up to the written value if any
        TValueWriter writer = {}; // then this value
    };
    QList<TPart> m_parts;
    qint64 m_size = 0;
};

// JSON recipient list: one array per phone (leading "+" dropped), holding the
// phone and, when present and not empty, the value of the same line. More value
// lines than phones give "[]".
QString PhonesToJSON(const QStringList& phones, const QStringList& values);
// The same as UTF-8 in pieces of some kilobytes each, never split inside a phone.
void WritePhonesJSON(const TTextList& phones, const TTextList& values, const TValueSink& sink);
