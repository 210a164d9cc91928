#pragma once

#include "addressbooks/booksource.h"
#include "addressbooks/importcontacts.h"
#include "addressbooks/phonelistrows.h"
#include "addressbooks/views/phonelistdialogs.h"
#include "numbering/hints/numberhints.h"
#include "service/records.h"
#include "service/session.h"
#include "widgets/checkgridmodel.h"
#include "widgets/embeddedview.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class TBusyBar;
class TBusyState;
class TCheckGrid;
class TLinkLabel;
class TNumberHintLine;
class TStatusLine;
template <class Record> class TCheckGridRecord;

// Phones of one book. Its book source loads it and writes every change where
// the book lives: service requests for an online book, the whole file
// rewritten for a local one. The columns past the name
// are shown as "%3%" and on: a local book's further fields, an online phone's
// values past the first in its variables.
// A local book that could not be read is shown empty with the error and
// cannot be edited, so its file is never written over.
class TfrmPhoneList : public TEmbeddedView {
    Q_OBJECT
public:
    explicit TfrmPhoneList(QWidget* parent = nullptr);
    ~TfrmPhoneList() override;

    // The book the next Start shows: its id ("0" for a local book) and name.
    void ShowBook(const QString& id, const QString& name);
    const QString& bookId() const { return m_bookId; }

    void Start() override;
    void ClearList(bool all) override;
    // Bulk add: one item per line, name k belongs to phone k.
    void AddPhones(const QString& sPhones, const QString& sNames);
    // False when the view is busy or its book unreadable: nothing was taken.
    bool AddPhoneLists(QStringList phones, QStringList names);
    // A file's contacts taken in ImportTarget()'s form; the result is told
    // with what the import skipped.
    bool AddContacts(const TImportContacts& contacts);
    // Every taken column: an online book's variables, a local book's name
    // and further columns.
    TImportTarget ImportTarget() const;
    // The rows as book rows to path, in the kind path and filterIndex choose.
    bool ExportTo(const QString& path, int filterIndex);
    // Opens the add-phones dialog.
    void OpenAddPhones();
    // A list file through the import preview into the book shown.
    void ImportFile(const QString& path);
    bool busy() const;

    TPhoneList lstPhones;

Q_SIGNALS:
    void sendToPhones(const QString& sPhones);
    void returnToBookList();
    void helpRequested(int code);
    // Finished loading (tests and benchmarks wait for it).
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The account the window set on the view, for its requests.
    TServiceSession Session() const { return {m_strLogin, m_strPassword}; }
    // The controls and their layout (phonelistviewui.cpp).
    void SetupUi();
    void SetBusy(bool busy);
    void Load(bool addedMessageDue);
    void ShowLoaded(const TLoadedList& list);
    void ShowList(const TLoadedList& list, TCheckGridModel::TFreshRecords* fresh);
    // The grid's columns: phone, name and the further ones.
    void ApplyColumns();
    // Takes a worker's further columns (left with the ones given way to).
    void TakeFurther(TBookColumns& extra);
    // Frees the further columns and the variables on a worker.
    void FreeFurther();
    QStringList BookRows() const;
    // Phones with names, or with an import's values (name and further columns).
    bool AddToList(QStringList phones, QStringList names, bool variables);
    // Whether the rows shown are the book's, so a change may be written.
    bool Writable() const;
    // A change of the book starts, and ends (after its outcome was shown); a
    // load asked for meanwhile follows.
    void Changing();
    void ChangeDone();
    void ChangeOver();
    // A change's error, or a clear line.
    void ShowOutcome(const TBookChange& change);
    void ShowAddedRows(const TBookChange& change);
    void ShowAddedOne(int record, const TBookChange& change);
    void ShowRemoved(const TBookChange& change);
    void AddOne(int record);
    void Edit(int record, const QString& phone, const QString& variables);
    void Remove(std::vector<int> records);
    void RemoveRecords(const std::vector<int>& records);
    // Rows of an online removal leave the grid as each chunk is answered and
    // the lists at its end, in one step made on a worker (Compact): a chunk
    // costs its own size. (A local removal's rest is made whole on a worker.)
    void HideRemoved(const std::vector<int>& records);
    void Compact();
    void AppendEmptyRow();
    // A row as the book took it: its phone and its variables' values.
    void ShowEdited(int record, const QString& phone, const QString& variables);
    // A phone's variables as the book keeps them.
    QString Variables(qsizetype record) const;
    void CellEdited(TCheckGridEdit& edit);
    void EditClosed(int record, int column);
    void ChangeFocused();
    void RemoveChecked();
    void RemoveFocused();
    void AddCheckedToExceptions();
    void SendToChecked();
    void Search(const QString& text);
    QString FooterText() const;
    void ShowAdded(qsizetype count);
    // Phones written the national way (phonelistnumbers.cpp): read off the UI
    // thread after a load or change; one click rewrites them all through the
    // book source's bulk edit.
    void UpdateNumberHints();
    void WriteInternational();
    void ShowRewritten(const TBookChange& change);

    QString m_bookId = QStringLiteral("0");
    QString m_bookName;
    TBookSource* m_source;
    std::unique_ptr<TCheckGridRecord<TPhoneList>> m_rows;
    TBookColumns m_extra;
    // An online book's variables text per record, as the service keeps it, or
    // null where the name and m_extra write it again (see Variables()).
    QStringList m_variables;
    size_t m_shownColumns = 0; // further columns the grid shows
    int m_iCountBeforeAdded = -1;
    // What the import being added skipped, told with its result.
    std::optional<TImportContacts> m_importTally;
    int m_exceptions = 0;
    bool m_loading = false;
    TLatestOnly m_showing;     // a long list's grid arrays, made on a worker
    bool m_unreadable = false; // the local book's file could not be read
    // A load asked for while a change had the rows (its "added" message due).
    std::optional<bool> m_loadDue;
    // The compaction after an online removal (see HideRemoved).
    TLatestOnly m_compaction;
    bool m_compacting = false;
    int m_hintsHolds = 0; // hint reads that share the phones until they copied them
    QStringList m_slPhonesForAdd;
    TBookHintReads m_numberHintsRead;
    QList<TPhoneRewrite> m_national; // as last read
    QString m_sReasonForAdd;

    QLabel* lblTitle;
    TLinkLabel* lblByOnePhone;
    TLinkLabel* lblReturnToList;
    TLinkLabel* lblExport;
    TLinkLabel* lblUpdate;
    QLineEdit* edtSearch;
    TCheckGrid* vstPhones;
    TBusyBar* prbProgress;
    TBulkRunner* pnlBulk;
    TStatusLine* pnlError;
    QWidget* pnlTop;
    QWidget* pnlBottom;
    QPushButton* btnRemove;
    QPushButton* btnAddToExceptions;
    TLinkLabel* mnuSendSms;
    QLabel* lblFooter;
    TNumberHintLine* pnlNumberHints;
    QMenu* pmEditPhone;
    QAction* mnuAdd;
    QAction* mnuChange;
    QAction* mnuRemove;
    QAction* mnuReturnToList;
    std::unique_ptr<TBusyState> m_busy;
};
