#include "mainwindowfactory.h"

#include "mainpro.h"
#include "wndmain.h"

QWidget* CreateMainWindow(quint32 iPro, bool tray) {
    if (iPro == 1) {
        auto* lite = new TwndMain(tray);
        lite->ShowAtStart();
        return lite;
    }
    auto* pro = new TfrmMainPro;
    pro->show();
    return pro;
}
