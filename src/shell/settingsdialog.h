#pragma once

#include "service/action.h"
#include "shell/settingsdialogui.h"

#include <QDialog>

#include <memory>
#include <optional>

class TBusyState;

// The settings dialog. exec() returns Accepted when the dialog was closed
// through "Save" (settings stored) or "Cancel"/Esc (nothing stored), and
// Rejected only when it was closed from its title bar before anything was
// stored. While the service has a change to answer, closing waits for the
// answer. shownError is the error
// the window shows as the dialog opens: one that points at the connection or
// the service address opens More Options, where the address is.
class TwndSettings : public QDialog, private TSettingsDialogUi {
    Q_OBJECT
public:
    explicit TwndSettings(QWidget* parent = nullptr, int shownError = 0);
    ~TwndSettings() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();
    void LoadFromSettings();
    // "Automatic (Ukraine)" first, then every country by name; `chosen` selected.
    void FillNumberCountries(const QString& chosen);
    void SetInfoHints();
    void FillLists();
    void UpdateAdditionalCaption();
    void ToggleAdditional();
    void Save();
    void CreateAccount();
    void callSetCurrency(int index);
    void respSetCurrency(const TResult<bool>& result, const QString& previousSign);
    void callSetTimeZone(int zone);
    void respSetTimeZone(const TResult<bool>& result, const QString& zoneId);
    void ChangeFailed(const QString& what, int code, const QString& serviceText);
    void ZoneChangeFailed(int code, const QString& serviceText);
    void SelectCurrencySign();
    void SetBusy(bool busy);
    void CloseIfAsked();
    void UpdateServiceNotice();
    void UpdatePasswordNotice();
    void UseBuiltInSandbox();

    QString m_strCurLng;
    int m_IItemIndex = -1;
    std::optional<int> m_closeAsked;
    // Save stored the settings: however the dialog closes, it ends as saved.
    bool m_saved = false;
    bool m_shownOnce = false;
    // No keyring answers and the user has not been told yet.
    bool m_passwordNotice = false;

    // A change the service has yet to answer; a close asked for meanwhile
    // waits for the answer.
    std::unique_ptr<TBusyState> m_busyState;
};
