#include "addressbooks/phonebook/phonebookwindow.h"

#include "widgets/named.h"

#include "addressbooks/bookdialogs/bookdialogs.h"
#include "addressbooks/booksource.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/importpreview/listfiledialog.h"
#include "addressbooks/phonebook/renamebook.h"
#include "addressbooks/phonelistrows.h"
#include "core/errortexts.h"
#include "core/handback.h"
#include "core/langtext.h"
#include "core/veluralng.h"
#include "fileformats/phonelistio.h"
#include "service/actions/api3_addphonetoaddressbook.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridrecord.h"
#include "widgets/droptarget.h"
#include "widgets/linklabel.h"
#include "widgets/numberhintline.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>

#include <algorithm>
#include <utility>

namespace {

const QString kSection = QStringLiteral("PhoneBook");
constexpr int kMaxAddedColumns = 10;
// The book's name; its id (0 for a local book) is the item's own data.
constexpr int kNameRole = Qt::UserRole + 1;

const TLangSection BookText("PhoneBook");
const TLangSection MessageText("messages");

QString NoPlus(QString phone) {
    return phone.remove(u'+');
}

// A book read and made into its grid on a worker.
struct TLoadedBook {
    TBookGrid grid;
    int code = 0;
    QString text; // the service's error text, or why the file could not be read
};

} // namespace

TfPhoneBook::TfPhoneBook(const QStringList& inPhones, const QString& firstBook, QWidget* parent)
    : QDialog(parent), m_lsInPhones(inPhones), m_strFirstBook(firstBook) {
    setObjectName(QStringLiteral("fPhoneBook"));
    SetupUi();

    connect(cbList, &QComboBox::activated, this, [this] { LoadChosenBook(); });
    connect(lbAddBook, &TLinkLabel::clicked, this, [this] {
        TfRenameBook dialog(lbAddBook->text(), QString(), true, this);
        if (dialog.exec() == QDialog::Accepted)
            NewBookNamed(dialog.newName());
    });
    connect(lbRenameBook, &TLinkLabel::clicked, this, [this] {
        if (cbList->currentText().isEmpty())
            return;
        TfRenameBook dialog(lbRenameBook->text(), BookName(cbList->currentIndex()), false, this);
        if (dialog.exec() == QDialog::Accepted)
            RenameBookTo(dialog.newName());
    });
    connect(lbDelBook, &TLinkLabel::clicked, this, &TfPhoneBook::DeleteCurrentBook);
    connect(lbAddPhone, &TLinkLabel::clicked, this, &TfPhoneBook::AddPhone);
    connect(acAddPhone, &QAction::triggered, this, &TfPhoneBook::AddPhone);
    connect(lbDel, &TLinkLabel::clicked, this, &TfPhoneBook::DeleteRows);
    connect(acDel, &QAction::triggered, this, &TfPhoneBook::DeleteRows);
    connect(acEdit, &QAction::triggered, this, [this] {
        const int record = vstPhoneBook->focusedRecord();
        if (record >= 0)
            vstPhoneBook->editCell(record, std::max(0, vstPhoneBook->currentIndex().column()));
    });
    connect(btLoad, &QPushButton::clicked, this, [this] {
        const TListFileChoice file = AskOpenListFile(this, GetWinTitle());
        if (!file.path.isEmpty() && QFileInfo::exists(file.path))
            ImportFrom(file.path, file.filterIndex);
    });
    // A list file dropped on the grid goes the way of "Load".
    TDropTarget::Install(vstPhoneBook, [this](const QString& path) { ImportFrom(path, 1); }, {});
    connect(btSave, &QPushButton::clicked, this, [this] {
        // ExportTo asks about an existing file once, for the name that gets written
        // (the chosen kind may add its extension).
        const TListFileChoice file = AskSaveListFile(this, GetWinTitle());
        if (!file.path.isEmpty())
            ExportTo(file.path, file.filterIndex);
    });
    connect(btToSending, &QPushButton::clicked, this, &QDialog::accept);
    connect(pnlError, &TStatusLine::helpRequested, this, &TfPhoneBook::errorHelpRequested);
    connect(vstPhoneBook->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& pos) {
                const int column = vstPhoneBook->horizontalHeader()->logicalIndexAt(pos);
                acAddCol->setEnabled(ColumnCount() < kMaxAddedColumns);
                acDelCol->setEnabled(column > 1);
                QMenu menu(this);
                menu.addAction(acAddCol);
                menu.addAction(acDelCol);
                QAction* chosen = menu.exec(vstPhoneBook->horizontalHeader()->mapToGlobal(pos));
                if (chosen == acAddCol)
                    AddColumn();
                else if (chosen == acDelCol)
                    DeleteColumn(column);
            });
    connect(vstPhoneBook->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int width) {
                if (section == 0 && width > 0 && isVisible())
                    m_iWidthPhoneCol = width;
            });
    auto* model = vstPhoneBook->gridModel();
    connect(model, &TCheckGridModel::cellEdited, this, &TfPhoneBook::CellEdited,
            Qt::DirectConnection);
    connect(vstPhoneBook, &TCheckGrid::editClosed, this, &TfPhoneBook::EditClosed);
    connect(model, &TCheckGridModel::countsChanged, this, &TfPhoneBook::UpdBtnSend);
    m_source = new TBookSource(this);
    // An online book without phones is told as the service answered it.
    m_source->TellEmptyBook(true);
    connect(m_source, &TBookSource::loaded, this, &TfPhoneBook::BookLoaded);
    connect(m_source, &TBookSource::edited, this, [this](int record, const TBookChange& change) {
        // A rewrite's row shows the phone as the service took it; a typed
        // edit's is in the grid already.
        if (change.taken && record < m_cols[0].size() &&
            NoPlus(m_cols[0][record]) != change.phone) {
            m_cols[0][record] = change.phone;
            vstPhoneBook->gridModel()->recordChanged(record);
        }
        ShowChange(change);
    });
    connect(m_source, &TBookSource::addedOne, this,
            [this](int, const TBookChange& change) { ShowAddedOne(change); });
    connect(m_source, &TBookSource::removed, this, &TfPhoneBook::ShowChange);
    connect(m_source, &TBookSource::changeDone, this, &TfPhoneBook::ChangeDone);
    connect(pnlNumberHints->link(), &TLinkLabel::clicked, this, &TfPhoneBook::WriteInternational);

    m_busyState = std::make_unique<TBusyState>(
        prbProgress, QList<QWidget*>{cbList, lbAddBook, lbRenameBook, lbDelBook, lbAddPhone, lbDel,
                                     vstPhoneBook, btLoad, btSave, btToSending});
    TranslateForm(this, kSection);
    // The default button's frame eats into its text: room of an "m" each side,
    // from the translated text.
    btToSending->setMinimumWidth(btToSending->sizeHint().width() +
                                 2 * btToSending->fontMetrics().horizontalAdvance(u'm'));
    pnlError->SetHint(
        BookText("lbHintToPhoneBook", "Check desirable recipients and press \"To sending\""));
    ClearGrid();
}

TfPhoneBook::~TfPhoneBook() {
    SetBusy(false);
}

void TfPhoneBook::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_filled)
        return;
    m_filled = true;
    if (m_iWidthPhoneCol > 0)
        vstPhoneBook->setColumnWidth(0, m_iWidthPhoneCol);
    else
        m_iWidthPhoneCol = vstPhoneBook->columnWidth(0);
    cbList->setFocus();
    FillBookList();
}

bool TfPhoneBook::IsOnline(int index) const {
    const QString id = cbList->itemData(index).toString();
    return index >= 0 && !id.isEmpty() && id != u'0';
}

QString TfPhoneBook::CurrentId() const {
    return cbList->currentData().toString();
}

QString TfPhoneBook::BookName(int index) const {
    return cbList->itemData(index, kNameRole).toString();
}

void TfPhoneBook::SetBookItem(int index, const QString& name, const QString& id) {
    if (index < 0) {
        cbList->addItem(QString());
        index = cbList->count() - 1;
    } else if (!m_followedName.isEmpty() && BookName(index) == m_followedName &&
               cbList->itemData(index).toString() == m_followedId) {
        // The book the window was opened on, renamed or uploaded.
        m_followedName = name;
        m_followedId = id;
    }
    cbList->setItemText(index, id == u'0' ? name : OnlineBookText(name));
    cbList->setItemData(index, id);
    cbList->setItemData(index, name, kNameRole);
}

int TfPhoneBook::FindBook(const QString& text, std::optional<bool> online) const {
    for (int i = 0; i < cbList->count(); ++i)
        if (cbList->itemText(i) == text && (!online || IsOnline(i) == *online))
            return i;
    return -1;
}

void TfPhoneBook::SetBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_busyState->Set(busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
    UpdateEditing();
    if (!busy && vstPhoneBook->isEnabled() && vstPhoneBook->isVisible())
        vstPhoneBook->setFocus();
}

void TfPhoneBook::UpdateEditing() {
    if (m_busy)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{lbAddPhone, lbDel, vstPhoneBook, btLoad})
        w->setEnabled(!m_unreadable);
}

// --- The shown book -----------------------------------------------------------

QString TfPhoneBook::ShownLocalBookPath() const {
    // A book that did not load (or is still loading) is never written: the
    // grid does not hold its rows.
    if (!m_previousWasLocal || m_unreadable || m_loadPending || m_strPreviousBookName.isEmpty() ||
        FindBook(m_strPreviousBookName, false) < 0)
        return {};
    return BookFilePath(m_strLogin, m_strPreviousBookName);
}

void TfPhoneBook::RowsOnWorker(const QString& path,
                               std::function<void(const QStringList& rows)> then, bool keepRows) {
    SetBusy(true);
    // The lists are shared, not copied: the grid is not edited while busy.
    RunLongJob(
        this,
        [cols = m_cols, path, keepRows] {
            std::pair<QStringList, bool> out{GridBookRows(cols), true};
            if (!path.isEmpty())
                out.second = WriteBookLines(path, out.first);
            // Rows nobody reads are freed here: a free queued on the shared
            // pool keeps the UI thread's paint waiting for a pool thread.
            if (!keepRows)
                out.first = QStringList();
            return out;
        },
        [this, path, then = std::move(then)](std::pair<QStringList, bool> out) {
            SetBusy(false);
            if (!out.second)
                QMessageBox::warning(
                    this, GetWinTitle(),
                    FormatLangText(BookText("ErrWriteFile", "Cannot write the file %s."),
                                   {QDir::toNativeSeparators(path)}));
            then(out.first);
            FreeOnPool(out.first);
        });
}

void TfPhoneBook::SaveShownLocalBook(std::function<void()> then) {
    const QString path = ShownLocalBookPath();
    if (path.isEmpty()) {
        then();
        return;
    }
    RowsOnWorker(
        path, [then = std::move(then)](const QStringList&) { then(); }, false);
}

void TfPhoneBook::LoadChosenBook(bool force) {
    const int index = cbList->currentIndex();
    // A local and an online book may show the same text: the kind tells them apart.
    if (index < 0 || (!force && cbList->currentText() == m_strPreviousBookName &&
                      IsOnline(index) != m_previousWasLocal))
        return;
    if (IsOnline(index) ||
        cbList->currentText().compare(m_strPreviousBookName, Qt::CaseInsensitive) != 0)
        SaveShownLocalBook([this] { LoadCurrentBook(); });
    else
        LoadCurrentBook();
}

void TfPhoneBook::LoadCurrentBook() {
    const int index = cbList->currentIndex();
    if (index < 0)
        return;
    m_strPreviousBookName = cbList->currentText();
    m_previousWasLocal = !IsOnline(index);
    m_unreadable = false;
    UpdateEditing();
    ClearGrid();
    m_load.Drop();
    m_loadPending = true;
    SetBusy(true);
    m_source->Open(Session(), m_previousWasLocal ? QStringLiteral("0") : CurrentId(),
                   BookName(index));
    m_source->Load();
}

void TfPhoneBook::BookLoaded(const TLoadedList& list) {
    // The grid is made on a worker too: a million rows would hold up the window.
    RunLatestLongJob(
        this, m_load,
        [list, wanted = m_lsInPhones] {
            TLoadedBook book;
            book.code = list.code;
            book.text = list.text;
            book.grid = MakeBookGrid(list, wanted);
            return book;
        },
        [this](TLoadedBook book) {
            const bool keepError = std::exchange(m_keepError, false);
            m_loadPending = false;
            SetBusy(false);
            if (m_previousWasLocal) {
                ShowGrid(std::move(book.grid));
                if (book.code != 0) {
                    m_unreadable = true;
                    UpdateEditing();
                    pnlError->ShowCode(book.code, book.text);
                }
                return;
            }
            if (book.code != 0) {
                m_importNotice.clear(); // the book as it is now is unknown
                pnlError->ShowCode(book.code, book.text);
                return;
            }
            if (!m_importNotice.isEmpty())
                pnlError->ShowNotice(std::exchange(m_importNotice, QString()));
            else if (!keepError)
                pnlError->ShowCode(0);
            ShowGrid(std::move(book.grid));
        });
}

void TfPhoneBook::ClearGrid() {
    m_phoneCheck.Drop();
    m_checkedRecord = -1;
    m_pendingPhone.reset();
    std::deque<QStringList> old = std::exchange(m_cols, std::deque<QStringList>(2));
    QStringList ids = std::exchange(m_ids, QStringList());
    ApplyColumns();
    vstPhoneBook->gridModel()->setRecordCount(0);
    // A million rows take longer to free than a paint may wait; one task, so
    // the pool keeps a thread for the paint's own parallel fills.
    auto rows = std::make_pair(std::move(old), std::move(ids));
    FreeOnPool(rows);
}

void TfPhoneBook::ShowGrid(TBookGrid grid) {
    // The model reads the old lists until the new ones are in place.
    std::deque<QStringList> old = std::exchange(m_cols, std::move(grid.cols));
    m_ids = std::move(grid.ids);
    ApplyColumns();
    auto* model = vstPhoneBook->gridModel();
    model->setRecordCount(int(m_ids.size()));
    FreeOnPool(old);
    model->setChecked(grid.checked, true);
    m_lsInPhones.clear();
    if (!m_ids.isEmpty())
        vstPhoneBook->setFocusedRecord(0);
    UpdBtnSend();
    UpdateNumberHints();
}

void TfPhoneBook::AppendGrid(TBookGrid grid) {
    auto* model = vstPhoneBook->gridModel();
    const qsizetype before = model->recordCount();
    const qsizetype added = grid.ids.size();
    const bool wider = grid.cols.size() > m_cols.size();
    while (m_cols.size() < grid.cols.size())
        m_cols.emplace_back(before, QString());
    for (size_t c = 0; c < m_cols.size(); ++c) {
        if (c < grid.cols.size())
            m_cols[c] += grid.cols[c];
        else
            m_cols[c].resize(before + added);
    }
    m_ids += grid.ids;
    if (wider)
        ApplyColumns();
    model->recordsAppended(int(added));
    UpdBtnSend();
}

QStringList TfPhoneBook::GridRows() const {
    return GridBookRows(m_cols);
}

void TfPhoneBook::UpdBtnSend() {
    const auto* model = vstPhoneBook->gridModel();
    lbSend->setText(QStringLiteral("%1/%2").arg(model->checkedCount()).arg(model->recordCount()));
}

// --- Rows -----------------------------------------------------------------------

void TfPhoneBook::AddPhone() {
    if (m_unreadable)
        return;
    if (cbList->currentIndex() < 0) {
        QMessageBox::information(
            this, GetWinTitle(),
            MessageText("NoSelBook",
                        "Not selected any one book. Please select a book and try again."));
        return;
    }
    for (QStringList& column : m_cols)
        column.append(QString());
    m_ids.append(QStringLiteral("0"));
    auto* model = vstPhoneBook->gridModel();
    model->recordsAppended(1);
    const int record = model->recordCount() - 1;
    vstPhoneBook->setFocusedRecord(record);
    vstPhoneBook->editCell(record, 0);
}

void TfPhoneBook::CellEdited(TCheckGridEdit& edit) {
    if (edit.column == 0) {
        // The grid takes the phone once the repeat check, which reads every
        // row, is done on a worker.
        // While busy (the grid is off) the rows are read elsewhere: no edit.
        edit.accepted = false;
        if (!m_busy)
            CheckEditedPhone(edit.record, edit.text.trimmed());
        return;
    }
    if (EditsGoOut()) {
        const int record = edit.record;
        // The grid stores the text once this handler returns.
        QMetaObject::invokeMethod(
            this, [this, record] { SendRowEdit(record); }, Qt::QueuedConnection);
    }
}

void TfPhoneBook::CheckEditedPhone(int record, const QString& phone) {
    // Letter case only matters for letters; digits compare as they are, faster.
    const bool letters =
        std::any_of(phone.cbegin(), phone.cend(), [](QChar c) { return c.isLetter(); });
    const Qt::CaseSensitivity cs = letters ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Busy: no other change reaches the rows the worker reads.
    m_checkedRecord = record;
    SetBusy(true);
    RunLatestLongJob(
        this, m_phoneCheck,
        [phones = m_cols[0], phone, record, cs]() mutable {
            const bool repeat = FindRepeatPhone(phones, phone, record, cs) >= 0;
            // Let go of the rows before the answer: the grid writes them next,
            // which would copy them all while they are shared.
            phones = QStringList();
            return repeat;
        },
        [this, record, phone](bool repeat) { PhoneChecked(record, phone, repeat); });
}

void TfPhoneBook::PhoneChecked(int record, const QString& phone, bool repeat) {
    m_checkedRecord = -1;
    if (record >= m_cols[0].size()) {
        SetBusy(false);
        return;
    }
    if (repeat || !IsValidBookPhone(phone)) {
        SetBusy(false);
        QMessageBox::information(
            this, GetWinTitle(),
            repeat ? BookText("IsDublicate",
                              "This value is already present in the list and will not be used")
                   : MessageText("NoSuccessNum", "You entered the wrong number."));
        // A new row left without a phone goes, as on closing its editor.
        if (m_cols[0][record].isEmpty())
            RemoveRecords({record});
        return;
    }
    // The hints' worker still shares the phones: they are written once it
    // let them go, not copied here.
    if (m_hintsHolds > 0) {
        m_pendingPhone = std::make_pair(record, phone);
        return;
    }
    TakePhone({record, phone});
}

void TfPhoneBook::TakePhone(const std::pair<int, QString>& edit) {
    SetBusy(false);
    const auto& [record, phone] = edit;
    if (record >= m_cols[0].size())
        return;
    m_cols[0][record] = phone;
    vstPhoneBook->gridModel()->recordChanged(record);
    if (EditsGoOut())
        SendRowEdit(record);
}

void TfPhoneBook::EditClosed(int record, int column) {
    Q_UNUSED(column)
    // A row whose phone is being checked keeps it until the check is done.
    if (record >= 0 && record != m_checkedRecord && record < int(m_cols[0].size()) &&
        m_cols[0][record].isEmpty())
        RemoveRecords({record});
}

QString TfPhoneBook::RowVariables(int record) const {
    QString variables;
    for (size_t c = 1; c < m_cols.size(); ++c)
        variables += m_cols[c][record] + u';';
    return variables;
}

void TfPhoneBook::SendRowEdit(int record) {
    if (record >= int(m_cols[0].size()) || m_cols[0][record].isEmpty())
        return;
    const QString id = m_ids[record];
    const QString phone = NoPlus(m_cols[0][record]);
    if (!id.isEmpty() && id != u'0') {
        // The grid holds the edit already: the book is loaded again either way.
        m_reload = TReload::Always;
        ShownBookSource().Edit(record, id, phone, RowVariables(record), {}, {});
        return;
    }
    m_addedPhone = m_cols[0][record];
    m_reload = TReload::Never;
    ShownBookSource().AddOne(record, phone, {}, {}, RowVariables(record));
}

void TfPhoneBook::ShowAddedOne(const TBookChange& change) {
    // Rows may have moved meanwhile; phones are unique in the grid.
    const int row = int(m_cols[0].indexOf(m_addedPhone));
    if (row >= 0) {
        if (change.taken)
            m_ids[row] = change.id;
        else
            RemoveRecords({row});
    }
    ShowChange(change);
}

void TfPhoneBook::RemoveRecords(const std::vector<int>& records) {
    if (records.empty())
        return;
    std::vector<quint8> removed(m_ids.size(), 0);
    for (const int record : records)
        removed[size_t(record)] = 1;
    auto compact = [&](QStringList& list) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (removed[size_t(i)])
                continue;
            if (kept != i)
                list[kept] = std::move(list[i]);
            ++kept;
        }
        list.resize(kept);
    };
    for (QStringList& column : m_cols)
        compact(column);
    compact(m_ids);
    vstPhoneBook->gridModel()->recordsRemoved(records);
    UpdBtnSend();
}

void TfPhoneBook::DeleteRows() {
    if (m_unreadable)
        return;
    if (cbList->currentIndex() < 0) {
        QMessageBox::information(
            this, GetWinTitle(),
            MessageText("NoSelBook",
                        "Not selected any one book. Please select a book and try again."));
        return;
    }
    auto* model = vstPhoneBook->gridModel();
    std::vector<int> records = model->checkedRecords();
    if (records.empty()) {
        for (const QModelIndex& index : vstPhoneBook->selectionModel()->selectedRows())
            records.push_back(vstPhoneBook->recordAt(index));
    }
    if (records.empty())
        return;
    if (QMessageBox::question(
            this, GetWinTitle(),
            BookText("msgDel", "Are you sure you want to delete the selected numbers?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            QMessageBox::No) != QMessageBox::Yes)
        return;
    // The rows leave the grid at once; the service is told of those it knows.
    TPhoneList known;
    std::vector<int> sent;
    for (const int record : records) {
        if (!m_ids[record].isEmpty() && m_ids[record] != u'0') {
            known.IDs.append(m_ids[record]);
            sent.push_back(int(sent.size()));
        }
    }
    known.Phones = known.IDs;
    RemoveRecords(records);
    if (!EditsGoOut() || sent.empty())
        return;
    // A refused removal's rows come back with the book as the service keeps it.
    m_reload = TReload::Always;
    ShownBookSource().Remove(std::move(sent), known, {});
}

bool TfPhoneBook::EditsGoOut() const {
    return m_source->online();
}

TBookSource& TfPhoneBook::ShownBookSource() {
    m_changeFailed = false;
    SetBusy(true);
    m_source->Open(Session(), CurrentId(), BookName(cbList->currentIndex()));
    return *m_source;
}

void TfPhoneBook::ShowChange(const TBookChange& change) {
    if (change.taken) {
        pnlError->ShowCode(0);
        return;
    }
    m_changeFailed = true;
    pnlError->ShowCode(change.code, change.text);
}

void TfPhoneBook::ChangeDone() {
    SetBusy(false);
    if (m_reload == TReload::Always || (m_reload == TReload::Taken && !m_changeFailed)) {
        // The refusal stays told over the book loaded again.
        m_keepError = m_changeFailed;
        LoadChosenBook(true);
    }
}

void TfPhoneBook::AddColumn() {
    if (ColumnCount() >= kMaxAddedColumns)
        return;
    m_cols.emplace_back(qsizetype(m_ids.size()), QString());
    ApplyColumns();
}

void TfPhoneBook::DeleteColumn(int column) {
    if (column <= 1 || column >= ColumnCount())
        return;
    m_cols.erase(m_cols.begin() + column);
    ApplyColumns();
}

// --- Import and export ----------------------------------------------------------

void TfPhoneBook::ImportFrom(const QString& path, int filterIndex) {
    if (m_unreadable || m_busy)
        return;
    const bool online = EditsGoOut();
    TImportContacts contacts;
    // The book's phones are repeats too: a phone is in a book once. An online
    // book takes the phones with their values as variables.
    if (!TfrmImportPreview::Run(
            this, path, ChooseImportKind(path, filterIndex), &contacts,
            {m_cols[0], false, online ? TContactForm::Variables : TContactForm::Rows}))
        return;
    const qsizetype added = contacts.rows.size();
    if (online) {
        SetBusy(true);
        const QString told = ImportResultText(added, contacts);
        const bool sent = UploadRows(CurrentId(), contacts.rows, contacts.values,
                                     [this, told](const TResult<QString>& result) {
                                         SetBusy(false);
                                         // A refused upload added nothing: its error stays, with no
                                         // reload to clear it.
                                         if (!result.ok) {
                                             pnlError->ShowCode(result.code, result.serviceText);
                                             return;
                                         }
                                         m_importNotice = told;
                                         LoadChosenBook(true);
                                     });
        if (!sent)
            SetBusy(false);
        return;
    }
    // After the grid as edited: an import keeps the edits and the checks.
    SetBusy(true);
    RunLongJob(
        this, [rows = contacts.rows] { return MakeBookGrid(rows, {}, {}); },
        [this, told = ImportResultText(added, contacts)](TBookGrid grid) {
            SetBusy(false);
            AppendGrid(std::move(grid));
            pnlError->ShowNotice(told);
        });
}

bool TfPhoneBook::ExportTo(const QString& path, int filterIndex) {
    return ExportBookRows(this, path, filterIndex, GridRows(), ColumnCount());
}

bool TfPhoneBook::UploadRows(const QString& bookId, QStringList phones,
                             const QStringList& variables,
                             std::function<void(const TResult<QString>&)> answer) {
    if (phones.isEmpty() || bookId.isEmpty() || bookId == u'0')
        return false;
    for (QString& phone : phones)
        phone.remove(u'+');
    Session().Call<QString>(this, AddPhoneToAddressBookAction(bookId, phones, variables),
                            std::move(answer));
    return true;
}

bool TfPhoneBook::TookTrueAnswer(const TResult<bool>& result) {
    SetBusy(false);
    if (!result.ok || !result.value) {
        // "false" without a code: the service refused it.
        pnlError->ShowCode(result.ok ? kRefusedNoCode : result.code, result.serviceText);
        return false;
    }
    pnlError->ShowCode(0);
    return true;
}
