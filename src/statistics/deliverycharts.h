#pragma once

#include "statistics/statisticsrules.h"

#include <QWidget>

class IChartPane;
class TLinkLabel;

// Delivery at a glance, below the statistics view's lists: per campaign of the
// page (sent and delivered), or for one campaign its messages by status and the
// number delivered over time since sending. Texts follow the language, colours
// the palette (light or dark); the view works the same without it. The drawing
// is a module loaded with the first chart; without it a line says so.
class TDeliveryCharts : public QWidget {
    Q_OBJECT
public:
    explicit TDeliveryCharts(QWidget* parent = nullptr);

    // One bar group per campaign, labelled by its whole name and start, the
    // labels turned upright where they do not fit side by side; hovering a bar
    // tells the campaign's counts. Counts far apart go on a logarithmic axis,
    // so a small one stays in sight beside a large one.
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

    IChartPane* m_pane = nullptr; // null when the module is missing
    TLinkLabel* lblSaveChart;
    TDeliveryTotals m_totals;
    // The campaigns of the bar chart, for its tooltips.
    QStringList m_names, m_dates;
    QList<qint64> m_sent, m_delivered;
};
