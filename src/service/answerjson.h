#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A service answer read as JSON the way the decoders need it: numbers keep the
// text the service wrote ("100.50" stays "100.50"), object members keep their
// order, and the whole document is a flat table of nodes, so memory grows with
// the answer and not with its shape.
class TAnswerJson {
public:
    enum class TType : std::uint8_t { Undefined, Null, Bool, Number, String, Array, Object };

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

    // Takes the arrays inside one member of the root object while they are
    // read: their elements one by one, each dropped from the document after.
    class TRowSink {
    public:
        virtual ~TRowSink() = default;
        // The member's object begins (again, when the member repeats).
        virtual void Begin() = 0;
        // An array member of that object begins: its elements follow.
        virtual void Column(QByteArrayView name) = 0;
        virtual void Element(const TValue& value) = 0;

    protected:
        TRowSink() = default;
        TRowSink(const TRowSink&) = default;
        TRowSink& operator=(const TRowSink&) = default;
    };

    // False when the text is not JSON or nests deeper than any answer does.
    bool Parse(QByteArrayView utf8);
    // The same, but the elements of the arrays that are members of the root's
    // object `member` go to sink as they are read and are not kept: those arrays
    // stay in the document empty, Size() still counting their elements. A table
    // of a million rows then costs no node per cell. On false the sink may have
    // had elements of an answer that is not JSON after all.
    bool Parse(QByteArrayView utf8, QLatin1StringView member, TRowSink& sink);
    TValue Root() const { return m_nodes.empty() ? TValue() : TValue(this, 0); }

private:
    struct TNode {
        TType type = TType::Undefined;
        // Objects: a member is its name (a String node) followed by its value.
        std::uint32_t end = 0;    // index after the node's last descendant
        std::uint32_t count = 0;  // elements or members; 1 for true
        std::uint32_t offset = 0; // text in m_text: string, number as written, name
        std::uint32_t length = 0;
    };
    class TBuilder;

    bool Parse(QByteArrayView utf8, TBuilder& builder);
    QString Text(std::uint32_t i) const;

    std::vector<TNode> m_nodes;
    std::string m_text;
};
