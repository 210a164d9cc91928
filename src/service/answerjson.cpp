/*
 * Reads a UTF-8 JSON answer into a flat vector of nodes in document order, which TValue and
 * TCursor walk by index. Each node holds its type, the index just past its subtree, a count and a
 * slice of one shared text buffer. ReadJson drives one of two builders: TBuilder keeps every
 * value, while TStreamBuilder keeps the root and chosen members, hands one member's contents to a
 * TPartSink, and stores any container it keeps whole as JSON text. Run clears the document before
 * parsing and again on failure. TrimmedUtf8 cuts whitespace characters off both ends of raw bytes.
 */
#include "service/answerjson.h"

#include "service/jsonreader.h"

#include <algorithm>

namespace {

using TType = TAnswerJson::TType;

// Length of the well-formed UTF-8 sequence at the start of bytes (no overlong
// form, surrogate or value past U+10FFFF), 0 when there is none.
int SequenceLength(const unsigned char* p, const unsigned char* end) {
    // p must point before end; a byte below 0x80 is a whole character.
    const unsigned char lead = *p;
    if (lead < 0x80)
        return 1;
    int more = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    // C0 and C1 could only start overlong forms, and F5 upward lies past U+10FFFF, so those leads
    // and stray continuation bytes fall to the final else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        // After E0 the second byte must be A0..BF, so the overlong E0 9F BF is refused. After ED
        // it must be 80..9F, so the surrogate ED A0 80 is refused.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        // After F0 the second byte must be 90..BF against overlong forms. After F4 it must be
        // 80..8F, so F4 90 80 80, past U+10FFFF, is refused.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // end - p <= more means the text stops before the sequence does, as with a lone C3 as the last
    // byte.
    if (end - p <= more || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i <= more; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return more + 1;
}

// The code point of a well-formed sequence of length bytes.
char32_t CodePoint(const unsigned char* p, int length) {
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // kLeadBits keeps the payload bits of the lead for each length. C3 A9 gives (0xC3 & 0x1F) << 6
    // | 0x29 = 0xE9.
    char32_t point = p[0] & kLeadBits[length];
    for (int i = 1; i < length; ++i)
        point = (point << 6) | (p[i] & 0x3F);
    return point;
}

// A string as JSON text: quoted, with the characters JSON must escape escaped.
void AppendQuoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0; // start of the run not yet written
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x20 up other than quote and backslash, UTF-8 bytes above 0x7F included, are
        // copied later as one run.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        out += '\\';
        switch (c) {
        case '"':
        case '\\':
            out += char(c);
            break;
        case '\b':
            out += 'b';
            break;
        case '\f':
            out += 'f';
            break;
        case '\n':
            out += 'n';
            break;
        case '\r':
            out += 'r';
            break;
        case '\t':
            out += 't';
            break;
        default:
            out += "u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            break;
        }
    }
    out.append(text.substr(plain));
    out += '"';
}

// The text of a value without nodes of its own, as TValue::Text gives it.
QString PlainText(TType type, std::string_view text, bool truth) {
    switch (type) {
    case TType::Undefined:
    case TType::Null:
        return {};
    case TType::Bool:
        return truth ? QStringLiteral("true") : QStringLiteral("false");
    case TType::Number:
    case TType::String:
    case TType::Array:
    case TType::Object:
        break;
    }
    // Numbers keep their source text, so 1.50 stays "1.50"; arrays and objects give whatever text
    // their node holds.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The serialized form of such a value.
void AppendJsonOf(std::string& out, TType type, std::string_view text, bool truth) {
    // Undefined writes nothing. Numbers and containers are appended as stored text, which for a
    // container is JSON already written.
    switch (type) {
    case TType::Undefined:
        break;
    case TType::Null:
        out += "null";
        break;
    case TType::Bool:
        out += truth ? "true" : "false";
        break;
    case TType::String:
        AppendQuoted(out, text);
        break;
    case TType::Number:
    case TType::Array:
    case TType::Object:
        out += text;
        break;
    }
}

} // namespace

// Receives the parser's events and appends the nodes in document order.
class TAnswerJson::TBuilder {
public:
    explicit TBuilder(TAnswerJson& doc) : m_doc(doc) {}

    bool Null() { return Value(TType::Null, {}); }
    bool Bool(bool value) {
        if (!Value(TType::Bool, {}))
            return false;
        // A bool has no members, so its count field holds the truth: 1 for true, 0 for false.
        m_doc.m_nodes.back().count = value ? 1 : 0;
        return true;
    }
    bool Number(std::string_view text) { return Value(TType::Number, text); }
    bool String(std::string_view text) { return Value(TType::String, text); }
    // A member's name comes before its value and does not count as a member.
    bool Key(std::string_view name) { return m_doc.AddNode(TType::String, name); }
    bool BeginObject() { return Open(TType::Object); }
    bool BeginArray() { return Open(TType::Array); }
    // The innermost open container closes, and its end becomes the node count, just past its last
    // descendant. For {"a":[1,2]} the nodes are Object, "a", Array, 1 and 2, and both containers
    // end at 5.
    bool End() {
        m_doc.m_nodes[m_open.back()].end = std::uint32_t(m_doc.m_nodes.size());
        m_open.pop_back();
        return true;
    }

private:
    // Every value counts once in its container before its node is added. Keys bypass this, so an
    // object's count is its member count.
    bool Value(TType type, std::string_view text) {
        if (!m_open.empty())
            ++m_doc.m_nodes[m_open.back()].count;
        return m_doc.AddNode(type, text);
    }
    bool Open(TType type) {
        if (!Value(type, {}))
            return false;
        // The container's own index is pushed so that End can set its end later.
        m_open.push_back(std::uint32_t(m_doc.m_nodes.size() - 1));
        return true;
    }

    TAnswerJson& m_doc;
    // Indices of the containers still open, innermost last.
    std::vector<std::uint32_t> m_open;
};

// Receives the parser's events and routes each value by where it stands: the
// root and the members it keeps into the document, the streamed member to the
// sink, the rest nowhere.
class TAnswerJson::TStreamBuilder {
public:
    TStreamBuilder(TAnswerJson& doc, std::span<const QLatin1StringView> keep,
                   std::string_view member, TPartSink& sink)
        : m_doc(doc), m_keep(keep), m_member(member), m_sink(sink) {}

    bool Null() { return Scalar(TType::Null, {}, false); }
    bool Bool(bool value) { return Scalar(TType::Bool, {}, value); }
    bool Number(std::string_view text) { return Scalar(TType::Number, text, false); }
    bool String(std::string_view text) { return Scalar(TType::String, text, false); }
    // A written object gets its comma and quoted name here, since a name precedes its value. Root
    // and Parts frames only remember the name for Route, and Skip frames ignore it.
    bool Key(std::string_view name) {
        if (m_frames.empty())
            return true;
        TFrame& frame = m_frames.back();
        if (frame.mode == TMode::Write) {
            if (frame.count++ > 0)
                m_written += ',';
            AppendQuoted(m_written, name);
            m_written += ':';
        } else if (frame.mode != TMode::Skip) {
            // Not copied: a name may be as long as the answer, and it stays
            // valid until its value begins.
            m_key = name;
        }
        return true;
    }
    bool BeginObject() { return Open(TType::Object); }
    bool BeginArray() { return Open(TType::Array); }
    bool End() { return Close(); }

private:
    // Root is the top container, and Skip ignores everything inside. Write serializes into
    // m_written, while Parts hands each child to the sink.
    enum class TMode : std::uint8_t { Root, Skip, Write, Parts };
    // Where a new value goes.
    enum class TRoute : std::uint8_t { Root, Skip, Write, Keep, Body, Part };
    struct TFrame {
        TFrame(TMode how, TType what) : mode(how), type(what) {}
        TMode mode;
        TType type;
        std::uint32_t count = 0; // parts so far
        // The outermost written value: handed to the sink (at its name and
        // place) or kept in the document.
        bool outer = false;
        bool toSink = false;
        std::uint32_t index = 0;
        std::string name;
    };

    // The route of the value that begins now; counts it in its container.
    TRoute Route(std::string_view& name, std::uint32_t& index) {
        if (m_frames.empty())
            return TRoute::Root;
        TFrame& frame = m_frames.back();
        switch (frame.mode) {
        case TMode::Skip:
            return TRoute::Skip;
        case TMode::Write:
            // Array elements get their comma here; in an object the comma was written by Key.
            if (frame.type == TType::Array && frame.count++ > 0)
                m_written += ',';
            return TRoute::Write;
        case TMode::Parts:
            // Children of a streamed value are numbered 0, 1, 2 in order, and in an object they
            // also carry their member name.
            index = frame.count++;
            name = frame.type == TType::Object ? m_key : std::string_view();
            return TRoute::Part;
        case TMode::Root:
            break;
        }
        // Only members of a root object are routed; the elements of a root array are all skipped.
        if (frame.type != TType::Object)
            return TRoute::Skip;
        name = m_key;
        // The streamed member is tested before keep, so a name in both is streamed.
        if (name == m_member)
            return TRoute::Body;
        const bool kept = std::any_of(m_keep.begin(), m_keep.end(), [&](QLatin1StringView k) {
            return name == std::string_view(k.data(), size_t(k.size()));
        });
        return kept ? TRoute::Keep : TRoute::Skip;
    }

    bool Scalar(TType type, std::string_view text, bool truth) {
        std::string_view name;
        std::uint32_t index = 0;
        switch (Route(name, index)) {
        case TRoute::Skip:
            return true;
        case TRoute::Write:
            AppendJsonOf(m_written, type, text, truth);
            return true;
        case TRoute::Part:
            m_sink.Take(name, index, TPiece(type, text, truth));
            return true;
        case TRoute::Body:
            m_sink.Begin(type);
            // The member's value in the document says only what it is.
            return m_doc.AddNode(TType::String, name) && AddLeaf(type, {}, truth);
        case TRoute::Keep:
            // A kept scalar becomes a name node and a leaf node after the root.
            return m_doc.AddNode(TType::String, name) && AddLeaf(type, text, truth);
        case TRoute::Root:
            return AddLeaf(type, text, truth);
        }
        return true;
    }

    bool Open(TType type) {
        std::string_view name;
        std::uint32_t index = 0;
        switch (Route(name, index)) {
        case TRoute::Skip:
            // A skipped container still needs a frame so that its End is matched.
            m_frames.emplace_back(TMode::Skip, type);
            return true;
        case TRoute::Write:
            m_written += type == TType::Array ? '[' : '{';
            m_frames.emplace_back(TMode::Write, type);
            return true;
        case TRoute::Part:
            // The sink chooses per container. Skip ignores it, Parts streams its children one by
            // one, and Whole has it written out as JSON and handed over at its End.
            switch (m_sink.Open(name, index, type)) {
            case TPartSink::TTake::Skip:
                m_frames.emplace_back(TMode::Skip, type);
                return true;
            case TPartSink::TTake::Parts:
                m_frames.emplace_back(TMode::Parts, type);
                return true;
            case TPartSink::TTake::Whole:
                break;
            }
            BeginWritten(type, true, index, name);
            return true;
        case TRoute::Body: {
            // The member's contents stream only if the sink asks for Parts; otherwise they are
            // skipped. Either way the document keeps just the name and an empty value of the
            // member's type.
            const bool parts = m_sink.Begin(type) == TPartSink::TTake::Parts;
            m_frames.emplace_back(parts ? TMode::Parts : TMode::Skip, type);
            return m_doc.AddNode(TType::String, name) && AddLeaf(type, {}, false);
        }
        case TRoute::Keep:
            if (!m_doc.AddNode(TType::String, name))
                return false;
            // A kept container is written whole into m_written and stored as one leaf when it
            // closes.
            BeginWritten(type, false, 0, {});
            return true;
        case TRoute::Root:
            m_frames.emplace_back(TMode::Root, type);
            // The root is added directly, not through AddLeaf, because it is the node that counts
            // the leaves.
            return m_doc.AddNode(type, {});
        }
        return true;
    }

    bool Close() {
        // The frame is moved out before the pop because a written value's name and index are still
        // needed below.
        TFrame frame = std::move(m_frames.back());
        m_frames.pop_back();
        switch (frame.mode) {
        case TMode::Skip:
            return true;
        case TMode::Parts:
            // sink.Close pairs only with an Open or Begin that answered Parts; Skip and Whole
            // never reach it.
            m_sink.Close();
            return true;
        case TMode::Root:
            // The root's end covers every node added, since the document is flat below it.
            m_doc.m_nodes.front().end = std::uint32_t(m_doc.m_nodes.size());
            return true;
        case TMode::Write:
            break;
        }
        m_written += frame.type == TType::Array ? ']' : '}';
        // A nested written value is only part of its outer text; only the outermost one is handed
        // on.
        if (!frame.outer)
            return true;
        bool ok = true;
        // The piece is built from m_written, which is cleared right after Take returns.
        if (frame.toSink)
            m_sink.Take(frame.name, frame.index, TPiece(frame.type, m_written));
        else
            ok = AddLeaf(frame.type, m_written, false, true);
        // A long text gives its memory back at once.
        constexpr size_t kKeptCapacity = 64 << 10;
        // 64 << 10 is 65536 bytes; a buffer grown past that is dropped instead of only cleared.
        if (m_written.capacity() > kKeptCapacity)
            std::string().swap(m_written);
        m_written.clear();
        return ok;
    }

    void BeginWritten(TType type, bool toSink, std::uint32_t index, std::string_view name) {
        // assign starts a fresh text. Only one outermost written value can be open, since
        // everything inside it runs in Write frames.
        m_written.assign(1, type == TType::Array ? '[' : '{');
        TFrame frame{TMode::Write, type};
        frame.outer = true;
        frame.toSink = toSink;
        frame.index = index;
        // The name is copied because m_key points into the answer only until the value begins, and
        // Close needs the name later.
        frame.name = name;
        m_frames.push_back(std::move(frame));
    }

    // A value without nodes of its parts, in the document; the root counts it.
    bool AddLeaf(TType type, std::string_view text, bool truth, bool written = false) {
        // Every leaf after the root counts toward the root, so in streaming mode the root's count
        // is its kept and streamed members.
        if (!m_doc.m_nodes.empty())
            ++m_doc.m_nodes.front().count;
        // written marks a container whose text is its JSON. Such a node has count 0 and no child
        // nodes, so Size is 0 and At finds nothing, but Text and Json give its JSON.
        if (!m_doc.AddNode(type, text, written))
            return false;
        if (type == TType::Bool)
            m_doc.m_nodes.back().count = truth ? 1 : 0;
        return true;
    }

    TAnswerJson& m_doc;
    const std::span<const QLatin1StringView> m_keep;
    const std::string_view m_member;
    TPartSink& m_sink;
    std::vector<TFrame> m_frames;
    std::string_view m_key; // the name of the member whose value comes next
    std::string m_written;  // the JSON text of the value being written
};

// Both parses start from an empty document, and a failed one leaves it empty, so no half-built
// nodes stay readable.
template <class Builder> bool TAnswerJson::Run(QByteArrayView utf8, Builder& builder) {
    m_nodes.clear();
    m_text.clear();
    const bool parsed = ReadJson(utf8, builder);
    if (!parsed) {
        m_nodes.clear();
        m_text.clear();
    }
    return parsed;
}

// Every value becomes nodes of its own.
bool TAnswerJson::Parse(QByteArrayView utf8) {
    TBuilder builder(*this);
    return Run(utf8, builder);
}

// member names the member streamed to sink, and keep names the members stored with the root;
// everything else is dropped.
bool TAnswerJson::Parse(QByteArrayView utf8, std::span<const QLatin1StringView> keep,
                        QLatin1StringView member, TPartSink& sink) {
    TStreamBuilder builder(*this, keep, std::string_view(member.data(), size_t(member.size())),
                           sink);
    return Run(utf8, builder);
}

bool TAnswerJson::AddNode(TType type, std::string_view text, bool written) {
    // Offsets, lengths and indices are 32-bit. Text that would pass UINT32_MAX bytes, or a node
    // count that would reach it, is refused with false.
    if (m_text.size() + text.size() > UINT32_MAX || m_nodes.size() >= UINT32_MAX)
        return false;
    TNode node;
    node.type = type;
    node.written = written;
    // A new node's subtree is only itself; a container's end is set again when it closes.
    node.end = std::uint32_t(m_nodes.size() + 1);
    node.offset = std::uint32_t(m_text.size());
    node.length = std::uint32_t(text.size());
    m_text.append(text);
    m_nodes.push_back(node);
    return true;
}

// The node's stored slice of the shared text, decoded from UTF-8.
QString TAnswerJson::Text(std::uint32_t i) const {
    const TNode& node = m_nodes[i];
    return QString::fromUtf8(m_text.data() + node.offset, qsizetype(node.length));
}

QString TAnswerJson::TPiece::Text() const {
    return PlainText(m_type, m_text, m_truth);
}

QString TAnswerJson::TPiece::Json() const {
    std::string out;
    AppendJsonOf(out, m_type, m_text, m_truth);
    return QString::fromStdString(out);
}

// A TValue without a document, as returned for anything not found, is Undefined.
TAnswerJson::TType TAnswerJson::TValue::Type() const {
    return m_doc ? m_doc->m_nodes[m_index].type : TType::Undefined;
}

bool TAnswerJson::TValue::IsTrue() const {
    // A bool's truth lives in its count, 1 for true.
    return IsBool() && m_doc->m_nodes[m_index].count == 1;
}

std::uint32_t TAnswerJson::TValue::End() const {
    return m_doc->m_nodes[m_index].end;
}

std::uint32_t TAnswerJson::TValue::Next(std::uint32_t i) const {
    return m_doc->m_nodes[i].end;
}

// An object's count counts members, not its name nodes.
std::uint32_t TAnswerJson::TValue::Size() const {
    return IsArray() || IsObject() ? m_doc->m_nodes[m_index].count : 0;
}

TAnswerJson::TValue TAnswerJson::TValue::At(std::uint32_t i) const {
    if (!IsArray() || i >= Size())
        return {};
    // Elements have subtrees of their own: walk to the i-th.
    std::uint32_t node = m_index + 1;
    // At jumps by subtree ends, so it costs i steps. For [[1,2],3], At(1) starts at the inner
    // array and jumps to its end, the node of 3.
    for (; i > 0; --i)
        node = Next(node);
    return TValue(m_doc, node);
}

TAnswerJson::TValue TAnswerJson::TValue::Member(QLatin1StringView name) const {
    if (!IsObject())
        return {};
    const std::string_view wanted(name.data(), size_t(name.size()));
    TValue found;
    // Names sit at i and values at i + 1, and Next(i + 1) skips the value's subtree to the next
    // name. The scan goes on after a match, so with a duplicate name the last one wins:
    // {"a":1,"a":2} gives 2.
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
    // Jumping to the element's end makes a full pass linear, where calling At for each index would
    // be quadratic.
    m_next = m_array.Next(m_next);
    return element;
}

void TAnswerJson::TValue::AppendJson(std::string& out) const {
    const TNode& node = m_doc->m_nodes[m_index];
    const std::string_view text = std::string_view(m_doc->m_text).substr(node.offset, node.length);
    // A written container already holds its JSON text and takes the last branch. Others are
    // rebuilt from their nodes, recursing once per level of nesting.
    if (node.type == TType::Array && !node.written) {
        out += '[';
        bool first = true;
        ForEachElement([&](const TValue& element) {
            if (!first)
                out += ',';
            first = false;
            element.AppendJson(out);
        });
        out += ']';
    } else if (node.type == TType::Object && !node.written) {
        out += '{';
        bool first = true;
        for (std::uint32_t i = m_index + 1; i < End(); i = Next(i + 1)) {
            if (!first)
                out += ',';
            first = false;
            // A name node is a String, so it comes out quoted and escaped.
            TValue(m_doc, i).AppendJson(out);
            out += ':';
            TValue(m_doc, i + 1).AppendJson(out);
        }
        out += '}';
    } else {
        // A bool's truth is read as count == 1.
        AppendJsonOf(out, node.type, text, node.count == 1);
    }
}

QString TAnswerJson::TValue::Text() const {
    // Containers give their JSON, and Undefined gives an empty string before any node is read.
    // Scalars give their plain text, so a string comes without quotes.
    switch (Type()) {
    case TType::Array:
    case TType::Object:
        return Json();
    case TType::Undefined:
        return {};
    case TType::Null:
    case TType::Bool:
    case TType::Number:
    case TType::String:
        break;
    }
    const TNode& node = m_doc->m_nodes[m_index];
    return PlainText(node.type, std::string_view(m_doc->m_text).substr(node.offset, node.length),
                     node.count == 1);
}

QString TAnswerJson::TValue::Json() const {
    if (IsUndefined())
        return {};
    std::string out;
    AppendJson(out);
    return QString::fromStdString(out);
}

QByteArrayView TrimmedUtf8(QByteArrayView utf8) {
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = begin + utf8.size();
    // Leading characters are skipped while they decode and QChar::isSpace calls them space; an
    // ill-formed byte stops the trim there.
    while (begin < end) {
        const int length = SequenceLength(begin, end);
        if (length == 0 || !QChar::isSpace(CodePoint(begin, length)))
            break;
        begin += length;
    }
    while (end > begin) {
        // The last character starts at the last byte that continues none; a
        // sequence that does not end the text there is no character.
        const unsigned char* start = end - 1;
        // At most three continuation bytes are stepped over, the most a four-byte sequence has.
        while (start > begin && end - start < 4 && (*start & 0xC0) == 0x80)
            --start;
        const int length = SequenceLength(start, end);
        // With "a\xC2\xA0", start backs up to C2, the two bytes make U+00A0, a space, and they are
        // cut. With "a\x80", start lands on 'a', whose length 1 is not 2, so the stray byte stays.
        if (length != end - start || !QChar::isSpace(CodePoint(start, length)))
            break;
        end = start;
    }
    // The result is a view into the same bytes; nothing is copied.
    return QByteArrayView(reinterpret_cast<const char*>(begin), end - begin);
}
