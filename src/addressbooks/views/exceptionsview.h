#pragma once

#include "addressbooks/importcontacts.h"
#include "core/accountstate.h"
#include "core/handback.h"
#include "service/records.h"
#include "service/session.h"
#include "service/zonename.h"
#include "widgets/embeddedview.h"

#include <memory>
#include <optional>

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
    // False when the view is busy: nothing was taken.
    bool AddPhoneLists(QStringList phones, QStringList reasons);
    // A file's contacts, phones and names (the reasons); the result is told
    // with what the import skipped.
    bool AddContacts(const TImportContacts& contacts);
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
    // The account the window set on the view, for its requests.
    TServiceSession Session() const { return {m_strLogin, m_strPassword}; }
    void SetBusy(bool busy);
    void ShowLoaded(const TResult<TLstExceptions>& result);
    // The "Added" column names the zone of its times where it could be taken for another.
    void NameAddedZone();
    // Phones past the repeat check, `known` of them dropped as repeats.
    void AddFresh(QStringList phones, QStringList reasons, qsizetype known);
    // Sends the removals one by one; the rows answered go at once.
    void Remove(std::vector<int> records);
    // Takes the removed rows out of the lists on a worker, then frees the view.
    void Compact(TLatestOnly::TToken token);
    void Search(const QString& text);
    QString FooterText() const;

    std::unique_ptr<TCheckGridRecord<TLstExceptions>> m_rows;
    QStringList slPhonesForAdd;
    QStringList slReasonForAdd;
    int m_iCountBeforeAdded = -1;
    // What the import being added skipped, told with its result.
    std::optional<TImportContacts> m_importTally;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_working = false;    // the repeat check of an add
    bool m_compacting = false; // the lists after a removal
    // The latest load or repeat check; a clear makes the one under way stale.
    TLatestOnly m_latest;
    TChangeMark m_exceptionsChanged{TAccount::TData::Exceptions, this};
    // The zone the shown times were turned into as they were loaded.
    TShownZone m_shownZone;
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
