#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>

class QTextBrowser;

// Help is HTML: one folder per language (named like the language) inside the
// help folder, each holding the topic files and index.html, the start page.

// The help folder: "Help" in ResourceDir() unless set here; an empty
// folder restores that default.
QString HelpFolder();
void SetHelpFolder(const QString& folder);

// Path of a topic file ("sms_error.html") in the folder of the current
// language (Settings().sAppLng, matched without regard to case), else in the
// English one; empty when neither has it.
QString HelpTopicFile(const QString& file);

// Opens topic "file#anchor" ("" is the start page) in the help window, or
// tells the user that there is no help ("NoHelp"). True when a topic opened.
bool ShowHelpTopic(QWidget* owner, const QString& topic);

// The messages help shows instead of a topic. By default a message box with
// the program's caption; tests set their own receiver, an empty function
// restores the default.
using THelpNoticeReporter =
    std::function<void(QWidget* owner, QMessageBox::Icon icon, const QString& text)>;
void SetHelpNoticeReporter(THelpNoticeReporter report);
void ShowHelpNotice(QWidget* owner, QMessageBox::Icon icon, const QString& text);

// The program's help viewer: one window, reused for every topic. Links between
// topics open in it; web and mail links go to the desktop's handlers.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    // The window, created on first use.
    static THelpWindow* Instance();
    // Translates the window when it exists; called on a language switch.
    static void UpdateLanguage();

    // Shows the file at the anchor (its start when empty) and raises the window.
    // Shown for the first time without a saved place, it is centred over the
    // owner's window, or on the screen without an owner.
    void ShowFile(const QString& path, const QString& anchor = {}, QWidget* owner = nullptr);

    QTextBrowser* Browser() const { return m_browser; }

private:
    THelpWindow();
    void ShowContents();
    void PlaceOver(const QWidget* owner);

    QTextBrowser* m_browser;
};
