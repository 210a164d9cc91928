#pragma once

#include <QWidget>

class QLabel;
class TLinkLabel;

// A book view's line on its phones written the national way: what they would
// become, and the link that rewrites them. Hidden while there is nothing to say.
class TNumberHintLine : public QWidget {
public:
    explicit TNumberHintLine(QWidget* parent);

    // national empty: the line hides.
    void Show(const QString& national, const QString& writeInternational);
    void Clear() { Show(QString(), QString()); }
    TLinkLabel* link() const { return lblWriteInternational; }

private:
    QLabel* lblNationalNumbers;
    TLinkLabel* lblWriteInternational;
};
