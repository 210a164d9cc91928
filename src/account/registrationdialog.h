#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class TBusyBar;
class TBusyState;
class TLinkLabel;

// Creates a service account and confirms its phone with the code the service
// sends. Registration mode shows the form; confirmation mode only the code box.
class TfrmRegistration : public QDialog {
    Q_OBJECT
public:
    enum class TMode { Registration, Confirmation };
    TfrmRegistration(TMode mode, const QString& language, const QString& login,
                     QWidget* parent = nullptr);
    ~TfrmRegistration() override;

    bool bNewUser = true;
    bool bResult = false;
    QString ssEmail;
    QString ssPassword;

private:
    void BuildControls();
    void ShowMode(TMode mode);
    void CheckFields();
    void SetBusy(bool busy);
    void StartPhoneExample();
    void Register();
    void respRegistration(const QString& answer);
    void Confirm();
    void respConfirm(const QString& answer);
    void ResendCode();
    void respResend(const QString& answer);
    void FitHeight();

    QString strLanguage;
    bool bFullName = false;
    bool bEmail = false;
    bool bPhone = false;
    bool bPassword = false;
    std::unique_ptr<TBusyState> m_busyState;

    QGroupBox* grbTitleMessage;
    QGroupBox* grbData;
    QGroupBox* grbActivate;
    QWidget* pnlForgotPassword;
    TLinkLabel* lblLink5;
    QListWidget* lsbMessages;
    TBusyBar* prbProgress;
    QLineEdit* edtFullName;
    QLineEdit* edtEmail;
    QLineEdit* edtPhone;
    QLineEdit* edtPassword;
    QLabel* lblPhoneExample;
    QCheckBox* chbAccept;
    TLinkLabel* lblLink;
    QPushButton* btnRegistration;
    TLinkLabel* lblLink4;
    QLabel* imgFullName;
    QLabel* imgEmail;
    QLabel* imgPhone;
    QLabel* imgPassword;
    QLabel* imgAccept;
    QLabel* lblMes1;
    QLineEdit* edtCode;
    QPushButton* btnActivate;
    TLinkLabel* lblLink2;
    TLinkLabel* lblLink3;
};

// Reports a finished registration with a link to the account's control panel.
class TfrmRegComplet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRegComplet(const QString& controlPanelUrl, QWidget* parent = nullptr);
};

// Registration mode. Returns true after a confirmed registration, with the new
// login and password; newUser turns false then or when the user already has an
// account. Returns false at once while another sign-up dialog is open.
bool ShowSignUp(const QString& language, bool& newUser, QString& login, QString& password,
                QWidget* parent = nullptr);
// Confirmation mode for an existing login.
bool ShowConfirmPhone(const QString& login, const QString& language, QWidget* parent = nullptr);
