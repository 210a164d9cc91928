/*
 * Attaches a self-deleting helper to watched. The helper runs a step once, after watched's first
 * paint or after a two-second timer, whichever comes first. As watched's child, the helper and its
 * pending step go away with watched.
 */
#include "core/afterfirstpaint.h"

#include <QEvent>
#include <QTimer>

#include <utility>

namespace {

class TAfterFirstPaint : public QObject {
public:
    TAfterFirstPaint(QObject* watched, std::function<void()> step)
        : QObject(watched), m_step(std::move(step)) {
        watched->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, [this] { Run(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Queued: the paint itself comes first.
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                this, [this] { Run(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kLatestMs = 2000;

    void Run() {
        if (!m_step)
            return;
        parent()->removeEventFilter(this);
        // exchange empties m_step before calling it. The other trigger, or any later paint, then
        // finds it empty at the check above and returns.
        std::exchange(m_step, {})();
        deleteLater();
    }

    std::function<void()> m_step;
};

} // namespace

void RunAfterFirstPaint(QObject* watched, std::function<void()> step) {
    new TAfterFirstPaint(watched, std::move(step));
}
