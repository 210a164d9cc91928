#include "mainwindowfactory.h"

#include "mainpro.h"
#include "settings.h"
#include "veluralng.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>

namespace {

// Stands in for the Lite window until it exists: it carries the program's
// title and saves the settings when it goes, as the real one does.
class TwndMainPlaceholder : public QMainWindow {
public:
    TwndMainPlaceholder() {
        setObjectName(QStringLiteral("wndMain"));
        setWindowTitle(GetWinTitle());
        auto* label = new QLabel(QStringLiteral("Lite"), this);
        label->setObjectName(QStringLiteral("lblInterface"));
        label->setAlignment(Qt::AlignCenter);
        setCentralWidget(label);
        resize(420, 320);
    }
    ~TwndMainPlaceholder() override { Settings().SaveSettings(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        QCoreApplication::exit(0);
    }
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
