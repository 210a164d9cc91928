/*
 * Checks how service result codes become user-facing text, list-error lines, display states and
 * help topics. A scratch home and a temporary directory hold two language files: one with no
 * texts, and one that overrides the login message, the list-error prefix and the text for -413.
 * UseLanguage points the global LangFileName at one of them before each data row, so the expected
 * strings depend on which file is active. The last test scans codes from -500 to 500 and opens
 * every help page and anchor the topic table names in the English help.
 */
#include "errortexts.h"
#include "settings.h"
#include "testhome.h"
#include "veluralng.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

namespace {

void WriteFile(const QString& path, const QByteArray& text) {
    // The parent folder is created first so that a path inside a folder that does not exist yet
    // can still be opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TstErrorTexts : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    void UseLanguage(bool translated) {
        // LangFileName is global state shared with the code under test, so every row of errorText
        // and listError sets it again rather than inheriting the file an earlier row chose.
        LangFileName = m_dir.filePath(translated ? "Test.vlng" : "Plain.vlng");
    }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        QVERIFY(m_dir.isValid());
        // Plain.vlng holds only a comment, so lookups fall back to built-in texts. Test.vlng gives
        // wrlp for code -1, a PhoneBookError prefix with %d, and an ErrorCodes entry for -413
        // whose %d is filled with the code.
        WriteFile(m_dir.filePath("Plain.vlng"), "; no texts: the built-in defaults\n");
        WriteFile(m_dir.filePath("Test.vlng"), "[messages]\n"
                                               "wrlp=Login or password is wrong.\n"
                                               "PhoneBookError=Fault %d:\n"
                                               "[ErrorCodes]\n"
                                               "-413=No books (%d)\n");
    }

    void errorText_data() {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("serviceText");
        QTest::addColumn<QString>("text");
        // Code 0 yields an empty string whatever the service text is. Codes -1 to -4 have fixed
        // texts that ignore the service text. -413 with Test.vlng uses the ErrorCodes entry, which
        // gives "No books (-413)". Other codes use the service text, with %d replaced by the code
        // (12 gives "Bad sender 12") and any other percent sign left alone.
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
    }
    void errorText() {
        QFETCH(bool, translated);
        QFETCH(int, code);
        QFETCH(QString, serviceText);
        QFETCH(QString, text);
        UseLanguage(translated);
        QCOMPARE(GetErrorText(code, serviceText), text);
    }

    void listError_data() {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("serviceText");
        QTest::addColumn<QString>("text");
        // Untranslated, the prefix is "Error:" plus the code and a space, then the service text.
        // Translated, "Fault %d:" becomes "Fault -413:", then a space and the -413 language text,
        // with the service text dropped. The -1 row shows that the login text is not used here:
        // only the prefix remains before an empty service text.
        QTest::newRow("default prefix") << false << -413 << "Bad list"
                                        << "Error:-413 Bad list";
        QTest::newRow("translated") << true << -413 << "Bad list"
                                    << "Fault -413: No books (-413)";
        QTest::newRow("no special texts") << false << -1 << ""
                                          << "Error:-1 ";
    }
    void listError() {
        QFETCH(bool, translated);
        QFETCH(int, code);
        QFETCH(QString, serviceText);
        QFETCH(QString, text);
        UseLanguage(translated);
        QCOMPARE(FormatListError(code, serviceText), text);
    }

    void display() {
        // The sign decides the state: 208 maps to Unchanged, while -208 and -1 map to Error.
        QCOMPARE(ErrorDisplayFor(0), TErrorDisplay::Success);
        QCOMPARE(ErrorDisplayFor(208), TErrorDisplay::Unchanged);
        QCOMPARE(ErrorDisplayFor(-208), TErrorDisplay::Error);
        QCOMPARE(ErrorDisplayFor(-1), TErrorDisplay::Error);
    }

    void topics_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("topic");
        // Paired codes such as 201 and 210 mark the first and last code of a span that shares a
        // topic. Neighbours such as 118, 268, 307, 312 and 342 fall between spans and return an
        // empty topic, as do 500, 599, -1 and INT_MIN.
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
            {500, ""},
            {599, ""},
            {-1, ""},
            {INT_MIN, ""},
        };
        for (const auto& [code, topic] : rows)
            QTest::addRow("%d", code) << code << QString::fromLatin1(topic);
    }
    void topics() {
        QFETCH(int, code);
        QFETCH(QString, topic);
        QCOMPARE(ErrorHelpTopic(code), topic);
    }

    // Every topic the table names exists in the English help that ships.
    void shippedTopicsHaveTheirAnchors() {
        const QString runtime = qEnvironmentVariable("VELURA_RUNTIME_DIR");
        // Without the runtime directory the test is skipped rather than failed, because the help
        // files exist only in that tree.
        if (runtime.isEmpty())
            QSKIP("VELURA_RUNTIME_DIR is set by ctest");
        const QDir english(runtime + "/Help/English");
        QVERIFY(english.exists("index.html"));
        // This range covers every code that topics_data maps to a nonempty topic, so every page
        // and anchor the table uses gets checked.
        for (int code = -500; code <= 500; ++code) {
            const QString topic = ErrorHelpTopic(code);
            if (topic.isEmpty())
                continue;
            // A topic is a file name, optionally followed by '#' and an anchor. The anchor check
            // searches the raw bytes for the literal attribute, so api_sms_error.html#7 requires
            // name="7" inside api_sms_error.html.
            const QStringList parts = topic.split(u'#');
            QFile file(english.filePath(parts[0]));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(topic));
            if (parts.size() > 1)
                QVERIFY2(file.readAll().contains("name=\"" + parts[1].toUtf8() + "\""),
                         qPrintable(topic));
        }
    }
};

QTEST_MAIN(TstErrorTexts)
#include "tst_errortexts.moc"
