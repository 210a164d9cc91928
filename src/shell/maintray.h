#pragma once

#include <QSystemTrayIcon>

#include <functional>

class QCloseEvent;
class QEvent;

// The notification-area icon a main window lives in: its "Open", "About" and
// "Close" menu, and what closing or minimizing the window means with a tray
// and without one.
class TMainTray : public QSystemTrayIcon {
public:
    TMainTray(QWidget* window, const std::function<void()>& showAbout);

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
