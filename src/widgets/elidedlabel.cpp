/*
 * Draws a plain-text label that cuts an overlong text short with a trailing ellipsis and shows the
 * whole text as a tool tip. Elided() compares the text's width with the room inside the contents
 * rectangle. paintEvent and the tool-tip handling both use it, so a text that fits is painted and
 * tipped as a plain QLabel would.
 */
#include "widgets/elidedlabel.h"

#include "widgets/widgetmarks.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    MarkElidesOnPurpose(this);
}

QSize TElidedLabel::minimumSizeHint() const {
    // Room for a few characters and the ellipsis.
    const QSize full = QLabel::minimumSizeHint();
    // Four characters and the ellipsis, plus contents margins and margin() on both sides.
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("xxxx…")) +
                    contentsMargins().left() + contentsMargins().right() + 2 * margin();
    return {std::min(full.width(), few), full.height()};
}

bool TElidedLabel::Elided() const {
    // Elided when the text is wider than the contents rectangle less margin() at each side, e.g.
    // 120 px of text in 100 px of room.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

void TElidedLabel::paintEvent(QPaintEvent* event) {
    if (!Elided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The painted string is shortened to the same room that Elided() measures, so nothing runs
    // past the margins.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

bool TElidedLabel::event(QEvent* event) {
    // The whole text, only where part of it is hidden.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (Elided())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Handled either way, so a hidden tip also stays hidden.
        return true;
    }
    return QLabel::event(event);
}
