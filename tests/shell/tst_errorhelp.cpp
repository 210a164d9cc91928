/*
 * Checks how ShowErrorHelp reacts to the error code attached to a label. With no code it does
 * nothing. One code gives a warning notice, a missing help folder gives a notice, and other codes
 * open the help window at an anchor of the language's error page. initTestCase swaps the notice
 * boxes for a recorder, so each step can count and read what the user would have been told.
 * helpForLabel runs as one sequence on a single label, and each step reuses the code attached
 * before it, so its order matters.
 */
#include "core/errortexts.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "shell/errorhelp.h"
#include "testhome.h"
#include "widgets/helpwindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// What one notice would have told the user, recorded so the test can read it instead of a modal
// box waiting for a click.
struct Notice {
    QMessageBox::Icon icon;
    QString text;
};

// Creates the parent folders first, so files can land under a fresh help folder; a failing QVERIFY
// here returns only from this helper, not from the test method.
void WriteFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TstErrorHelp : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QList<Notice> m_notices;

    // The flag is ignored: every call points the language at the plain file written in
    // initTestCase.
    void UseLanguage(bool) { LangFileName = m_dir.filePath("Plain.vlng"); }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        QVERIFY(m_dir.isValid());
        WriteFile(m_dir.filePath("Plain.vlng"), "; no texts: the built-in defaults\n");
        // From here on notices land in m_notices instead of on screen; cleanupTestCase removes the
        // reporter again.
        SetHelpNoticeReporter([this](QWidget*, QMessageBox::Icon icon, const QString& text) {
            m_notices.append({icon, text});
        });
    }
    void cleanupTestCase() { SetHelpNoticeReporter({}); }

    void helpForLabel() {
        UseLanguage(false);
        Settings().sAppLng = "English";
        QTemporaryDir help;
        SetHelpFolder(help.path());
        QLabel why;

        // Nothing attached: nothing happens.
        ShowErrorHelp(nullptr, &why);
        QVERIFY(m_notices.isEmpty());

        // The key request's "no answer" explains instead of opening help.
        AttachErrorCode(&why, -2);
        ShowErrorHelp(nullptr, &why);
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices[0].icon, QMessageBox::Warning);
        QVERIFY(m_notices[0].text.contains("no Internet access"));

        // No help files at all.
        m_notices.clear();
        AttachErrorCode(&why, -413);
        ShowErrorHelp(nullptr, &why);
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices[0].text, "The help file is not found.");

        // The label still carries -413, so the same call now opens help instead of reporting a
        // missing file.
        WriteFile(help.filePath("English/sms_error.html"),
                  "<p><a name=\"4\"></a>Books</p><p><a name=\"14\"></a>Files</p>");
        WriteFile(help.filePath("English/index.html"), "<p>Start</p>");
        m_notices.clear();
        ShowErrorHelp(nullptr, &why);
        QVERIFY(m_notices.isEmpty());
        const QUrl shown = THelpWindow::Instance()->Browser()->source();
        QCOMPARE(QFileInfo(shown.toLocalFile()).fileName(), "sms_error.html");
        QCOMPARE(shown.fragment(), "4");

        // A book file that cannot be read has a topic of its own, not the sign-in one.
        AttachErrorCode(&why, kFileErrorCode);
        ShowErrorHelp(nullptr, &why);
        QCOMPARE(THelpWindow::Instance()->Browser()->source().fragment(), "14");

        // Engine failures open the connection topic.
        ShowErrorHelpForCode(nullptr, 599);
        QCOMPARE(THelpWindow::Instance()->Browser()->source().fragment(), "1");
        THelpWindow::Instance()->close();
        // Forgets the help folder before the temporary one is deleted as this method ends.
        SetHelpFolder({});
    }
};

QTEST_MAIN(TstErrorHelp)
#include "tst_errorhelp.moc"
