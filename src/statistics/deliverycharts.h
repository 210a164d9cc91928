#pragma once

#include "statisticsrules.h"

#include <QWidget>

class QChart;
class QChartView;
class TLinkLabel;

// Delivery at a glance, below the statistics view's lists: per campaign of the
// page (sent and delivered), or for one campaign its messages by status and the
// number delivered over time since sending. Texts follow the language, colours
// the palette (light or dark); the view works the same without it.
class TDeliveryCharts : public QWidget {
    Q_OBJECT
public:
    explicit TDeliveryCharts(QWidget* parent = nullptr);

    // One bar group per campaign, labelled by name (and date where names repeat).
    void ShowCampaigns(const QStringList& names, const QStringList& dates,
                       const QList<qint64>& sent, const QList<qint64>& delivered);
    void ShowDelivery(const TDeliveryTotals& totals, const QList<QPointF>& overTime);
    void Clear();

    // What the status chart shows, for checks against the list.
    const TDeliveryTotals& Totals() const { return m_totals; }
    // The charts as one picture, written atomically.
    bool SaveAsPng(const QString& path);

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyTheme();
    void SaveClicked();

    QChartView* m_left;
    QChartView* m_right;
    TLinkLabel* lblSaveChart;
    TDeliveryTotals m_totals;
};
