#pragma once

#include "messaging/sendmemory.h"
#include "service/action.h"
#include "service/records.h"
#include "shell/mainproui.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>

class TDeliveryNotices;
class TMainTray;
class QTimer;
class TEmbeddedView;

// The Pro interface: a navigation column with the account and error panels on
// the left, the chosen embedded view on the right, and the tray icon.
class TfrmMainPro : public QMainWindow, private TMainProUi {
    Q_OBJECT
public:
    explicit TfrmMainPro(QWidget* parent = nullptr);
    ~TfrmMainPro() override;

    // Online ids ("0" for a local book) and the parallel names.
    void SendSmsByBooks(const QStringList& sBooks, const QStringList& sNames);
    void SendSmsByTemplate(const QString& sText);
    void SendSmsByPhones(const QString& sPhones);
    void ShowPhoneList(const QString& sBookID, const QString& sBookName);
    void OpenAddressBookList();
    void OpenSettings();
    // The settings chose the Lite window, which now runs the program. Settled
    // when the constructor returns: its first-start settings hand over at once.
    bool HandedOver() const { return m_switchingToLite; }
    void GetAccountInfo(bool bNewOrStart);

    // Loads the service's zones and the account's zone into TimeZones; one
    // load at a time, pending until the account's zone has answered.
    void callTimeZones();
    bool LoadingTimeZones() const { return m_timeZonesPending; }

    // Display caption of a service zone: "(GMT +05:30) Kathmandu".
    static QString TimeZoneCaption(const QString& offsetSeconds, const QString& name);

    // Tray "Close", "Quit" and Ctrl+Q: end the program even where closing the
    // window would only hide it in the tray.
    void CloseFromTray();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum TView {
        vSendSms,
        vTemplates,
        vAddressBook,
        vPhoneList,
        vExceptions,
        vStatistics,
        vRates,
        vCount
    };

    void BuildControls();
    void BuildTray();
    void ShowIcons();
    void UpdateLanguage();
    TEmbeddedView* View(TView view);
    void OpenView(TView view, bool always);
    void ConfirmBeforeSwitch();
    void UpdateNavigation();
    void OpenLoginLink(const QString& key, const QString& def);
    void ShowAbout();
    void SwitchToLite();

    void ClearAccountData();
    void callBalance(bool title, bool status, bool lookup);
    void respBalance(const TResult<TAmount>& result);
    void callCountry();
    void respCountry(const QString& answer);
    void respPriceOfOne(const TResult<TAmount>& result);
    void UpdateLeftSms();
    void respTimeZoneList(const TResult<TLstTimeZone>& result);
    void respTimeZone(const TResult<QString>& result);
    void ShowError(int code, const QString& serviceText = {});
    // The panel with a text; a code shows "Why?" for its help.
    void ShowErrorPanel(const QString& text, int code);
    void UpdateLowBalanceNotice(bool low);
    void CheckConfirmation();

    bool m_confirmCheckPending = true;
    bool m_balanceToTitle = false;
    bool m_balanceToStatus = false;
    int m_lastErrorCode = 0;
    bool m_switchingToLite = false;
    bool m_shown = false;
    // The run's sender names and last mailing outlive a send view built anew.
    TSendMemoryHold m_sendMemory;
    bool m_iconsShown = false;
    bool m_loadAfterFirstPaint = false;
    bool m_settingsOpen = false;
    bool m_timeZonesPending = false;
    // The balance asked for next looks the account's country up too.
    bool m_countryLookup = false;
    // The keys of an account just chosen in the settings are on their way.
    bool m_keysPending = false;

    std::array<QPointer<TEmbeddedView>, vCount> m_views;
    TMainTray* m_tray = nullptr;
    TDeliveryNotices* m_notices = nullptr;
    QTimer* ttStart = nullptr;
    QTimer* tmCheck = nullptr;
    QTimer* ttOpenSettings = nullptr;
};
