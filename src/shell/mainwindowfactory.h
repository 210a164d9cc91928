#pragma once

#include <QtGlobal>

class QWidget;

// The main window for the "NewInterface" setting: 1 is the Lite window, any
// other value the Pro window. Shown; the one window that runs the program
// (the Lite window when the first-start settings of the Pro window chose it).
QWidget* CreateMainWindow(quint32 iPro, bool tray);
