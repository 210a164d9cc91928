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
    // How a text without a code shows: Normal in the normal colour, Good in
    // green and clickable (the balance), Busy in grey italics while a request
    // runs ("Sending..."), Warning in red without a link.
    enum class TTone { Normal, Good, Busy, Warning };

    // `linkName`: the object name of the "More..." link (lbWhy in the views,
    // lbMore in the phone book window); `labelName` that of the text.
    explicit TStatusLine(QWidget* parent, const QString& linkName = QStringLiteral("lbWhy"),
                         const QString& labelName = QStringLiteral("lbHintToPhoneBook"));

    // Shown in grey while there is nothing to report; without one the line hides.
    void SetHint(const QString& hint);
    // 0: the hint (or nothing); 208 leaves the line as it is; any other code
    // shows "Error:<code> <text>" in red with "More..." for its help.
    void ShowCode(int code, const QString& serviceText = {});
    // A notice without a code ("Added phones: 3").
    void ShowNotice(const QString& text, TTone tone = TTone::Normal);
    // An error told in the view's own words, with "More..." for the help of code.
    void ShowError(int code, const QString& text);
    void Clear() { ShowCode(0); }
    int code() const { return m_code; }
    // An error or a warning is shown.
    bool IsAlarm() const { return m_code != 0 || m_tone == TTone::Warning; }
    TTone tone() const { return m_tone; }
    // Bold text, for a notice that blinks to be seen.
    void SetEmphasis(bool bold);

Q_SIGNALS:
    void helpRequested(int code);
    // A Good notice was clicked.
    void noticeClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Set(int code, const QString& text, const QString& style, TTone tone);

    QLabel* lbHintToPhoneBook;
    TLinkLabel* m_link;
    QString m_hint;
    int m_code = 0;
    TTone m_tone = TTone::Normal;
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
