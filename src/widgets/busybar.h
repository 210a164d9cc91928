#pragma once

#include <QProgressBar>
#include <QSet>

// The marquee bar a view shows while it waits for an answer.
class TBusyBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TBusyBar(QWidget* parent = nullptr);

    // Shown while any holder waits: a view with two lists shares one bar.
    void Hold(const void* holder, bool busy);

private:
    QSet<const void*> m_holders;
};
