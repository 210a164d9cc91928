#include "linklabel.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFocusPolicy(Qt::TabFocus);
    UpdateLook();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Activate();
    QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        Activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TLinkLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        UpdateLook();
    QLabel::changeEvent(event);
}

void TLinkLabel::Activate() {
    if (!isEnabled())
        return;
    if (!m_url.isEmpty())
        QDesktopServices::openUrl(QUrl(m_url));
    Q_EMIT clicked();
}

void TLinkLabel::UpdateLook() {
    QFont f = font();
    f.setUnderline(isEnabled());
    setFont(f);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText,
               isEnabled() ? p.color(QPalette::Link) : p.color(QPalette::Disabled, QPalette::Text));
    setPalette(p);
}
