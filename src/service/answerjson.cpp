#include "answerjson.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace {

// Deeper than any answer; the serializer recurses this far at most.
constexpr size_t kMaxDepth = 1024;

using TJson = nlohmann::json;

} // namespace

// Receives the parser's events and appends the nodes in document order.
class TAnswerJson::TBuilder {
public:
    explicit TBuilder(TAnswerJson& doc, std::string_view member = {}, TRowSink* sink = nullptr)
        : m_doc(doc), m_member(member), m_sink(sink) {}

    bool null() { return Value(TType::Null, {}); }
    bool boolean(bool value) {
        if (!Value(TType::Bool, {}))
            return false;
        m_doc.m_nodes.back().count = value ? 1 : 0;
        return true;
    }
    bool number_integer(TJson::number_integer_t value) {
        return Value(TType::Number, std::to_string(value));
    }
    bool number_unsigned(TJson::number_unsigned_t value) {
        return Value(TType::Number, std::to_string(value));
    }
    // The text as the service wrote it, also for integers too large for 64 bits.
    bool number_float(TJson::number_float_t, const TJson::string_t& text) {
        return Value(TType::Number, text);
    }
    bool string(TJson::string_t& value) { return Value(TType::String, value); }
    bool binary(TJson::binary_t&) { return false; }
    bool start_object(std::size_t) {
        const bool body = m_sink && m_open.size() == 1 && m_key == m_member;
        if (!Open(TType::Object))
            return false;
        if (body) {
            m_body = m_open.back();
            m_sink->Begin();
        }
        return true;
    }
    bool key(TJson::string_t& name) {
        // Only the names inside the root and inside the streamed member matter.
        if (m_open.size() == 1 || (m_open.size() == 2 && m_open.back() == m_body))
            m_key = name;
        // A member's name comes before its value and does not count as a member.
        return Add(TType::String, name);
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) {
        const bool column = m_open.size() == 2 && m_open.back() == m_body;
        if (!Open(TType::Array))
            return false;
        if (column) {
            m_column = m_open.back();
            m_sink->Column(QByteArrayView(m_key.data(), qsizetype(m_key.size())));
        }
        return true;
    }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    bool Add(TType type, std::string_view text) {
        TNode node;
        node.type = type;
        node.end = std::uint32_t(m_doc.m_nodes.size() + 1);
        if (m_doc.m_text.size() + text.size() > UINT32_MAX || m_doc.m_nodes.size() >= UINT32_MAX)
            return false;
        node.offset = std::uint32_t(m_doc.m_text.size());
        node.length = std::uint32_t(text.size());
        m_doc.m_text.append(text);
        m_doc.m_nodes.push_back(node);
        return true;
    }
    bool Value(TType type, std::string_view text) {
        if (!m_open.empty())
            ++m_doc.m_nodes[m_open.back()].count;
        if (!Add(type, text))
            return false;
        if (type != TType::Array && type != TType::Object)
            HandOver(std::uint32_t(m_doc.m_nodes.size() - 1));
        return true;
    }
    bool Open(TType type) {
        if (m_open.size() >= kMaxDepth || !Value(type, {}))
            return false;
        m_open.push_back(std::uint32_t(m_doc.m_nodes.size() - 1));
        return true;
    }
    bool Close() {
        const std::uint32_t closed = m_open.back();
        m_doc.m_nodes[closed].end = std::uint32_t(m_doc.m_nodes.size());
        m_open.pop_back();
        if (closed == m_column)
            m_column = kNone;
        else if (closed == m_body)
            m_body = kNone;
        HandOver(closed);
        return true;
    }
    // A whole element of the streamed array: to the sink, then out of the document.
    void HandOver(std::uint32_t node) {
        if (m_column == kNone || m_open.size() != 3 || m_open.back() != m_column)
            return;
        m_sink->Element(TValue(&m_doc, node));
        m_doc.m_text.resize(m_doc.m_nodes[node].offset);
        m_doc.m_nodes.resize(node);
    }

    static constexpr std::uint32_t kNone = UINT32_MAX;
    TAnswerJson& m_doc;
    std::vector<std::uint32_t> m_open;
    // Streaming: the root's member to stream, the last name read in the root or
    // in that member, and the nodes of that member and of its open array.
    std::string_view m_member;
    TRowSink* m_sink = nullptr;
    std::string m_key;
    std::uint32_t m_body = kNone;
    std::uint32_t m_column = kNone;
};

bool TAnswerJson::Parse(QByteArrayView utf8) {
    TBuilder builder(*this);
    return Parse(utf8, builder);
}

bool TAnswerJson::Parse(QByteArrayView utf8, QLatin1StringView member, TRowSink& sink) {
    TBuilder builder(*this, std::string_view(member.data(), size_t(member.size())), &sink);
    return Parse(utf8, builder);
}

bool TAnswerJson::Parse(QByteArrayView utf8, TBuilder& builder) {
    m_nodes.clear();
    m_text.clear();
    const char* begin = utf8.data();
    if (!TJson::sax_parse(begin, begin + utf8.size(), &builder)) {
        m_nodes.clear();
        m_text.clear();
        return false;
    }
    return true;
}

QString TAnswerJson::Text(std::uint32_t i) const {
    const TNode& node = m_nodes[i];
    return QString::fromUtf8(m_text.data() + node.offset, qsizetype(node.length));
}

TAnswerJson::TType TAnswerJson::TValue::Type() const {
    return m_doc ? m_doc->m_nodes[m_index].type : TType::Undefined;
}

bool TAnswerJson::TValue::IsTrue() const {
    return IsBool() && m_doc->m_nodes[m_index].count == 1;
}

std::uint32_t TAnswerJson::TValue::End() const {
    return m_doc->m_nodes[m_index].end;
}

std::uint32_t TAnswerJson::TValue::Next(std::uint32_t i) const {
    return m_doc->m_nodes[i].end;
}

std::uint32_t TAnswerJson::TValue::Size() const {
    return IsArray() || IsObject() ? m_doc->m_nodes[m_index].count : 0;
}

TAnswerJson::TValue TAnswerJson::TValue::At(std::uint32_t i) const {
    if (!IsArray() || i >= Size())
        return {};
    // Elements have subtrees of their own: walk to the i-th.
    std::uint32_t node = m_index + 1;
    for (; i > 0; --i)
        node = Next(node);
    return TValue(m_doc, node);
}

TAnswerJson::TValue TAnswerJson::TValue::Member(QLatin1StringView name) const {
    if (!IsObject())
        return {};
    const std::string_view wanted(name.data(), size_t(name.size()));
    TValue found;
    for (std::uint32_t i = m_index + 1; i < End(); i = Next(i + 1)) {
        const TNode& key = m_doc->m_nodes[i];
        if (std::string_view(m_doc->m_text).substr(key.offset, key.length) == wanted)
            found = TValue(m_doc, i + 1);
    }
    return found;
}

TAnswerJson::TCursor::TCursor(const TValue& array)
    : m_array(array.IsArray() ? array : TValue()), m_next(array.m_index + 1) {}

TAnswerJson::TValue TAnswerJson::TCursor::Next() {
    if (m_array.IsUndefined() || m_next >= m_array.End())
        return {};
    const TValue element(m_array.m_doc, m_next);
    m_next = m_array.Next(m_next);
    return element;
}

void TAnswerJson::TValue::AppendJson(std::string& out) const {
    const TNode& node = m_doc->m_nodes[m_index];
    const std::string_view text = std::string_view(m_doc->m_text).substr(node.offset, node.length);
    switch (node.type) {
    case TType::Undefined:
        break;
    case TType::Null:
        out += "null";
        break;
    case TType::Bool:
        out += node.count == 1 ? "true" : "false";
        break;
    case TType::Number:
        out += text;
        break;
    case TType::String:
        out += TJson(std::string(text)).dump();
        break;
    case TType::Array: {
        out += '[';
        bool first = true;
        ForEachElement([&](const TValue& element) {
            if (!first)
                out += ',';
            first = false;
            element.AppendJson(out);
        });
        out += ']';
        break;
    }
    case TType::Object: {
        out += '{';
        bool first = true;
        for (std::uint32_t i = m_index + 1; i < End(); i = Next(i + 1)) {
            if (!first)
                out += ',';
            first = false;
            TValue(m_doc, i).AppendJson(out);
            out += ':';
            TValue(m_doc, i + 1).AppendJson(out);
        }
        out += '}';
        break;
    }
    }
}

QString TAnswerJson::TValue::Text() const {
    switch (Type()) {
    case TType::Undefined:
    case TType::Null:
        return {};
    case TType::Bool:
        return IsTrue() ? QStringLiteral("true") : QStringLiteral("false");
    case TType::Number:
    case TType::String:
        return m_doc->Text(m_index);
    case TType::Array:
    case TType::Object:
        break;
    }
    return Json();
}

QString TAnswerJson::TValue::Json() const {
    if (IsUndefined())
        return {};
    std::string out;
    AppendJson(out);
    return QString::fromStdString(out);
}
