/*
 * Tests the help window against a temporary help folder with one subfolder per language, which is
 * set up once in initTestCase. HelpTopicFile and ShowHelpTopic are checked against that folder.
 * Notices that would open a message box are collected in m_notices instead, so missing-topic cases
 * can be checked by their text. The window is one shared instance reused by every test, so each
 * test sets the application language first and reads what the browser shows through ShownFile.
 * Links are clicked at points found in the laid-out document, and web links are routed to a
 * UrlSink.
 */
#include "core/settings.h"
#include "core/veluralng.h"
#include "testhome.h"
#include "widgets/helpwindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <sys/stat.h>

namespace {

// Creates any missing parent folders before writing. A failed open marks the current test failed
// and returns from this helper only, so the caller goes on.
void WriteFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Builds "folder/file#fragment" from the browser's current source, so checks do not depend on the
// temporary path. For example, a source ending in English/b.html#far gives "English/b.html#far".
// Without a fragment, nothing is appended.
QString ShownFile() {
    const QUrl source = THelpWindow::Instance()->Browser()->source();
    return QDir(QFileInfo(source.toLocalFile()).path()).dirName() + u'/' +
           QFileInfo(source.toLocalFile()).fileName() +
           (source.hasFragment() ? u'#' + source.fragment() : QString());
}

// Where the link to href is drawn, in the browser's viewport.
QPoint LinkPoint(QTextBrowser* browser, const QString& href) {
    QTextDocument* doc = browser->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() == href) {
                QTextCursor cursor(doc);
                // Two characters into the fragment puts the caret inside the link's text, so the
                // centre of its rect lies on the drawn link rather than at the edge of the text
                // before it.
                cursor.setPosition(fragment.position() + 2);
                return browser->cursorRect(cursor).center();
            }
        }
    }
    // Returned when no fragment carries the href; a click there hits no link.
    return {-1, -1};
}

} // namespace

// Receives the links the help window hands to the desktop.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Every URL the slot received, in the order it received them.
    QList<QUrl> opened;
public Q_SLOTS:
    // Named by string in QDesktopServices::setUrlHandler, so it must stay a slot taking a const
    // QUrl&.
    void open(const QUrl& url) { opened.append(url); }
};

// m_help holds the help tree for all tests and is removed when the fixture is destroyed.
class TstHelpWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_help;
    // Texts passed to the notice reporter; init clears it before each test.
    QStringList m_notices;

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        QVERIFY(m_help.isValid());
        // Eighty paragraphs before and after the anchor make b.html taller than the window, so
        // opening at #far must scroll.
        QByteArray filler;
        for (int i = 0; i < 80; ++i)
            filler += "<p>Line " + QByteArray::number(i) + "</p>\n";
        // index.html is what an empty topic opens.
        WriteFile(m_help.filePath("English/index.html"), "<p>Start</p>");
        WriteFile(m_help.filePath("English/a.html"),
                  "<p><a href=\"b.html#far\">Go to b</a></p>"
                  "<p><a href=\"https://example.org/page\">Web page</a></p>"
                  "<p><a href=\"pipe.html\">Pipe</a></p>");
        // A FIFO in a topic's place must not hold the window.
        QCOMPARE(
            ::mkfifo(QFile::encodeName(m_help.filePath("English/pipe.html")).constData(), 0600), 0);
        WriteFile(m_help.filePath("English/b.html"),
                  filler + "<h2><a name=\"far\"></a>Far away</h2>" + filler);
        // The lowercase folder name checks that a language folder is matched regardless of case,
        // as in the row "own language, any case".
        WriteFile(m_help.filePath("deutsch/a.html"), "<p>Deutsch</p>");
        SetHelpFolder(m_help.path());
        // Replaces the message box with collection, so a missing topic neither blocks on a modal
        // dialog nor goes unchecked.
        SetHelpNoticeReporter(
            [this](QWidget*, QMessageBox::Icon, const QString& text) { m_notices.append(text); });
    }
    void cleanupTestCase() {
        // Reset so nothing keeps calling into this fixture through the captured this, or keeps
        // using its folder.
        SetHelpNoticeReporter({});
        SetHelpFolder({});
    }
    void init() { m_notices.clear(); }

    // Opened the first time (no place saved yet), help comes up over the
    // window that asked for it, not in the screen's corner.
    void firstOpenOverItsOwner() {
        Settings().sAppLng = "English";
        QWidget owner;
        owner.setGeometry(400, 300, 300, 200);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        THelpWindow* help = THelpWindow::Instance();
        // This relies on the test running first among the test functions, before any test has
        // shown the window or saved its place.
        QVERIFY(!help->isVisible());
        // The size is set before showing, so the help window is smaller than its owner and its
        // centre can be compared.
        help->resize(200, 120);
        QVERIFY(ShowHelpTopic(&owner, "a.html"));
        // Within a frame's width: the window's frame is known only once shown.
        const QPoint off = help->frameGeometry().center() - owner.frameGeometry().center();
        // Allows 8 px of Manhattan distance between the two frame centres; on failure the message
        // prints the offset as x,y.
        QVERIFY2(off.manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        help->close();
    }

    void topicFiles_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("found");
        // In the found column, each row gives the expected path relative to the help folder, or an
        // empty string when no file exists.
        QTest::newRow("own language, any case") << "Deutsch"
                                                << "a.html"
                                                << "deutsch/a.html";
        QTest::newRow("topic only in English") << "Deutsch"
                                               << "b.html"
                                               << "English/b.html";
        // A language without a folder of its own falls back to English.
        QTest::newRow("no help for the language") << "Français"
                                                  << "a.html"
                                                  << "English/a.html";
        QTest::newRow("English itself") << "ENGLISH"
                                        << "b.html"
                                        << "English/b.html";
        QTest::newRow("no such topic") << "Deutsch"
                                       << "c.html"
                                       << "";
    }
    void topicFiles() {
        QFETCH(QString, language);
        QFETCH(QString, file);
        QFETCH(QString, found);
        Settings().sAppLng = language;
        const QString path = HelpTopicFile(file);
        // An empty result is mapped to QString() rather than passed to relativeFilePath, so the
        // "no such topic" row compares equal to "".
        QCOMPARE(path.isEmpty() ? QString() : QDir(m_help.path()).relativeFilePath(path), found);
    }

    void missingTopicTellsTheUser() {
        Settings().sAppLng = "English";
        // A fragment on a missing file still gives false and exactly one notice.
        QVERIFY(!ShowHelpTopic(nullptr, "c.html#2"));
        QCOMPARE(m_notices, QStringList({"The help file is not found."}));
    }

    void opensAtTheAnchorInOneWindow() {
        Settings().sAppLng = "English";
        QVERIFY(ShowHelpTopic(nullptr, "b.html#far"));
        THelpWindow* window = THelpWindow::Instance();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(ShownFile(), "English/b.html#far");
        // QTRY waits, because scrolling to the anchor can happen only after the long page is laid
        // out.
        QTRY_VERIFY(window->Browser()->verticalScrollBar()->value() > 0);

        // An empty topic shows index.html in the same instance rather than in a new window.
        QVERIFY(ShowHelpTopic(nullptr, {}));
        QCOMPARE(THelpWindow::Instance(), window);
        QCOMPARE(ShownFile(), "English/index.html");
        QVERIFY(m_notices.isEmpty());
    }

    void linksBetweenTopicsAndToTheWeb() {
        Settings().sAppLng = "English";
        UrlSink sink;
        // Sends https URLs given to QDesktopServices::openUrl to sink.open instead of a browser;
        // the handler is unset again below.
        QDesktopServices::setUrlHandler("https", &sink, "open");
        QVERIFY(ShowHelpTopic(nullptr, "a.html"));
        QTextBrowser* browser = THelpWindow::Instance()->Browser();
        QVERIFY(QTest::qWaitForWindowExposed(THelpWindow::Instance()));

        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {},
                          LinkPoint(browser, "https://example.org/page"));
        QCOMPARE(sink.opened, QList<QUrl>({QUrl("https://example.org/page")}));
        // Following the external link leaves the shown page unchanged.
        QCOMPARE(ShownFile(), "English/a.html");

        // pipe.html is a FIFO, so the click must end in the not-found notice and leave a.html
        // shown.
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, LinkPoint(browser, "pipe.html"));
        QCOMPARE(m_notices, QStringList{"The help file is not found."});
        QCOMPARE(ShownFile(), "English/a.html");

        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {},
                          LinkPoint(browser, "b.html#far"));
        QCOMPARE(ShownFile(), "English/b.html#far");

        // Found by object name. After one in-window navigation it must be enabled, and going back
        // returns to a.html.
        auto* back = THelpWindow::Instance()->findChild<QAction*>("actBack");
        QVERIFY(back && back->isEnabled());
        back->trigger();
        QCOMPARE(ShownFile(), "English/a.html");
        QDesktopServices::unsetUrlHandler("https");

        // The contents action returns to index.html.
        THelpWindow::Instance()->findChild<QAction*>("actContents")->trigger();
        QCOMPARE(ShownFile(), "English/index.html");
    }

    // The title follows a language switch while the window is open; Esc and
    // Ctrl+W close it.
    void titleAndClosingKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }
    void titleAndClosingKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QTemporaryDir lang;
        // Two language files give different values for WinTitle under [Help]. Switching
        // LangFileName and calling UpdateLanguage must retitle the open window.
        WriteFile(lang.filePath("One.vlng"), "[Help]\nWinTitle=Hilfe\n");
        WriteFile(lang.filePath("Two.vlng"), "[Help]\nWinTitle=Aide\n");
        LangFileName = lang.filePath("One.vlng");
        QVERIFY(ShowHelpTopic(nullptr, "a.html"));
        THelpWindow* window = THelpWindow::Instance();
        // Made active so the key click below reaches a window that has focus.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(window->windowTitle(), "Hilfe");
        LangFileName = lang.filePath("Two.vlng");
        THelpWindow::UpdateLanguage();
        QCOMPARE(window->windowTitle(), "Aide");
        // Cleared so the next data row and any later code start with no language file.
        LangFileName.clear();

        // The key goes to the browser, not the window, so the closing keys must work when they
        // arrive at the browser.
        QTest::keyClick(window->Browser(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(TstHelpWindow)
#include "tst_helpwindow.moc"
