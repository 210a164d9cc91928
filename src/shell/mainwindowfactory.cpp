#include "mainwindowfactory.h"

#include "settings.h"
#include "veluralng.h"

#include <QLabel>
#include <QMainWindow>

namespace {

// Stands in for the Pro and Lite windows until they exist: it carries the
// program's title and saves the settings when it goes, as the real ones do.
class TfrmPlaceholderMain : public QMainWindow {
public:
    explicit TfrmPlaceholderMain(bool lite) {
        setObjectName(lite ? QStringLiteral("wndMain") : QStringLiteral("frmMainPro"));
        setWindowTitle(GetWinTitle());
        auto* label = new QLabel(lite ? QStringLiteral("Lite") : QStringLiteral("Pro"), this);
        label->setObjectName(QStringLiteral("lblInterface"));
        label->setAlignment(Qt::AlignCenter);
        setCentralWidget(label);
        resize(640, 420);
    }
    ~TfrmPlaceholderMain() override { Settings().SaveSettings(); }
};

} // namespace

QWidget* CreateMainWindow(quint32 iPro, bool tray) {
    Q_UNUSED(tray) // only the Lite window starts hidden in the tray
    auto* window = new TfrmPlaceholderMain(iPro == 1);
    window->show();
    return window;
}
