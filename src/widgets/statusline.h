#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class TBusyBar;
class TLinkLabel;

// The one error line of the views: codes and texts go through the shared
// mapping of error texts, so the service's own message comes first and the
// program's text stands in only where the service sent none.
class TStatusLine : public QWidget {
    Q_OBJECT
public:
    // `linkName`: the object name of the "More..." link (lbWhy in the views,
    // lbMore in the phone book window).
    explicit TStatusLine(QWidget* parent, const QString& linkName = QStringLiteral("lbWhy"));

    // Shown in grey while there is nothing to report; without one the line hides.
    void SetHint(const QString& hint);
    // 0: the hint (or nothing); 208 leaves the line as it is; any other code
    // shows "Error:<code> <text>" in red with "More..." for its help.
    void ShowCode(int code, const QString& serviceText = {});
    // A notice in the normal colour, without a code ("Added phones: 3").
    void ShowNotice(const QString& text);
    void Clear() { ShowCode(0); }
    int code() const { return m_code; }

Q_SIGNALS:
    void helpRequested(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Set(int code, const QString& text, const QString& style);

    QLabel* lbHintToPhoneBook;
    TLinkLabel* m_link;
    QString m_hint;
    int m_code = 0;
};

// A view's waiting state: its marquee bar shows and its inputs are disabled
// until the answer has been handled.
class TBusyState {
public:
    TBusyState(TBusyBar* bar, QList<QWidget*> inputs);
    void Set(bool busy);
    bool busy() const { return m_busy; }

private:
    QPointer<TBusyBar> m_bar;
    QList<QPointer<QWidget>> m_inputs;
    bool m_busy = false;
};
