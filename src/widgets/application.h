#pragma once

#include <QString>

#include <functional>

class QWidget;

// Creates the main window: iPro 1 is the Lite window, anything else Pro.
// tray: started with "--tray".
using TMainWindowFactory = std::function<QWidget*(quint32 iPro, bool tray)>;

// The window a later start brings to the front; the Pro window hands over to
// the Lite window when the user switches.
QWidget* MainWindow();
void SetMainWindow(QWidget* window);

// Runs once the application object exists, before the settings are loaded;
// false ends the program (it has told the user why).
using TStartStep = std::function<bool()>;

// The start-up sequence; returns the process exit code.
int RunApplication(int argc, char* argv[], const TMainWindowFactory& createMainWindow,
                   const TStartStep& beforeSettings = {});

// The built-in sandbox, for a run started without it: the executable sets how
// to start it; the settings dialog offers it while the service address is not
// set. Starting it points this run at the sandbox and loads the sandbox run's
// own settings (the demo account). False when it is not on offer or failed.
void SetBuiltInSandboxStarter(TStartStep start);
bool BuiltInSandboxOffered();
bool StartBuiltInSandboxNow();
