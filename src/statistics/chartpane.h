#pragma once

#include <QBrush>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QWidget;

// What the delivery charts module draws. Charts pull in a large library of
// their own, so the module is loaded when the first chart is made (see
// core/plugins.h); the texts and axis steps are worked out by the caller, and
// the module only draws them.

struct TChartAxis {
    qint64 step = 1;
    qint64 max = 1;
};

// One bar group per campaign, two bars each (sent and delivered).
struct TCampaignBars {
    QString title;
    QStringList labels;
    QString firstName, secondName;
    QList<double> first, second;
    // A logarithmic axis from `floor` to `logTop` in place of `axis`.
    bool logScale = false;
    double floor = 0.5;
    double logTop = 1;
    TChartAxis axis;
};

// Messages by status (a pie) and the number delivered over time (a line).
struct TDeliveryPlot {
    QString pieTitle;
    QList<std::pair<QString, double>> slices;
    QString lineTitle;
    QList<QPointF> points; // x already in the unit of timeAxis
    QString timeUnit;
    TChartAxis timeAxis, countAxis;
};

// Two chart views side by side: chtStatus (campaigns or statuses) and
// chtOverTime.
class IChartPane {
public:
    virtual ~IChartPane() = default;
    virtual QWidget* Widget() = 0;
    virtual void Clear() = 0;
    virtual void ShowCampaigns(const TCampaignBars& bars) = 0;
    virtual void ShowDelivery(const TDeliveryPlot& plot) = 0;
    virtual void SetTheme(bool dark, const QBrush& background) = 0;
};

// The module's table. tipOf gives the tooltip of a campaign's bars by index.
struct TChartsPlugin {
    static constexpr const char* kPlugin = "velura-charts";
    static constexpr int kVersion = 1;
    // The pane is a child of parent and deleted with it.
    IChartPane* (*create)(QWidget* parent, std::function<QString(int index)> tipOf);
};
