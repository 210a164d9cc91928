/*
 * Restores a window's saved geometry from the settings store, or falls back to a share of its
 * screen. KeepWindowPlace adds an event filter owned by the window, which saves the geometry again
 * each time the program hides the window. A saved record counts only when all four keys exist, its
 * size is positive and some screen shows a grab strip of its title bar.
 */
#include "widgets/windowplace.h"

#include "core/settingsstore.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// What a window needs on screen to be dragged back: a corner of its title
// bar and a little more.
constexpr int kGrip = 48;

QScreen* ScreenOf(const QWidget* window) {
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// If any one of the four keys is missing, the whole place is discarded, so a half-written record
// never mixes saved and default values.
std::optional<QRect> SavedPlace(const QString& key) {
    const auto store = OpenSettingsStore(IsPortableMode());
    const QString names[] = {key + QStringLiteral("Left"), key + QStringLiteral("Top"),
                             key + QStringLiteral("Width"), key + QStringLiteral("Height")};
    for (const QString& name : names)
        if (!store->ValueExists(kMainSection, name))
            return std::nullopt;
    const auto read = [&](int i) { return int(store->ReadInteger(kMainSection, names[i], 0)); };
    const QRect place(read(0), read(1), read(2), read(3));
    if (place.width() <= 0 || place.height() <= 0)
        return std::nullopt;
    return place;
}

// A saved place counts only while some screen shows its top edge widely
// enough to grab: a monitor since unplugged must not hide the window.
bool OnSomeScreen(const QRect& place) {
    // The strip checked is the top kGrip pixels across the window's full width, and a screen must
    // show at least 48 by 24 of it. Example: a window at x=1900 on a 1920-wide only screen shows
    // 20 pixels and fails.
    const QRect titleBar(place.left(), place.top(), place.width(), kGrip);
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        const QRect seen = screen->availableGeometry() & titleBar;
        return seen.width() >= kGrip && seen.height() >= kGrip / 2;
    });
}

class TPlaceKeeper : public QObject {
public:
    TPlaceKeeper(QWidget* window, const QString& key) : QObject(window), m_key(key) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only non-spontaneous hides are saved, the ones the program causes with close() or
        // hide(); a hide sent by the window system, such as on minimizing, is skipped.
        if (event->type() == QEvent::Hide && !static_cast<QHideEvent*>(event)->spontaneous())
            SaveWindowPlace(static_cast<QWidget*>(watched), m_key);
        return false;
    }

private:
    QString m_key;
};

} // namespace

void RestoreWindowPlace(QWidget* window, const QString& key, double share) {
    const QSize minimum = window->minimumSize();
    if (const auto saved = SavedPlace(key); saved && OnSomeScreen(*saved)) {
        window->resize(saved->size().expandedTo(minimum));
        window->move(saved->topLeft());
        return;
    }
    const QScreen* screen = ScreenOf(window);
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    QSize size = window->size();
    if (share > 0)
        size = QSize(qRound(area.width() * share), qRound(area.height() * share));
    // The size is clamped to the available area, but the minimum wins at the end: a 900-pixel
    // minimum on an 800-pixel area still gives 900.
    size = size.expandedTo(minimum).boundedTo(area.size()).expandedTo(minimum);
    window->resize(size);
    // A dialog is placed over its owner when shown; a main window in the
    // middle of the screen.
    if (share > 0)
        window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void SaveWindowPlace(const QWidget* window, const QString& key) {
    // A maximized or full-screen window stores its normal geometry, the place it returns to, so
    // the saved size is not the screen's.
    const QRect place = window->isMaximized() || window->isFullScreen()
                            ? window->normalGeometry()
                            : QRect(window->pos(), window->size());
    if (!place.isValid())
        return;
    const auto store = OpenSettingsStore(IsPortableMode());
    store->WriteInteger(kMainSection, key + QStringLiteral("Left"), place.left());
    store->WriteInteger(kMainSection, key + QStringLiteral("Top"), place.top());
    store->WriteInteger(kMainSection, key + QStringLiteral("Width"), place.width());
    store->WriteInteger(kMainSection, key + QStringLiteral("Height"), place.height());
}

void KeepWindowPlace(QWidget* window, const QString& key, double share) {
    RestoreWindowPlace(window, key, share);
    new TPlaceKeeper(window, key);
}
