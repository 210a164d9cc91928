#include "shell/maintray.h"

#include "core/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QWidget>

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/velura-sms-%1.png").arg(size), QSize(size, size));
    return icon;
}

TMainTray::TMainTray(QWidget* window, const std::function<void()>& showAbout)
    : QSystemTrayIcon(window), m_window(window) {
    setObjectName(QStringLiteral("tray"));
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("pmTray"));
    auto* open = menu->addAction(QStringLiteral("Open"), this, &TMainTray::Restore);
    open->setObjectName(QStringLiteral("mOpen"));
    menu->setDefaultAction(open);
    auto* about = menu->addAction(QStringLiteral("About"), this, [this, showAbout] {
        Restore();
        showAbout();
    });
    about->setObjectName(QStringLiteral("mAbout"));
    menu->addSeparator();
    auto* close = menu->addAction(QStringLiteral("Close"), this, &TMainTray::CloseForReal);
    close->setObjectName(QStringLiteral("mClose"));
    setContextMenu(menu);
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == DoubleClick || reason == Trigger)
            Restore();
    });
}

void TMainTray::ShowProgramIcon() {
    if (const QIcon icon = ProgramIcon(); !icon.isNull())
        QApplication::setWindowIcon(icon);
    // The tray needs some icon to show at all.
    setIcon(QApplication::windowIcon().isNull()
                ? m_window->style()->standardIcon(QStyle::SP_ComputerIcon)
                : QApplication::windowIcon());
    if (QSystemTrayIcon::isSystemTrayAvailable())
        show();
}

void TMainTray::Restore() {
    m_window->show();
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->raise();
    m_window->activateWindow();
}

void TMainTray::CloseForReal() {
    m_closeForReal = true;
    m_window->close();
}

bool TMainTray::ClosesForReal() const {
    // Only a tray gives a way back to a hidden window; without one, closing
    // ends the program.
    return m_closeForReal || !Settings().bMinimize2Tray || !isVisible();
}

void TMainTray::WindowClosing(QCloseEvent* event, bool switching) {
    if (switching) {
        hide();
        event->accept();
        return;
    }
    if (!ClosesForReal()) {
        event->ignore();
        m_window->hide();
        return;
    }
    hide();
    event->accept();
    // exit, not quit: quit would first ask every window to close again.
    QCoreApplication::exit(0);
}

void TMainTray::WindowChanged(const QEvent* event) {
    // Minimized, the window leaves the task bar and waits in the tray.
    if (event->type() == QEvent::WindowStateChange && m_window->isMinimized() && isVisible())
        QTimer::singleShot(0, m_window, &QWidget::hide);
}
