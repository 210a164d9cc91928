#pragma once

#include <QSystemTrayIcon>

#include <functional>

class QCloseEvent;
class QEvent;
class QIcon;

// The program's icon in each size it is drawn at, 16 to 256 pixels: a window on
// a screen of two device pixels per pixel gets a picture drawn for that size,
// not a scaled one. Empty where the program's resources are not linked in.
QIcon ProgramIcon();

// The notification-area icon a main window lives in: its "Open", "About" and
// "Close" menu, and what closing or minimizing the window means with a tray
// and without one.
class TMainTray : public QSystemTrayIcon {
public:
    TMainTray(QWidget* window, const std::function<void()>& showAbout);

    // Gives the program's icon to every window (the about box too) and to the
    // tray, and shows the tray where the desktop has one.
    void ShowProgramIcon();

    void Restore();
    // Tray "Close" and the window's own quit controls: the program ends.
    void CloseForReal();
    // Whether closing the window now ends the program rather than hiding it.
    bool ClosesForReal() const;
    // The window chose to stay after a real close was asked for.
    void KeepOpen() { m_closeForReal = false; }
    // For the window's closeEvent; a window handing over to the other interface
    // closes while the program goes on.
    void WindowClosing(QCloseEvent* event, bool switching);
    // For the window's changeEvent.
    void WindowChanged(const QEvent* event);

private:
    QWidget* m_window;
    bool m_closeForReal = false;
};
