#pragma once

#include "messaging/phonerules.h"
#include "service/sendtypes.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;
class TBusyBar;
class TCheckGrid;
class TLinkLabel;

// What the send view hands to the price check.
struct TCheckPriceInput {
    QString login;
    QString password;
    QString from;
    QString message;
    QString dateTime; // as shown to the user; empty: now
    QString batch;
    QString batchInterval;
    QString smsLifetime;
    QString controlNumber;
    TListForSend sendList;
};

// Opens the help of an error code over a window.
using TErrorHelp = std::function<void(QWidget* owner, int code)>;

// "Checking price": prices the mailing (each online book, then the typed
// numbers), shows the breakdown, lets the user choose routes and confirms.
// Modal to the user, but nothing waits: answers arrive as events, Cancel works
// at any time, and an answer for a closed dialog is dropped with it.
class TfrmCheckPrice : public QDialog {
    Q_OBJECT
public:
    TfrmCheckPrice(const TCheckPriceInput& input, TErrorHelp help, QWidget* parent = nullptr);
    ~TfrmCheckPrice() override;

    // Set when the user pressed Send.
    QString sendOption;
    bool bResult = false;

    bool IsBusy() const { return m_busy; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartPass();
    void PriceNext();
    void respPrice(const QString& answer, bool book);
    void FinishPass();
    void respSendTypes(const QString& answer);
    void BuildRouteLabels();
    void FillPanels();
    void ShowError(int code, const QString& serviceText);
    void ShowNoMoney(double missing, const QString& currency);
    void SetBusy(bool busy);
    void UpdateSend();
    void ChooseRoute(qsizetype index);
    void Relayout();

    TCheckPriceInput m_in;
    TErrorHelp m_help;
    TListForSend m_lstSendList;
    TOperatorsList lstOperators;
    QString FLang;
    bool Rerun = false;
    bool FNeedUpdateSendTypesAfterCteated = true;
    bool FbNotNeedRecreateSendTypeList = false;
    bool m_busy = false;
    int m_errorCode = 0;
    // Route labels and the catalogue entries they stand for.
    QList<QRadioButton*> m_routeLabels;
    QList<qsizetype> m_routeIndex;

    QWidget* pnlSendTypes;
    QVBoxLayout* routeLayout;
    QWidget* pnlAbout;
    QLabel* lblFrom;
    QWidget* pnlFromError;
    QLabel* lblWarnings;
    QPlainTextEdit* mmMessage;
    QWidget* pnlCount;
    QLabel* lblCount;
    QWidget* pnlPrice;
    QLabel* lblPrice;
    QWidget* pnlStatistics;
    TCheckGrid* vstStatistics;
    QLabel* lblDate;
    QLabel* lblLifetime;
    QWidget* pnlError;
    TLinkLabel* lblError;
    TBusyBar* prbProgress;
    QPushButton* btnSend;
    QPushButton* btnCancel;
};
