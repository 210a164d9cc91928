#include "widgets/focuslabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

TFocusLabel::TFocusLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

bool TFocusLabel::DrawsOwnText() const {
    const QString shown = text();
    if (shown.isEmpty() || wordWrap() || textFormat() == Qt::RichText || buddy() ||
        shown.contains(u'\n') || shown.contains(u'\r'))
        return false;
    return textFormat() == Qt::PlainText || !Qt::mightBeRichText(shown);
}

// As QLabel: an explicit indent, else one taken from an "x" when framed
// (the whole for the size, half for where the text goes), else none.
int TFocusLabel::Indent(bool forSize) const {
    if (indent() >= 0 || frameWidth() <= 0)
        return indent();
    const int x = fontMetrics().horizontalAdvance(u'x');
    return forSize ? x - 2 * margin() : x / 2 - margin();
}

// A plain label aligns its text by the text's own direction.
Qt::Alignment TFocusLabel::Alignment() const {
    return QStyle::visualAlignment(Direction(), alignment());
}

Qt::LayoutDirection TFocusLabel::Direction() const {
    return text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QSize TFocusLabel::sizeHint() const {
    if (!DrawsOwnText())
        return QLabel::sizeHint();
    ensurePolished();
    const Qt::Alignment align = Alignment();
    int across = 2 * margin();
    int down = 2 * margin();
    if (const int in = Indent(true); in > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            across += in;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            down += in;
    }
    // Centring left out, as QLabel does: it only rounds the box's corner.
    const int flags = int(align & ~(Qt::AlignVCenter | Qt::AlignHCenter));
    const QRect box = fontMetrics().boundingRect(0, 0, 2000, 2000, flags, text());
    const QMargins m = contentsMargins();
    return QSize(box.width() + across + m.left() + m.right(),
                 box.height() + down + m.top() + m.bottom());
}

QSize TFocusLabel::minimumSizeHint() const {
    if (!DrawsOwnText())
        return QLabel::minimumSizeHint();
    QSize size = sizeHint();
    if (sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
        size.setWidth(-1);
    if (sizePolicy().verticalPolicy() == QSizePolicy::Ignored)
        size.setHeight(-1);
    return size;
}

QRect TFocusLabel::TextRect() const {
    QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int in = Indent(false);
    if (in <= 0)
        return box;
    const Qt::Alignment align = Alignment();
    if (align & Qt::AlignLeft)
        box.setLeft(box.left() + in);
    if (align & Qt::AlignRight)
        box.setRight(box.right() - in);
    if (align & Qt::AlignTop)
        box.setTop(box.top() + in);
    if (align & Qt::AlignBottom)
        box.setBottom(box.bottom() - in);
    return box;
}

bool TFocusLabel::event(QEvent* event) {
    // QLabel makes and lays out the document when a label with focus is
    // polished; focusing it still makes one, for the keyboard.
    if (event->type() == QEvent::Polish && DrawsOwnText())
        return QFrame::event(event);
    return QLabel::event(event);
}

void TFocusLabel::paintEvent(QPaintEvent* event) {
    if (!DrawsOwnText()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const int flags =
        int(Alignment()) |
        (Direction() == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    style()->drawItemText(&painter, TextRect(), flags, palette(), isEnabled(), text(),
                          foregroundRole());
}
