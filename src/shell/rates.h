#pragma once

#include "service/action.h"
#include "widgets/embeddedview.h"

#include <QStringList>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TBusyBar;
class TBusyState;
class TLinkLabel;
class TServiceSession;

// The "Rates" view: what a number of messages to one country costs, and a
// link that adds exactly that amount to the account.
class TfrmRates : public TEmbeddedView {
    Q_OBJECT
public:
    explicit TfrmRates(QWidget* parent = nullptr);
    ~TfrmRates() override;
    void Start() override;
    // Forgets the last price; the country list and the count stay, as they
    // do not depend on the account.
    void ClearList(bool all) override;

private:
    TServiceSession Session() const;
    void SetBusy(bool busy);
    void respDetectCountry(const QString& answer);
    void Calculate();
    void respPrice(const TResult<TAmount>& result);
    void HeaderLinkActivated(const QString& link);

    // Country codes in the order of edtCountries.
    QStringList slCountryCodes;
    // Last total, two decimals and ".", paid through "Add funds".
    QString sValueForAdd;
    std::unique_ptr<TBusyState> m_busyState;

    QLabel* lblTitle;
    QLabel* lblHeader;
    QGroupBox* grbCalculator;
    QComboBox* edtCountries;
    QSpinBox* edtSmsCount;
    QPushButton* btnCalculate;
    QLabel* lblTotalCost;
    TLinkLabel* lblReturnFunds;
    TBusyBar* prbProgress;
};
