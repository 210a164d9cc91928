/*
 * Keeps the drop-down of books and runs the window's closing. FillBookList lists the service's
 * online books first, then the login's local books, and chooses the kept book again. New, rename
 * and delete work on a local book's file at once; for an online book they send a request with the
 * window busy, and most commands do nothing while it is busy. Closing takes three steps: done
 * joins the rows on a worker and takes the snapshot, CloseStep clears the grid and uploads the
 * local books the user picks, and FinishClose ends the dialog and lists the books that failed.
 */
#include "addressbooks/phonebook/phonebookwindow.h"

#include "addressbooks/bookdialogs/bookdialogs.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/bookupload.h"
#include "core/errortexts.h"
#include "core/langtext.h"
#include "core/phonetext.h"
#include "core/veluralng.h"
#include "service/actions/api3_deladdressbook.h"
#include "service/actions/api3_editaddressbook.h"
#include "service/actions/api3_getaddressbook.h"
#include "widgets/checkgrid.h"
#include "widgets/statusline.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>

#include <utility>

// The phone book window's list of books (new, renamed, deleted, uploaded when
// the window closes); the shown book's rows are in phonebookwindow.cpp.

namespace {

const TLangSection BookText("PhoneBook");
const TLangSection MessageText("messages");

} // namespace

// --- Book list ----------------------------------------------------------------

void TfPhoneBook::FillBookList() {
    // Without an account there is no request and no local list, so the drop-down keeps what it
    // held.
    if (!Session().HasAccount())
        return;
    // A local book is found again by its name, an online one by its id; the
    // first book given by its text, of the kind given with it.
    const bool first = !m_strFirstBook.isEmpty();
    // The first book given is searched by its text, because no id is known for it yet; after that
    // an online book is searched by its id, which stays the same when its text changes.
    const bool byText = first || !IsOnline(cbList->currentIndex());
    const QString keepText = first ? m_strFirstBook : cbList->currentText();
    const std::optional<bool> keepOnline =
        first ? m_firstBookOnline : std::optional<bool>(IsOnline(cbList->currentIndex()));
    // This is read before clear(), which removes the items and, with them, the current item's id.
    const QString keepId = CurrentId();
    cbList->clear();
    // Busy until the answer arrives, so new, rename, delete and done do nothing in the meantime.
    SetBusy(true);
    auto answer = [this, byText, keepText, keepOnline,
                   keepId](const TResult<TPhoneBookList>& result) {
        SetBusy(false);
        const TPhoneBookList& books = result.value;
        if (result.ok) {
            for (qsizetype i = 0; i < books.Count(); ++i) {
                // Entries with an empty name or id, or with the id "0" that marks a local item,
                // are skipped, so an online entry can never look like a local book.
                if (!books.Names[i].isEmpty() && !books.IDs[i].isEmpty() && books.IDs[i] != u'0')
                    SetBookItem(-1, books.Names[i], books.IDs[i]);
            }
        } else {
            // A failed request still lists the local books below, with the error shown.
            pnlError->ShowCode(result.code, result.serviceText);
        }
        for (const QString& name : ListLocalBooks(m_strLogin))
            SetBookItem(-1, name, QStringLiteral("0"));
        // Both searches return -1 when the book is gone, and setCurrentIndex(-1) then leaves no
        // book chosen.
        const int found = byText ? FindBook(keepText, keepOnline) : cbList->findData(keepId);
        cbList->setCurrentIndex(found);
        // The first book is used only once; it is cleared so a later refill keeps the user's own
        // choice, and if it was found its name and id become the book that FollowedBook reports.
        if (!m_strFirstBook.isEmpty()) {
            if (found >= 0) {
                m_followedName = BookName(found);
                m_followedId = cbList->itemData(found).toString();
            }
            m_strFirstBook.clear();
            m_firstBookOnline.reset();
            LoadChosenBook(true);
        } else if (cbList->currentIndex() < 0 && cbList->count() > 0) {
            cbList->setCurrentIndex(0);
            LoadChosenBook(true);
        }
    };
    // The answer runs later, so the list is still empty when this function returns.
    Session().Call<TPhoneBookList>(this, GetAddressBookAction({}), answer);
}

void TfPhoneBook::NewBookNamed(const QString& name) {
    if (name.isEmpty() || m_busy)
        return;
    // BookFilePath returns an empty path for a name that cannot be a file name; CheckBookName then
    // gives the reason that is shown.
    const QString path = BookFilePath(m_strLogin, name);
    const QString exists = MessageText("BookExists", "This name of the book already exists.");
    if (path.isEmpty()) {
        QMessageBox::warning(this, GetWinTitle(), CheckBookName(name));
        return;
    }
    // An existing file and a failed CreateBook are both reported as a name that is already taken.
    if (QFileInfo::exists(path) || !CreateBook(m_strLogin, name)) {
        QMessageBox::warning(this, GetWinTitle(), exists);
        return;
    }
    // The new book is added last and chosen, so LoadChosenBook saves the local book shown before
    // it shows the new, empty one.
    SetBookItem(-1, name, QStringLiteral("0"));
    cbList->setCurrentIndex(cbList->count() - 1);
    LoadChosenBook();
}

void TfPhoneBook::RenameBookTo(const QString& newName) {
    const int index = cbList->currentIndex();
    const QString oldName = BookName(index);
    if (index < 0 || newName.isEmpty() || newName == oldName || m_busy)
        return;
    if (IsOnline(index)) {
        SetBusy(true);
        // The answer finds the item again by this id, because the index may no longer point at it.
        const QString id = CurrentId();
        auto answer = [this, id, newName](const TResult<bool>& result) {
            if (!TookTrueAnswer(result))
                return;
            const int item = cbList->findData(id);
            if (item >= 0) {
                SetBookItem(item, newName, id);
                cbList->setCurrentIndex(item);
                // For an online book the item's shown text is kept, not the bare new name that a
                // local rename stores.
                m_strPreviousBookName = cbList->currentText();
            }
            pnlError->ShowCode(0);
        };
        Session().Call<bool>(this, EditAddressBookAction(id, newName, QString()), answer);
        return;
    }
    // The file is renamed once the grid is in it.
    SaveShownLocalBook([this, index, oldName, newName] {
        // RenameBook fails for an unusable name or a taken one; the same path test as in
        // NewBookNamed chooses which message appears.
        if (!RenameBook(m_strLogin, oldName, newName)) {
            QMessageBox::warning(
                this, GetWinTitle(),
                BookFilePath(m_strLogin, newName).isEmpty()
                    ? CheckBookName(newName)
                    : MessageText("BookExists", "This name of the book already exists."));
            return;
        }
        // The item at the captured index is relabelled and keeps the local id "0".
        SetBookItem(index, newName, QStringLiteral("0"));
        m_strPreviousBookName = newName;
    });
}

void TfPhoneBook::DeleteCurrentBook() {
    const int index = cbList->currentIndex();
    if (index < 0 || m_busy)
        return;
    const QString question = FormatLangText(
        BookText("msgDelBook", "Delete the book \"%s\" with all its numbers?"), {BookName(index)});
    // No is the default button, so pressing Enter keeps the book.
    if (QMessageBox::question(this, GetWinTitle(), question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    // A local book's file is deleted at once and its item is removed without a service call.
    if (!IsOnline(index)) {
        if (!DeleteBook(m_strLogin, BookName(index))) {
            QMessageBox::warning(
                this, GetWinTitle(),
                FormatLangText(BookText("ErrWriteFile", "Cannot write the file %s."),
                               {BookFilePath(m_strLogin, BookName(index))}));
            return;
        }
        // The previous book's name is cleared before the choice is cleared, so the deleted book no
        // longer counts as the book shown.
        m_strPreviousBookName.clear();
        cbList->removeItem(index);
        cbList->setCurrentIndex(-1);
        ClearGrid();
        return;
    }
    // An online book is removed on the service, and then the whole list is fetched again instead
    // of only dropping its item.
    SetBusy(true);
    auto answer = [this](const TResult<bool>& result) {
        if (!TookTrueAnswer(result))
            return;
        m_strPreviousBookName.clear();
        cbList->setCurrentIndex(-1);
        ClearGrid();
        FillBookList();
    };
    Session().Call<bool>(this, DelAddressBookAction(CurrentId()), answer);
}

// --- Closing and the upload of local books ----------------------------------------

bool TfPhoneBook::FollowedBook(QString& text, QString& id) const {
    // This is empty when the first book was never found, because FillBookList only sets it on a
    // match.
    if (m_followedName.isEmpty())
        return false;
    // Both name and id must match, so a local book and an online book with the same name are told
    // apart by the id "0".
    for (int i = 0; i < cbList->count(); ++i)
        if (BookName(i) == m_followedName && cbList->itemData(i).toString() == m_followedId) {
            text = cbList->itemText(i);
            id = m_followedId;
            return true;
        }
    return false;
}

bool TfPhoneBook::GetPhoneBook(TPhoneBookResult& result) {
    if (!m_snapshotTaken)
        return false;
    // std::exchange leaves the snapshot empty, so a second call returns false and the rows are
    // handed out only once.
    result = std::exchange(m_snapshot, {});
    m_snapshotTaken = false;
    return true;
}

// QDialog's accept and reject both end up here. A close while busy is ignored. After a refused
// upload has kept the window open, the next close only runs CloseStep again, which asks about the
// upload again over the snapshot already taken.
void TfPhoneBook::done(int result) {
    if (m_busy)
        return;
    if (m_closing) {
        CloseStep();
        return;
    }
    m_closing = true;
    // The dialog later ends with the result of the first close, whatever later closes pass.
    m_firstResult = result;
    // The rows are joined, and a local book written, on a worker.
    RowsOnWorker(ShownLocalBookPath(), [this](const QStringList& rows) {
        auto* model = vstPhoneBook->gridModel();
        m_snapshot.save = rows;
        // Only when some rows but not all are checked does send get those rows; with none or all
        // checked, send stays empty. For example, 2 of 5 checked fills send with 2 rows, and 5 of
        // 5 checked leaves it empty.
        if (model->checkedCount() > 0 && model->checkedCount() < model->recordCount()) {
            for (const int record : model->checkedRecords())
                m_snapshot.send.append(m_snapshot.save[record]);
        }
        m_snapshot.bookName = cbList->currentText();
        m_snapshot.bookOnline = IsOnline(cbList->currentIndex());
        for (int i = 0; i < cbList->count(); ++i) {
            m_snapshot.books.append(cbList->itemText(i));
            m_snapshot.booksOnline.append(IsOnline(i));
        }
        // The snapshot is taken however the window closes, because the upload marks books in it,
        // but GetPhoneBook hands it out only after an accepted close.
        m_snapshotTaken = m_firstResult == Accepted;
        CloseStep();
    });
}

void TfPhoneBook::CloseStep() {
    m_strPreviousBookName.clear();
    cbList->setCurrentIndex(-1);
    ClearGrid();
    QStringList local;
    // Local items are the ones whose id is "0".
    for (int i = 0; i < cbList->count(); ++i)
        if (cbList->itemData(i).toString() == u'0')
            local.append(cbList->itemText(i));
    QStringList toUpload;
    // Without an account no question is asked and the window closes.
    if (Session().HasAccount())
        toUpload = AskUploadLocalBooks(this, m_strLogin, local);
    if (toUpload.isEmpty()) {
        FinishClose();
        return;
    }
    // The upload runs with the window busy, so done does nothing until it has finished.
    SetBusy(true);
    auto* upload = new TBookUpload(Session(), this);
    connect(upload, &TBookUpload::bookCreated, this,
            [this](const QString& name, const QString&, const QString& id) {
                // Only local items are searched; the uploaded book's item keeps its place and
                // takes its new online id.
                const int index = FindBook(name, false);
                if (index >= 0)
                    SetBookItem(index, name, id);
                m_snapshot.BookUploaded(name);
                pnlError->ShowCode(0);
            });
    connect(upload, &TBookUpload::bookFailed, this,
            [this](const QString& name, TBookUpload::TStep step, int code, const QString& text) {
                pnlError->ShowCode(code, text);
                // A refused creation keeps the window open with its error.
                if (step != TBookUpload::TStep::Create)
                    m_uploadErrors.append(
                        QStringLiteral("%1 (%2:%3)")
                            .arg(name, QString::number(code), GetErrorText(code, text)));
            });
    // The upload object is deleted later, not inside its own signal. A Stopped outcome leaves the
    // window open with its error; any other outcome closes it.
    connect(upload, &TBookUpload::finished, this, [this, upload](TBookUpload::TOutcome outcome) {
        upload->deleteLater();
        SetBusy(false);
        if (outcome != TBookUpload::TOutcome::Stopped)
            FinishClose();
    });
    // In the order of the list.
    QStringList names;
    // Names follow the drop-down's order and appear only once, whatever order or repeats
    // AskUploadLocalBooks returned.
    for (const QString& name : std::as_const(local))
        if (toUpload.contains(name) && !names.contains(name))
            names.append(name);
    upload->Start(names, {.avoidOnlineNames = false, .goOnAfterFailure = true});
}

void TfPhoneBook::FinishClose() {
    // The dialog ends first; the failed books are then listed over the parent window, because this
    // window is gone.
    QDialog::done(m_firstResult);
    if (m_uploadErrors.isEmpty())
        return;
    QMessageBox::information(
        parentWidget(), GetWinTitle(),
        MessageText("NotAllSyncPhone", "The following phones are not synchronized:") + u'\n' +
            m_uploadErrors.join(u'\n'));
    m_uploadErrors.clear();
}
