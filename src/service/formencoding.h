#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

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

// Takes a large value piece by piece (as UTF-8, or form-encoded: TValueForm);
// no piece ends inside a character. False: the rest is not wanted (the connection it went to is
// gone), and the writer stops.
using TValueSink = std::function<bool(QByteArrayView utf8)>;
// How a writer hands its value: as UTF-8 (the signature reads it), or in its
// form encoding (a body made as it is sent, with no UTF-8 copy between).
enum class TValueForm { Utf8, Encoded };
// Writes a value to the sink; false when it could not be made whole (the
// file of its list changed meanwhile): what went out is not the value.
using TValueWriter = std::function<bool(const TValueSink& sink, TValueForm form)>;

class TLinesFile;
class TLineChunks;

// A list of texts: a QStringList from a view, or lines of UTF-8 text split
// only as they are read (a million phones as QStrings take ~72 bytes each, as
// lines of a file ~14): held in memory, or read from their file a piece at a
// time on every pass, so a list of any size takes a few MB.
class TTextList {
public:
    TTextList() = default;
    TTextList(const QStringList& items) : m_items(items), m_count(items.size()) {}
    TTextList(std::initializer_list<QString> items) : TTextList(QStringList(items)) {}
    // CR LF, CR and LF each end a line; a final line break ends the last line
    // instead of starting an empty one. utf8 must be valid UTF-8.
    static TTextList FromLines(const QByteArray& utf8);
    // The lines of a UTF-8 file (after a byte-order mark), read once here to
    // count them and check the text, and again on each pass. Null with
    // *invalid false when it could not be read, with *invalid true when it is
    // not UTF-8.
    static std::optional<TTextList> FromFile(const QString& path, bool* invalid);

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    QStringList toStringList() const;
    // For the actions that take their lists as QStringList.
    operator QStringList() const { return toStringList(); }
    // A list of a file: whether a pass found the file other than it was
    // (shorter, longer in lines, unreadable): what went out is not the list.
    bool ReadFailed() const;

    // The items in order, as UTF-8. A list of a file that changed ends early
    // and tells Failed.
    class TReader {
    public:
        explicit TReader(const TTextList& list);
        ~TReader();
        bool Next(QByteArrayView* item);
        bool Failed() const;

    private:
        const TTextList& m_list;
        qsizetype m_index = 0;
        QByteArrayView m_chunk; // of lines not yet read
        std::unique_ptr<TLineChunks> m_chunks;
        QByteArray m_utf8; // the current item of a QStringList
    };

private:
    friend bool WritePhonesJSON(const TTextList&, const TTextList&, const TValueSink&, TValueForm);
    QStringList m_items;
    QByteArray m_lines;
    bool m_fromLines = false;
    std::shared_ptr<const TLinesFile> m_file;
    qsizetype m_count = 0;
};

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
    // False when a written value could not be made whole: nothing is to go out.
    bool Ok() const { return m_ok; }
    enum class TWrite {
        Sent,    // all of it
        Stopped, // send returned false, and the rest was not made
        Failed,  // a written value came out other than in the first run (its
                 // file changed): the bytes sent are not the body announced
    };
    // Hands the body to send in pieces of some hundred KB, in order.
    TWrite Write(const std::function<bool(QByteArrayView piece)>& send) const;

private:
    struct TPart {
        QByteArray bytes;         // encoded, up to the written value if any
        TValueWriter writer = {}; // then this value
    };
    QList<TPart> m_parts;
    qint64 m_size = 0;
    bool m_ok = true;
};

// JSON recipient list: one array per phone (leading "+" dropped), holding the
// phone and, when present and not empty, the value of the same line. More value
// lines than phones give "[]".
QString PhonesToJSON(const QStringList& phones, const QStringList& values);
// The same in pieces of some kilobytes each, never split inside a phone, as
// UTF-8 or form-encoded; false when a list's file changed meanwhile.
bool WritePhonesJSON(const TTextList& phones, const TTextList& values, const TValueSink& sink,
                     TValueForm form = TValueForm::Utf8);
