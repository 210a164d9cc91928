#pragma once

#include "widgets/focuslabel.h"

#include <QLabel>
#include <QWidget>

class QVBoxLayout;

// An entry of the navigation column: underlined under the mouse, blue while
// its view is the visible one, framed while it has the keyboard focus.
class TNavEntry : public TFocusLabel {
    Q_OBJECT
    Q_CLASSINFO("VeluraLangKind", "QLabel")
public:
    TNavEntry(const QString& objectName, const QString& text, QWidget* parent);
    void SetMarked(bool marked);
    bool IsMarked() const { return m_marked; }

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SetUnderlined(bool on);
    bool m_marked = false;
};

// A small painted arrow: group titles (up/down) and entry bullets (right).
// Painted rather than loaded, so showing the column reads no image files.
class TArrowMark : public QWidget {
    Q_OBJECT
public:
    enum TDirection { Up, Down, Right };
    TArrowMark(const QString& objectName, TDirection direction, QWidget* parent);
    void SetDirection(TDirection direction);
    QSize sizeHint() const override { return {14, 14}; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TDirection m_direction;
};

// A foldable group of entries with a title bar and an arrow, drawn with
// rounded corners.
class TNavGroup : public QWidget {
    Q_OBJECT
public:
    TNavGroup(const QString& objectName, const QString& titleName, const QString& arrowName,
              const QString& title, QWidget* parent);
    // Adds an entry with its bullet image; a click on the bullet emits bulletClicked.
    void AddEntry(TNavEntry* entry, const QString& bulletName);
    void SetFolded(bool folded);
    bool IsFolded() const { return m_folded; }
    void Toggle() { SetFolded(!m_folded); }

Q_SIGNALS:
    void bulletClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_title;
    TArrowMark* m_arrow;
    QWidget* m_entries;
    QVBoxLayout* m_entriesLayout;
    bool m_folded = false;
};

// A panel with the rounded frame of the navigation column.
class TRoundedPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
