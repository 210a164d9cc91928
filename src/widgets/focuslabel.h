#pragma once

#include <QLabel>

// A label that takes keyboard focus (a link, a menu entry) yet lays out and
// paints a single line of plain text as a label without focus does. Qt gives a
// focusable label a text document and lays it out for every size hint and
// paint: a column of them is a good part of a window's first paint. Rich,
// wrapped or multi-line text is left to QLabel.
class TFocusLabel : public QLabel {
    Q_OBJECT
public:
    explicit TFocusLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool DrawsOwnText() const;
    // The text's box inside the contents rectangle.
    QRect TextRect() const;
    int Indent(bool forSize) const;
    Qt::Alignment Alignment() const;
    Qt::LayoutDirection Direction() const;
};
