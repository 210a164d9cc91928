/*
 * Finds and shows the program's HTML help. HelpTopicFile resolves a topic to a file in the current
 * language's folder and falls back to the English one. ShowHelpTopic splits off the anchor, then
 * either hands the path to the single THelpWindow or reports through ShowHelpNotice, which uses a
 * replaceable reporter or else a message box. The window is made on first use and held in a
 * guarded pointer, so a deleted window is rebuilt on the next call. It is translated on every
 * ShowFile and placed over its owner only when it first appears without a position of its own.
 */
#include "widgets/helpwindow.h"

#include "core/paths.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "widgets/linklabel.h"
#include "widgets/translateform.h"
#include "widgets/windowplace.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Empty means the default "Help" folder under ResourceDir(); a function-local static, so it is
// initialised on first use.
QString& HelpFolderOverride() {
    static QString folder;
    return folder;
}

// An empty function here makes ShowHelpNotice fall back to its message box.
THelpNoticeReporter& NoticeReporter() {
    static THelpNoticeReporter report;
    return report;
}

// QPointer turns null when the window is deleted, so Instance then builds a new one and
// UpdateLanguage skips it.
QPointer<THelpWindow>& TheHelpWindow() {
    static QPointer<THelpWindow> window;
    return window;
}

const QString kEnglish = QStringLiteral("English");
const QString kStartPage = QStringLiteral("index.html");

// The language's folder inside the help folder, its name matched without
// regard to case; empty when there is none.
QString LanguageHelpFolder(const QString& lang) {
    const QDir help(HelpFolder());
    // Only real subfolders are compared; with folders "english" and "German", lang "English"
    // yields the path of "english".
    const QStringList folders = help.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        if (folder.compare(lang, Qt::CaseInsensitive) == 0)
            return help.filePath(folder);
    }
    return {};
}

QString FileIn(const QString& folder, const QString& file) {
    if (folder.isEmpty())
        return {};
    // Folders and missing paths give an empty result, which callers read as "no such topic".
    const QFileInfo info(QDir(folder).filePath(file));
    return info.isFile() ? info.absoluteFilePath() : QString();
}

} // namespace

QString HelpFolder() {
    const QString& folder = HelpFolderOverride();
    return folder.isEmpty() ? QDir(ResourceDir()).filePath(QStringLiteral("Help")) : folder;
}

void SetHelpFolder(const QString& folder) {
    HelpFolderOverride() = folder;
}

QString HelpTopicFile(const QString& file) {
    // With sAppLng "German" and no German folder or file, this is empty and the English folder is
    // tried next.
    const QString own = FileIn(LanguageHelpFolder(Settings().sAppLng), file);
    return own.isEmpty() ? FileIn(LanguageHelpFolder(kEnglish), file) : own;
}

bool ShowHelpTopic(QWidget* owner, const QString& topic) {
    // "sms_error.html#codes" gives file "sms_error.html" and anchor "codes"; without '#', indexOf
    // is -1 and left(-1) keeps the whole text with no anchor; "#codes" alone opens that anchor in
    // index.html.
    const qsizetype hash = topic.indexOf(u'#');
    QString file = topic.left(hash);
    const QString anchor = hash >= 0 ? topic.mid(hash + 1) : QString();
    if (file.isEmpty())
        file = kStartPage;
    const QString path = HelpTopicFile(file);
    if (path.isEmpty()) {
        ShowHelpNotice(owner, QMessageBox::Information,
                       LangString(QStringLiteral("messages"), QStringLiteral("NoHelp"),
                                  QStringLiteral("The help file is not found.")));
        return false;
    }
    THelpWindow::Instance()->ShowFile(path, anchor, owner);
    return true;
}

void SetHelpNoticeReporter(THelpNoticeReporter report) {
    NoticeReporter() = std::move(report);
}

void ShowHelpNotice(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
    // A set reporter takes the place of the box entirely, so no modal dialog blocks a test.
    if (const THelpNoticeReporter& report = NoticeReporter()) {
        report(owner, icon, text);
        return;
    }
    QMessageBox box(icon, GetWinTitle(), text, QMessageBox::Ok, owner);
    box.exec();
}

THelpWindow* THelpWindow::Instance() {
    QPointer<THelpWindow>& window = TheHelpWindow();
    if (!window) {
        // Built without a parent; the private constructor leaves this as the only way to make one.
        window = new THelpWindow;
        // Top-level and ownerless so it outlives the view that opened it; it
        // goes with the application.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window,
                         &QObject::deleteLater);
    }
    return window;
}

void THelpWindow::UpdateLanguage() {
    if (THelpWindow* window = TheHelpWindow())
        TranslateForm(window, QStringLiteral("Help"));
}

THelpWindow::THelpWindow() : m_browser(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QStringLiteral("Velura SMS Help"));
    // Closing help must not end a program whose main window sits in the tray.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(760, 560);
    KeepWindowPlace(this, QStringLiteral("Help"));

    auto* toolbar = new QToolBar(this);
    auto* back = toolbar->addAction(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("actBack"));
    auto* forward = toolbar->addAction(QStringLiteral("Forward"));
    forward->setObjectName(QStringLiteral("actForward"));
    auto* contents = toolbar->addAction(QStringLiteral("Contents"));
    contents->setObjectName(QStringLiteral("actContents"));

    m_browser->setObjectName(QStringLiteral("txtHelp"));
    // Topics open here; web and mail links go to the desktop, with a message
    // when nothing opens them.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // Relative links such as "other.html#x" resolve against the page shown, so they stay
        // inside the same language folder.
        const QUrl url = m_browser->source().resolved(link);
        // Only regular files are read: a FIFO would hold the window for ever.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            m_browser->setSource(url);
        else if (url.isLocalFile())
            ShowHelpNotice(this, QMessageBox::Information,
                           LangString(QStringLiteral("messages"), QStringLiteral("NoHelp"),
                                      QStringLiteral("The help file is not found.")));
        else
            OpenInBrowser(this, url);
    });
    // Both start disabled; the browser enables them through backwardAvailable and forwardAvailable
    // once it has history.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(contents, &QAction::triggered, this, &THelpWindow::ShowContents);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // Each shortcut is added to the window itself, so Escape or Ctrl+W closes it from anywhere
        // inside it.
        auto* closer = new QAction(this);
        closer->setShortcut(keys);
        connect(closer, &QAction::triggered, this, &QWidget::close);
        addAction(closer);
    }

    auto* layout = new QVBoxLayout(this);
    // No margins or spacing, so toolbar and browser reach the window's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_browser);
}

void THelpWindow::ShowFile(const QString& path, const QString& anchor, QWidget* owner) {
    // Translated on every use: the language may have changed since the last.
    TranslateForm(this, QStringLiteral("Help"));
    // A saved place, or one the window had before, was set with move(); else
    // it would open in the screen's corner.
    if (!isVisible() && !testAttribute(Qt::WA_Moved))
        PlaceOver(owner ? owner->window() : nullptr);
    QUrl url = QUrl::fromLocalFile(path);
    // The fragment makes the browser scroll to the named anchor after loading the file.
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    m_browser->setSource(url);
    // Clears only the minimized flag and keeps a maximized state, so a minimized window comes back
    // as it was.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void THelpWindow::PlaceOver(const QWidget* owner) {
    // The owner's screen first, then the window's own, then the primary one; with no screen at all
    // the window is not moved.
    const QScreen* screen = owner && owner->screen() ? owner->screen() : this->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // An owner that is not visible has no useful frame, so the screen's centre is used instead.
    const QPoint centre =
        owner && owner->isVisible() ? owner->frameGeometry().center() : area.center();
    QRect place(QPoint(), frameGeometry().size());
    place.moveCenter(centre);
    // Wholly on the screen where it fits.
    place.moveLeft(std::max(area.left(), std::min(place.left(), area.right() + 1 - place.width())));
    place.moveTop(std::max(area.top(), std::min(place.top(), area.bottom() + 1 - place.height())));
    move(place.topLeft());
}

void THelpWindow::ShowContents() {
    // The start page of the language being shown, else the usual lookup.
    const QString shown = m_browser->source().toLocalFile();
    // The index.html beside the shown page, so a page from the English fallback leads to the
    // English contents.
    QString start = shown.isEmpty() ? QString() : FileIn(QFileInfo(shown).path(), kStartPage);
    if (start.isEmpty())
        start = HelpTopicFile(kStartPage);
    // With no start page anywhere, Contents does nothing.
    if (!start.isEmpty())
        ShowFile(start);
}
