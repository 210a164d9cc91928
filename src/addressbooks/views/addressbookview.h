#pragma once

#include "core/accountstate.h"
#include "service/records.h"
#include "service/session.h"
#include "widgets/embeddedview.h"

#include <QDialog>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;
class TBusyBar;
class TBusyState;
class TCheckGrid;
class TLinkLabel;
class TStatusLine;
class TUpdateCountdown;
template <class Record> class TCheckGridRecord;

// The Pro window's list of the account's address books and the local phone
// books in one grid: add, change, remove, open a book's phones, send to the
// checked books and upload the local ones.
class TfrmAddressBook : public TEmbeddedView {
    Q_OBJECT
public:
    explicit TfrmAddressBook(QWidget* parent = nullptr);
    ~TfrmAddressBook() override;

    void Start() override;
    void ClearList(bool all) override;
    // Offers to upload the local books (No by default, "don't ask again" kept
    // per book), and uploads the books asked about on Yes.
    void CheckSynchr();
    // Reloads from the service and the book folder.
    void Reload();

    TPhoneBookList lstPnoneBook;

Q_SIGNALS:
    void openPhoneList(const QString& sBookID, const QString& sBookName);
    // Ids ("0" for a local book) and the parallel names, in grid order.
    void sendToBooks(const QStringList& sBooks, const QStringList& sNames);
    void helpRequested(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The account the window set on the view, for its requests.
    TServiceSession Session() const { return {m_strLogin, m_strPassword}; }
    void SetBusy(bool busy);
    void AddLocalBooks();
    void ShowOnline(const TResult<TPhoneBookList>& result);
    void AddBook();
    // A list file through the import preview into a new local book.
    void ImportAsBook(const QString& path);
    void ChangeBook(int record);
    void respEdit(const TResult<bool>& result);
    void RemoveChecked(bool ask);
    void RemoveFocused();
    void RemoveLocal(const std::vector<int>& records);
    void callDeleteNext();
    void respDelete(int record, const TResult<bool>& result);
    void OpenPhoneList(int record);
    void SendToChecked();
    bool NameTaken(const QString& name, int except) const;
    QString FooterText() const;
    void UpdateButtons();

    TChangeMark m_booksChanged{TAccount::TData::Books, this};
    std::unique_ptr<TCheckGridRecord<TPhoneBookList>> m_rows;
    QString m_ThreadThreadEditAddressBook_strOld;
    QString m_ThreadThreadEditAddressBook_strNew;
    QString m_ThreadThreadEditAddressBook_strNewDesc;
    bool m_loaded = false;

    QLabel* lblTitle;
    QPushButton* btnAddBook;
    QPushButton* btnRemove;
    TLinkLabel* mnuSendSms;
    TLinkLabel* lblUpdate;
    TCheckGrid* vstPhoneBooks;
    TBusyBar* prbProgress;
    TStatusLine* pnlError;
    QLabel* lblFooter;
    QWidget* pnlTop;
    QWidget* pnlBottom;
    QMenu* pmBooks;
    QAction* mnuAdd;
    QAction* mnuChange;
    QAction* mnuRemove;
    QAction* mnuEditPhoneList;
    QAction* mnuSendSmsItem;
    TUpdateCountdown* m_countdown;
    std::unique_ptr<TBusyState> m_busy;
};

// Asks for a book's name and, for an online book, its description.
class TfrmAddressBookEdit : public QDialog {
    Q_OBJECT
public:
    TfrmAddressBookEdit(QWidget* parent, const QString& name, const QString& description,
                        bool showDescription);
    // True with the edited texts when closed with Ok.
    static bool Execute(QWidget* parent, QString& name, QString& description, bool showDescription);

    bool bResult = false;
    QLineEdit* edtName;
    QPlainTextEdit* mmDescription;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
