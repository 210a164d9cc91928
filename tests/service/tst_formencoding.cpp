/*
 * Tests how request bodies are form-encoded: percent-encoding of values, MD5 sums, the JSON array
 * of phones and personal values, and the text lists that feed a group send. GroupSendLines builds
 * a fixed mailing and signs it into form lines. Those lines are rendered either all at once by
 * FormBody or piece by piece by TFormBodyStream, and most tests require both renderings to match.
 * The same bytes are also required whether the lists come from strings, from lines or from files.
 * Further cases check how a stream reacts when a list file changes after it was counted, and that
 * a large body goes out in small pieces and stops as soon as the receiver refuses.
 */
#include "service/actions/api3_sendsmsgroup.h"
#include "service/formencoding.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The items as the lines of a file, each ended by a line break.
QByteArray AsLines(const QStringList& items) {
    QByteArray text;
    // Every item, including the last, gets a '\n'. A final break ends the last line and does not
    // add an empty item, as textListFromLines shows.
    for (const QString& item : items)
        text += item.toUtf8() + '\n';
    return text;
}

// The body as TFormBodyStream makes it, and the largest piece it handed out.
QByteArray Streamed(const TFormLines& lines, qsizetype* largest = nullptr) {
    const TFormBodyStream stream(lines);
    QByteArray body;
    qsizetype biggest = 0;
    // The callback keeps every piece and returns true so that writing continues to the end.
    const TFormBodyStream::TWrite all = stream.Write([&](QByteArrayView piece) {
        body += piece;
        biggest = std::max(biggest, piece.size());
        return true;
    });
    // A write that is not fully Sent, or a byte count that differs from Size(), aborts the whole
    // run, because later comparisons against the body would be meaningless.
    if (all != TFormBodyStream::TWrite::Sent || body.size() != stream.Size())
        qFatal("streamed %lld of %lld bytes", qint64(body.size()), qint64(stream.Size()));
    if (largest)
        *largest = biggest;
    return body;
}

// The lines as a list read from the file at path.
TTextList FileList(const QString& path, const QByteArray& lines) {
    QFile file(path);
    // Truncate lets a loop reuse one path, with each call replacing the previous contents. A short
    // write counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(lines) != lines.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    bool invalid = false;
    const std::optional<TTextList> list = TTextList::FromFile(path, &invalid);
    // FromFile returns nothing when the file cannot be read, and the run stops there.
    if (!list)
        qFatal("cannot read %s", qPrintable(path));
    return *list;
}

QByteArray Phones(int count) {
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "+38050" + QByteArray::number(1'000'000 + i) + '\n';
    return lines;
}

TFormLines GroupSendLines(const TTextList& to, const TTextList& values) {
    TMailing mailing;
    mailing.sender = "Shop";
    mailing.text = "Hi\r\nthere";
    mailing.phones = to;
    mailing.personal = values;
    mailing.datetime = "2030-01-02 03:04:05";
    mailing.batch = "100";
    mailing.sendOption = "{\"UA\":\"1\"}";
    const TActionForm form = SendSmsGroupAction(mailing).form;
    // Only the first key shows up in the body, as key=PubKey1. The sum= value changes with the
    // phones and values, as the expected rows show.
    return SignedLines(form.name, {"PubKey1", "PrivKey9"}, form.params);
}

} // namespace

class TstFormEncoding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodeValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        // Every UTF-8 byte is percent-encoded except ASCII letters and digits; even '.', '_', '-'
        // and '~' are encoded. U+007F and U+0080 pass through unchanged, while U+0081 becomes its
        // two UTF-8 bytes, %C2%81.
        QTest::newRow("blank") << "a b"
                               << "a%20b";
        QTest::newRow("plus of a phone") << "+380501234567"
                                         << "%2B380501234567";
        QTest::newRow("cyrillic") << "Я"
                                  << "%D0%AF";
        QTest::newRow("emoji") << "😀"
                               << "%F0%9F%98%80";
        QTest::newRow("line break") << "a\r\nb"
                                    << "a%0D%0Ab";
        QTest::newRow("reserved ascii") << "a.b_c-d~"
                                        << "a%2Eb%5Fc%2Dd%7E";
        QTest::newRow("0x7F and 0x80 stay")
            << QString(QChar(0x7F)) + QChar(0x80) << QString(QChar(0x7F)) + QChar(0x80);
        QTest::newRow("0x81 encoded") << QString(QChar(0x81)) << "%C2%81";
        QTest::newRow("empty") << ""
                               << "";
    }
    void encodeValue() {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(EncodeParamValue(value), encoded);
    }

    void encodeLines() {
        // Only the text after the first '=' is encoded, so "name=a=b" becomes "name=a%3Db". A line
        // without '=' is kept as it is, and a tab comes out as %0D%0A.
        QStringList lines{"key=pub", "text=one\ttwo", "noequals", "name=a=b"};
        EncodeParams(lines);
        QCOMPARE(lines, QStringList({"key=pub", "text=one%0D%0Atwo", "noequals", "name=a%3Db"}));
    }

    void md5() {
        // The result is lowercase hex of the digest. The empty input gives the well-known empty
        // MD5.
        QCOMPARE(MD5Sum(""), "d41d8cd98f00b204e9800998ecf8427e");
        QCOMPARE(MD5Sum("Я"), "feef0975aac3bd15d35f5279ae70d0ba"); // of the UTF-8 bytes
    }

    void phonesToJson_data() {
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("json");
        // Each phone becomes an array, with one leading '+' stripped ("++3+" gives "+3+"). The
        // phone's value is appended only when it exists and is nonempty. Quote, backslash, CR and
        // LF are escaped. A values list longer than the phones gives "[]".
        QTest::newRow("values for some")
            << QStringList{"+1", "2"} << QStringList{"x"} << "[[\"1\",\"x\"],[\"2\"]]";
        QTest::newRow("only second has a value")
            << QStringList{"1", "2"} << QStringList{"", "y"} << "[[\"1\"],[\"2\",\"y\"]]";
        QTest::newRow("only a leading plus")
            << QStringList{"++3+"} << QStringList{} << "[[\"+3+\"]]";
        QTest::newRow("escaping") << QStringList{"1"} << QStringList{"a\"b\\c\r\n"}
                                  << "[[\"1\",\"a\\\"b\\\\c\\r\\n\"]]";
        QTest::newRow("more values than phones")
            << QStringList{"1"} << QStringList{"a", "b"} << "[]";
        QTest::newRow("no phones") << QStringList{} << QStringList{} << "[]";
    }
    void phonesToJson() {
        QFETCH(QStringList, phones);
        QFETCH(QStringList, values);
        QFETCH(QString, json);
        const QString result = PhonesToJSON(phones, values);
        QCOMPARE(result, json);
        QJsonParseError error;
        // The result must also parse as JSON, not just match the expected text.
        QJsonDocument::fromJson(result.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }
    // A group send's body, byte for byte as the program has always sent it, from
    // a list of strings and from the lines of a file.
    void groupSendBody_data() {
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QStringList>("personal");
        QTest::addColumn<QByteArray>("body");
        // Each expected body is head + sum + between + json + tail. The json column is the
        // percent-encoded JSON array, and the sum changes with it. The fixed text's CR LF and the
        // sendOption JSON appear encoded in between and tail.
        const QByteArray head = "key=PubKey1&sum=";
        const QByteArray between = "&sender=Shop&text=Hi%0D%0Athere&phones=";
        const QByteArray tail = "&datetime=2030%2D01%2D02%2003%3A04%3A05&sms_lifetime=0&batch=100&"
                                "batchinterval=&controlnumber=&sendOption=%7B%22UA%22%3A%221%22%7D";
        const auto row = [&](const char* name, const QStringList& phones,
                             const QStringList& personal, const QByteArray& sum,
                             const QByteArray& json) {
            QTest::newRow(name) << phones << personal << head + sum + between + json + tail;
        };
        row("empty", {}, {}, "944531047b5c8ebb97a7ff9dcb07f338", "%5B%5D");
        row("one", {"+380501112233"}, {}, "27f48919ed37e13f5ffea85efe491f50",
            "%5B%5B%22380501112233%22%5D%5D");
        row("unicode values", {"+380501112233", "380502223344", "380503334455"},
            {"Олена", "😀 ÿ", ""}, "1003300ff5f6332d29d4ec8d190660a1",
            "%5B%5B%22380501112233%22%2C%22%D0%9E%D0%BB%D0%B5%D0%BD%D0%B0%22%5D%2C%5B%"
            "22380502223344"
            "%22%2C%22%F0%9F%98%80%20%C3%BF%22%5D%2C%5B%22380503334455%22%5D%5D");
        // U+0080 stays one byte; a lone surrogate is sent and signed as "?".
        row("U+0080 and lone surrogates", {"1"},
            {QString(QChar(0x80)) + QChar(0xD800) + "x" + QChar(0xDC00)},
            "2c94f8158c7784c11d4f48e0e1cc0880", "%5B%5B%221%22%2C%22\x80%3Fx%3F%22%5D%5D");
        row("characters needing escapes", {"1\"2", "3\\4", "5"},
            {"tab\there", "q\"b\\s\r\nn", QString(QChar(1)) + QChar(0x1f) + QChar(0x7f)},
            "7ea2aaf9411d8b6b2d0118f403c7d957",
            "%5B%5B%221%5C%222%22%2C%22tab%5Cthere%22%5D%2C%5B%223%5C%5C4%22%2C%22q%5C%22b%5C%5Cs%"
            "5Cr%5Cnn%22%5D%2C%5B%225%22%2C%22%5Cu0001%5Cu001f\x7f%22%5D%5D");
        // Too many values gives the same sum and JSON as the empty row, since the array is then
        // "[]".
        row("more values than phones", {"1"}, {"a", "b"}, "944531047b5c8ebb97a7ff9dcb07f338",
            "%5B%5D");
        row("empty last value", {"1", "+2"}, {"x", ""}, "b34bb7bb94b5d170b1e64c761e834f33",
            "%5B%5B%221%22%2C%22x%22%5D%2C%5B%222%22%5D%5D");
    }
    void groupSendBody() {
        QFETCH(QStringList, phones);
        QFETCH(QStringList, personal);
        QFETCH(QByteArray, body);
        // Each path below must reproduce the same expected bytes: items through FormBody, items
        // streamed, parsed lines, and files read both by the stream and by FormBody.
        const auto bodyOf = [](const TTextList& to, const TTextList& values) {
            return FormBody(GroupSendLines(to, values));
        };
        QCOMPARE(bodyOf(phones, personal), body);
        // Made as it is sent: the same bytes.
        QCOMPARE(Streamed(GroupSendLines(phones, personal)), body);
        // Values with line breaks of their own cannot come as lines.
        if (personal.join(QString()).contains(u'\n'))
            return;
        QCOMPARE(
            bodyOf(TTextList::FromLines(AsLines(phones)), TTextList::FromLines(AsLines(personal))),
            body);
        // Lines read from their files as the body is made.
        QTemporaryDir dir;
        // Each list goes into its own file, so phones and values are read from separate files
        // while the body is made.
        const TTextList to = FileList(dir.filePath("phones"), AsLines(phones));
        const TTextList values = FileList(dir.filePath("values"), AsLines(personal));
        QCOMPARE(Streamed(GroupSendLines(to, values)), body);
        QCOMPARE(bodyOf(to, values), body);
    }

    // Phones alone, read in one run over the lines: the same body as from the
    // items, for characters that need escapes or encoding, U+0080, a line far
    // longer than a phone, and lines of digits of changing widths (a width
    // like the last line's with a character other than a digit, sixteen
    // digits, a line that does not end in a line feed), with LF or CR LF.
    void phonesAloneAsLines() {
        const QStringList phones{"+1\"2",
                                 "3\\4\x01",
                                 "++5",
                                 "",
                                 "Олена 😀",
                                 QString(QChar(0x80)) + "x\x7f",
                                 QString(5000, u'Ї') + QChar(0x80) + QString(700, u'7'),
                                 "+380501234567",
                                 "380501234568",
                                 "+38050123456x",
                                 "+380501234569",
                                 "3805012345678x",
                                 "+",
                                 "123456789012345",
                                 "1234567890123456",
                                 "12345678901234567",
                                 "12345678",
                                 "7"};
        // The expected body comes from the in-memory items, so every line-based variant below must
        // match it.
        const QByteArray body = FormBody(GroupSendLines(phones, {}));
        QByteArray withLf = AsLines(phones);
        // Dropping the final '\n' leaves "7" as a last line without a line feed.
        withLf.chop(1);
        QByteArray withCrLf = withLf;
        withCrLf.replace("\n", "\r\n");
        QTemporaryDir dir;
        // Both endings are read once as lines and once from a file, each time through the stream.
        for (const QByteArray& lines : {withLf, withCrLf}) {
            QCOMPARE(Streamed(GroupSendLines(TTextList::FromLines(lines), {})), body);
            QCOMPARE(Streamed(GroupSendLines(FileList(dir.filePath("phones"), lines), {})), body);
        }
    }

    // A list file cut short or split into more lines after it was counted:
    // the body is refused before it goes out, or stops where it came out
    // other than announced, never sent as if whole.
    void changedListFile_data() {
        QTest::addColumn<bool>("afterSize");
        QTest::addColumn<QByteArray>("now");
        const QByteArray lines = Phones(30'000);
        // 30000 lines of 14 bytes make 420000 bytes. Half is 210000, a line boundary, so the cut
        // leaves exactly 15000 whole lines.
        QTest::newRow("cut before the size is taken") << false << lines.first(lines.size() / 2);
        QTest::newRow("emptied") << false << QByteArray();
        QTest::newRow("cut while it is sent") << true << lines.first(lines.size() / 2);
        QByteArray split = lines;
        split[split.size() / 2] = '\n';
        QTest::newRow("more lines, same size") << true << split;
    }
    void changedListFile() {
        QFETCH(bool, afterSize);
        QFETCH(QByteArray, now);
        QTemporaryDir dir;
        const QString path = dir.filePath("phones");
        const TTextList phones = FileList(path, Phones(30'000));
        const auto change = [&] {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(now);
        };
        // Changing the file before the stream is built makes the stream refuse at once, with Ok()
        // false.
        if (!afterSize)
            change();
        const TFormBodyStream stream(GroupSendLines(phones, {}));
        if (afterSize) {
            QVERIFY(stream.Ok());
            change();
            qint64 sent = 0;
            // When the change comes after the size was taken, the write must end Failed rather
            // than Sent.
            QCOMPARE(stream.Write([&](QByteArrayView piece) {
                sent += piece.size();
                return true;
            }),
                     TFormBodyStream::TWrite::Failed);
            // The bytes handed out never exceed the announced size.
            QVERIFY(sent <= stream.Size());
        } else {
            QVERIFY(!stream.Ok());
        }
        // The list records the read failure in every row.
        QVERIFY(phones.ReadFailed());
    }

    // A large list made as it is sent: the whole body's bytes (signature
    // included), in pieces far smaller than the body, and no more of it made
    // once the receiver is gone.
    void streamedLargeBody() {
        QByteArray phones, names;
        for (int i = 0; i < 200'000; ++i) {
            phones += "+38050" + QByteArray::number(1'000'000 + i) + '\n';
            // Every third name has Cyrillic letters, a quote and U+0080, so escaping and encoding
            // run all through the body.
            names += i % 3 == 0 ? QByteArray("Олена \"Q\" \xC2\x80") : QByteArray::number(i);
            names += '\n';
        }
        const auto lines = [&] {
            // Each call builds fresh form lines from the same texts.
            return GroupSendLines(TTextList::FromLines(phones), TTextList::FromLines(names));
        };
        const QByteArray whole = FormBody(lines());
        qsizetype largest = 0;
        QVERIFY(Streamed(lines(), &largest) == whole);
        // The largest piece must stay below an eighth of the body, so the stream never hands out
        // the body as one block.
        QVERIFY(largest < whole.size() / 8);

        const TFormBodyStream stream(lines());
        QCOMPARE(stream.Size(), whole.size());
        qsizetype pieces = 0;
        QCOMPARE(stream.Write([&](QByteArrayView piece) {
            ++pieces;
            // The receiver accepts only empty pieces, so the first nonempty piece stops the write.
            // Write must then report Stopped after exactly one call, showing no further piece was
            // made.
            return piece.size() == 0;
        }),
                 TFormBodyStream::TWrite::Stopped);
        QCOMPARE(pieces, 1);
    }

    void textListFromLines_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("empty") << QByteArray() << QStringList{};
        // CR, LF and CR LF each end a line. A final break adds no item, but empty lines do:
        // "\na\n\n" gives "", "a", "", and "a\r\r\n" gives "a", "".
        QTest::newRow("every line break")
            << QByteArray("a\r\nb\rc\nd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("final break ends the last line") << QByteArray("a\r\n") << QStringList{"a"};
        QTest::newRow("empty lines count") << QByteArray("\na\n\n") << QStringList{"", "a", ""};
        QTest::newRow("CR then CR LF") << QByteArray("a\r\r\n") << QStringList{"a", ""};
        QTest::newRow("UTF-8") << QByteArray("Олена\nІван") << QStringList{"Олена", "Іван"};
    }
    void textListFromLines() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, items);
        const TTextList list = TTextList::FromLines(text);
        QCOMPARE(list.size(), items.size());
        QCOMPARE(list.toStringList(), items);
        // The same lines read from a file, with or without a byte-order mark.
        QTemporaryDir dir;
        // A file read must drop a leading UTF-8 byte-order mark and give the same items without
        // reporting a read failure.
        for (const QByteArray& mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
            const TTextList fromFile = FileList(dir.filePath("list"), mark + text);
            QCOMPARE(fromFile.size(), items.size());
            QCOMPARE(fromFile.toStringList(), items);
            QVERIFY(!fromFile.ReadFailed());
        }
    }
};

QTEST_GUILESS_MAIN(TstFormEncoding)
#include "tst_formencoding.moc"
