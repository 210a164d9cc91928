// The delivery charts' drawing, a module of its own so the program maps the
// chart library only once a chart is shown.
#include "core/plugin/pluginlang.h"
#include "statistics/chartpane.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPieSeries>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>

namespace {

QChartView* NewChartView(QWidget* parent) {
    auto* view = new QChartView(new QChart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(160);
    view->chart()->setMargins(QMargins(4, 4, 4, 4));
    view->chart()->legend()->setAlignment(Qt::AlignBottom);
    return view;
}

// A fresh chart in place of the view's old one (the view owns it).
QChart* Reset(QChartView* view, const QString& title) {
    QChart* old = view->chart();
    auto* chart = new QChart;
    chart->setTheme(old->theme());
    chart->setMargins(old->margins());
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setTitle(title);
    // Two charts side by side: a screen reader tells them apart by their titles.
    view->setAccessibleName(title);
    view->setChart(chart);
    delete old;
    return chart;
}

// A value axis from 0 in whole steps: no label shows twice.
QValueAxis* WholeValueAxis(const TChartAxis& whole) {
    auto* axis = new QValueAxis;
    axis->setRange(0, double(whole.max));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(double(whole.step));
    axis->setLabelFormat(QStringLiteral("%d"));
    return axis;
}

void AddAxes(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    chart->addSeries(series);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

class TChartPane : public QWidget, public IChartPane {
public:
    TChartPane(QWidget* parent, std::function<QString(int)> tipOf)
        : QWidget(parent), m_tipOf(std::move(tipOf)) {
        auto* charts = new QHBoxLayout(this);
        charts->setContentsMargins(0, 0, 0, 0);
        m_left = NewChartView(this);
        m_left->setObjectName(QStringLiteral("chtStatus"));
        m_right = NewChartView(this);
        m_right->setObjectName(QStringLiteral("chtOverTime"));
        // The status chart's legend names need the room.
        charts->addWidget(m_left, 3);
        charts->addWidget(m_right, 2);
    }

    QWidget* Widget() override { return this; }

    void Clear() override {
        m_campaignAxis = nullptr;
        m_campaigns = 0;
        Reset(m_left, {});
        Reset(m_right, {});
        m_right->show();
    }

    void ShowCampaigns(const TCampaignBars& bars) override {
        m_campaignAxis = nullptr;
        m_campaigns = bars.labels.size();
        m_hovered = {-1, nullptr};
        m_left->setToolTip({});
        QChart* chart = Reset(m_left, bars.title);
        // Upright labels need the height: the legend goes beside the plot.
        chart->legend()->setAlignment(Qt::AlignRight);
        auto* firstSet = new QBarSet(bars.firstName);
        auto* secondSet = new QBarSet(bars.secondName);
        firstSet->append(bars.first);
        secondSet->append(bars.second);
        auto* series = new QBarSeries;
        series->append(firstSet);
        series->append(secondSet);
        connect(series, &QBarSeries::hovered, this, &TChartPane::CampaignHovered);
        auto* x = new QBarCategoryAxis;
        x->append(bars.labels);
        // Whole names: upright where they do not fit side by side.
        x->setTruncateLabels(false);
        m_campaignAxis = x;
        if (bars.logScale) {
            auto* y = new QLogValueAxis;
            y->setBase(10);
            y->setRange(bars.floor, bars.logTop);
            y->setLabelFormat(QStringLiteral("%.0f"));
            y->setMinorTickCount(0);
            AddAxes(chart, series, x, y);
        } else {
            AddAxes(chart, series, x, WholeValueAxis(bars.axis));
        }
        connect(chart, &QChart::plotAreaChanged, this, &TChartPane::FitCampaignLabels);
        Reset(m_right, {});
        m_right->hide();
        FitCampaignLabels();
    }

    void ShowDelivery(const TDeliveryPlot& plot) override {
        m_campaignAxis = nullptr;
        m_campaigns = 0;
        m_left->setToolTip({});
        // A pie: its legend names every status in full, where the axis of a bar
        // chart this narrow would cut the names short.
        QChart* pie = Reset(m_left, plot.pieTitle);
        pie->legend()->setAlignment(Qt::AlignRight);
        QFont small = pie->legend()->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        pie->legend()->setFont(small);
        auto* series = new QPieSeries;
        series->setPieSize(0.9);
        for (const auto& [label, value] : plot.slices)
            series->append(label, value);
        pie->addSeries(series);

        QChart* line = Reset(m_right, plot.lineTitle);
        line->legend()->hide();
        auto* curve = new QLineSeries;
        curve->append(plot.points);
        QValueAxis* since = WholeValueAxis(plot.timeAxis);
        since->setTitleText(plot.timeUnit);
        AddAxes(line, curve, since, WholeValueAxis(plot.countAxis));
        m_right->show();
    }

    void SetTheme(bool dark, const QBrush& background) override {
        for (QChartView* view : {m_left, m_right}) {
            view->chart()->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
            view->chart()->setBackgroundBrush(background);
        }
    }

private:
    void FitCampaignLabels() {
        if (m_campaignAxis == nullptr || m_campaigns == 0)
            return;
        const QFontMetrics metrics(m_campaignAxis->labelsFont());
        int widest = 0;
        for (const QString& label : m_campaignAxis->categories())
            for (const QString& line :
                 QTextDocumentFragment::fromHtml(label).toPlainText().split(u'\n'))
                widest = std::max(widest, metrics.horizontalAdvance(line));
        const qreal room = m_left->chart()->plotArea().width() / qreal(m_campaigns);
        const int angle = widest + metrics.averageCharWidth() <= room ? 0 : -90;
        if (m_campaignAxis->labelsAngle() != angle)
            m_campaignAxis->setLabelsAngle(angle);
    }

    void CampaignHovered(bool entered, int index, QBarSet* set) {
        // Leaving a bar may be told after entering the next one.
        const auto bar = std::pair(index, set);
        if (!entered && bar != m_hovered)
            return;
        m_hovered = entered ? bar : std::pair(-1, static_cast<QBarSet*>(nullptr));
        // The tooltip of the view, so it also shows where the mouse rests.
        const QString tip =
            entered && index >= 0 && index < m_campaigns ? m_tipOf(index) : QString();
        m_left->setToolTip(tip);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(QCursor::pos(), tip, m_left);
    }

    std::function<QString(int)> m_tipOf;
    QChartView* m_left;
    QChartView* m_right;
    // The campaigns of the bar chart, for their labels.
    QBarCategoryAxis* m_campaignAxis = nullptr;
    qsizetype m_campaigns = 0;
    std::pair<int, QBarSet*> m_hovered{-1, nullptr};
};

IChartPane* Create(QWidget* parent, std::function<QString(int)> tipOf) {
    return new TChartPane(parent, std::move(tipOf));
}

const TChartsPlugin kTable = {&Create};

} // namespace

extern "C" Q_DECL_EXPORT const void* VeluraPlugin(int version, const TPluginHost* host) {
    SetPluginHost(host);
    return version == TChartsPlugin::kVersion ? &kTable : nullptr;
}
