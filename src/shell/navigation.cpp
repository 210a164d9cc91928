/*
 * Provides the navigation column's widgets. TNavEntry is a label that emits clicked on a left
 * release inside it, or on Space or Enter; it turns blue when marked, is underlined under the
 * mouse and has a dotted frame while focused. TNavGroup has a bold title bar with an arrow above
 * an entries area; a release on the bar toggles folding through an event filter, and each entry's
 * bullet forwards its click as bulletClicked. TArrowMark paints a green disc with a white
 * triangle. Groups and TRoundedPanel share one rounded, framed background.
 */
#include "shell/navigation.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal kCornerRadius = 3; // a 6-pixel corner ellipse

void PaintRounded(QWidget* widget) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1-pixel antialiased border on pixel centres inside the widget.
    path.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                        kCornerRadius);
    painter.fillPath(path, widget->palette().base());
    painter.setPen(widget->palette().color(QPalette::Mid));
    painter.drawPath(path);
}

} // namespace

TNavEntry::TNavEntry(const QString& objectName, const QString& text, QWidget* parent)
    : TFocusLabel(text, parent) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Sets the text colour explicitly from the start instead of leaving it to the style.
    SetMarked(false);
}

void TNavEntry::SetMarked(bool marked) {
    m_marked = marked;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, marked ? QColor(0, 0, 255) : QColor(Qt::black));
    setPalette(p);
}

void TNavEntry::SetUnderlined(bool on) {
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void TNavEntry::enterEvent(QEnterEvent* event) {
    SetUnderlined(true);
    QLabel::enterEvent(event);
}

void TNavEntry::leaveEvent(QEvent* event) {
    SetUnderlined(false);
    QLabel::leaveEvent(event);
}

void TNavEntry::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only inside the entry, so dragging out before releasing cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

void TNavEntry::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        // The key is consumed and not passed on to the label.
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TNavEntry::paintEvent(QPaintEvent* event) {
    TFocusLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Drawn here, not left to the style: some styles mark focus only on
    // buttons, and a link reached by Tab must show where it is.
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    // Shrunk by one so the right and bottom edges fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TNavEntry::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    // paintEvent draws the frame only while hasFocus, so a repaint is needed to draw or erase it.
    update();
}

void TNavEntry::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    update();
}

TNavGroup::TNavGroup(const QString& objectName, const QString& titleName, const QString& arrowName,
                     const QString& title, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    auto* bar = new QWidget(this);
    bar->setCursor(Qt::PointingHandCursor);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(title, bar);
    m_title->setObjectName(titleName);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_arrow = new TArrowMark(arrowName, TArrowMark::Up, bar);
    barLayout->addWidget(m_title);
    barLayout->addStretch();
    barLayout->addWidget(m_arrow);
    // The bar's own release events toggle the group; the filter watches the bar, not the title
    // label.
    bar->installEventFilter(this);
    layout->addWidget(bar);
    m_entries = new QWidget(this);
    m_entriesLayout = new QVBoxLayout(m_entries);
    m_entriesLayout->setContentsMargins(4, 0, 0, 6);
    m_entriesLayout->setSpacing(4);
    layout->addWidget(m_entries);
    // Starts unfolded, with the arrow pointing up.
    SetFolded(false);
}

void TNavGroup::AddEntry(TNavEntry* entry, const QString& bulletName) {
    auto* row = new QHBoxLayout;
    // The bullet's click carries no entry, so listeners learn only that some bullet was clicked.
    auto* bullet = new TArrowMark(bulletName, TArrowMark::Right, m_entries);
    connect(bullet, &TArrowMark::clicked, this, &TNavGroup::bulletClicked);
    // Reparented into the entries area so that folding hides the entry too.
    entry->setParent(m_entries);
    row->addWidget(bullet);
    row->addWidget(entry, 1);
    m_entriesLayout->addLayout(row);
}

void TNavGroup::SetFolded(bool folded) {
    m_folded = folded;
    m_entries->setVisible(!folded);
    m_arrow->SetDirection(folded ? TArrowMark::Down : TArrowMark::Up);
}

bool TNavGroup::eventFilter(QObject* watched, QEvent* event) {
    // m_title's parent is the bar; returning true consumes the release.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_title->parent()) {
        Toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TNavGroup::paintEvent(QPaintEvent*) {
    PaintRounded(this);
}

TArrowMark::TArrowMark(const QString& objectName, TDirection direction, QWidget* parent)
    : QWidget(parent), m_direction(direction) {
    setObjectName(objectName);
    // Fixed at the 14x14 size hint.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void TArrowMark::SetDirection(TDirection direction) {
    m_direction = direction;
    update();
}

void TArrowMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4c, 0x8c, 0x2b));
    painter.drawEllipse(r);
    const QPointF c = r.center();
    // With the 14-pixel size, r is 12 wide and a is 3.36: an up triangle spans x plus or minus
    // 3.36 around the centre, its base about 2 pixels below it and its tip about 2.7 above.
    const qreal a = r.width() * 0.28;
    QPolygonF triangle;
    switch (m_direction) {
    case Up:
        triangle << c + QPointF(-a, a * 0.6) << c + QPointF(a, a * 0.6) << c + QPointF(0, -a * 0.8);
        break;
    case Down:
        triangle << c + QPointF(-a, -a * 0.6) << c + QPointF(a, -a * 0.6)
                 << c + QPointF(0, a * 0.8);
        break;
    case Right:
        triangle << c + QPointF(-a * 0.6, -a) << c + QPointF(-a * 0.6, a)
                 << c + QPointF(a * 0.8, 0);
        break;
    }
    painter.setBrush(Qt::white);
    painter.drawPolygon(triangle);
}

void TArrowMark::mouseReleaseEvent(QMouseEvent* event) {
    // Unlike TNavEntry, this does not check that the release is inside the widget.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void TRoundedPanel::paintEvent(QPaintEvent*) {
    PaintRounded(this);
}
