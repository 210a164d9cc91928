#pragma once

#include "messaging/mailingrun.h"
#include "service/sendtypes.h"

#include <QDialog>
#include <QList>
#include <QPointer>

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
    TMailingMessage mailing;
    QString shownTime; // the start time as shown to the user; empty: now
    TListForSend sendList;
    // The typed and local books' recipients per country ("Ukraine 1,204 ·
    // Poland 3"); empty when not read.
    QString countries;
};

// Opens the help of an error code over a window.
using TErrorHelp = std::function<void(QWidget* owner, int code)>;

// "Checking price": prices the mailing (each online book, then the typed
// numbers), shows the breakdown, lets the user choose routes and confirms.
// Modal to the user, but nothing waits: the mailing's run prices it and its
// answers arrive as signals, Cancel works at any time, and an answer for a
// closed dialog is dropped (the next pass of the run takes no older answer).
class TfrmCheckPrice : public QDialog {
    Q_OBJECT
public:
    TfrmCheckPrice(const TCheckPriceInput& input, TMailingRun* run, TErrorHelp help,
                   QWidget* parent = nullptr);
    ~TfrmCheckPrice() override;

    bool IsBusy() const { return m_busy; }

Q_SIGNALS:
    // The user pressed Send, with the routes chosen.
    void confirmed(const QString& sendOption);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartPass();
    void FinishPass();
    void BuildRouteLabels();
    void FillPanels();
    void ShowError(int code, const QString& serviceText);
    void ShowNoMoney(double missing, const QString& currency);
    void SetBusy(bool busy);
    void UpdateSend();
    void ChooseRoute(qsizetype index);
    void Relayout();

    TCheckPriceInput m_in;
    QPointer<TMailingRun> m_run;
    TErrorHelp m_help;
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
    QWidget* pnlCountries;
    QLabel* lblCountries;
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
