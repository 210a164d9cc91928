#include "statistics/deliverycharts.h"

#include "core/langtext.h"
#include "core/phonetext.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "widgets/linklabel.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QPieSeries>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace {

// Where a logarithmic axis of counts starts: below 1, so 1 is a bar too.
constexpr double kLogFloor = 0.5;

const TLangSection Lang("Statistics");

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
QValueAxis* WholeValueAxis(const TWholeAxis& whole) {
    auto* axis = new QValueAxis;
    axis->setRange(0, double(whole.max));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(double(whole.step));
    axis->setLabelFormat(QStringLiteral("%d"));
    return axis;
}

void AddAxes(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, qreal maxY) {
    QValueAxis* y = WholeValueAxis(WholeAxis(maxY));
    chart->addSeries(series);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

} // namespace

TDeliveryCharts::TDeliveryCharts(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlCharts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* charts = new QHBoxLayout;
    m_left = NewChartView(this);
    m_left->setObjectName(QStringLiteral("chtStatus"));
    m_right = NewChartView(this);
    m_right->setObjectName(QStringLiteral("chtOverTime"));
    // The status chart's legend names need the room.
    charts->addWidget(m_left, 3);
    charts->addWidget(m_right, 2);
    layout->addLayout(charts, 1);
    lblSaveChart = new TLinkLabel(QStringLiteral("Save chart"), this);
    lblSaveChart->setObjectName(QStringLiteral("lblSaveChart"));
    connect(lblSaveChart, &TLinkLabel::clicked, this, &TDeliveryCharts::SaveClicked);
    layout->addWidget(lblSaveChart, 0, Qt::AlignRight);
    ApplyTheme();
}

void TDeliveryCharts::Clear() {
    m_totals = {};
    m_campaignAxis = nullptr;
    Reset(m_left, {});
    Reset(m_right, {});
    m_right->show();
}

void TDeliveryCharts::ShowCampaigns(const QStringList& names, const QStringList& dates,
                                    const QList<qint64>& sent, const QList<qint64>& delivered) {
    m_totals = {};
    m_names = names;
    m_dates = dates;
    m_sent = sent;
    m_delivered = delivered;
    m_campaignAxis = nullptr;
    m_hovered = {-1, nullptr};
    m_left->setToolTip({});
    const bool logScale = CampaignChartLogScale(sent + delivered);
    QString title = Lang("ChartCampaigns", "Sent and delivered per campaign");
    if (logScale)
        title += QStringLiteral(" (") + Lang("ChartLogScale", "logarithmic scale") + u')';
    QChart* chart = Reset(m_left, title);
    // Upright labels need the height: the legend goes beside the plot.
    chart->legend()->setAlignment(Qt::AlignRight);
    auto* sentSet = new QBarSet(Lang("column04", "Sent"));
    auto* deliveredSet = new QBarSet(Lang("column05", "Delivered"));
    // A logarithmic axis has no 0: a count of 0 is a bar of no height at its
    // start. The tooltips tell the counts themselves.
    const auto bar = [logScale](qint64 count) {
        return logScale ? std::max(double(count), kLogFloor) : double(count);
    };
    qint64 top = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        sentSet->append(bar(sent.value(i)));
        deliveredSet->append(bar(delivered.value(i)));
        top = std::max({top, sent.value(i), delivered.value(i)});
    }
    auto* series = new QBarSeries;
    series->append(sentSet);
    series->append(deliveredSet);
    connect(series, &QBarSeries::hovered, this, &TDeliveryCharts::CampaignHovered);
    auto* x = new QBarCategoryAxis;
    x->append(CampaignChartLabels(names, dates));
    // Whole names: upright where they do not fit side by side.
    x->setTruncateLabels(false);
    m_campaignAxis = x;
    if (logScale) {
        auto* y = new QLogValueAxis;
        y->setBase(10);
        y->setRange(kLogFloor, std::pow(10.0, std::ceil(std::log10(double(top)))));
        y->setLabelFormat(QStringLiteral("%.0f"));
        y->setMinorTickCount(0);
        chart->addSeries(series);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
    } else {
        AddAxes(chart, series, x, qreal(top));
    }
    connect(chart, &QChart::plotAreaChanged, this, &TDeliveryCharts::FitCampaignLabels);
    Reset(m_right, {});
    m_right->hide();
    FitCampaignLabels();
}

void TDeliveryCharts::FitCampaignLabels() {
    if (m_campaignAxis == nullptr || m_names.isEmpty())
        return;
    const QFontMetrics metrics(m_campaignAxis->labelsFont());
    int widest = 0;
    for (const QString& label : m_campaignAxis->categories())
        for (const QString& line :
             QTextDocumentFragment::fromHtml(label).toPlainText().split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    const qreal room = m_left->chart()->plotArea().width() / qreal(m_names.size());
    const int angle = widest + metrics.averageCharWidth() <= room ? 0 : -90;
    if (m_campaignAxis->labelsAngle() != angle)
        m_campaignAxis->setLabelsAngle(angle);
}

void TDeliveryCharts::CampaignHovered(bool entered, int index, QBarSet* set) {
    // Leaving a bar may be told after entering the next one.
    const auto bar = std::pair(index, set);
    if (!entered && bar != m_hovered)
        return;
    m_hovered = entered ? bar : std::pair(-1, static_cast<QBarSet*>(nullptr));
    // The tooltip of the view, so it also shows where the mouse rests.
    const QString tip = entered && index >= 0 && index < m_names.size()
                            ? CampaignChartTip(m_names.at(index), m_dates.value(index),
                                               m_sent.value(index), m_delivered.value(index))
                            : QString();
    m_left->setToolTip(tip);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), tip, m_left);
}

void TDeliveryCharts::ShowDelivery(const TDeliveryTotals& totals, const QList<QPointF>& overTime) {
    m_totals = totals;
    m_campaignAxis = nullptr;
    m_left->setToolTip({});
    // A pie: its legend names every status in full, where the axis of a bar
    // chart this narrow would cut the names short.
    QChart* pie = Reset(m_left, Lang("ChartStatus", "Messages by status"));
    pie->legend()->setAlignment(Qt::AlignRight);
    QFont small = pie->legend()->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    pie->legend()->setFont(small);
    auto* series = new QPieSeries;
    series->setPieSize(0.9);
    for (int k = 0; k < dkOther; ++k) {
        const qint64 n = totals.count[size_t(k)];
        if (n > 0)
            series->append(DeliveryKindText(TDeliveryKind(k)) + u' ' + QString::number(n),
                           double(n));
    }
    pie->addSeries(series);

    QChart* line = Reset(m_right, Lang("ChartOverTime", "Delivered since sending"));
    line->legend()->hide();
    // Time in the unit its span suits, in whole steps of it.
    const TTimeAxis time = TimeAxisFor(overTime.isEmpty() ? 0 : overTime.last().x());
    auto* curve = new QLineSeries;
    for (const QPointF& point : overTime)
        curve->append(point.x() / double(time.unitSeconds), point.y());
    QValueAxis* since = WholeValueAxis(time.axis);
    since->setTitleText(time.unit);
    AddAxes(line, curve, since, overTime.isEmpty() ? 1 : overTime.last().y());
    m_right->show();
    ApplyTheme();
}

void TDeliveryCharts::ApplyTheme() {
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    for (QChartView* view : {m_left, m_right}) {
        view->chart()->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
        view->chart()->setBackgroundBrush(palette().base());
    }
}

void TDeliveryCharts::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyTheme();
}

bool TDeliveryCharts::SaveAsPng(const QString& path) {
    TSafeSaveFile file(path, TFileAccess::AsUmask);
    const QPixmap picture = grab();
    return file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit();
}

void TDeliveryCharts::SaveClicked() {
    QString path = QFileDialog::getSaveFileName(this, GetWinTitle(), {},
                                                Lang("ChartFilter", "PNG images (*.png)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    if (!SaveAsPng(path))
        QMessageBox::warning(
            this, GetWinTitle(),
            FormatLangText(LangText("PhoneBook", "ErrWriteFile", "Cannot write the file %s."),
                           {QDir::toNativeSeparators(path)}));
}
