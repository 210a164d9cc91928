/*
 * A dialog that shows a mailing's sender, text, date and lifetime and asks the mailing runner for
 * a price. It shows the answer per country and operator, offers sending routes per country,
 * re-prices after each route pick, and emits confirmed with the chosen route on Send. The first
 * show fills the fixed fields and starts a pass. The runner's priced signal stores the operator
 * lines and calls FinishPass, which may first ask for a route reload, then builds the route
 * buttons unless already built, fills the result panels and ends the busy state. Failures arrive
 * through priceFailed. m_busy blocks route picks during a pass, and m_errorCode keeps a service
 * error and its help link on screen.
 */
#include "messaging/views/checkprice.h"

#include "widgets/named.h"

#include "core/accountstate.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "messaging/sendrules.h"
#include "service/money.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"
#include "widgets/translateform.h"
#include "widgets/widgetmarks.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Language section shared by TranslateForm and the no-money text.
const QString kSection = QStringLiteral("frmCheckPrice");

// A caption and its value on one line.
QWidget* Row(QWidget* parent, const char* panelName, const char* captionName, const char* caption,
             QWidget* value) {
    // The value widget is moved into the panel and takes all spare width. The caption keeps at
    // least 120 pixels so that values line up in one column across rows.
    auto* panel = Named(new QWidget(parent), panelName);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = Named(new QLabel(QString::fromLatin1(caption), panel), captionName);
    label->setMinimumWidth(120);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label);
    value->setParent(panel);
    layout->addWidget(value, 1);
    return panel;
}

// Turns a lifetime value, as LifetimeValue gives it, into its localised list text. An unknown
// value is shown raw.
QString LifetimeText(const QString& value) {
    static const char* const kKeys[][3] = {{"0", "Maximum", "Maximum"},
                                           {"1", "1Hour", "1 hour"},
                                           {"6", "6Hours", "6 hours"},
                                           {"12", "12Hours", "12 hours"},
                                           {"24", "24Hours", "24 hours"}};
    for (const auto& entry : kKeys)
        if (value == QLatin1String(entry[0]))
            return LangString(QStringLiteral("SendSMS"), QString::fromLatin1(entry[1]),
                              QString::fromLatin1(entry[2]));
    return value;
}

} // namespace

// Only the sender, message, date and lifetime rows start visible. The count, country, price,
// table, route, warning, error and progress panels start hidden, and FillPanels, BuildRouteLabels,
// SetBusy and the error methods reveal them as answers come in.
TfrmCheckPrice::TfrmCheckPrice(const TCheckPriceInput& input, TMailingRun* run, TErrorHelp help,
                               QWidget* parent)
    : QDialog(parent), m_in(input), m_run(run), m_help(std::move(help)) {
    setObjectName(QStringLiteral("frmCheckPrice"));
    setWindowTitle(QStringLiteral("Checking price"));
    auto* layout = new QVBoxLayout(this);
    // With a fixed-size constraint, the dialog follows its content's size hint, so hiding or
    // showing panels resizes it. Relayout's adjustSize relies on this.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    pnlSendTypes = Named(new QWidget(this), "pnlSendTypes");
    routeLayout = new QVBoxLayout(pnlSendTypes);
    routeLayout->setContentsMargins(0, 0, 0, 6);
    routeLayout->addWidget(
        Named(new QLabel(QStringLiteral("Select sending routes:"), pnlSendTypes), "lblSendTypes"));
    pnlSendTypes->hide();
    layout->addWidget(pnlSendTypes);

    pnlAbout = Named(new QWidget(this), "pnlAbout");
    auto* about = new QVBoxLayout(pnlAbout);
    about->setContentsMargins(0, 0, 0, 0);
    lblFrom = Named(new QLabel(pnlAbout), "lblFromValue");
    MarkShowsData(lblFrom);
    about->addWidget(Row(pnlAbout, "pnlFrom", "lblFrom", "Sender:", lblFrom));
    pnlFromError = Named(new QWidget(pnlAbout), "pnlFromError");
    auto* warnings = new QHBoxLayout(pnlFromError);
    warnings->setContentsMargins(0, 0, 0, 0);
    lblWarnings = Named(new QLabel(pnlFromError), "lblWarnings");
    lblWarnings->setTextFormat(Qt::RichText);
    lblWarnings->setWordWrap(true);
    lblWarnings->setStyleSheet(QStringLiteral("color: #a05a00;"));
    warnings->addWidget(lblWarnings);
    pnlFromError->hide();
    about->addWidget(pnlFromError);
    mmMessage = Named(new QPlainTextEdit(pnlAbout), "mmMessage");
    mmMessage->setReadOnly(true);
    mmMessage->setFixedWidth(320);
    mmMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    about->addWidget(Row(pnlAbout, "pnlMessage", "lblMessage", "Message text:", mmMessage));
    // At its fixed width it would stand in the middle of the values' column.
    mmMessage->parentWidget()->layout()->setAlignment(mmMessage, Qt::AlignLeft);
    lblCount = Named(new QLabel(pnlAbout), "lblCountValue");
    pnlCount = Row(pnlAbout, "pnlCount", "lblCount", "Number of SMS:", lblCount);
    pnlCount->hide();
    about->addWidget(pnlCount);
    lblCountries = Named(new QLabel(pnlAbout), "lblCountriesValue");
    lblCountries->setWordWrap(true);
    MarkShowsData(lblCountries);
    pnlCountries =
        Row(pnlAbout, "pnlCountries", "lblCountries", "Recipients by country:", lblCountries);
    pnlCountries->hide();
    about->addWidget(pnlCountries);
    lblPrice = Named(new QLabel(pnlAbout), "lblPriceValue");
    QFont bold = lblPrice->font();
    bold.setBold(true);
    lblPrice->setFont(bold);
    pnlPrice = Row(pnlAbout, "pnlPrice", "lblPrice", "Total cost:", lblPrice);
    pnlPrice->hide();
    about->addWidget(pnlPrice);
    layout->addWidget(pnlAbout);

    pnlStatistics = Named(new QWidget(this), "pnlStatistics");
    auto* statistics = new QVBoxLayout(pnlStatistics);
    statistics->setContentsMargins(0, 0, 0, 0);
    vstStatistics = Named(new TCheckGrid(pnlStatistics), "vstStatistics");
    // The columns read the operator lines through this accessor when they are drawn, so the record
    // count must be reset whenever lstOperators is cleared or replaced.
    const auto line = [this](int record) -> const TOperator& {
        return lstOperators.GetItem(record);
    };
    vstStatistics->gridModel()->setColumns(
        {{QStringLiteral("Country"), nullptr, [line](int r) { return line(r).Country; }},
         {QStringLiteral("Operator"), nullptr, [line](int r) { return line(r).OperatorName; }},
         {QStringLiteral("Route"), nullptr,
          [line](int r) { return RouteNameFor(line(r).Country, line(r).SendType); }},
         {QStringLiteral("Count"), nullptr,
          [line](int r) { return QString::number(line(r).SmsCount); }, TSortKind::Number},
         {QStringLiteral("Price"), nullptr, [line](int r) { return FormatAmount(line(r).Amount); },
          TSortKind::Number}},
        -1);
    vstStatistics->setMinimumWidth(460);
    vstStatistics->horizontalHeader()->setStretchLastSection(true);
    vstStatistics->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statistics->addWidget(vstStatistics);
    pnlStatistics->hide();
    layout->addWidget(pnlStatistics);

    auto* pnlAbout2 = Named(new QWidget(this), "pnlAbout2");
    auto* about2 = new QVBoxLayout(pnlAbout2);
    about2->setContentsMargins(0, 0, 0, 0);
    lblDate = Named(new QLabel(pnlAbout2), "lblDateValue");
    about2->addWidget(Row(pnlAbout2, "pnlDate", "lblDate", "Departure date:", lblDate));
    lblLifetime = Named(new QLabel(pnlAbout2), "lblLifetimeValue");
    about2->addWidget(Row(pnlAbout2, "pnlLifetime", "lblLifetime", "Lifetime SMS:", lblLifetime));
    layout->addWidget(pnlAbout2);

    pnlError = Named(new QWidget(this), "pnlError");
    pnlError->setStyleSheet(QStringLiteral("#pnlError { border: 1px solid #d00000; }"));
    pnlError->setAttribute(Qt::WA_StyledBackground);
    auto* error = new QHBoxLayout(pnlError);
    lblError = Named(new TLinkLabel(QString(), pnlError), "lblError");
    lblError->setWordWrap(true);
    lblError->setStyleSheet(QStringLiteral("color: #d00000;"));
    // The error link opens help only for a service error. The no-money message sets m_errorCode to
    // 0, so its link does nothing.
    connect(lblError, &TLinkLabel::clicked, this, [this] {
        if (m_help && m_errorCode != 0)
            m_help(this, m_errorCode);
    });
    error->addWidget(lblError);
    pnlError->hide();
    layout->addWidget(pnlError);

    prbProgress = Named(new TBusyBar(this), "prbProgress");
    prbProgress->hide();
    layout->addWidget(prbProgress);

    auto* pnlButtons = Named(new QWidget(this), "pnlButtons");
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    btnSend = Named(new QPushButton(QStringLiteral("Send"), pnlButtons), "btnSend");
    btnSend->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), pnlButtons), "btnCancel");
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    layout->addWidget(pnlButtons);
    connect(btnSend, &QPushButton::clicked, this, [this] {
        // The route is read before accept(), and confirmed is emitted after it. The route is empty
        // when there is no route list.
        const QString option = SendTypeList ? SendTypeList->GetSelectedSendType() : QString();
        accept();
        Q_EMIT confirmed(option);
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A priced answer replaces the stored lines before FinishPass reads them. sendTypesLoaded
    // re-enters FinishPass with the lines it already has.
    connect(run, &TMailingRun::priced, this, [this](const TOperatorsList& operators) {
        lstOperators = operators;
        FinishPass();
    });
    connect(run, &TMailingRun::sendTypesLoaded, this, &TfrmCheckPrice::FinishPass);
    connect(run, &TMailingRun::priceFailed, this,
            [this](int code, const QString& serviceText) { ShowError(code, serviceText); });

    TranslateForm(this, kSection);
    // The price language is taken once, here, and used for every pass and route reload of this
    // dialog.
    FLang = PriceLanguage(Settings().sAppLng);
}

TfrmCheckPrice::~TfrmCheckPrice() = default;

void TfrmCheckPrice::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Rerun stops the fields from being refilled and a new pass from starting when the dialog is
    // shown again.
    if (Rerun)
        return;
    Rerun = true;
    lblFrom->setText(m_in.mailing.from);
    lblCountries->setText(m_in.countries);
    pnlCountries->setVisible(!m_in.countries.isEmpty());
    mmMessage->setPlainText(m_in.mailing.message);
    // One to three lines fit; more lines show four and scroll. Lines as shown:
    // a long line wraps.
    const int margins =
        2 * (mmMessage->frameWidth() + int(mmMessage->document()->documentMargin())) + 2;
    // The scroll bar's width is subtracted even when none is shown, so the line count errs towards
    // more lines.
    const int textWidth =
        mmMessage->width() - margins - mmMessage->verticalScrollBar()->sizeHint().width();
    // The wrapped text height divided by the line spacing gives the number of shown lines, at
    // least 1. For example, 130 pixels of text at 16-pixel spacing counts 8 lines: the editor is
    // four lines high and shows a scroll bar.
    const int lines = std::max(1, mmMessage->fontMetrics()
                                          .boundingRect(QRect(0, 0, textWidth, 1 << 20),
                                                        Qt::TextWordWrap, m_in.mailing.message)
                                          .height() /
                                      mmMessage->fontMetrics().lineSpacing());
    mmMessage->setFixedHeight(std::min(lines, 4) * mmMessage->fontMetrics().lineSpacing() +
                              margins);
    mmMessage->setVerticalScrollBarPolicy(lines > 3 ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAsNeeded);
    // An empty shown time means the mailing is sent immediately.
    lblDate->setText(m_in.shownTime.isEmpty()
                         ? LangString(QStringLiteral("SendSMS"), QStringLiteral("rdbImmediately"),
                                      QStringLiteral("Immediately"))
                         : m_in.shownTime);
    lblLifetime->setText(LifetimeText(m_in.mailing.smsLifetime));
    StartPass();
}

void TfrmCheckPrice::StartPass() {
    // Without a runner, no pass starts and only the fixed fields are shown.
    if (!m_run)
        return;
    SetBusy(true);
    // Passes the selected route, or an empty route while no route list exists.
    m_run->Price(m_in.mailing, m_in.sendList,
                 SendTypeList ? SendTypeList->GetSelectedSendType() : QString(), FLang,
                 lstOperators);
}

void TfrmCheckPrice::FinishPass() {
    // A reload is asked for only when a route list exists, the answer has gateways, the list is
    // stale and the flag is still set. The flag is cleared before the reload, so when
    // sendTypesLoaded re-enters here the pass goes on instead of reloading again.
    const bool refresh = SendTypeList && lstOperators.IsExistGateway && IsSendTypeListStale() &&
                         FNeedUpdateSendTypesAfterCteated;
    FNeedUpdateSendTypesAfterCteated = false;
    // Returns while still busy; the panels are filled on the call that follows the reload.
    if (refresh && m_run) {
        m_run->LoadSendTypes(FLang);
        return;
    }
    // Route buttons are built only when the answer has gateways and they were not built before.
    // Later picks only refresh their check marks through ChooseRoute.
    if (lstOperators.IsExistGateway && !FbNotNeedRecreateSendTypeList)
        BuildRouteLabels();
    FillPanels();
    SetBusy(false);
    Relayout();
}

void TfrmCheckPrice::BuildRouteLabels() {
    if (!SendTypeList)
        return;
    FbNotNeedRecreateSendTypeList = true;
    // Removes the earlier buttons and headings but keeps the caption label, which is also a direct
    // child.
    for (QWidget* old : pnlSendTypes->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (old->objectName() != QLatin1String("lblSendTypes"))
            delete old;
    m_routeLabels.clear();
    m_routeIndex.clear();
    QString country;
    // A heading is added each time the country changes between consecutive entries. A country
    // whose routes are not adjacent in the list would therefore get two headings.
    for (qsizetype i = 0; i < SendTypeList->Count(); ++i) {
        const TSendType& type = SendTypeList->GetItem(i);
        // Only countries that the priced answer has gateways for get a heading and buttons.
        if (!lstOperators.Gateways.contains(type.Country))
            continue;
        if (type.Country != country) {
            country = type.Country;
            auto* heading = new QLabel(type.CountryName + u':', pnlSendTypes);
            heading->setObjectName(QStringLiteral("lblCountry_") + type.Country);
            QFont font = heading->font();
            font.setBold(true);
            heading->setFont(font);
            routeLayout->addWidget(heading);
        }
        // The heading is added before this check, so a country whose routes are all skipped still
        // shows its heading.
        if (type.Hide || type.SendType.isEmpty() || type.Text.isEmpty())
            continue;
        QString text = type.Text;
        // A route with a false status shows its error text and is disabled, but is still checked
        // when it is selected.
        if (!type.Status)
            text += QStringLiteral(" (") + type.ErrorText + u')';
        auto* label = new QRadioButton(text, pnlSendTypes);
        label->setObjectName(QStringLiteral("rdbRoute_%1_%2").arg(type.Country, type.Type_));
        // All the buttons share one parent, so automatic exclusion would let only one route be
        // checked across every country. Instead, the check marks are set from SendTypeList after
        // each pick.
        label->setAutoExclusive(false);
        label->setChecked(type.Selected);
        label->setEnabled(type.Status);
        // The captured index refers to SendTypeList, not to m_routeLabels. m_routeIndex keeps the
        // same mapping for refreshing the check marks.
        const qsizetype index = i;
        connect(label, &QRadioButton::clicked, this, [this, index] { ChooseRoute(index); });
        routeLayout->addWidget(label);
        m_routeLabels.append(label);
        m_routeIndex.append(i);
    }
    pnlSendTypes->show();
}

void TfrmCheckPrice::ChooseRoute(qsizetype index) {
    // Picks are ignored while a pass runs; pnlSendTypes is also disabled then.
    if (m_busy || !SendTypeList)
        return;
    SendTypeList->ChooseRoute(index);
    // Every button is refreshed from the list, because SendTypeList->ChooseRoute decides which
    // routes end up selected.
    for (qsizetype i = 0; i < m_routeLabels.size(); ++i)
        m_routeLabels[i]->setChecked(SendTypeList->GetItem(m_routeIndex[i]).Selected);
    // Old prices and any shown error are dropped before the new route is priced.
    lstOperators.ClearAll();
    vstStatistics->gridModel()->setRecordCount(0); // its rows read the lines just cleared
    pnlError->hide();
    m_errorCode = 0;
    StartPass();
}

void TfrmCheckPrice::FillPanels() {
    // With no operator line, only the fixed fields stay visible, and warnings and errors are
    // hidden.
    const bool lines = lstOperators.Count() > 0;
    pnlCount->setVisible(lines);
    pnlPrice->setVisible(lines);
    pnlStatistics->setVisible(lines);
    if (!lines) {
        pnlFromError->hide();
        pnlError->hide();
        UpdateSend();
        return;
    }
    QStringList warnings;
    for (const QString& warning : lstOperators.Warnings)
        warnings.append(warning.trimmed().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    pnlFromError->setVisible(!warnings.isEmpty());
    lblWarnings->setText(warnings.join(QStringLiteral("<br>")));
    // Shows the message count and the parts per message, for example "120 x 2".
    lblCount->setText(QStringLiteral("%1 x %2").arg(lstOperators.SmsCount).arg(lstOperators.Parts));
    lblPrice->setText(FormatCost(lstOperators.Price, lstOperators.Currency));

    // The operator column is hidden when no line has an operator name.
    bool names = false;
    for (qsizetype i = 0; i < lstOperators.Count(); ++i)
        names = names || !lstOperators.GetItem(i).OperatorName.isEmpty();
    vstStatistics->gridModel()->setRecordCount(int(lstOperators.Count()));
    vstStatistics->setColumnHidden(1, !names);
    vstStatistics->resizeColumnsToContents();
    // Whole rows, four at most (more scroll), from sizes that do not depend on
    // whether the table was shown yet: a second pass keeps the same height.
    const int rows = std::min(int(lstOperators.Count()), 4);
    const int rowHeight = vstStatistics->verticalHeader()->defaultSectionSize();
    // For example, 7 lines with 24-pixel rows, a 26-pixel header and a 1-pixel frame give 4 * 24 +
    // 26 + 2 = 124 pixels.
    vstStatistics->setFixedHeight(rows * rowHeight +
                                  vstStatistics->horizontalHeader()->sizeHint().height() +
                                  2 * vstStatistics->frameWidth());

    // The missing amount is the price minus the current balance; a price of 15.00 with a balance
    // of 12.50 leaves 2.50 missing. A positive gap replaces any shown error. Otherwise the panel
    // is hidden only when no service error is kept.
    const double missing = lstOperators.Price - Account().Balance();
    if (missing > 0)
        ShowNoMoney(missing, CurrencyDisplay(lstOperators.Currency));
    else if (m_errorCode == 0)
        pnlError->hide();
    UpdateSend();
}

void TfrmCheckPrice::ShowNoMoney(double missing, const QString& currency) {
    // Clearing the code makes the link inert and lets a later pass with enough funds hide this
    // message.
    m_errorCode = 0;
    lblError->setText(FormatLangText(
        LangString(kSection, QStringLiteral("noMoney"),
                   QStringLiteral("Not enough funds. You need %s %s. additional to send this "
                                  "campaign")),
        {FormatAmount(missing), currency}));
    pnlError->show();
}

void TfrmCheckPrice::ShowError(int code, const QString& serviceText) {
    // Unchanged leaves the panel as it was. Error records the code for the help link and keeps the
    // panel until a route pick or a pass with missing funds replaces it.
    switch (ErrorDisplayFor(code)) {
    case TErrorDisplay::Success:
        pnlError->hide();
        break;
    case TErrorDisplay::Unchanged:
        break;
    case TErrorDisplay::Error:
        m_errorCode = code;
        lblError->setText(GetErrorText(code, serviceText) + QStringLiteral(" (") +
                          QString::number(code) + u')');
        pnlError->show();
        break;
    }
    // Every outcome ends the busy state, so a failure does not leave the progress bar running.
    SetBusy(false);
    Relayout();
}

void TfrmCheckPrice::SetBusy(bool busy) {
    m_busy = busy;
    prbProgress->setVisible(busy);
    pnlSendTypes->setEnabled(!busy);
    UpdateSend();
}

void TfrmCheckPrice::UpdateSend() {
    // Send is hidden while an error or the no-money message is on screen, and disabled while a
    // pass runs.
    btnSend->setVisible(pnlError->isHidden());
    btnSend->setEnabled(!m_busy);
}

void TfrmCheckPrice::Relayout() {
    adjustSize();
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Only the vertical position changes: the dialog is centred on the height of the screen's
        // available area and keeps its x.
        move(x(), area.top() + area.height() / 2 - height() / 2);
    }
}
