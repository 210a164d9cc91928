#pragma once

#include <QtGlobal>

class QWidget;

// The main window for the "NewInterface" setting: 1 is the Lite window, any
// other value the Pro window.
QWidget* CreateMainWindow(quint32 iPro, bool tray);
