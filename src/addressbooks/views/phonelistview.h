#pragma once

#include "addressbooks/importcontacts.h"
#include "service/records.h"
#include "widgets/embeddedview.h"

#include <QDialog>

#include <deque>
#include <functional>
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
class TStatusLine;
struct TCheckGridEdit;
template <class Record> class TCheckGridRecord;

// A local book's columns past the name, one list per column, entry r of each
// belonging to record r; a deque keeps each list where the grid reads it.
using TBookColumns = std::deque<QStringList>;

// Runs a list of requests one after another with a determinate bar and a
// Cancel button: each step starts one request and calls done() from its answer.
class TBulkRunner : public QWidget {
    Q_OBJECT
public:
    explicit TBulkRunner(QWidget* parent);
    using TStep = std::function<void(int index)>;
    // `steps` requests; `units` per step only for the bar (phones in a chunk).
    void Begin(int steps, TStep step, std::function<void(bool cancelled)> finished);
    // The answer of step `index` arrived; false stops the chain (an error).
    void Done(bool goOn);
    bool running() const { return m_running; }

private:
    void Next();

    QProgressBar* prbBulk;
    QPushButton* btnCancelBulk;
    TStep m_step;
    std::function<void(bool)> m_finished;
    int m_steps = 0;
    int m_index = 0;
    bool m_running = false;
    bool m_cancel = false;
};

// One step of adding phones to the exceptions (the service has no list form for
// them): the step's answer moves bulk on, whatever it says; `failed`, when set,
// hears a refused or failed step.
void AddExceptionStep(TBulkRunner* bulk, QObject* context, const QString& login,
                      const QString& password, const QString& phone, const QString& reason,
                      const std::function<void(int code, const QString& text)>& failed = {});

// Phones of one book, online (every change is a service request) or local
// (every change rewrites the book file at once). The columns past the name
// are shown as "%3%" and on: a local book's further fields, an online phone's
// values past the first in its variables.
// A local book that could not be read is shown empty with the error and
// cannot be edited, so its file is never written over.
class TfrmPhoneList : public TEmbeddedView {
    Q_OBJECT
    Q_PROPERTY(QString m_strBookID MEMBER m_strBookID)
    Q_PROPERTY(QString m_strBookName MEMBER m_strBookName)
public:
    explicit TfrmPhoneList(QWidget* parent = nullptr);
    ~TfrmPhoneList() override;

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
    bool busy() const;

    QString m_strBookID;
    QString m_strBookName;
    TPhoneList lstPhones;

    // Phones per addPhoneToAddressBook and ids per delPhoneFromAddressBookGroup.
    static int s_iChunk;

Q_SIGNALS:
    void sendToPhones(const QString& sPhones);
    void returnToBookList();
    void helpRequested(int code);
    // Finished loading (tests and benchmarks wait for it).
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Online() const { return m_strBookID != QStringLiteral("0"); }
    void SetBusy(bool busy);
    void Load(bool addedMessageDue);
    void respLoad(const QByteArray& answer, int generation);
    void ShowLoaded(std::shared_ptr<TPhoneList> rows, std::shared_ptr<TBookColumns> extra,
                    std::shared_ptr<QStringList> variables, int exceptions, int code,
                    const QString& text, int generation);
    // The grid's columns: phone, name and the further ones.
    void ApplyColumns();
    // Takes a worker's further columns (left with the ones given way to).
    void TakeFurther(TBookColumns& extra);
    // Frees the further columns and the variables on a worker.
    void FreeFurther();
    QStringList BookRows() const;
    // Phones with names, or with an import's values (name and further columns).
    bool AddToList(QStringList phones, QStringList names, bool variables);
    // Runs work on a worker while the view is busy, then done with its result
    // on the UI thread; a result for a list cleared or shown anew meanwhile
    // goes to dropped instead. A load asked for meanwhile follows.
    template <class Work, class Done>
    void OnWorker(Work work, Done done, std::function<void()> dropped = {});
    // The local book's file when it may be written; empty otherwise.
    QString LocalBookPath() const;
    // After a local book's write: false, told in the status line, when it failed.
    bool KeepWritten(const QString& path, bool ok);
    // Writes a local book on a worker; nothing when it may not be written.
    void SaveLocal();
    // Removes records from a local book's rows on a worker, where its rest is
    // made and written.
    void RemoveOnWorker(std::vector<int> records);
    // Phones past the repeat check to an online book, in chunks.
    void UploadPhones(const QStringList& phones, const QStringList& names);
    void RemoveRecords(const std::vector<int>& records);
    void AppendEmptyRow();
    // An online row as the service took it: its phone and its variables' values.
    void ShowEdited(int record, const QString& phone, const QString& variables);
    // An online phone's variables as the service keeps them.
    QString Variables(qsizetype record) const;
    void CellEdited(TCheckGridEdit& edit);
    void EditClosed(int record, int column);
    void callAddOne(int record);
    void callEdit(int record, const QString& phone, const QString& variables);
    void ChangeFocused();
    void RemoveChecked(bool ask);
    void RemoveFocused();
    void AddCheckedToExceptions();
    void SendToChecked();
    void Search(const QString& text);
    QString FooterText() const;
    void ShowAdded(qsizetype count);

    std::unique_ptr<TCheckGridRecord<TPhoneList>> m_rows;
    TBookColumns m_extra;
    // An online book's variables text per record, as the service keeps it, or
    // null where the name and m_extra write it again (see Variables()).
    QStringList m_variables;
    size_t m_shownColumns = 0; // further columns the grid shows
    int m_iCountBeforeAdded = -1;
    // What the import being added skipped, told with its result.
    std::optional<TImportContacts> m_importTally;
    int m_generation = 0;
    int m_exceptions = 0;
    bool m_loading = false;
    bool m_unreadable = false; // the local book's file could not be read
    bool m_requestRunning = false;
    bool m_working = false; // a worker has the rows
    // A load asked for while a worker had the rows (its "added" message due).
    std::optional<bool> m_loadDue;
    QStringList m_slPhonesForAdd;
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
    QMenu* pmEditPhone;
    QAction* mnuAdd;
    QAction* mnuChange;
    QAction* mnuRemove;
    QAction* mnuReturnToList;
    std::unique_ptr<TBusyState> m_busy;
};

// Phone and name of one row.
class TfrmPhoneEdit : public QDialog {
    Q_OBJECT
public:
    TfrmPhoneEdit(QWidget* parent, const QString& phone, const QString& name);
    static bool Execute(QWidget* parent, QString& phone, QString& name);
    void setVisible(bool visible) override;

    bool bResult = false;
    QLineEdit* edtPhone;
    QLineEdit* edtName;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// What the add-phones dialog adds to: a phone list or the exceptions. The
// adds return false when the list took nothing (it is busy).
struct TAddPhonesTarget {
    // Typed or pasted phones and their names (reasons), name k for phone k.
    std::function<bool(QStringList phones, QStringList names)> add;
    // A file's contacts as the import preview took them for importTarget().
    std::function<bool(const TImportContacts& contacts)> addContacts;
    // The phones the list holds (repeats to a file's contacts) and the form
    // it takes contacts in.
    std::function<TImportTarget()> importTarget;
};

// Adds phones typed one by one, from a file or from the clipboard to a phone
// list (iType 0) or to the exceptions with a reason (iType 1). Stays open,
// but for a file: the list then shows its progress and the result.
class TfrmAddPhones : public QDialog {
    Q_OBJECT
public:
    TfrmAddPhones(QWidget* parent, int iType, TAddPhonesTarget target);

    int iType;
    QLabel* lblHeader;
    QLineEdit* edtPhone;
    QLabel* lblName;
    QLineEdit* edtName;
    QPushButton* btnAdd;
    QPushButton* btnLoadFromFile;
    QPushButton* btnLoadFromClipboard;
    QPushButton* btnCancel;

    // "From file" past its open dialog: the import preview of the file, then
    // its contacts to the list (tests call it directly).
    void LoadFile(const QString& path, int filterIndex = 1);
    void LoadClipboard();

private:
    void PhoneEdited(const QString& text);
    void Add();
    // False, told, when the list was busy.
    bool Taken(bool taken);

    TAddPhonesTarget m_target;
};
