/*
 * Declares the settings dialog's controls as a plain struct of pointers. SetupUi creates and lays
 * them out. The dialog then reads and writes these members directly.
 */
#pragma once

class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;
class TBusyBar;
class TLinkLabel;

// The settings dialog's controls, made with their object names (the
// translation keys) and laid out, "More Options" folded; the dialog fills
// and connects them.
struct TSettingsDialogUi {
    // Only the declaration is here. Every pointer below is null until this has run on the dialog,
    // so SetupUi must be called before any member is used.
    void SetupUi(QDialog* dialog);

    QLabel* lbTop = nullptr;
    // The "service not set" panel together with its label.
    QWidget* pnlServiceNotSet = nullptr;
    QLabel* lbServiceNotSet = nullptr;
    TLinkLabel* lbUseSandbox = nullptr;
    QLineEdit* edUname = nullptr;
    QLineEdit* edPwd = nullptr;
    QCheckBox* chbSavePassword = nullptr;
    QLabel* lbPasswordInFile = nullptr;
    QGroupBox* rdgInterface = nullptr;
    QRadioButton* rdbPro = nullptr;
    QRadioButton* rdbLite = nullptr;
    TLinkLabel* lbLink = nullptr;
    TLinkLabel* lbAdditional = nullptr;
    QGroupBox* grAdditional = nullptr;
    QCheckBox* chbAutoStart = nullptr;
    QCheckBox* chbNewVersion = nullptr;
    QCheckBox* chbTray = nullptr;
    QComboBox* cmbLanguage = nullptr;
    QLineEdit* edTime = nullptr;
    QComboBox* cmbTimeZone = nullptr;
    QComboBox* cmbCurrency = nullptr;
    QLineEdit* edServiceDomain = nullptr;
    QCheckBox* chbSavePhones = nullptr;
    QCheckBox* chbAcknowledgement = nullptr;
    QCheckBox* chbAutoOpenReport = nullptr;
    QCheckBox* chbDeliveryNotice = nullptr;
    QCheckBox* chbNotification = nullptr;
    QLineEdit* edNotification = nullptr;
    QLabel* lbNotifCurr = nullptr;
    QCheckBox* chbNumberHints = nullptr;
    QComboBox* cmbNumberCountry = nullptr;
    // The progress bar of the dialog's own requests.
    TBusyBar* prbProgress = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    // The timer is kept with the controls so the dialog can start and stop it, like the widgets.
    QTimer* ttReg = nullptr;
};
