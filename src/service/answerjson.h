#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A service answer read as JSON the way the decoders need it: numbers keep the
// text the service wrote ("100.50" stays "100.50"), object members keep their
// order, and the whole document is a flat table of nodes, so memory grows with
// the answer and not with its shape. A string keeps the bytes of the answer,
// less its escapes, and broken UTF-8 in it reads as U+FFFD wherever it is read
// as text, as it does in a QString made of the answer.
class TAnswerJson {
public:
    enum class TType : std::uint8_t { Undefined, Null, Bool, Number, String, Array, Object };

    // A value handed over while an answer is read and not kept: a scalar as it
    // was written, an array or object as its compact JSON text. Valid only
    // during the call that hands it over.
    class TPiece {
    public:
        TPiece() = default;
        TPiece(TType type, std::string_view text, bool truth = false)
            : m_type(type), m_truth(truth), m_text(text) {}

        TType Type() const { return m_type; }
        bool IsUndefined() const { return m_type == TType::Undefined; }
        bool IsNumber() const { return m_type == TType::Number; }
        bool IsString() const { return m_type == TType::String; }
        bool IsTrue() const { return m_type == TType::Bool && m_truth; }
        // The bytes of a string (broken UTF-8 as it came) or number, or the
        // JSON text of an array or object.
        std::string_view Bytes() const { return m_text; }
        // As TValue::Text and TValue::Json.
        QString Text() const;
        QString Json() const;

    private:
        TType m_type = TType::Undefined;
        bool m_truth = false;
        std::string_view m_text;
    };

    // One value of the document; a member or element that is not there is an
    // Undefined value, which reads as empty everywhere.
    class TValue {
    public:
        TValue() = default;

        TType Type() const;
        bool IsUndefined() const { return Type() == TType::Undefined; }
        bool IsNull() const { return Type() == TType::Null; }
        bool IsBool() const { return Type() == TType::Bool; }
        bool IsNumber() const { return Type() == TType::Number; }
        bool IsString() const { return Type() == TType::String; }
        bool IsArray() const { return Type() == TType::Array; }
        bool IsObject() const { return Type() == TType::Object; }

        // True only for JSON true.
        bool IsTrue() const;
        // The plain value: a string without quotes, a number as written, "true"
        // or "false"; null and Undefined give an empty text, arrays and objects
        // their compact JSON text.
        QString Text() const;
        // The serialized form: like Text, but a string keeps its quotes and
        // escapes and null is "null".
        QString Json() const;

        // Elements of an array or members of an object; 0 for other values.
        std::uint32_t Size() const;
        // Element i of an array (Undefined past its end or for other values).
        TValue At(std::uint32_t i) const;
        // The member of an object (the last one when the name repeats).
        TValue Member(QLatin1StringView name) const;
        bool Has(QLatin1StringView name) const { return !Member(name).IsUndefined(); }

        // Walks the elements of an array, or the members of an object with
        // their names, in the answer's order.
        template <class F> void ForEachElement(F f) const {
            if (!IsArray())
                return;
            for (std::uint32_t i = m_index + 1; i < End(); i = Next(i))
                f(TValue(m_doc, i));
        }
        template <class F> void ForEachMember(F f) const {
            if (!IsObject())
                return;
            for (std::uint32_t i = m_index + 1; i < End(); i = Next(i + 1))
                f(m_doc->Text(i), TValue(m_doc, i + 1));
        }

    private:
        friend class TAnswerJson;
        friend class TCursor;
        TValue(const TAnswerJson* doc, std::uint32_t index) : m_doc(doc), m_index(index) {}
        std::uint32_t End() const;
        std::uint32_t Next(std::uint32_t i) const;
        void AppendJson(std::string& out) const;

        const TAnswerJson* m_doc = nullptr;
        std::uint32_t m_index = 0;
    };

    // Reads the elements of an array one after the other; Undefined after the
    // last (or at once for another value).
    class TCursor {
    public:
        explicit TCursor(const TValue& array);
        TValue Next();

    private:
        TValue m_array;
        std::uint32_t m_next = 0;
    };

    // Takes the parts of one member of the root object while the answer is
    // read, choosing for every array and object whether it wants it at all,
    // whole (as its JSON text) or part by part. Nothing it does not keep
    // itself stays in memory.
    class TPartSink {
    public:
        enum class TTake : std::uint8_t { Skip, Whole, Parts };

        virtual ~TPartSink() = default;
        // The member's value begins (again, when the member repeats); an array
        // or object taken by parts follows part by part, anything else is not
        // looked into.
        virtual TTake Begin(TType type) = 0;
        // An array or object inside a value taken by parts begins: name is its
        // member name (empty in an array), index its place there.
        virtual TTake Open(std::string_view name, std::uint32_t index, TType type) = 0;
        // A scalar, or an array or object taken whole, inside a value taken by
        // parts.
        virtual void Take(std::string_view name, std::uint32_t index, const TPiece& piece) = 0;
        // The innermost value taken by parts ends.
        virtual void Close() = 0;

    protected:
        TPartSink() = default;
        TPartSink(const TPartSink&) = default;
        TPartSink& operator=(const TPartSink&) = default;
    };

    // False when the text is not JSON or nests deeper than any answer does.
    bool Parse(QByteArrayView utf8);
    // The same, but of the root object only the members named in keep stay in
    // the document (an array or object among them as one value holding its JSON
    // text), and member goes to sink as it is read; in the document it is an
    // empty value of its type. All else is skipped. A list of a million rows
    // then costs what the sink keeps of it. On false the sink may have had
    // parts of an answer that is not JSON after all.
    bool Parse(QByteArrayView utf8, std::span<const QLatin1StringView> keep,
               QLatin1StringView member, TPartSink& sink);
    TValue Root() const { return m_nodes.empty() ? TValue() : TValue(this, 0); }

private:
    struct TNode {
        TType type = TType::Undefined;
        // An array or object kept as its JSON text (in m_text), without nodes
        // of its parts.
        bool written = false;
        // Objects: a member is its name (a String node) followed by its value.
        std::uint32_t end = 0;    // index after the node's last descendant
        std::uint32_t count = 0;  // elements or members; 1 for true
        std::uint32_t offset = 0; // text in m_text: string, number as written, name
        std::uint32_t length = 0;
    };
    class TBuilder;
    class TStreamBuilder;

    template <class Builder> bool Run(QByteArrayView utf8, Builder& builder);
    // Appends a node; false when the document outgrows its 32-bit offsets.
    bool AddNode(TType type, std::string_view text, bool written = false);
    QString Text(std::uint32_t i) const;

    std::vector<TNode> m_nodes;
    std::string m_text;
};

// The text of an answer without the blanks at its ends (QChar::isSpace), as
// QString::fromUtf8(utf8).trimmed() has it but without a copy; a byte that
// starts no well-formed sequence is no blank.
QByteArrayView TrimmedUtf8(QByteArrayView utf8);
