#pragma once

#include <QProgressBar>

// The marquee bar a view shows while it waits for an answer.
class TBusyBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TBusyBar(QWidget* parent = nullptr);
};
