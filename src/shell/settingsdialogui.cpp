/*
 * Builds the settings dialog's whole widget tree in one pass. SetupUi makes every control a child
 * of the given dialog, keeps it in a TSettingsDialogUi member, and stacks the sections in one
 * fixed-size vertical layout: intro text, the service-not-set panel, account fields, interface
 * choice, the two links, the More Options group, a busy bar, and the buttons. Several parts start
 * hidden. Because the layout is fixed-size, showing or hiding them later resizes the dialog. Each
 * member pointer gets its value only here.
 */
#include "shell/settingsdialogui.h"

#include "widgets/busybar.h"
#include "widgets/combolist.h"
#include "widgets/linklabel.h"
#include "widgets/named.h"
#include "widgets/widgetmarks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace {

// Returns a label holding the current style's standard information icon at the style's small-icon
// size, so hint images follow the style. If the style reports 16, the pixmap is 16 by 16. The
// caller decides where the label goes, or whether it is shown at all.
QLabel* InfoImage(QWidget* parent, const char* name) {
    auto* image = Named(new QLabel(parent), name);
    const int size = parent->style()->pixelMetric(QStyle::PM_SmallIconSize);
    image->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size));
    return image;
}

} // namespace

void TSettingsDialogUi::SetupUi(QDialog* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    // With SetFixedSize the dialog always takes the layout's size hint and cannot be resized by
    // hand. Hiding or showing a section, such as More Options, shrinks or grows it to fit.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    lbTop = Named(new QLabel(QStringLiteral("Please provide the credentials for Velura SMS "
                                            "sending service below. This service is used to "
                                            "send messages."),
                             dialog),
                  "lbTop");
    lbTop->setWordWrap(true);
    // The fixed width plus word wrap makes the long text wrap into lines instead of widening the
    // fixed-size dialog.
    lbTop->setFixedWidth(420);
    layout->addWidget(lbTop);

    // A first run without a service: say so, and offer the built-in sandbox.
    pnlServiceNotSet = Named(new QWidget(dialog), "pnlServiceNotSet");
    auto* notice = new QVBoxLayout(pnlServiceNotSet);
    // Zero margins keep the notice texts aligned with the other widgets in the outer layout.
    notice->setContentsMargins(0, 0, 0, 0);
    lbServiceNotSet = Named(new QLabel(QStringLiteral("The service address is not set. Enter "
                                                      "your provider's service address under "
                                                      "More Options, or try the program on the "
                                                      "built-in sandbox with its demo account."),
                                       pnlServiceNotSet),
                            "lbServiceNotSet");
    lbServiceNotSet->setWordWrap(true);
    lbServiceNotSet->setStyleSheet(QStringLiteral("color: #c00000;"));
    lbUseSandbox = Named(
        new TLinkLabel(QStringLiteral("Use the built-in sandbox for this run"), pnlServiceNotSet),
        "lbUseSandbox");
    notice->addWidget(lbServiceNotSet);
    notice->addWidget(lbUseSandbox);
    layout->addWidget(pnlServiceNotSet);

    auto* account = new QGridLayout;
    edUname = Named(new QLineEdit(dialog), "edUname");
    edPwd = Named(new QLineEdit(dialog), "edPwd");
    edPwd->setEchoMode(QLineEdit::Password);
    edPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    chbSavePassword =
        Named(new QCheckBox(QStringLiteral("Save password"), dialog), "chbSavePassword");
    // The grid uses column 0 for captions, column 1 for fields, and column 2 for info images. The
    // check box sits in column 1, under the fields.
    account->addWidget(Named(new QLabel(QStringLiteral("User name:"), dialog), "lbUname"), 0, 0);
    account->addWidget(edUname, 0, 1);
    account->addWidget(InfoImage(dialog, "imgIUname"), 0, 2);
    account->addWidget(Named(new QLabel(QStringLiteral("Password:"), dialog), "lbPwd"), 1, 0);
    account->addWidget(edPwd, 1, 1);
    account->addWidget(InfoImage(dialog, "imgIPwd"), 1, 2);
    account->addWidget(chbSavePassword, 2, 1);
    account->addWidget(InfoImage(dialog, "imgISavePassword"), 2, 2);
    layout->addLayout(account);
    lbPasswordInFile =
        Named(new QLabel(QStringLiteral("No keyring answered, so the password is kept in the "
                                        "settings file, only lightly coded: whoever can read "
                                        "that file can recover it. Clear \"Save password\" to "
                                        "keep it nowhere and type it at each start."),
                         dialog),
              "lbPasswordInFile");
    lbPasswordInFile->setWordWrap(true);
    // Starts hidden. Nothing in this function shows it.
    lbPasswordInFile->hide();
    layout->addWidget(lbPasswordInFile);

    rdgInterface =
        Named(new QGroupBox(QStringLiteral(" Interface selection "), dialog), "rdgInterface");
    auto* interfaces = new QHBoxLayout(rdgInterface);
    // Both radio buttons are created here without captions. Sharing the group box as parent makes
    // them exclusive, so checking one clears the other.
    rdbPro = new QRadioButton(rdgInterface);
    rdbLite = new QRadioButton(rdgInterface);
    interfaces->addWidget(rdbPro);
    interfaces->addWidget(rdbLite);
    layout->addWidget(rdgInterface);

    lbLink =
        Named(new TLinkLabel(QStringLiteral("Don't have account? Click here to create it"), dialog),
              "lbLink");
    lbAdditional = Named(new TLinkLabel(QStringLiteral("Additional"), dialog), "lbAdditional");
    // Red under the mouse, blue otherwise.
    for (TLinkLabel* link : {lbLink, lbAdditional}) {
        // The :hover rule in the style sheet below only takes effect on a label that gets hover
        // events, which this attribute turns on.
        link->setAttribute(Qt::WA_Hover);
        link->setStyleSheet(QStringLiteral("QLabel { color: blue; } QLabel:hover { color: red; } "
                                           "QLabel:disabled { color: gray; }"));
    }
    layout->addWidget(lbLink);
    layout->addWidget(lbAdditional);

    grAdditional = Named(new QGroupBox(QStringLiteral("More Options"), dialog), "grAdditional");
    auto* more = new QGridLayout(grAdditional);
    chbAutoStart =
        Named(new QCheckBox(QStringLiteral("Run on startup"), grAdditional), "chbAutoStart");
    chbNewVersion =
        Named(new QCheckBox(QStringLiteral("Check for updates"), grAdditional), "chbNewVersion");
    chbTray = Named(new QCheckBox(QStringLiteral("Collapse to Tray"), grAdditional), "chbTray");
    cmbLanguage = Named(new QComboBox(grAdditional), "cmbLanguage");
    edTime = Named(new QLineEdit(grAdditional), "edTime");
    edTime->setMaxLength(3);
    // The length limit and the validator agree: 0 to 999. A fourth digit cannot be typed, so
    // "1000" is never accepted.
    edTime->setValidator(new QIntValidator(0, 999, edTime));
    cmbTimeZone = Named(new QComboBox(grAdditional), "cmbTimeZone");
    // A 32-character minimum lets long zone names be cut rather than widen the fixed-size dialog.
    cmbTimeZone->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbTimeZone->setMinimumContentsLength(32);
    ShowListRows(cmbTimeZone, 15);
    cmbCurrency = Named(new QComboBox(grAdditional), "cmbCurrency");
    // Languages are named in their own words; zone names and currency codes
    // are the service's own.
    MarkShowsData(cmbLanguage);
    MarkShowsData(cmbTimeZone);
    MarkShowsData(cmbCurrency);
    edServiceDomain = Named(new QLineEdit(grAdditional), "edServiceDomain");
    edServiceDomain->setPlaceholderText(QStringLiteral("sms.example.com"));
    chbAcknowledgement = Named(new QCheckBox(QStringLiteral("Confirmation request"), grAdditional),
                               "chbAcknowledgement");
    chbAutoOpenReport =
        Named(new QCheckBox(QStringLiteral("Open report after sending"), grAdditional),
              "chbAutoOpenReport");
    chbDeliveryNotice =
        Named(new QCheckBox(QStringLiteral("Tell when delivery is done"), grAdditional),
              "chbDeliveryNotice");
    // One row counter runs through all the blocks, so each block starts where the last ended. The
    // six check boxes take rows 0 to 5, the threshold takes row 6, the five labeled fields take
    // rows 7 to 11, then the hints box and the country list take rows 12 and 13.
    int row = 0;
    for (auto [box, image] :
         {std::pair{chbAutoStart, "imgIAutoStart"}, std::pair{chbNewVersion, "imgINewVersion"},
          std::pair{chbTray, "imgITray"}, std::pair{chbAcknowledgement, "imgIAcknowledgement"},
          std::pair{chbAutoOpenReport, "imgIAutoOpenReport"},
          std::pair{chbDeliveryNotice, "imgIDeliveryNotice"}}) {
        // Each check box spans columns 0 and 1, leaving column 2 for its info image.
        more->addWidget(box, row, 0, 1, 2);
        more->addWidget(InfoImage(grAdditional, image), row++, 2);
    }
    chbNotification =
        Named(new QCheckBox(QStringLiteral("Notify if credits less than:"), grAdditional),
              "chbNotification");
    edNotification = Named(new QLineEdit(grAdditional), "edNotification");
    // The store keeps thresholds up to 99999.
    edNotification->setMaxLength(5);
    edNotification->setValidator(new QIntValidator(0, 99999, edNotification));
    // Width is eight zero-digit advances: room for the five allowed digits plus the frame and
    // padding.
    edNotification->setMaximumWidth(edNotification->fontMetrics().horizontalAdvance(u'0') * 8);
    lbNotifCurr = Named(new QLabel(grAdditional), "lbNotifCurr");
    auto* threshold = new QHBoxLayout;
    threshold->addWidget(edNotification);
    threshold->addWidget(lbNotifCurr);
    threshold->addStretch();
    more->addWidget(chbNotification, row, 0);
    more->addLayout(threshold, row, 1);
    more->addWidget(InfoImage(grAdditional, "imgINotification"), row++, 2);
    // Each entry holds the caption label's name, its caption text, the field, and the info image's
    // name. Captions are plain ASCII, so fromLatin1 reads them as they are.
    const std::tuple<const char*, const char*, QWidget*, const char*> fields[] = {
        {"lbLanguage", "Language:", cmbLanguage, "imgILanguage"},
        {"lbTime", "Status checking (min):", edTime, "imgITime"},
        {"lbTimeZone", "Your time zone:", cmbTimeZone, "imgIZone"},
        {"lbCurrency", "Currency:", cmbCurrency, "imgCurrency"},
        {"lbServiceDomain", "Service address:", edServiceDomain, "imgIServiceDomain"},
    };
    for (const auto& [label, caption, field, image] : fields) {
        more->addWidget(Named(new QLabel(QString::fromLatin1(caption), grAdditional), label), row,
                        0);
        more->addWidget(field, row, 1);
        more->addWidget(InfoImage(grAdditional, image), row++, 2);
    }
    chbNumberHints =
        Named(new QCheckBox(
                  QStringLiteral("Offer numbers written the national way in international form"),
                  grAdditional),
              "chbNumberHints");
    more->addWidget(chbNumberHints, row++, 0, 1, 2);
    cmbNumberCountry = Named(new QComboBox(grAdditional), "cmbNumberCountry");
    ShowListRows(cmbNumberCountry, 15);
    // Some country names are long: they must not widen the dialog.
    cmbNumberCountry->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbNumberCountry->setMinimumContentsLength(24);
    // Country names are data (the country table, the locale), not language-file texts.
    MarkShowsData(cmbNumberCountry);
    more->addWidget(Named(new QLabel(QStringLiteral("Numbers are national for:"), grAdditional),
                          "lbNumberCountry"),
                    row, 0);
    more->addWidget(cmbNumberCountry, row++, 1);
    // A setting the dialog keeps but does not offer: it is loaded and written
    // back unchanged.
    chbSavePhones = Named(new QCheckBox(QStringLiteral("Remember last numbers"), grAdditional),
                          "chbSavePhones");
    chbSavePhones->hide();
    // The image is created and hidden at once and never added to the grid. It only lives as a
    // child of grAdditional, like the hidden check box above.
    InfoImage(grAdditional, "imgISavePhones")->hide();
    // More Options starts hidden, so the fixed-size dialog opens at its compact height.
    grAdditional->hide();
    layout->addWidget(grAdditional);

    // The busy bar sits between More Options and the buttons.
    prbProgress = Named(new TBusyBar(dialog), "prbProgress");
    layout->addWidget(prbProgress);

    auto* buttons = new QHBoxLayout;
    btOk = Named(new QPushButton(QStringLiteral("Save"), dialog), "btOk");
    // As the default button, Save is pressed when Enter is hit in a line edit of the dialog.
    btOk->setDefault(true);
    btCancel = Named(new QPushButton(QStringLiteral("Cancel"), dialog), "btCancel");
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    // The timer is owned by the dialog, so it is deleted with it. It is set up here as a single
    // 200 ms shot but neither started nor connected here.
    ttReg = new QTimer(dialog);
    ttReg->setObjectName(QStringLiteral("ttReg"));
    ttReg->setSingleShot(true);
    ttReg->setInterval(200);
}
