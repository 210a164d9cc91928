/*
 * Opens addresses in the desktop browser and provides a label that acts as a link. OpenInBrowser
 * mutes Qt's log while asking the desktop to open the address; on failure it shows a warning that
 * includes the address unless it is secret. TLinkLabel turns a left click inside it, or Space,
 * Return or Enter, into Activate, which opens its URL if one is set and emits clicked. Whenever it
 * is enabled or disabled it restyles itself.
 */
#include "widgets/linklabel.h"

#include "core/veluralng.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QUrl>

namespace {

// Discards every message while it is installed.
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

bool OpenInBrowser(QWidget* owner, const QUrl& url, bool secret) {
    // Qt prints the whole address when no browser is found; a login link's
    // one-time code must not reach the terminal.
    const QtMessageHandler previous = qInstallMessageHandler(Silent);
    const bool opened = QDesktopServices::openUrl(url);
    // Restored at once, so only this one call is muted.
    qInstallMessageHandler(previous);
    if (opened)
        return true;
    const QString text =
        secret ? LangString(QStringLiteral("Program"), QStringLiteral("NoBrowserSecret"),
                            QStringLiteral("No web browser could be opened. Set a default web "
                                           "browser for your desktop and try again."))
               : LangString(QStringLiteral("Program"), QStringLiteral("NoBrowser"),
                            QStringLiteral("No web browser could be opened. Open this address "
                                           "in your browser:\r\n%1"))
                     .arg(url.toString());
    QMessageBox box(QMessageBox::Warning, GetWinTitle(), text, QMessageBox::Ok, owner);
    // Lets the user select and copy the shown address.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
    return false;
}

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : TFocusLabel(text, parent) {
    // Tab reaches it, but a mouse click does not give it focus.
    setFocusPolicy(Qt::TabFocus);
    UpdateLook();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the label cancels the click, as with buttons.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Activate();
    QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        Activate();
        // Consumed here, so Enter does not also reach a dialog's default button.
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
    // The address opens first; clicked is emitted even with no URL or when no browser opened.
    if (!m_url.isEmpty())
        OpenInBrowser(this, QUrl(m_url), m_secret);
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
