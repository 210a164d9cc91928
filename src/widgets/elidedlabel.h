#pragma once

#include <QLabel>

// A label for a value of any length (a login, a name): it takes the room the
// layout gives it, ends a text that does not fit with "…" and shows the whole
// text in its tool tip. text() is always the whole text.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool Elided() const;
};
