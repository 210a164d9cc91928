/*
 * Implements the Rates view, a price calculator for a count of messages to one country. Start
 * re-translates the form and, once, asks the service to detect the user's country. The answer
 * fills the country list, in collated order, and slCountryCodes index for index; the own country
 * is then selected and priced. Calculate asks for the price, and respPrice shows the total. For
 * two or more messages, respPrice also turns the total into a signed-in pay link behind "Add
 * funds". The header's two links lead to mail or the support page. The calculator and header are
 * passed to a busy state together with the progress bar.
 */
#include "shell/rates.h"

#include "widgets/named.h"

#include "account/members.h"
#include "core/countrycodes.h"
#include "core/langtext.h"
#include "core/settings.h"
#include "service/actions/api3_getpricebycountrycode.h"
#include "service/decoders.h"
#include "service/money.h"
#include "service/session.h"
#include "widgets/busybar.h"
#include "widgets/combolist.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"
#include "widgets/viewtitle.h"
#include "widgets/widgetmarks.h"

#include <QCollator>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const TLangSection Lang("Rates");

// The caption alone is the reset state of the total label; results are appended to it.
QString TotalCaption() {
    return Lang("lblTotalCost", "Total cost:");
}

} // namespace

TfrmRates::TfrmRates(QWidget* parent) : TEmbeddedView(parent) {
    setObjectName(QStringLiteral("frmRates"));
    auto* layout = new QVBoxLayout(this);

    lblTitle = ViewTitle(QStringLiteral("Rates"), this);
    layout->addWidget(lblTitle);

    // The link whose address is an e-mail address writes to it; the other one
    // opens the support page.
    lblHeader = Named(new QLabel(QStringLiteral("For a contractual price please contact our "
                                                "<a href=\"support\">support staff</a> or the "
                                                "project manager at "
                                                "<a href=\"sales@velura-sms.example\">"
                                                "sales@velura-sms.example</a>."),
                                 this),
                      "lblHeader");
    lblHeader->setTextFormat(Qt::RichText);
    lblHeader->setWordWrap(true);
    lblHeader->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // HeaderLinkActivated tells the two links apart by the '@' in the address.
    connect(lblHeader, &QLabel::linkActivated, this, &TfrmRates::HeaderLinkActivated);
    layout->addWidget(lblHeader);

    grbCalculator = Named(new QGroupBox(QStringLiteral(" Calculator "), this), "grbCalculator");
    auto* grid = new QGridLayout(grbCalculator);
    edtCountries = Named(new QComboBox(grbCalculator), "edtCountries");
    ShowListRows(edtCountries, 15);
    edtCountries->setMinimumContentsLength(24);
    MarkShowsData(edtCountries);
    edtSmsCount = Named(new QSpinBox(grbCalculator), "edtSmsCount");
    edtSmsCount->setRange(1, 100000000);
    edtSmsCount->setValue(1);
    btnCalculate =
        Named(new QPushButton(QStringLiteral("Calculate"), grbCalculator), "btnCalculate");
    connect(btnCalculate, &QPushButton::clicked, this, &TfrmRates::Calculate);
    grid->addWidget(Named(new QLabel(QStringLiteral("Country"), grbCalculator), "lblCountry"), 0,
                    0);
    grid->addWidget(edtCountries, 0, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Sms count"), grbCalculator), "lblSmsCount"), 1,
                    0);
    grid->addWidget(edtSmsCount, 1, 1);
    grid->addWidget(btnCalculate, 2, 1, Qt::AlignLeft);
    auto* total = new QHBoxLayout;
    lblTotalCost = Named(new QLabel(TotalCaption(), grbCalculator), "lblTotalCost");
    lblTotalCost->setTextFormat(Qt::RichText);
    lblReturnFunds =
        Named(new TLinkLabel(QStringLiteral("Add funds"), grbCalculator), "lblReturnFunds");
    // Stays hidden until a price for two or more messages has produced a pay link.
    lblReturnFunds->hide();
    total->addWidget(lblTotalCost);
    total->addSpacing(30);
    total->addWidget(lblReturnFunds);
    total->addStretch();
    grid->addLayout(total, 3, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    layout->addWidget(grbCalculator);

    prbProgress = Named(new TBusyBar(this), "prbProgress");
    layout->addWidget(prbProgress);
    layout->addStretch();
    m_busyState =
        std::make_unique<TBusyState>(prbProgress, QList<QWidget*>{grbCalculator, lblHeader});
}

TfrmRates::~TfrmRates() = default;

TServiceSession TfrmRates::Session() const {
    return {m_strLogin, m_strPassword};
}

void TfrmRates::Start() {
    // Translation must neither reset the chosen country nor the last total.
    const int country = edtCountries->currentIndex();
    const QString totalText = lblTotalCost->text();
    TranslateForm(this, Lang.name());
    edtCountries->setCurrentIndex(country);
    lblTotalCost->setText(totalText);

    // Skips while a request runs, without an account, once the list is filled (so it fills only
    // once) and when the country code file is absent.
    if (m_busyState->busy() || !Session().HasAccount() || edtCountries->count() > 0 ||
        !QFileInfo::exists(CountryCodesPath()))
        return;
    SetBusy(true);
    // respDetectCountry clears the busy state again.
    StartDetectCountry(this, [this](const QString& answer) { respDetectCountry(answer); });
}

void TfrmRates::ClearList(bool) {
    sValueForAdd.clear();
    lblTotalCost->setText(TotalCaption());
    lblReturnFunds->hide();
}

void TfrmRates::SetBusy(bool busy) {
    m_busyState->Set(busy);
}

void TfrmRates::respDetectCountry(const QString& answer) {
    SetBusy(false);
    const QString detected = ParseCountry(answer).trimmed();
    QList<TCountryRow> rows = ReadCountryCodes();
    if (detected.isEmpty() || rows.isEmpty())
        return;
    // The sort locale is Russian or Ukrainian for those interface languages and English for any
    // other.
    const QString language = Settings().sAppLng.toUpper();
    const bool russian = language == QStringLiteral("RUSSIAN");
    const bool ukrainian = language == QStringLiteral("UKRAINIAN");
    const auto shown = [&](const TCountryRow& row) { return CountryNameIn(row, language); };
    // Sorted as a reader of the interface language expects ("Åland Islands"
    // with the A's), not by character code.
    QCollator collator(QLocale(russian     ? QLocale::Russian
                               : ukrainian ? QLocale::Ukrainian
                                           : QLocale::English));
    // A stable sort keeps the file's order among equal names.
    std::stable_sort(rows.begin(), rows.end(), [&](const TCountryRow& a, const TCountryRow& b) {
        return collator.compare(shown(a), shown(b)) < 0;
    });
    int own = -1;
    for (const TCountryRow& row : rows) {
        // own is the combo index the row is about to get; the first row with the detected code
        // wins if codes repeat.
        if (row.code == detected && own < 0)
            own = edtCountries->count();
        edtCountries->addItem(shown(row));
        // The list was empty on entry, so combo indices and slCountryCodes stay aligned.
        slCountryCodes.append(row.code);
    }
    // A detected country missing from the file leaves the list unselected and asks no price.
    if (own < 0)
        return;
    // The price of one message to the user's own country right away.
    edtCountries->setCurrentIndex(own);
    Calculate();
}

void TfrmRates::Calculate() {
    lblTotalCost->setText(TotalCaption());
    const int country = edtCountries->currentIndex();
    // Does nothing without a selection or when the index is past the known codes; the label is
    // already reset.
    if (country < 0 || country >= slCountryCodes.size() || edtSmsCount->value() <= 0)
        return;
    SetBusy(true);
    // The session is built afresh from the view's login and password on each call.
    Session().Call<TAmount>(
        this, GetPriceByCountryCodeAction(slCountryCodes.at(country), edtSmsCount->value()),
        [this](const TResult<TAmount>& result) { respPrice(result); });
}

void TfrmRates::respPrice(const TResult<TAmount>& result) {
    SetBusy(false);
    lblReturnFunds->hide();
    // A failed request shows "Total cost: error", with the pay link hidden.
    if (!result.ok) {
        lblTotalCost->setText(TotalCaption() + QStringLiteral(" <b>") +
                              Lang("msgError", "error").toHtmlEscaped() + QStringLiteral("</b>"));
        return;
    }
    // The price is escaped because the label renders rich text.
    lblTotalCost->setText(TotalCaption() + QStringLiteral(" <b>") +
                          FormatPrice(result.value).toHtmlEscaped() + QStringLiteral("</b>"));
    // A single-message price gets no pay link.
    if (edtSmsCount->value() < 2)
        return;
    // For example, "12,5" reads as 12.5 and becomes "12.50", which is appended to the pay path, by
    // default "sms/billing?sum=12.50".
    sValueForAdd = QString::number(ReadServiceNumber(result.value.amount), 'f', 2);
    Session().LoginLink(this,
                        LangString(QStringLiteral("url"), QStringLiteral("urlPay2"),
                                   QStringLiteral("sms/billing?sum=")) +
                            sValueForAdd,
                        [this](const QString& url) {
                            lblReturnFunds->setUrl(url, true);
                            lblReturnFunds->show();
                        });
}

void TfrmRates::HeaderLinkActivated(const QString& link) {
    // An address with '@' opens the mail client; the other link opens the support page through a
    // signed-in link.
    if (link.contains(u'@')) {
        OpenInBrowser(this, QUrl(QStringLiteral("mailto:") + link));
        return;
    }
    Session().LoginLink(this, LangText("url", "urlSupport", "sms/support/"),
                        [this](const QString& url) { OpenInBrowser(this, QUrl(url), true); });
}
