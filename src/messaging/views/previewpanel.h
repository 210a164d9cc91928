#pragma once

#include "core/handback.h"
#include "messaging/messagepreview.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class TLinkLabel;

// The message as the first recipients get it (up to five, one at a time with
// "<" and ">"), with each one's counter. The work runs as a long job, so a
// list of a million numbers never holds up typing; only the newest result is
// shown.
class TPreviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPanel(QWidget* parent = nullptr);

    // Runs job on a pool thread and shows what it returns, unless a newer job
    // was started meanwhile.
    void Compute(std::function<TMessagePreview()> job);
    // Nothing to preview: no message or no numbers the program sends itself.
    void ShowNothing();

    const TMessagePreview& Preview() const { return m_preview; }
    int Current() const { return m_current; }
    bool IsComputing() const { return m_running > 0; }
    void Step(int by);
    // Texts in the language now chosen.
    void Retranslate();
    // Height of the text in lines (three at first).
    void SetTextLines(int lines);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // A new preview is shown: the views take its longest count.
    void computed();

private:
    void ShowCurrent();
    void ReserveCaption();

    TMessagePreview m_preview;
    int m_current = 0;
    TLatestOnly m_latest;
    int m_running = 0;
    QLabel* lblPreviewTo;
    TLinkLabel* lblPreviewPrev;
    TLinkLabel* lblPreviewNext;
    QLabel* lblPreviewCount;
    QPlainTextEdit* mmPreview;
};
