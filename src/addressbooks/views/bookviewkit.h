#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TBusyBar;
class TLinkLabel;
class TStatusLine;

// Rules and small parts the address book, phone list and exceptions views share.

// The search field's text: when the trimmed text is not empty, its digits, at
// most 14; else the text as it is.
QString SearchDigits(const QString& text);
// The add-phones dialog's phone field: only blanks, "(", ")", "-" and digits,
// nothing after the fourteenth digit; an all-blank text stays.
QString TypedPhoneText(const QString& text);
// Lines of a multi-line text (CR LF, LF or CR); a last empty line is dropped.
QStringList TextLines(const QString& text);

// "Added phones: <count>", told in a view's status line.
QString AddedPhonesText(qsizetype count);

// The "Update" link's ten-second lock after a load: counts "Update(9)" down to
// "Update(0)" with the link disabled, then enables the plain caption.
class TUpdateCountdown : public QObject {
    Q_OBJECT
public:
    TUpdateCountdown(TLinkLabel* label, QObject* parent);
    // A load starts: the link is disabled and the time since the load is 0.
    void Restart();
    void Stop();
    int elapsedMs() const { return m_elapsed; }

private:
    void Tick();

    TLinkLabel* m_label;
    QTimer* tmUpdate;
    int m_elapsed = 0;
};

// The frame the three book views share below their grid: the busy bar
// (hidden), the bulk bar where the view has one, the status line and the row
// of buttons that ends with the footer.
struct TGridFrame {
    TBusyBar* bar = nullptr;       // prbProgress
    TStatusLine* status = nullptr; // its "More..." link is lbWhy
    QWidget* bottom = nullptr;     // pnlBottom: the view makes its buttons on it
    QLabel* footer = nullptr;      // lblFooter
    // The buttons made on bottom, in their order before the footer.
    void AddButtons(const QList<QWidget*>& buttons) const;
};
TGridFrame AddGridFrame(QWidget* view, QBoxLayout* layout, QWidget* bulk = nullptr);

// A small edit dialog's last row: OK (btnOk) and Cancel (btnCancel) at its right.
void AddOkCancelRow(QWidget* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);
