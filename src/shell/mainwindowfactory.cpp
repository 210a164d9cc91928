#include "mainwindowfactory.h"

#include "application.h"
#include "errorhelp.h"
#include "mainpro.h"
#include "phonebookwindow.h"
#include "reportwindow.h"
#include "sentlist.h"
#include "settings.h"
#include "settingsdialog.h"
#include "veluralng.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Stands in for the Lite window until it exists: it carries the program's
// title, owns the sent message list, opens the phone book and the report, leads
// back to the settings (where the Pro interface can be chosen again) and saves
// the settings when it goes, as the real one does.
class TwndMainPlaceholder : public QMainWindow {
public:
    TwndMainPlaceholder() {
        setObjectName(QStringLiteral("wndMain"));
        setWindowTitle(GetWinTitle());
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        auto* label = new QLabel(QStringLiteral("Lite"), central);
        label->setObjectName(QStringLiteral("lblInterface"));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 1);
        const QString section = QStringLiteral("main");
        for (const auto& [name, text, slot] :
             {std::tuple{"lbPhoneBook", "Phone book", &TwndMainPlaceholder::OpenPhoneBook},
              std::tuple{"lbReport", "Report", &TwndMainPlaceholder::OpenReport},
              std::tuple{"lbSettings", "Settings", &TwndMainPlaceholder::OpenSettings}}) {
            auto* button = new QPushButton(
                LangString(section, QString::fromLatin1(name), QString::fromLatin1(text)), central);
            button->setObjectName(QString::fromLatin1(name));
            connect(button, &QPushButton::clicked, this, slot);
            layout->addWidget(button);
        }
        setCentralWidget(central);
        resize(420, 320);
        LoadList();
    }
    ~TwndMainPlaceholder() override {
        SaveList();
        Settings().SaveSettings();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (!m_switching)
            QCoreApplication::exit(0);
    }

private:
    void LoadList() {
        m_lsSMSID.List_Clear();
        m_login = Settings().sName;
        if (!m_login.isEmpty())
            m_lsSMSID.List_LoadFrom(SentListFilePath(m_login));
    }
    void SaveList() {
        if (!m_login.isEmpty())
            m_lsSMSID.List_SaveTo(SentListFilePath(m_login));
    }

    void OpenPhoneBook() {
        const TSettings& s = Settings();
        TfPhoneBook window({}, m_book, this);
        window.m_strLogin = s.sName;
        window.m_strPassword = s.sPassword;
        window.m_iWidthPhoneCol = m_widthPhoneCol;
        connect(&window, &TfPhoneBook::errorHelpRequested, this,
                [&window](int code) { ShowErrorHelpForCode(&window, code); });
        window.exec();
        m_widthPhoneCol = window.m_iWidthPhoneCol;
        QStringList save, send, books;
        window.GetPhoneBook(save, send, m_book, books);
    }

    void OpenReport() {
        if (m_lsSMSID.List_GetCount() == 0)
            return;
        const TSettings& s = Settings();
        TwndReport window(&m_lsSMSID, this);
        window.strLogin = s.sName;
        window.strPassword = s.sPassword;
        window.strLanguage = s.sAppLng;
        window.nPause = s.iPause;
        window.m_strUserTimeZone = s.sTimeZone;
        window.strListFile = SentListFilePath(m_login);
        connect(&window, &TwndReport::errorHelpRequested, this,
                [&window](int code) { ShowErrorHelpForCode(&window, code); });
        window.Open();
    }

    void OpenSettings() {
        TwndSettings dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (Settings().sName != m_login) {
            SaveList();
            LoadList();
        }
        if (Settings().iPro == 1)
            return;
        m_switching = true;
        SetMainWindow(CreateMainWindow(0, false));
        close();
    }

    TListSMSID m_lsSMSID;
    QString m_login;
    QString m_book;
    int m_widthPhoneCol = 0;
    bool m_switching = false;
};

} // namespace

QWidget* CreateMainWindow(quint32 iPro, bool tray) {
    QMainWindow* window = nullptr;
    if (iPro == 1) {
        Q_UNUSED(tray) // the Lite window will start hidden in the tray with it
        window = new TwndMainPlaceholder;
    } else {
        window = new TfrmMainPro;
    }
    window->show();
    return window;
}
