/*
 * Fills the delivery charts panel. The constructor loads the charts module through
 * LoadPluginTable; if it loads, the raw counts and times are turned into the TCampaignBars and
 * TDeliveryPlot that the module's pane draws, and if it does not, a wrapped label says chart
 * support is missing and the save link stays hidden. Campaign names, dates and counts are kept so
 * the pane's tooltip callback can describe a hovered bar by its index. The totals last shown are
 * kept for Totals(), and the pane's theme follows the widget's palette.
 */
#include "statistics/deliverycharts.h"

#include "core/langtext.h"
#include "core/phonetext.h"
#include "core/plugins.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "statistics/chartpane.h"
#include "widgets/linklabel.h"
#include "widgets/named.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Where a logarithmic axis of counts starts: below 1, so 1 is a bar too.
constexpr double kLogFloor = 0.5;

const TLangSection Lang("Statistics");

// Copies the step and maximum of a whole-number axis, field by field, into the form the module
// takes.
TChartAxis ChartAxis(const TWholeAxis& whole) {
    return {whole.step, whole.max};
}

} // namespace

TDeliveryCharts::TDeliveryCharts(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlCharts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QString error;
    if (const auto* charts = LoadPluginTable<TChartsPlugin>(&error)) {
        // Names are read with at(); dates, sent and delivered use value(), so a shorter list gives
        // an empty text or 0 for an index past its end.
        m_pane = charts->create(this, [this](int index) {
            return CampaignChartTip(m_names.at(index), m_dates.value(index), m_sent.value(index),
                                    m_delivered.value(index));
        });
        layout->addWidget(m_pane->Widget(), 1);
    } else {
        auto* missing =
            Named(new QLabel(PluginMissingText(Lang("ChartSupport", "Chart support"), error), this),
                  "lblChartsMissing");
        missing->setWordWrap(true);
        missing->setAlignment(Qt::AlignCenter);
        layout->addWidget(missing, 1);
    }
    lblSaveChart = new TLinkLabel(QStringLiteral("Save chart"), this);
    lblSaveChart->setObjectName(QStringLiteral("lblSaveChart"));
    // The link shows only when the module loaded and a pane exists.
    lblSaveChart->setVisible(m_pane != nullptr);
    connect(lblSaveChart, &TLinkLabel::clicked, this, &TDeliveryCharts::SaveClicked);
    layout->addWidget(lblSaveChart, 0, Qt::AlignRight);
    // Sets the theme from the palette the widget has at construction; changeEvent keeps it in step
    // after that.
    ApplyTheme();
}

void TDeliveryCharts::Clear() {
    m_totals = {};
    if (m_pane)
        m_pane->Clear();
}

void TDeliveryCharts::ShowCampaigns(const QStringList& names, const QStringList& dates,
                                    const QList<qint64>& sent, const QList<qint64>& delivered) {
    // Status totals belong to the single-campaign view and are reset here; the campaign lists are
    // stored even without a pane.
    m_totals = {};
    m_names = names;
    m_dates = dates;
    m_sent = sent;
    m_delivered = delivered;
    if (m_pane == nullptr)
        return;
    TCampaignBars bars;
    bars.logScale = CampaignChartLogScale(sent + delivered);
    bars.title = Lang("ChartCampaigns", "Sent and delivered per campaign");
    if (bars.logScale)
        bars.title += QStringLiteral(" (") + Lang("ChartLogScale", "logarithmic scale") + u')';
    bars.firstName = Lang("column04", "Sent");
    bars.secondName = Lang("column05", "Delivered");
    // A logarithmic axis has no 0: a count of 0 is a bar of no height at its
    // start. The tooltips tell the counts themselves.
    const auto bar = [&bars](qint64 count) {
        // On a logarithmic axis a count of 0 becomes the floor 0.5, a bar of no height, while 7
        // stays 7; on a linear axis every count passes through unchanged.
        return bars.logScale ? std::max(double(count), kLogFloor) : double(count);
    };
    qint64 top = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        bars.first.append(bar(sent.value(i)));
        bars.second.append(bar(delivered.value(i)));
        // top is the largest count in either list; value() gives 0 for an index past a shorter
        // list.
        top = std::max({top, sent.value(i), delivered.value(i)});
    }
    bars.labels = CampaignChartLabels(names, dates);
    bars.floor = kLogFloor;
    // The logarithmic axis ends at the next power of ten at or above top. For top 4200, log10 is
    // about 3.62, its ceiling 4, so logTop is 10000; top 1000 stays 1000.
    bars.logTop = std::pow(10.0, std::ceil(std::log10(double(top))));
    // The linear axis, used when logScale is false, runs in whole steps up to top.
    bars.axis = ChartAxis(WholeAxis(qreal(top)));
    m_pane->ShowCampaigns(bars);
}

void TDeliveryCharts::ShowDelivery(const TDeliveryTotals& totals, const QList<QPointF>& overTime) {
    m_totals = totals;
    if (m_pane == nullptr)
        return;
    TDeliveryPlot plot;
    plot.pieTitle = Lang("ChartStatus", "Messages by status");
    // Every kind below dkOther with at least one message becomes a slice, labelled with the kind's
    // text followed by its count.
    for (int k = 0; k < dkOther; ++k) {
        const qint64 n = totals.count[size_t(k)];
        if (n > 0)
            plot.slices.append(
                {DeliveryKindText(TDeliveryKind(k)) + u' ' + QString::number(n), double(n)});
    }
    plot.lineTitle = Lang("ChartOverTime", "Delivered since sending");
    // Time in the unit its span suits, in whole steps of it.
    const TTimeAxis time = TimeAxisFor(overTime.isEmpty() ? 0 : overTime.last().x());
    for (const QPointF& point : overTime)
        plot.points.append({point.x() / double(time.unitSeconds), point.y()});
    plot.timeUnit = time.unit;
    plot.timeAxis = ChartAxis(time.axis);
    // The count axis runs to the last point's y, or to 1 when there are no points.
    plot.countAxis = ChartAxis(WholeAxis(overTime.isEmpty() ? 1 : overTime.last().y()));
    m_pane->ShowDelivery(plot);
    // The pane replaces its charts for each plot, so the theme and background brush are set again
    // on the new ones.
    ApplyTheme();
}

void TDeliveryCharts::ApplyTheme() {
    if (m_pane)
        m_pane->SetTheme(palette().color(QPalette::Window).lightness() < 128, palette().base());
}

void TDeliveryCharts::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyTheme();
}

bool TDeliveryCharts::SaveAsPng(const QString& path) {
    // The && chain stops at the first failing step, and commit() is reached only after the picture
    // has been written into the file.
    TSafeSaveFile file(path, TFileAccess::AsUmask);
    // grab() draws this whole widget, the save link included, as one picture.
    const QPixmap picture = grab();
    return file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit();
}

void TDeliveryCharts::SaveClicked() {
    QString path = QFileDialog::getSaveFileName(this, GetWinTitle(), {},
                                                Lang("ChartFilter", "PNG images (*.png)"));
    if (path.isEmpty())
        return;
    // The extension is compared without regard to case, so "Chart.PNG" stays as typed and "chart"
    // becomes "chart.png".
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    if (!SaveAsPng(path))
        QMessageBox::warning(
            this, GetWinTitle(),
            FormatLangText(LangText("PhoneBook", "ErrWriteFile", "Cannot write the file %s."),
                           {QDir::toNativeSeparators(path)}));
}
