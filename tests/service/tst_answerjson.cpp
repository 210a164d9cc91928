/*
 * Checks that TAnswerJson parses answer text into a value tree whose Json() writes it back, and
 * that it rejects text that is not JSON. It also checks that the same parse can hand one member of
 * an object to a TPartSink in parts. Each reading row gives a byte string and the expected JSON.
 * reading() parses the row through Root() and, for arrays, parses it again wrapped as the "result"
 * member, streaming it through TRewriter, whose rebuilt text must match. members() checks lookup
 * by the decoded name.
 */
#include "service/answerjson.h"
#include "testhome.h"

#include <QTest>

#include <vector>

namespace {

// Writes the member back as it is handed over: its own parts one by one, each
// array or object inside them whole, as its JSON text.
class TRewriter final : public TAnswerJson::TPartSink {
public:
    // Called once per streamed member, so it resets both the text and the container stack.
    // Returning Parts asks for each element of the member separately, and the pushed flag picks
    // the brackets and whether names are written.
    TTake Begin(TAnswerJson::TType type) override {
        m_text.clear();
        m_open.clear();
        m_open.push_back(type == TAnswerJson::TType::Array);
        m_text += m_open.back() ? '[' : '{';
        return TTake::Parts;
    }
    // Every container nested inside the member is taken whole, so Take gets it as one piece with
    // its full JSON and the stack holds only the member itself.
    TTake Open(std::string_view, std::uint32_t, TAnswerJson::TType) override {
        return TTake::Whole;
    }
    // Writes one element: a comma before every element but the first, then for an object the name
    // re-encoded as a JSON string so escapes come out as Json() writes them, then the value. For
    // "[1,2]" the calls append "[", "1", ",2", and Close adds "]".
    void Take(std::string_view name, std::uint32_t index,
              const TAnswerJson::TPiece& piece) override {
        if (index > 0)
            m_text += ',';
        if (!m_open.back())
            m_text += TAnswerJson::TPiece(TAnswerJson::TType::String, name).Json() + ':';
        m_text += piece.Json();
    }
    // Ends the member with the bracket matching what Begin opened.
    void Close() override { m_text += m_open.back() ? ']' : '}'; }
    const QString& Text() const { return m_text; }

private:
    QString m_text;
    std::vector<bool> m_open; // true for an array
};

// Builds depth empty arrays nested in each other: Nested(2) is "[[]]".
QByteArray Nested(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

class TstAnswerJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    // The text of an answer as read, written back as JSON; a null json: not
    // JSON at all. An array read as the member of an answer while the answer
    // is read gives the same text.
    void reading_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("json");
        // A default QString is null, and a failed parse leaves Root().Json() null, so reading()
        // compares a failure against this directly.
        const QString no;
        const auto row = [](const char* name, const QByteArray& text, const QString& json) {
            QTest::newRow(name) << text << json;
        };
        // Strings and escapes.
        row("short escapes", "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]", "[\"\\\"\\\\/\\b\\f\\n\\r\\t\"]");
        row("unicode escapes", "[\"\\u00e9\\u4E2D\\u0041\"]",
            QStringLiteral("[\"\u00e9\u4e2dA\"]"));
        row("escaped controls", "[\"a\\u0000b\\u001F\\u007f\"]",
            QStringLiteral("[\"a\\u0000b\\u001f\u007f\"]"));
        // The two escapes combine into one character past U+FFFF, written back raw rather than
        // escaped.
        row("surrogate pair", "[\"\\ud83d\\ude00\"]", QStringLiteral("[\"\U0001F600\"]"));
        // Half a surrogate pair alone reads as U+FFFD, as broken UTF-8 does.
        row("lone high surrogate", "[\"\\ud83d\"]", QStringLiteral("[\"\uFFFD\"]"));
        row("high surrogate and another escape", "[\"\\ud83d\\u0041\"]",
            QStringLiteral("[\"\uFFFDA\"]"));
        row("high surrogate and a character", "[\"\\ud83dx\"]", QStringLiteral("[\"\uFFFDx\"]"));
        row("lone low surrogate", "[\"\\ude00\"]", QStringLiteral("[\"\uFFFD\"]"));
        // Only the first high surrogate is unpaired: the second pairs with the low one after it,
        // giving U+FFFD and then the whole character.
        row("two high surrogates and a low one", "{\"\\ud83d\\ud83d\\ude00\":1}",
            QStringLiteral("{\"\uFFFD\U0001F600\":1}"));
        row("low surrogate before a high one", "[\"\\ude00\\ud83d\\n\"]",
            QStringLiteral("[\"\uFFFD\uFFFD\\n\"]"));
        // A broken escape after a high surrogate fails the whole parse instead of giving U+FFFD.
        row("high surrogate and a broken escape", "[\"\\ud83d\\u12g4\"]", no);
        row("short unicode escape", "[\"\\u12\"]", no);
        row("unicode escape not hex", "[\"\\u12g4\"]", no);
        row("unknown escape", "[\"\\a\"]", no);
        row("raw control in a string", "[\"a\tb\"]", no);
        row("escape in a name", "{\"a\\\"b\":1,\"\\u00e9\":2}",
            QStringLiteral("{\"a\\\"b\":1,\"\u00e9\":2}"));
        row("escapes in nested values", "[[\"a\\\"b\",{\"\\u00e9\\n\":\"\\u0001\\/\"}]]",
            QStringLiteral("[[\"a\\\"b\",{\"\u00e9\\n\":\"\\u0001/\"}]]"));
        // Broken UTF-8: one U+FFFD a byte in strings, no JSON elsewhere.
        row("broken byte in a string", "[\"a\xC3\"]", QStringLiteral("[\"a\uFFFD\"]"));
        // Two bytes of a three-byte sequence give two U+FFFD, and the x after them survives.
        row("cut sequence", "[\"\xE2\x82x\"]", QStringLiteral("[\"\uFFFD\uFFFDx\"]"));
        row("overlong form", "[\"\xC0\xAF\"]", QStringLiteral("[\"\uFFFD\uFFFD\"]"));
        row("encoded surrogate", "[\"\xED\xA0\x80\"]", QStringLiteral("[\"\uFFFD\uFFFD\uFFFD\"]"));
        row("broken byte in a name", "{\"\xFF\":\"\xF4\x90\x80\x80\"}",
            QStringLiteral("{\"\uFFFD\":\"\uFFFD\uFFFD\uFFFD\uFFFD\"}"));
        row("well-formed characters", "[\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\"]",
            QStringLiteral("[\"\u00e9\u4e2d\U0001F600\"]"));
        row("broken byte between values", "[1,\xFF 2]", no);
        row("character after the value", "[1]\xC2\xA0", no);
        // A byte order mark is skipped only as the very first bytes, and only once; cut, after a
        // blank or doubled, it fails.
        row("byte order mark", "\xEF\xBB\xBF[1]", "[1]");
        row("cut byte order mark", "\xEF\xBB[1]", no);
        row("byte order mark after a blank", " \xEF\xBB\xBF[1]", no);
        row("two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[1]", no);
        // Numbers as written; an integer's sign of zero goes.
        row("numbers", "[0,-0,-0.0,1.50,1E5,-1e-5,0.1e+2,2E-0]",
            "[0,0,-0.0,1.50,1E5,-1e-5,0.1e+2,2E-0]");
        // Integers past the signed and unsigned 64-bit ranges come back digit for digit.
        row("integers at the 64-bit edges",
            "[9223372036854775807,-9223372036854775808,18446744073709551615,"
            "18446744073709551616,-9223372036854775809]",
            "[9223372036854775807,-9223372036854775808,18446744073709551615,"
            "18446744073709551616,-9223372036854775809]");
        // Past any double a number is still JSON: the reader of a field checks it.
        row("number past the largest double", "[1e400]", "[1e400]");
        row("negative number past the largest double", "[-1.7976931348623159e308]",
            "[-1.7976931348623159e308]");
        row("largest double", "[1.7976931348623157e308]", "[1.7976931348623157e308]");
        row("number below the smallest double", "[1e-400]", "[1e-400]");
        // With 310 digits the integer is 1e309, past the largest double of about 1.8e308, and with
        // 309 digits it is 1e308, below it; both still parse.
        row("integer of 310 digits", "[1" + QByteArray(309, '0') + ']',
            "[1" + QString(309, u'0') + ']');
        row("integer of 309 digits", "[1" + QByteArray(308, '0') + ']',
            "[1" + QString(308, u'0') + ']');
        row("fraction with a large exponent", "[0." + QByteArray(100, '0') + "1e409]",
            "[0." + QString(100, u'0') + "1e409]");
        // Each malformed number is its own row name and text, and each must fail.
        for (const char* bad : {"[01]", "[1.]", "[.5]", "[1e]", "[1e+]", "[-]", "[+1]", "[0x10]",
                                "[1.e5]", "[-a]", "[1 2]"})
            row(bad, bad, no);
        // Literals and structure.
        row("literals", "[true,false,null]", "[true,false,null]");
        for (const char* bad : {"[tru]", "[True]", "[nul]", "[1,]", "{\"a\":1,}", "{,}",
                                "{\"a\" 1}", "{1:2}", "{\"a\":1 \"b\":2}", "[}", "{]"})
            row(bad, bad, no);
        // Blanks around and between tokens drop out of the written form.
        row("empty containers", " [ { } , [ ] ]\r\n\t", "[{},[]]");
        row("scalar answer", "\"x\"", "\"x\"");
        // A repeated name keeps both members, in order, in the written form.
        row("repeated name", "{\"a\":1,\"a\":[2]}", "{\"a\":1,\"a\":[2]}");
        // The object plus 1023 arrays makes 1024 levels, which parses; with Nested(1024) there are
        // 1025 levels, and that fails.
        row("deepest nesting", "{\"a\":" + Nested(1023) + '}',
            "{\"a\":" + QString::fromLatin1(Nested(1023)) + '}');
        row("nested too deep", "{\"a\":" + Nested(1024) + '}', no);
        // Cut answers and what follows the value.
        for (const char* cut : {"", " ", "[", "[1", "[1,", "{\"a\"", "{\"a\":", "{\"a\":1",
                                "[\"abc", "[\"a\\", "[\"\\u12", "[\"\\ud83d", "tr", "-"})
            row(cut, cut, no);
        row("garbage after the value", "[1] x", no);
        row("a second value", "[1][2]", no);
        row("form feed after the value", "[1]\f", no);
        // The explicit length keeps the NUL in the byte array. After the value it ends the text,
        // so the x is never read; inside a value or a string it fails the parse.
        row("NUL byte ends the text", QByteArray("{} \0 x", 6), "{}");
        row("NUL byte inside the value", QByteArray("[1,\0]", 5), no);
        row("NUL byte in a string", QByteArray("[\"a\0\"]", 6), no);
    }
    void reading() {
        QFETCH(QByteArray, text);
        QFETCH(QString, json);
        TAnswerJson doc;
        // Parse returns whether the text was JSON, so it must match whether a json is expected.
        QCOMPARE(doc.Parse(text), !json.isNull());
        QCOMPARE(doc.Root().Json(), json);
        // Only arrays that parse are streamed, so scalars and texts starting with a byte order
        // mark are skipped.
        if (json.isNull() || !text.startsWith('['))
            return;
        TRewriter sink;
        TAnswerJson streamed;
        // Wrapping the array as the value of "result" and naming that member sends it to the sink,
        // where Begin, Take and Close rebuild it in sink.Text().
        QVERIFY(streamed.Parse("{\"result\":" + text + '}', {}, QLatin1StringView("result"), sink));
        QCOMPARE(sink.Text(), json);
    }

    // A repeated name counts its last value; names and values that hold
    // escapes or broken bytes are found by what they read as.
    void members() {
        TAnswerJson doc;
        QVERIFY(doc.Parse("{\"a\":1,\"\\u0062\":\"x\\ny\",\"a\":[true],\"c\\u00e9\":\"\\u00e9\"}"));
        const TAnswerJson::TValue root = doc.Root();
        // Size counts all four pairs, the repeated a included, while Member returns only the last
        // a.
        QCOMPARE(root.Size(), 4u);
        QCOMPARE(root.Member(QLatin1StringView("a")).Json(), "[true]");
        QCOMPARE(root.Member(QLatin1StringView("b")).Text(), "x\ny");
        QCOMPARE(root.Member(QLatin1StringView("c\xC3\xA9")).Text(), QStringLiteral("\u00e9"));
    }
};

QTEST_GUILESS_MAIN(TstAnswerJson)
#include "tst_answerjson.moc"
