#pragma once

#include "embeddedview.h"
#include "records.h"

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TBulkRunner;
class TBusyBar;
class TBusyState;
class TCheckGrid;
class TLinkLabel;
class TStatusLine;
class TUpdateCountdown;
template <class Record> class TCheckGridRecord;

// The account's exceptions (numbers the service never sends to), with the
// date of adding and the reason; add through the add-phones dialog, remove
// checked or focused entries.
class TfrmExceptions : public TEmbeddedView {
    Q_OBJECT
public:
    explicit TfrmExceptions(QWidget* parent = nullptr);
    ~TfrmExceptions() override;

    void Start() override;
    void ClearList(bool all) override;
    // Phones and reasons, one per line; phones already listed are skipped.
    void AddPhones(const QString& sPhones, const QString& sNames);
    void Load(bool addedMessageDue);
    void OpenAddPhones();
    bool busy() const;

    TLstExceptions lstExceptions;

Q_SIGNALS:
    void loaded();
    void helpRequested(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetBusy(bool busy);
    void respLoad(const QByteArray& answer);
    void Remove(const std::vector<int>& records);
    void Search(const QString& text);
    QString FooterText() const;

    std::unique_ptr<TCheckGridRecord<TLstExceptions>> m_rows;
    QStringList slPhonesForAdd;
    QStringList slReasonForAdd;
    int m_iCountBeforeAdded = -1;
    bool m_loading = false;
    bool m_loaded = false;
    // The first number the service refused in the last add, told after the reload.
    int m_addError = 0;
    QString m_addErrorText;

    QLabel* lblTitle;
    QLabel* lblHeader;
    TLinkLabel* lblByOnePhone;
    TLinkLabel* lblUpdate;
    QLineEdit* edtSearch;
    TCheckGrid* vstExceptions;
    TBusyBar* prbProgress;
    TBulkRunner* pnlBulk;
    // A failed load or removal stays told here until one succeeds: an empty
    // list alone would read as an account without exceptions, a row left in
    // place as a removal that did nothing.
    TStatusLine* pnlError;
    QWidget* pnlTop;
    QWidget* pnlBottom;
    QPushButton* btnRemove;
    QLabel* lblFooter;
    QMenu* pmExceptions;
    QAction* mnuAdd;
    QAction* mnuRemove;
    TUpdateCountdown* m_countdown;
    std::unique_ptr<TBusyState> m_busy;
};
