/*
 * Lists the account's address books in a check grid and lets the user add, rename, import, remove
 * and open them. Local books are files named by book name and carry the id "0". Online books come
 * from the service. Reload shows the local rows at once and appends the online ones when the
 * service answers. Changes to local books are made directly through file functions. Online renames
 * and deletions go through service calls with answer handlers, and deletions run one request at a
 * time, using the checked rows as the queue. m_busy blocks overlapping reloads, edits, imports and
 * removals, and every change reports to Account().Changed.
 */
#include "addressbooks/views/addressbookview.h"

#include "widgets/named.h"

#include "addressbooks/bookdialogs/bookdialogs.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/importcontacts.h"
#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/views/booksync.h"
#include "addressbooks/views/bookviewkit.h"
#include "core/accountstate.h"
#include "core/errortexts.h"
#include "core/handback.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "service/actions/api3_deladdressbook.h"
#include "service/actions/api3_editaddressbook.h"
#include "service/actions/api3_getaddressbook.h"
#include "service/zonename.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridrecord.h"
#include "widgets/droptarget.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("AddressBook");
// IDs holds this value for every local row, and online rows carry the service's own id. The code
// tests against it to choose between file operations and service calls.
const QString kLocalId = QStringLiteral("0");

// L reads a translation from this view's section, and M reads one from the shared "messages"
// section. Each falls back to the given default text.
QString L(const char* key, const char* def) {
    return LangString(kSection, QString::fromLatin1(key), QString::fromUtf8(def));
}
QString M(const char* key, const char* def) {
    return LangString(QStringLiteral("messages"), QString::fromLatin1(key), QString::fromUtf8(def));
}

// A local book's time as the service's books show theirs: in the account's zone.
QString BookTime(const QDateTime& at) {
    // Local times are turned into the service's UTC text form and passed through the same
    // conversion as times the service supplies.
    return ServiceTimeToLocal(at.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// The value must match the position of the "Created" column appended in the constructor, which is
// the sixth, index 5.
constexpr int kCreatedColumn = 5;

// The column's caption names the zone of its times where it could be taken for another.
void NameCreatedZone(TCheckGrid* grid) {
    // This is called again after translation and after online rows arrive, so the zone in the
    // caption follows the current account.
    grid->gridModel()->setHeaderData(
        kCreatedColumn, Qt::Horizontal,
        ZonedCaption(LangString(kSection, QStringLiteral("column5"), QStringLiteral("Created")),
                     ShownAccountZone()),
        Qt::DisplayRole);
}

} // namespace

TfrmAddressBook::TfrmAddressBook(QWidget* parent) : TEmbeddedView(parent) {
    setObjectName(QStringLiteral("frmAddressBook"));
    auto* layout = new QVBoxLayout(this);

    lblTitle = Named(new QLabel(QStringLiteral("Address Books"), this), "lblTitle");
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    layout->addWidget(lblTitle);

    pnlTop = Named(new QWidget(this), "pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    btnAddBook = Named(new QPushButton(QStringLiteral("Add"), pnlTop), "btnAddBook");
    lblUpdate = Named(new TLinkLabel(QStringLiteral("Update"), pnlTop), "lblUpdate");
    lblUpdate->setToolTip(QStringLiteral("Update the list of address books"));
    top->addWidget(btnAddBook);
    top->addStretch();
    top->addWidget(lblUpdate);
    layout->addWidget(pnlTop);

    vstPhoneBooks = Named(new TCheckGrid(this), "vstPhoneBooks");
    // Later code changes rows only through m_rows, and reads lstPnoneBook by the record numbers
    // the grid reports.
    m_rows = std::make_unique<TCheckGridRecord<TPhoneBookList>>(vstPhoneBooks->gridModel(),
                                                                &lstPnoneBook);
    using R = TPhoneBookList;
    QList<TCheckGridColumn> columns;
    columns.append({QStringLiteral("Name"), nullptr,
                    [this](int r) {
                        // Online books show a translated mark after the name, for example "Clients
                        // (online)". Local books show the bare name.
                        return lstPnoneBook.IDs.at(r) == kLocalId
                                   ? lstPnoneBook.Names.at(r)
                                   : lstPnoneBook.Names.at(r) + QStringLiteral(" (") +
                                         L("OnlineMark", "online") + u')';
                    },
                    TSortKind::Text});
    columns.append(
        {QStringLiteral("Online"), nullptr, [](int) { return QString(); }, TSortKind::None});
    columns.append(m_rows->column(&R::Descriptions, QStringLiteral("Description")));
    // Counts sort as numbers: text order would put 10 before 9.
    columns.append(
        m_rows->column(&R::PhoneCount, QStringLiteral("Phone count"), TSortKind::Number));
    columns.append(m_rows->column(&R::Exceptions, QStringLiteral("Exceptions"), TSortKind::Number));
    columns.append(m_rows->column(&R::Created, QStringLiteral("Created"), TSortKind::Date));
    vstPhoneBooks->gridModel()->setColumns(columns, 0);
    // The Online and Exceptions columns are hidden. Column indexes follow the order in which
    // columns were appended above.
    vstPhoneBooks->setColumnHidden(1, true);
    vstPhoneBooks->setColumnHidden(4, true);
    vstPhoneBooks->setColumnWidth(0, 160);
    vstPhoneBooks->setColumnWidth(2, 160);
    vstPhoneBooks->setColumnWidth(3, 80);
    vstPhoneBooks->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(vstPhoneBooks, 1);

    const TGridFrame frame = AddGridFrame(this, layout);
    prbProgress = frame.bar;
    pnlError = frame.status;
    connect(pnlError, &TStatusLine::helpRequested, this, &TfrmAddressBook::helpRequested);
    pnlBottom = frame.bottom;
    lblFooter = frame.footer;
    btnRemove = Named(new QPushButton(QStringLiteral("Remove"), pnlBottom), "btnRemove");
    btnRemove->setToolTip(QStringLiteral("Remove checked Address Book"));
    mnuSendSms = Named(new TLinkLabel(QStringLiteral("Send sms"), pnlBottom), "mnuSendSms");
    mnuSendSms->setToolTip(QStringLiteral("Send sms on checked Address Books"));
    frame.AddButtons({btnRemove, mnuSendSms});
    // m_busy->busy() is the guard that Reload, ChangeBook, ImportAsBook and the removal paths
    // check before starting work.
    m_busy = std::make_unique<TBusyState>(
        prbProgress, QList<QWidget*>{pnlTop, vstPhoneBooks, pnlBottom, pnlError});

    pmBooks = Named(new QMenu(this), "pmBooks");
    mnuAdd = Named(pmBooks->addAction(QStringLiteral("Add address book")), "mnuAdd");
    mnuChange = Named(pmBooks->addAction(QStringLiteral("Change address book")), "mnuChange");
    mnuRemove = Named(pmBooks->addAction(QStringLiteral("Remove address book")), "mnuRemove");
    mnuEditPhoneList =
        Named(pmBooks->addAction(QStringLiteral("Edit phone list")), "mnuEditPhoneList");
    mnuSendSmsItem = Named(pmBooks->addAction(QStringLiteral("Send sms")), "mnuSendSmsItem");
    vstPhoneBooks->setContextMenuPolicy(Qt::CustomContextMenu);
    // Change, Remove and Edit phone list need a focused row under the menu. Send sms needs at
    // least one checked row.
    connect(vstPhoneBooks, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const bool onRow = vstPhoneBooks->focusedRecord() >= 0;
        mnuChange->setEnabled(onRow);
        mnuRemove->setEnabled(onRow);
        mnuEditPhoneList->setEnabled(onRow);
        mnuSendSmsItem->setEnabled(vstPhoneBooks->gridModel()->checkedCount() > 0);
        pmBooks->popup(vstPhoneBooks->viewport()->mapToGlobal(pos));
    });

    m_countdown = new TUpdateCountdown(lblUpdate, this);

    connect(btnAddBook, &QPushButton::clicked, this, &TfrmAddressBook::AddBook);
    connect(mnuAdd, &QAction::triggered, this, &TfrmAddressBook::AddBook);
    connect(mnuChange, &QAction::triggered, this,
            [this] { ChangeBook(vstPhoneBooks->focusedRecord()); });
    // The button asks for confirmation before removing. The context menu's Remove goes through
    // RemoveFocused, which does not ask.
    connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveChecked(true); });
    connect(mnuRemove, &QAction::triggered, this, &TfrmAddressBook::RemoveFocused);
    connect(mnuEditPhoneList, &QAction::triggered, this,
            [this] { OpenPhoneList(vstPhoneBooks->focusedRecord()); });
    connect(mnuSendSms, &TLinkLabel::clicked, this, &TfrmAddressBook::SendToChecked);
    connect(mnuSendSmsItem, &QAction::triggered, this, &TfrmAddressBook::SendToChecked);
    connect(lblUpdate, &TLinkLabel::clicked, this, &TfrmAddressBook::Reload);
    connect(vstPhoneBooks, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { OpenPhoneList(vstPhoneBooks->recordAt(index)); });
    vstPhoneBooks->viewport()->installEventFilter(this);
    TDropTarget::Install(vstPhoneBooks, [this](const QString& path) { ImportAsBook(path); }, {});
    // The buttons are updated in the same callback that builds the footer text, so they follow the
    // checked count together with it.
    vstPhoneBooks->setFooter(lblFooter, [this] {
        UpdateButtons();
        return FooterText();
    });
    UpdateButtons();
}

TfrmAddressBook::~TfrmAddressBook() = default;

// Returning true keeps this double click from reaching the grid.
bool TfrmAddressBook::eventFilter(QObject* watched, QEvent* event) {
    // A double click below the rows adds a book.
    if (watched == vstPhoneBooks->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        !vstPhoneBooks->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
        AddBook();
        return true;
    }
    return TEmbeddedView::eventFilter(watched, event);
}

void TfrmAddressBook::Start() {
    TranslateForm(this, kSection);
    // Told apart from the navigation's "Send sms" by what it sends to.
    mnuSendSms->setAccessibleName(mnuSendSms->toolTip());
    // Index i pairs with the translation key "column" followed by i, so this list must keep the
    // same order as the columns in the constructor.
    const char* defaults[] = {"Name",        "Online",     "Description",
                              "Phone count", "Exceptions", "Created"};
    for (int i = 0; i < 6; ++i) {
        vstPhoneBooks->gridModel()->setHeaderData(i, Qt::Horizontal,
                                                  LangString(kSection,
                                                             QStringLiteral("column%1").arg(i),
                                                             QString::fromLatin1(defaults[i])),
                                                  Qt::DisplayRole);
    }
    NameCreatedZone(vstPhoneBooks);
    // A change made elsewhere (a phone list, an upload) shows its counts here too.
    if (m_loaded && !m_busy->busy() && lstPnoneBook.Count() > 0 &&
        m_countdown->elapsedMs() < Settings().iPause * 60000 && !m_booksChanged.IsSet())
        return;
    Reload();
}

void TfrmAddressBook::ClearList(bool) {
    m_rows->clear();
    // Resetting m_loaded makes the next Start reload.
    m_loaded = false;
    pnlError->Clear();
}

void TfrmAddressBook::SetBusy(bool busy) {
    m_busy->Set(busy);
}

void TfrmAddressBook::Reload() {
    // A reload requested while a request or a job is running is ignored, not queued.
    if (m_busy->busy())
        return;
    m_countdown->Stop();
    m_rows->clear();
    m_loaded = true;
    // The pending change flag is taken here, so Start does not reload again for a change this
    // reload already covers.
    m_booksChanged.Take();
    SetBusy(true);
    Session().Call<TPhoneBookList>(
        this, GetAddressBookAction({}),
        [this](const TResult<TPhoneBookList>& result) { ShowOnline(result); });
    // Local books show at once; the online ones follow with the answer.
    AddLocalBooks();
}

void TfrmAddressBook::AddLocalBooks() {
    TPhoneBookList local;
    for (const TLocalBook& book : LocalBooks(m_strLogin)) {
        const QString path = BookFilePath(m_strLogin, book.name);
        // The fields are, in order: id, name, description, phone count, exceptions and created. A
        // local book has no description or exceptions, and its phone count is the line count of
        // its file.
        local.AddRow({kLocalId, book.name, QString(), QString::number(CountBookLines(path)),
                      QString(), BookTime(book.created)});
    }
    m_rows->appendRows(local);
}

void TfrmAddressBook::ShowOnline(const TResult<TPhoneBookList>& result) {
    // Rows are appended even when the call failed. The status line shows the code, and the
    // countdown restarts either way.
    m_rows->appendRows(result.value);
    NameCreatedZone(vstPhoneBooks);
    pnlError->ShowCode(result.code, result.serviceText);
    SetBusy(false);
    m_countdown->Restart();
}

// Pass -1 as except to check every row, or a record number to skip that row while renaming it.
// Local and online names share this check and must match exactly.
bool TfrmAddressBook::NameTaken(const QString& name, int except) const {
    for (qsizetype i = 0; i < lstPnoneBook.Count(); ++i)
        if (i != except && lstPnoneBook.Names.at(i) == name)
            return true;
    return false;
}

void TfrmAddressBook::AddBook() {
    QString name, description;
    if (!TfrmAddressBookEdit::Execute(this, name, description, false))
        return;
    // The name is checked for duplicates after trimming, since Execute returns it untrimmed.
    name = name.trimmed();
    if (NameTaken(name, -1)) {
        QMessageBox::information(this, GetWinTitle(),
                                 LangString(QStringLiteral("PhoneBook"),
                                            QStringLiteral("BookExist"),
                                            QStringLiteral("Address book with such name already "
                                                           "exist")));
        return;
    }
    const QString refused = CheckBookName(name);
    // A name that CheckBookName refuses is reported with its own text. A folder or file that
    // cannot be created is reported with the book's path put in place of %s.
    if (!refused.isEmpty() || !EnsureBookFolder(m_strLogin) || !CreateBook(m_strLogin, name)) {
        QMessageBox::warning(
            this, GetWinTitle(),
            !refused.isEmpty()
                ? refused
                : LangString(QStringLiteral("PhoneBook"), QStringLiteral("ErrWriteFile"),
                             QStringLiteral("Cannot write the file %s."))
                      .replace(QStringLiteral("%s"), BookFilePath(m_strLogin, name)));
        return;
    }
    const int record =
        m_rows->addRow({kLocalId, name, description, QStringLiteral("0"), QStringLiteral("0"),
                        BookTime(QDateTime::currentDateTimeUtc())});
    vstPhoneBooks->setFocusedRecord(record);
    Account().Changed(TAccount::TData::Books);
}

void TfrmAddressBook::ImportAsBook(const QString& path) {
    if (m_busy->busy())
        return;
    TImportContacts contacts;
    if (!TfrmImportPreview::Run(this, path, ChooseImportKind(path, 1), &contacts))
        return;
    // Named after the file; a name that is taken or refused gets the time instead.
    QString name = SanitizeBookName(QFileInfo(path).completeBaseName()).trimmed();
    if (name.isEmpty() || NameTaken(name, -1) || !CheckBookName(name).isEmpty() ||
        QFileInfo::exists(BookFilePath(m_strLogin, name)))
        name = NewBookName();
    const QString file = BookFilePath(m_strLogin, name);
    const QString cannotWrite =
        LangString(QStringLiteral("PhoneBook"), QStringLiteral("ErrWriteFile"),
                   QStringLiteral("Cannot write the file %s."))
            .replace(QStringLiteral("%s"), file);
    // The book file is created before the rows are written in the background, so the name is
    // reserved while the job runs.
    if (!CreateBook(m_strLogin, name)) {
        QMessageBox::warning(this, GetWinTitle(), cannotWrite);
        return;
    }
    SetBusy(true);
    // The count and the notice text are worked out here, because contacts.rows is moved into the
    // job below and is empty afterwards.
    const qsizetype count = contacts.rows.size();
    const QString told = ImportResultText(count, contacts);
    RunLongJob(
        this, [file, rows = std::move(contacts.rows)] { return WriteBookLines(file, rows); },
        [this, name, count, told, cannotWrite](bool written) {
            SetBusy(false);
            if (!written) {
                // No half-made book is left behind to look imported.
                DeleteBook(m_strLogin, name);
                QMessageBox::warning(this, GetWinTitle(), cannotWrite);
                return;
            }
            const int record =
                m_rows->addRow({kLocalId, name, QString(), QString::number(count),
                                QStringLiteral("0"), BookTime(QDateTime::currentDateTimeUtc())});
            vstPhoneBooks->setFocusedRecord(record);
            Account().Changed(TAccount::TData::Books);
            pnlError->ShowNotice(told);
        });
}

void TfrmAddressBook::ChangeBook(int record) {
    if (record < 0 || m_busy->busy())
        return;
    // The dialog shows the description only for online books. For a local book, Execute hands the
    // old description back unchanged.
    const bool online = lstPnoneBook.IDs.at(record) != kLocalId;
    const QString oldName = lstPnoneBook.Names.at(record);
    const QString oldDescription = lstPnoneBook.Descriptions.at(record);
    QString name = oldName, description = oldDescription;
    if (!TfrmAddressBookEdit::Execute(this, name, description, online))
        return;
    name = name.trimmed();
    // If neither field changed after trimming, nothing is sent or renamed.
    if (name == oldName && description == oldDescription)
        return;
    if (NameTaken(name, record)) {
        QMessageBox::information(this, GetWinTitle(),
                                 LangString(QStringLiteral("PhoneBook"),
                                            QStringLiteral("BookExist"),
                                            QStringLiteral("Address book with such name already "
                                                           "exist")));
        return;
    }
    if (online) {
        // The old and new values are kept in members for respEdit. It finds the row by the old
        // name, because record numbers can change before the answer arrives.
        m_ThreadThreadEditAddressBook_strOld = oldName;
        m_ThreadThreadEditAddressBook_strNew = name;
        m_ThreadThreadEditAddressBook_strNewDesc = description;
        SetBusy(true);
        Session().Call<bool>(this,
                             EditAddressBookAction(lstPnoneBook.IDs.at(record), name, description),
                             [this](const TResult<bool>& result) { respEdit(result); });
        return;
    }
    const QString refused = CheckBookName(name);
    if (!refused.isEmpty()) {
        QMessageBox::warning(this, GetWinTitle(), refused);
        return;
    }
    // If the rename fails, the row keeps its old name without any message. Only Names is updated
    // for a local book.
    if (!RenameBook(m_strLogin, oldName, name))
        return;
    m_rows->setCell(record, &TPhoneBookList::Names, name);
    Account().Changed(TAccount::TData::Books);
}

void TfrmAddressBook::respEdit(const TResult<bool>& result) {
    if (result.ok && result.value) {
        pnlError->Clear();
        // If no row still has the old name, the answer changes nothing in the grid.
        const qsizetype row = lstPnoneBook.Names.indexOf(m_ThreadThreadEditAddressBook_strOld);
        if (row >= 0) {
            m_rows->setCell(int(row), &TPhoneBookList::Names, m_ThreadThreadEditAddressBook_strNew);
            m_rows->setCell(int(row), &TPhoneBookList::Descriptions,
                            m_ThreadThreadEditAddressBook_strNewDesc);
        }
    } else {
        // "false" without a code: the service refused the change.
        pnlError->ShowCode(result.ok ? kRefusedNoCode : result.code, result.serviceText);
    }
    SetBusy(false);
    // The change is reported even when the service refused it.
    Account().Changed(TAccount::TData::Books);
}

void TfrmAddressBook::RemoveChecked(bool ask) {
    TCheckGridModel* model = vstPhoneBooks->gridModel();
    if (model->checkedCount() == 0 || m_busy->busy())
        return;
    if (ask && QMessageBox::question(this, GetWinTitle(),
                                     L("msgDelBook", "Are you sure you want to delete the checked "
                                                     "Address Books?"),
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) != QMessageBox::Yes)
        return;
    // Local books are deleted at once. callDeleteNext then works through the online books that are
    // still checked.
    std::vector<int> local;
    for (const int record : model->checkedRecords())
        if (lstPnoneBook.IDs.at(record) == kLocalId)
            local.push_back(record);
    RemoveLocal(local);
    callDeleteNext();
}

void TfrmAddressBook::RemoveLocal(const std::vector<int>& records) {
    std::vector<int> removed;
    // Records are collected first and removed together after the loop, so the record numbers in
    // records stay valid while it runs.
    for (const int record : records) {
        const QString name = lstPnoneBook.Names.at(record);
        if (!QFileInfo::exists(BookFilePath(m_strLogin, name)))
            continue; // stays checked, as nothing was done
        // A file that fails to delete is unchecked, which takes it out of the checked set.
        if (DeleteBook(m_strLogin, name))
            removed.push_back(record);
        else
            vstPhoneBooks->gridModel()->setChecked(record, false);
    }
    m_rows->removeRecords(removed);
    // The change is reported whenever any records were given, even if none were deleted.
    if (!records.empty())
        Account().Changed(TAccount::TData::Books);
}

void TfrmAddressBook::callDeleteNext() {
    // The checked online book nearest the end first, one request at a time.
    const std::vector<int> checked = vstPhoneBooks->gridModel()->checkedRecords();
    // Each answer either removes the row or unchecks it, so every checked online book is tried
    // once and the chain ends. Local rows are skipped.
    for (auto it = checked.rbegin(); it != checked.rend(); ++it) {
        const int record = *it;
        if (lstPnoneBook.IDs.at(record) == kLocalId)
            continue;
        // The id is captured rather than the record number, because rows can shift before the
        // answer. respDelete is given the row's current index, or -1 if the id is no longer
        // listed.
        SetBusy(true);
        const QString id = lstPnoneBook.IDs.at(record);
        Session().Call<bool>(this, DelAddressBookAction(id),
                             [this, id](const TResult<bool>& result) {
                                 respDelete(int(lstPnoneBook.IDs.indexOf(id)), result);
                             });
        return;
    }
    // When no checked online book is left, the busy state set for the chain is cleared.
    SetBusy(false);
}

void TfrmAddressBook::respDelete(int record, const TResult<bool>& result) {
    // A record of -1 means the book is no longer listed. Only the change notice and the next step
    // run then.
    if (record >= 0) {
        // "false" leaves the book on the service: its row stays.
        if (result.ok && result.value) {
            m_rows->removeRecords({record});
            pnlError->Clear();
        } else {
            // The book is unchecked so that callDeleteNext does not send its request again.
            vstPhoneBooks->gridModel()->setChecked(record, false);
            pnlError->ShowCode(result.ok ? kRefusedNoCode : result.code, result.serviceText);
        }
    }
    Account().Changed(TAccount::TData::Books);
    callDeleteNext();
}

void TfrmAddressBook::RemoveFocused() {
    const int record = vstPhoneBooks->focusedRecord();
    if (record < 0 || m_busy->busy())
        return;
    // A local book is deleted at once, without asking.
    if (lstPnoneBook.IDs.at(record) == kLocalId) {
        RemoveLocal({record});
        return;
    }
    // All other checks are cleared first, so that the chain deletes only the focused online book.
    vstPhoneBooks->gridModel()->setAllChecked(false, false);
    vstPhoneBooks->gridModel()->setChecked(record, true);
    callDeleteNext();
}

void TfrmAddressBook::OpenPhoneList(int record) {
    if (record < 0)
        return;
    // A local book is sent with the id "0", so receivers tell local books apart by the name.
    Q_EMIT openPhoneList(lstPnoneBook.IDs.at(record), lstPnoneBook.Names.at(record));
}

void TfrmAddressBook::SendToChecked() {
    QStringList ids, names;
    // The ids and names are gathered in the same order, so index i of each refers to the same
    // book. Local books contribute "0" as their id.
    for (const int record : vstPhoneBooks->gridModel()->checkedRecords()) {
        ids.append(lstPnoneBook.IDs.at(record));
        names.append(lstPnoneBook.Names.at(record));
    }
    if (!ids.isEmpty())
        Q_EMIT sendToBooks(ids, names);
}

void TfrmAddressBook::CheckSynchr() {
    // Only local books are offered for upload.
    QStringList local;
    for (qsizetype i = 0; i < lstPnoneBook.Count(); ++i)
        if (lstPnoneBook.IDs.at(i) == kLocalId)
            local.append(lstPnoneBook.Names.at(i));
    const QStringList upload = AskUploadLocalBooks(this, m_strLogin, local);
    if (upload.isEmpty())
        return;
    // The synchronization dialog runs modally and gets only the books the user chose.
    TfrmBookSynchronization dialog(this, Session(), upload);
    connect(&dialog, &TfrmBookSynchronization::helpRequested, this,
            &TfrmAddressBook::helpRequested);
    dialog.exec();
}

QString TfrmAddressBook::FooterText() const {
    const TCheckGridModel* model = vstPhoneBooks->gridModel();
    const QString phones = M("lblPhones", "phones");
    QString text = M("lblTotal", "Total") + u' ' + QString::number(lstPnoneBook.Count());
    // Column 3 holds the phone counts. For example, three books with 10, 0 and 5 phones give
    // "Total 3, phones 15". The phones part is left out when the sum is 0.
    const double sum = model->sum(3);
    if (sum > 0)
        text += QStringLiteral(", ") + phones + u' ' + QString::number(qint64(sum));
    // The checked part is added only when at least one row is checked. It gives the number of
    // checked books and, in brackets, the sum of their phone counts.
    if (const int checked = model->checkedCount(); checked > 0) {
        text += QStringLiteral(", ") + M("lblChecked", "checked") + u' ' +
                QString::number(checked) + QStringLiteral(" (") + phones + u' ' +
                QString::number(qint64(model->sum(3, true))) + u')';
    }
    return text;
}

void TfrmAddressBook::UpdateButtons() {
    const bool any = vstPhoneBooks->gridModel()->checkedCount() > 0;
    btnRemove->setEnabled(any);
    mnuSendSms->setEnabled(any);
}

// ---- TfrmAddressBookEdit ----

TfrmAddressBookEdit::TfrmAddressBookEdit(QWidget* parent, const QString& name,
                                         const QString& description, bool showDescription)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmAddressBookEdit"));
    setWindowTitle(QStringLiteral("Address book"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Named(new QLabel(QStringLiteral("Name"), this), "lblName"));
    edtName = Named(new QLineEdit(name, this), "edtName");
    layout->addWidget(edtName);
    auto* lblDescription = Named(new QLabel(QStringLiteral("Description"), this), "lblDescription");
    mmDescription = Named(new QPlainTextEdit(description, this), "mmDescription");
    mmDescription->setTabChangesFocus(true);
    layout->addWidget(lblDescription);
    layout->addWidget(mmDescription);
    // The Description label and the box are hidden together when showDescription is false.
    lblDescription->setVisible(showDescription);
    mmDescription->setVisible(showDescription);
    AddOkCancelRow(this, layout, btnOk, btnCancel);
    btnOk->setDefault(true);
    // Ok starts disabled when the given name is blank after trimming.
    btnOk->setEnabled(!name.trimmed().isEmpty());
    TranslateForm(this, QStringLiteral("AddressBookEdit"));

    connect(edtName, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Characters that SanitizeBookName changes are replaced while the user types. The caret is
        // put back afterwards because setText moves it to the end.
        const QString clean = SanitizeBookName(text);
        if (clean != text) {
            const int caret = edtName->cursorPosition();
            edtName->setText(clean);
            edtName->setCursorPosition(caret);
        }
        btnOk->setEnabled(!clean.trimmed().isEmpty());
    });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // The button is enabled only for a non-blank name, and the handler checks the trimmed name
        // again before accepting.
        if (edtName->text().trimmed().isEmpty())
            return;
        bResult = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        bResult = false;
        reject();
    });
    edtName->setFocus();
}

bool TfrmAddressBookEdit::Execute(QWidget* parent, QString& name, QString& description,
                                  bool showDescription) {
    TfrmAddressBookEdit dialog(parent, name, description, showDescription);
    dialog.exec();
    // The dialog returns false when it was cancelled or closed.
    if (!dialog.bResult)
        return false;
    // The name is returned untrimmed, and the callers trim it. A hidden description is returned
    // unchanged.
    name = dialog.edtName->text();
    description = showDescription ? dialog.mmDescription->toPlainText() : description;
    return true;
}
