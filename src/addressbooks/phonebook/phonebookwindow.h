#pragma once

#include "addressbooks/phonebook/phonebookrules.h"
#include "core/handback.h"
#include "numbering/hints/numberhints.h"
#include "service/session.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class TBusyBar;
class TBookSource;
class TBusyState;
class TCheckGrid;
class TLinkLabel;
class TNumberHintLine;
class TStatusLine;
struct TBookChange;
struct TCheckGridEdit;
struct TLoadedList;

// The Lite interface's book editor and recipient picker: a drop-down of the
// account's online books (marked, their id in the item data) and the local books, a grid of the
// chosen book's rows with a column per field, import and export, new and
// renamed books, and "To sending", which hands the checked rows back through
// GetPhoneBook. On closing it offers to upload the local books to the account.
// A local book whose file could not be read is shown empty with the error and
// cannot be edited: its file is never written over.
class TfPhoneBook : public QDialog {
    Q_OBJECT
public:
    TfPhoneBook(const QStringList& inPhones, const QString& firstBook, QWidget* parent = nullptr);
    ~TfPhoneBook() override;

    QString m_strLogin;
    QString m_strPassword;
    // Width of the phone column, kept by the main window while it runs; 0: none.
    int m_iWidthPhoneCol = 0;
    // Whether the first book given is an online or a local one; unset: either.
    std::optional<bool> m_firstBookOnline;

    // The snapshot taken when the window closed with "To sending"; false when
    // there is none (it is handed out once).
    bool GetPhoneBook(TPhoneBookResult& result);
    // The book the window was opened on as it is listed now, renamed or
    // uploaded here: its text and id ("0" for a local book), whichever way
    // the window closed; false when it is gone or was never found.
    bool FollowedBook(QString& text, QString& id) const;

    // The steps behind the buttons and links, past their dialogs.
    void FillBookList();
    void NewBookNamed(const QString& name);
    void RenameBookTo(const QString& newName);
    void DeleteCurrentBook();
    // The import preview of the file, then its contacts into the book.
    void ImportFrom(const QString& path, int filterIndex);
    bool ExportTo(const QString& path, int filterIndex);
    void AddPhone();
    void DeleteRows();
    void AddColumn();
    void DeleteColumn(int column);

    bool IsBusy() const { return m_busy; }
    int ColumnCount() const { return int(m_cols.size()); }

    void done(int result) override;

Q_SIGNALS:
    void errorHelpRequested(int code);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls and their layout (phonebookwindowui.cpp).
    void SetupUi();
    // The account the window's requests go out for.
    TServiceSession Session() const { return {m_strLogin, m_strPassword}; }
    bool IsOnline(int index) const;
    QString CurrentId() const;
    QString BookName(int index) const;
    // Sets item index (a new one when -1) to the book's text, id and name.
    void SetBookItem(int index, const QString& name, const QString& id);
    // The first item showing text, of the kind given.
    int FindBook(const QString& text, std::optional<bool> online) const;
    // Saves the shown local book first when another book is chosen.
    void LoadChosenBook(bool force = false);
    void LoadCurrentBook();
    void BookLoaded(const TLoadedList& list);
    // The shown local book's file when it is to be saved; empty otherwise.
    QString ShownLocalBookPath() const;
    // The grid's rows joined, and written to path unless it is empty, on a
    // worker while the window is busy; then gets them (a failed write told),
    // or, unless keepRows, nothing: they are freed on the worker.
    void RowsOnWorker(const QString& path, std::function<void(const QStringList& rows)> then,
                      bool keepRows = true);
    void SaveShownLocalBook(std::function<void()> then);
    void ClearGrid();
    void ShowGrid(TBookGrid grid);
    void AppendGrid(TBookGrid grid);
    void ApplyColumns();
    QStringList GridRows() const;
    void UpdBtnSend();
    void SetBusy(bool busy);
    // Ends the wait for an answer of "true" or "false" (an edit, a rename, a
    // removal): false, with the code and text shown, unless the service said "true".
    bool TookTrueAnswer(const TResult<bool>& result);
    // Editing stays off for a book that did not load.
    void UpdateEditing();
    void CellEdited(TCheckGridEdit& edit);
    // A phone typed into the grid: checked against every row on a worker,
    // then taken into the grid or refused with a message.
    void CheckEditedPhone(int record, const QString& phone);
    void PhoneChecked(int record, const QString& phone, bool repeat);
    void TakePhone(const std::pair<int, QString>& edit);
    void EditClosed(int record, int column);
    void SendRowEdit(int record);
    QString RowVariables(int record) const;
    void RemoveRecords(const std::vector<int>& records);
    // Where the shown book's edits go: a local book's stay in the grid and its
    // file is written when another book is chosen; an online book's go to the
    // service as they are made, and the book is loaded again.
    bool EditsGoOut() const;
    // The shown book's source, for a change that goes to the service.
    TBookSource& ShownBookSource();
    // A change's answer: its error shown, or the error line cleared.
    void ShowChange(const TBookChange& change);
    void ShowAddedOne(const TBookChange& change);
    void ChangeDone();
    // Phones written the national way (phonebookwindownumbers.cpp): read off
    // the UI thread once a book is shown; one click rewrites them, a local
    // book's in the grid and then its file, an online book's through the book
    // source's bulk edit.
    void UpdateNumberHints();
    void WriteInternational();
    // The phones ("+" dropped) with their variables to an online book.
    bool UploadRows(const QString& bookId, QStringList phones, const QStringList& variables,
                    std::function<void(const TResult<QString>&)> answer);
    // Closing past the snapshot: the upload question, then the upload.
    void CloseStep();
    void FinishClose();

    QStringList m_lsInPhones;
    // The book the window was opened on: its name and id ("0": local), kept
    // through renames and an upload.
    QString m_followedName;
    QString m_followedId;
    QString m_strFirstBook;
    QString m_strPreviousBookName;
    bool m_previousWasLocal = false;
    bool m_unreadable = false; // the shown local book's file could not be read
    // One list per grid column, record r in entry r; a deque keeps each list
    // where the grid's columns point while columns come and go.
    std::deque<QStringList> m_cols;
    QStringList m_ids; // the phone's online id, "0" when none
    bool m_busy = false;
    bool m_filled = false;
    TLatestOnly m_load;         // the load whose grid is being made
    bool m_loadPending = false; // the grid is not the chosen book's yet
    // Online edits and removals; the grid already shows them.
    TBookSource* m_source = nullptr;
    bool m_changeFailed = false;
    // When a change's end loads the book again: an edit's grid may hold a
    // refused text, a removal's rows are gone from it, a new row needs none.
    enum class TReload { Always, Taken, Never } m_reload = TReload::Taken;
    bool m_keepError = false; // a refused change's error, over the reload it asks for
    QString m_addedPhone;     // the new row's phone while the service adds it
    TBookHintReads m_numberHintsRead;
    TLatestOnly m_phoneCheck;
    int m_checkedRecord = -1; // the row whose phone is being checked
    // Hint reads that share the phones until they copied them; a checked
    // phone waits for them here.
    int m_hintsHolds = 0;
    std::optional<std::pair<int, QString>> m_pendingPhone;
    QList<TPhoneRewrite> m_national; // as last read
    // The result of an import into an online book, told once the book is reloaded.
    QString m_importNotice;

    // Closing and the upload of local books.
    bool m_closing = false;
    int m_firstResult = Rejected;
    bool m_snapshotTaken = false;
    TPhoneBookResult m_snapshot;
    QStringList m_uploadErrors; // books not uploaded, for the closing message

    QComboBox* cbList;
    TCheckGrid* vstPhoneBook;
    TLinkLabel* lbAddBook;
    TLinkLabel* lbRenameBook;
    TLinkLabel* lbDelBook;
    TLinkLabel* lbAddPhone;
    TLinkLabel* lbDel;
    QPushButton* btLoad;
    QPushButton* btSave;
    QPushButton* btToSending;
    QLabel* lbSend;
    TNumberHintLine* pnlNumberHints;
    TStatusLine* pnlError;
    QLabel* imgTab;
    TBusyBar* prbProgress;
    QAction* acAddPhone;
    QAction* acDel;
    QAction* acEdit;
    QAction* acAddCol;
    QAction* acDelCol;
    std::unique_ptr<TBusyState> m_busyState;
};
