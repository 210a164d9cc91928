/*
 * Checks the error-text functions against fixed expectations: GetErrorText turns a result code and
 * the service's own words into the shown message, FormatListError puts a code prefix before that
 * message, ErrorDisplayFor chooses how a result is shown, and ErrorHelpTopic maps a code to a help
 * page with an optional anchor. initTestCase writes two scratch language files once, and each
 * data-driven check points LangFileName at one of them before calling, so a row picks either the
 * built-in defaults or translated texts. Later slots read the shipped .vlng files and English help
 * pages from the application directory or VELURA_RUNTIME_DIR. They check that each code listed in
 * everyProgramCode_data has its own text and a help page holding its anchor.
 */
#include "core/errortexts.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

namespace {

// Parent folders are created first so that a path inside the fresh temporary directory can be
// written. On a failed open, QVERIFY records the failure and returns from this helper only.
void WriteFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// m_dir lives as long as the test object, so the two language files written in initTestCase stay
// on disk for every later row.
class TstErrorTexts : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Sets the global LangFileName, which the functions under test read, to either the translated
    // file or one holding only a comment line. Rows whose flag is false therefore get the built-in
    // default texts. Every data-driven check calls this first, so no row inherits the language of
    // the row before it.
    void UseLanguage(bool translated) {
        LangFileName = m_dir.filePath(translated ? "Test.vlng" : "Plain.vlng");
    }

private Q_SLOTS:
    // The two language files are written once for all rows. Test.vlng overrides wrlp and
    // PhoneBookError under [messages] and gives -413 a text with %d under [ErrorCodes], while
    // Plain.vlng holds nothing but a ';' comment line.
    void initTestCase() {
        UseScratchHome();
        QVERIFY(m_dir.isValid());
        WriteFile(m_dir.filePath("Plain.vlng"), "; no texts: the built-in defaults\n");
        WriteFile(m_dir.filePath("Test.vlng"), "[messages]\n"
                                               "wrlp=Login or password is wrong.\n"
                                               "PhoneBookError=Fault %d:\n"
                                               "[ErrorCodes]\n"
                                               "-413=No books (%d)\n");
    }

    // Each row gives the language, the code, the service's words and the expected message. Traced
    // rows: code 12 with 'Bad sender %d' has %d replaced by the code, giving 'Bad sender 12'.
    // '100% sure' comes back unchanged because only %d is replaced. Translated -413 takes the
    // language's 'No books (%d)' over the service text, yielding 'No books (-413)'.
    void errorText_data() {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("serviceText");
        QTest::addColumn<QString>("text");
        // Code 0 gives an empty string, whatever the service sent.
        QTest::newRow("success") << true << 0 << "ignored"
                                 << "";
        QTest::newRow("wrong login") << false << -1 << "svc"
                                     << "Wrong login/password.";
        QTest::newRow("wrong login translated") << true << -1 << "svc"
                                                << "Login or password is wrong.";
        QTest::newRow("no answer") << false << -2 << ""
                                   << "Server error.";
        QTest::newRow("no money") << false << -3 << ""
                                  << "Not enough money to send SMS.";
        QTest::newRow("bad phone") << false << -4 << ""
                                   << "Not correct recipient phone number.";
        QTest::newRow("language text with code") << true << -413 << "svc"
                                                 << "No books (-413)";
        QTest::newRow("service text") << true << 12 << "Bad sender %d"
                                      << "Bad sender 12";
        QTest::newRow("other percent kept") << true << 12 << "100% sure"
                                            << "100% sure";
        // The key request's 3 is the program's; the service's 3 brings its own words.
        QTest::newRow("service code that is a program code") << false << 3 << "Sender not allowed"
                                                             << "Sender not allowed";
        // With no service words, code 3 falls back to the program's own text, 'Wrong login or
        // password.', which differs from the -1 text 'Wrong login/password.'.
        QTest::newRow("program code 3 without a service text") << false << 3 << ""
                                                               << "Wrong login or password.";
        // For kFileErrorCode the service-text column carries the detail naming the file, and it is
        // shown as given; when it is empty a general text is used.
        QTest::newRow("file error names the file")
            << false << kFileErrorCode << "Cannot read the file /b/x.txt."
            << "Cannot read the file /b/x.txt.";
        QTest::newRow("file error without details")
            << false << kFileErrorCode << ""
            << "A file on this computer could not be read or written.";
    }
    // UseLanguage runs before GetErrorText so the previous row's language cannot leak into this
    // one.
    void errorText() {
        QFETCH(bool, translated);
        QFETCH(int, code);
        QFETCH(QString, serviceText);
        QFETCH(QString, text);
        UseLanguage(translated);
        QCOMPARE(GetErrorText(code, serviceText), text);
    }

    // The expected list message is a prefix followed by the GetErrorText result. Untranslated, the
    // prefix is 'Error:' plus the code and a space, so 12 with 'Bad list' gives 'Error:12 Bad
    // list'. Translated, PhoneBookError 'Fault %d:' becomes 'Fault -413:', followed by a space and
    // 'No books (-413)'.
    void listError_data() {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("serviceText");
        QTest::addColumn<QString>("text");
        QTest::newRow("default prefix") << false << 12 << "Bad list"
                                        << "Error:12 Bad list";
        QTest::newRow("translated") << true << -413 << "Bad list"
                                    << "Fault -413: No books (-413)";
        // With no service text, -1 takes the default 'Wrong login/password.' and gets the same
        // prefix.
        QTest::newRow("shared text") << false << -1 << ""
                                     << "Error:-1 Wrong login/password.";
        // 500 is one of the engine's own codes, yet the service's 'Maintenance' is still the text
        // used.
        QTest::newRow("service code that is a program code") << false << 500 << "Maintenance"
                                                             << "Error:500 Maintenance";
    }
    void listError() {
        QFETCH(bool, translated);
        QFETCH(int, code);
        QFETCH(QString, serviceText);
        QFETCH(QString, text);
        UseLanguage(translated);
        QCOMPARE(FormatListError(code, serviceText), text);
    }

    // 0 maps to Success and positive 208 to Unchanged, while -208 and -1 both map to Error.
    void display() {
        QCOMPARE(ErrorDisplayFor(0), TErrorDisplay::Success);
        QCOMPARE(ErrorDisplayFor(208), TErrorDisplay::Unchanged);
        QCOMPARE(ErrorDisplayFor(-208), TErrorDisplay::Error);
        QCOMPARE(ErrorDisplayFor(-1), TErrorDisplay::Error);
    }

    // Rows pair codes at and just past the ends of ranges with the expected topic. For example,
    // 210 and 211 sit on either side of the change from anchor #1 to #2, and 118, 268, 307, 312
    // and 342 all expect an empty topic. -kFileErrorCode and INT_MIN, the lowest int, also expect
    // none.
    void topics_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("topic");
        const QList<std::pair<int, const char*>> rows = {
            {101, "error_balance.html"},
            {-107, "error_balance.html"},
            {113, "error_balance.html"},
            {108, "sms_code.html"},
            {112, "sms_code.html"},
            {114, "sms_code.html"},
            {117, "sms_code.html"},
            {118, ""},
            {201, "api_sms_error.html#1"},
            {210, "api_sms_error.html#1"},
            {211, "api_sms_error.html#2"},
            {232, "api_sms_error.html#2"},
            {233, "api_sms_error.html#4"},
            {245, "api_sms_error.html#5"},
            {258, "api_sms_error.html#5"},
            {259, "api_sms_error.html#6"},
            {267, "api_sms_error.html#6"},
            {268, ""},
            {300, "api_sms_error.html#7"},
            {306, "api_sms_error.html#7"},
            {307, ""},
            {310, "api_sms_error.html#9"},
            {312, ""},
            {322, "api_sms_error.html#9"},
            {330, "api_sms_error.html#7"},
            {341, "api_sms_error.html#7"},
            {342, ""},
            {350, "api_sms_error.html#7"},
            {360, "api_sms_error.html#7"},
            {370, "api_sms_error.html#8"},
            {373, "api_sms_error.html#8"},
            {-401, "sms_error.html#1"},
            {-403, "sms_error.html#1"},
            {-406, "sms_error.html#2"},
            {-412, "sms_error.html#2"},
            {-413, "sms_error.html#4"},
            {-421, "sms_error.html#5"},
            {-429, "sms_error.html#6"},
            {-436, "sms_error.html#7"},
            {-443, "sms_error.html#8"},
            {-451, "sms_error.html#9"},
            {-459, "sms_error.html#10"},
            {-460, "sms_error.html#11"},
            {-467, "sms_error.html#12"},
            {-473, "sms_error.html#12"},
            {-474, "sms_error.html#10"},
            {-481, "sms_error.html#10"},
            {-482, "sms_error.html#13"},
            {500, "sms_error.html#1"},
            {599, "sms_error.html#1"},
            {-1, "sms_error.html#3"},
            {-2, "sms_error.html#3"},
            {-3, "error_balance.html"},
            {-4, "sms_code.html"},
            {3, "sms_error.html#3"},
            {-404, "sms_error.html#3"},
            {-402, "sms_error.html#1"},
            {kFileErrorCode, "sms_error.html#14"},
            {-kFileErrorCode, ""},
            {INT_MIN, ""},
        };
        // Each row is named by its decimal code, so a failure reports which code broke.
        for (const auto& [code, topic] : rows)
            QTest::addRow("%d", code) << code << QString::fromLatin1(topic);
    }
    void topics() {
        QFETCH(int, code);
        QFETCH(QString, topic);
        QCOMPARE(ErrorHelpTopic(code), topic);
    }

    // Every code the request engine, the key request and the decoders produce
    // has a text of its own in the built-in defaults and in every shipped
    // language, and a help topic that exists.
    void everyProgramCode_data() {
        // Rows are named by producer, then code, e.g. 'balance -406'; kFileErrorCode stands alone
        // under 'files'.
        QTest::addColumn<int>("code");
        const QList<std::pair<const char*, QList<int>>> producers = {
            {"engine", {-401, -402, -403, 500, 599}},
            {"keys", {-1, -2, -404, 1, 2, 3}},
            {"balance", {-406, -407, -408, -409, -410, -411, -412}},
            {"books", {-413, -414, -415, -416, -417, -418, -420}},
            {"phones", {-421, -422, -424, -425, -426, -427, -428}},
            {"campaign", {-429, -430, -431, -432, -433, -434, -435}},
            {"price", {-436, -437, -438, -439, -440, -441, -442}},
            {"send", {-443, -445, -446, -447, -448, -449, -450}},
            {"delivery", {-451, -452, -454, -455, -456, -457, -458}},
            {"change", {-460, -461, -462, -463, -464, -465, -466}},
            {"new id", {-467, -468, -469, -470, -471, -472, -473}},
            {"common", {-474, -475, -477, -478, -479, -480, -481}},
            {"files", {kFileErrorCode}},
        };
        for (const auto& [producer, codes] : producers)
            for (const int code : codes)
                QTest::addRow("%s %d", producer, code) << code;
    }
    void everyProgramCode() {
        QFETCH(int, code);
        UseLanguage(false);
        // An empty service text means only the program's own wording can fill the message. Text
        // containing 'reported error' is the generic form that unknown codes get, as 777 does in
        // serviceMessageFirst, so its presence here means the code has no text of its own.
        const QString text = GetErrorText(code, {});
        QVERIFY(!text.isEmpty());
        QVERIFY2(!text.contains("reported error"), qPrintable(text));

        // The shared texts of -1 to -4 live under "messages".
        static const QHash<int, QString> shared = {{-1, "wrlp"}, {-2, "se"}};
        // -1 and -2 are looked up by their message keys under [messages]; every other code is
        // looked up by its number under [ErrorCodes], so -406 seeks a line starting '-406=' there.
        const QString section = shared.contains(code) ? "[messages]" : "[ErrorCodes]";
        // Appending '=' stops a key such as -41 from matching a line that starts with -410.
        const QString key = shared.value(code, QString::number(code)) + u'=';
        // The shipped language files are read from a veluralng folder beside the test executable.
        const QDir languages(QCoreApplication::applicationDirPath() + "/veluralng");
        for (const char* language : {"English", "Russian", "Ukrainian"}) {
            QFile file(languages.filePath(QString::fromLatin1(language) + ".vlng"));
            QVERIFY2(file.open(QIODevice::ReadOnly), language);
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            bool inSection = false;
            bool found = false;
            for (const QString& line : lines) {
                // A header line sets the flag, so a matching key under another section does not
                // count. A line with nothing after '=' is not accepted either.
                if (line.startsWith(u'['))
                    inSection = line.trimmed() == section;
                else if (inSection && line.startsWith(key) && line.size() > key.size())
                    found = true;
            }
            QVERIFY2(found, language);
        }

        // The part before '#' names a file in the English help beside the executable; the part
        // after, if any, must appear in that file as name="...". For example, -1 gives
        // sms_error.html with anchor 3.
        const QStringList topic = ErrorHelpTopic(code).split(u'#');
        QVERIFY(!topic.first().isEmpty());
        QFile page(QCoreApplication::applicationDirPath() + "/Help/English/" + topic.first());
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        // Without a '#' there is no anchor to look for, so the page only has to open.
        if (topic.size() > 1)
            QVERIFY(page.readAll().contains("name=\"" + topic.last().toUtf8() + "\""));
    }

    // The service's own message comes first where it refused with an unusable
    // code; without one the program's text stands in.
    void serviceMessageFirst() {
        UseLanguage(false);
        // -410 shows the service's words when given and its own refusal text otherwise, whereas
        // -406 ignores the service text. 777 has no text of its own and gets the generic one
        // containing the code.
        QCOMPARE(GetErrorText(-410, "Account blocked"), "Account blocked");
        QCOMPARE(GetErrorText(-410, ""), "The service refused the request and gave no reason.");
        QCOMPARE(GetErrorText(-406, "ignored"), "The balance answer holds no result.");
        QCOMPARE(GetErrorText(777, ""), "The service reported error 777.");
    }

    // Every topic the table names exists in the English help that ships.
    void shippedTopicsHaveTheirAnchors() {
        // The runtime directory comes from the environment; when it is unset, outside ctest, the
        // test is skipped instead of failed.
        const QString runtime = qEnvironmentVariable("VELURA_RUNTIME_DIR");
        if (runtime.isEmpty())
            QSKIP("VELURA_RUNTIME_DIR is set by ctest");
        const QDir english(runtime + "/Help/English");
        QVERIFY(english.exists("index.html"));
        // Every code from -500 to 500 is scanned, not just the listed ones, so any topic the table
        // names in that range must exist.
        for (int code = -500; code <= 500; ++code) {
            const QString topic = ErrorHelpTopic(code);
            if (topic.isEmpty())
                continue;
            const QStringList parts = topic.split(u'#');
            QFile file(english.filePath(parts[0]));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(topic));
            if (parts.size() > 1)
                QVERIFY2(file.readAll().contains("name=\"" + parts[1].toUtf8() + "\""),
                         qPrintable(topic));
        }
    }
};

// QTEST_MAIN supplies main() with an application object, which the applicationDirPath calls above
// require.
QTEST_MAIN(TstErrorTexts)
#include "tst_errortexts.moc"
