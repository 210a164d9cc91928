#include "shell/mainwindowfactory.h"

#include "shell/mainpro.h"
#include "shell/wndmain.h"
#include "widgets/application.h"

QWidget* CreateMainWindow(quint32 iPro, bool tray) {
    if (iPro == 1) {
        auto* lite = new TwndMain(tray);
        lite->ShowAtStart();
        return lite;
    }
    auto* pro = new TfrmMainPro;
    // The first-start settings may already have chosen the Lite window: that
    // one runs the program, and this one goes before it was ever shown.
    if (pro->HandedOver()) {
        QWidget* lite = MainWindow();
        delete pro;
        return lite;
    }
    pro->show();
    return pro;
}
