/*
 * Makes the program's icon from PNG resources and the tray icon that a main window hides in. The
 * icon engine picks the smallest stored side that covers a request, reads that file once, scales
 * it down to fit and lets the style shade it for modes other than Normal. The tray owns the Open,
 * About and Close menu, and it restores the window on a click or a double click. The window passes
 * its close and change events to WindowClosing and WindowChanged. CloseForReal sets the flag that
 * ClosesForReal reads, and only then closes the window, so WindowClosing ends the program.
 */
#include "shell/maintray.h"

#include "core/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <map>

namespace {

// Ascending order matters: pixmap takes the first side at least as large as the request.
constexpr int kIconSides[] = {16, 22, 24, 32, 48, 64, 128, 256};

QString IconFile(int side) {
    return QStringLiteral(":/icons/velura-sms-%1.png").arg(side);
}

// Each size is read when first drawn, and read as PNG outright: a reader left
// to find the format asks every image plugin and so loads them all.
class TProgramIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // Requests larger than every side fall back to 256; a 20x20 request takes the 22 file and
        // scales it to 20x20.
        int side = kIconSides[std::size(kIconSides) - 1];
        for (const int candidate : kIconSides) {
            if (candidate >= std::max(size.width(), size.height())) {
                side = candidate;
                break;
            }
        }
        // operator[] inserts a null pixmap on first use; a file that fails to read stays null and
        // is read again on the next request.
        QPixmap& read = m_read[side];
        if (read.isNull()) {
            QImageReader reader(IconFile(side), "png");
            reader.setAutoDetectImageFormat(false);
            read = QPixmap::fromImage(reader.read());
        }
        // Scaled down only, as the largest picture is the sharpest there is.
        const QSize target = size.boundedTo(read.size());
        // A null pixmap is returned as it is, since there is nothing to scale.
        QPixmap shown = read.size() == target || read.isNull()
                            ? read
                            : read.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            const QStyleOption option;
            shown = QApplication::style()->generatedIconPixmap(mode, shown, &option);
        }
        return shown;
    }
    // Always square, and never larger than the largest stored side: 300x200 gives 200x200.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side =
            std::min({size.width(), size.height(), kIconSides[std::size(kIconSides) - 1]});
        return {side, side};
    }
    // Works in device pixels: a 16x16 rect at ratio 2 asks for 32x32 and gets the 32 file rather
    // than an enlarged 16.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatio();
        QPixmap shown = pixmap(rect.size() * ratio, mode, state);
        shown.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, shown);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int side : kIconSides)
            sizes.append(QSize(side, side));
        return sizes;
    }
    QIconEngine* clone() const override { return new TProgramIconEngine(*this); }

private:
    std::map<int, QPixmap> m_read; // by side
};

} // namespace

// If any one of the eight files is missing, the result is an empty icon and ShowProgramIcon falls
// back to a style icon.
QIcon ProgramIcon() {
    for (const int side : kIconSides) {
        if (!QFile::exists(IconFile(side)))
            return {};
    }
    return QIcon(new TProgramIconEngine);
}

TMainTray::TMainTray(QWidget* window, const std::function<void()>& showAbout)
    : QSystemTrayIcon(window), m_window(window) {
    setObjectName(QStringLiteral("tray"));
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("pmTray"));
    auto* open = menu->addAction(QStringLiteral("Open"), this, &TMainTray::Restore);
    open->setObjectName(QStringLiteral("mOpen"));
    menu->setDefaultAction(open);
    // Brings the window back before the About box is shown.
    auto* about = menu->addAction(QStringLiteral("About"), this, [this, showAbout] {
        Restore();
        showAbout();
    });
    about->setObjectName(QStringLiteral("mAbout"));
    menu->addSeparator();
    auto* close = menu->addAction(QStringLiteral("Close"), this, &TMainTray::CloseForReal);
    close->setObjectName(QStringLiteral("mClose"));
    setContextMenu(menu);
    // Only single and double clicks restore; a context click just opens the menu.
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
    // Clears only the minimized bit, so a maximized window comes back maximized.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->raise();
    m_window->activateWindow();
}

void TMainTray::CloseForReal() {
    m_closeForReal = true;
    m_window->close();
}

// isVisible is false when show was never called, because there was no system tray.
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
    // The close is refused and the window hides; the tray's Open brings it back.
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
