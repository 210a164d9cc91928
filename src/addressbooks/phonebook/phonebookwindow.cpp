#include "addressbooks/phonebook/phonebookwindow.h"

#include "widgets/named.h"

#include "addressbooks/bookstore.h"
#include "addressbooks/bookupload.h"
#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/importpreview/listfiledialog.h"
#include "addressbooks/phonebook/renamebook.h"
#include "addressbooks/phonelistio.h"
#include "addressbooks/views/bookviewkit.h"
#include "core/handback.h"
#include "core/veluralng.h"
#include "messaging/phonerules.h"
#include "service/actions/api3_addphonetoaddressbook.h"
#include "service/actions/api3_deladdressbook.h"
#include "service/actions/api3_delphonefromaddressbookgroup.h"
#include "service/actions/api3_editaddressbook.h"
#include "service/actions/api3_editphonefromaddressbook.h"
#include "service/actions/api3_getaddressbook.h"
#include "service/actions/api3_getphonefromaddressbook.h"
#include "service/decoders.h"
#include "service/errortexts.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridrecord.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"
#include "widgets/widgetmarks.h"
#include "widgets/windowplace.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QString kSection = QStringLiteral("PhoneBook");
const QString kMessages = QStringLiteral("messages");
constexpr int kMaxAddedColumns = 10;
// The book's name; its id (0 for a local book) is the item's own data.
constexpr int kNameRole = Qt::UserRole + 1;

QString Lang(const QString& section, const char* key, const char* def) {
    return LangString(section, QString::fromLatin1(key), QString::fromUtf8(def));
}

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
    setWindowTitle(QStringLiteral("Phone book"));
    resize(760, 520);
    KeepWindowPlace(this, QStringLiteral("PhoneBook"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    cbList = Named(new QComboBox(this), "cbList");
    cbList->setMinimumWidth(240);
    MarkShowsData(cbList);
    lbAddBook = Named(new TLinkLabel(QStringLiteral("New book"), this), "lbAddBook");
    lbRenameBook = Named(new TLinkLabel(QStringLiteral("Rename book"), this), "lbRenameBook");
    lbDelBook = Named(new TLinkLabel(QStringLiteral("Delete book"), this), "lbDelBook");
    top->addWidget(cbList);
    top->addSpacing(8);
    top->addWidget(lbAddBook);
    top->addSpacing(8);
    top->addWidget(lbRenameBook);
    top->addSpacing(8);
    top->addWidget(lbDelBook);
    top->addStretch();
    imgTab = Named(new QLabel(this), "imgTab");
    imgTab->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    imgTab->setToolTip(LangString(kMessages, QStringLiteral("imgTabHint"),
                                  QStringLiteral("Phone is %1%\nName is %2%\nand others.")));
    top->addWidget(imgTab);
    layout->addLayout(top);

    prbProgress = Named(new TBusyBar(this), "prbProgress");
    prbProgress->hide();
    layout->addWidget(prbProgress);

    vstPhoneBook = Named(new TCheckGrid(this), "vstPhoneBook");
    vstPhoneBook->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstPhoneBook->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstPhoneBook->setEditTriggers(QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::SelectedClicked |
                                  QAbstractItemView::EditKeyPressed);
    vstPhoneBook->horizontalHeader()->setStretchLastSection(true);
    vstPhoneBook->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(vstPhoneBook, 1);

    auto* links = new QHBoxLayout;
    lbAddPhone = Named(new TLinkLabel(QStringLiteral("Add a phone number"), this), "lbAddPhone");
    lbDel = Named(new TLinkLabel(QStringLiteral("Delete checked"), this), "lbDel");
    lbSend = Named(new QLabel(QStringLiteral("0/0"), this), "lbSend");
    links->addWidget(lbAddPhone);
    links->addSpacing(12);
    links->addWidget(lbDel);
    links->addStretch();
    links->addWidget(lbSend);
    layout->addLayout(links);

    pnlError = new TStatusLine(this, QStringLiteral("lbMore"));
    layout->addWidget(pnlError);

    auto* buttons = new QHBoxLayout;
    btLoad = Named(new QPushButton(QStringLiteral("Import"), this), "btLoad");
    btSave = Named(new QPushButton(QStringLiteral("Export"), this), "btSave");
    btToSending = Named(new QPushButton(QStringLiteral("To sending"), this), "btToSending");
    btToSending->setDefault(true);
    buttons->addWidget(btLoad);
    buttons->addWidget(btSave);
    buttons->addStretch();
    buttons->addWidget(btToSending);
    layout->addLayout(buttons);

    acAddPhone = Named(new QAction(QStringLiteral("Add"), this), "acAddPhone");
    acAddPhone->setShortcut(Qt::Key_Insert);
    acDel = Named(new QAction(QStringLiteral("Delete"), this), "acDel");
    acDel->setShortcut(Qt::Key_Delete);
    acEdit = Named(new QAction(QStringLiteral("Edit"), this), "acEdit");
    acEdit->setShortcut(Qt::Key_F2);
    for (QAction* action : {acAddPhone, acDel, acEdit}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        vstPhoneBook->addAction(action);
    }
    vstPhoneBook->setContextMenuPolicy(Qt::ActionsContextMenu);
    acAddCol = Named(new QAction(QStringLiteral("Add"), this), "acAddCol");
    acDelCol = Named(new QAction(QStringLiteral("Delete"), this), "acDelCol");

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

    m_busyState = std::make_unique<TBusyState>(
        prbProgress, QList<QWidget*>{cbList, lbAddBook, lbRenameBook, lbDelBook, lbAddPhone, lbDel,
                                     vstPhoneBook, btLoad, btSave, btToSending});
    TranslateForm(this, kSection);
    // The default button's frame eats into its text: room of an "m" each side,
    // from the translated text.
    btToSending->setMinimumWidth(btToSending->sizeHint().width() +
                                 2 * btToSending->fontMetrics().horizontalAdvance(u'm'));
    pnlError->SetHint(
        Lang(kSection, "lbHintToPhoneBook", "Check desirable recipients and press \"To sending\""));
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

// --- Book list ----------------------------------------------------------------

void TfPhoneBook::FillBookList() {
    if (m_strLogin.isEmpty() || m_strPassword.isEmpty())
        return;
    // A local book is found again by its name, an online one by its id; the
    // first book given by its text, of the kind given with it.
    const bool first = !m_strFirstBook.isEmpty();
    const bool byText = first || !IsOnline(cbList->currentIndex());
    const QString keepText = first ? m_strFirstBook : cbList->currentText();
    const std::optional<bool> keepOnline =
        first ? m_firstBookOnline : std::optional<bool>(IsOnline(cbList->currentIndex()));
    const QString keepId = CurrentId();
    cbList->clear();
    SetBusy(true);
    int code = 0;
    auto answer = [this, byText, keepText, keepOnline, keepId](const QByteArray& result) {
        SetBusy(false);
        TPhoneBookList books;
        const TAnswer decoded = ParseAddressBooks(result, books);
        if (decoded.ok) {
            for (qsizetype i = 0; i < books.Count(); ++i) {
                if (!books.Names[i].isEmpty() && !books.IDs[i].isEmpty() && books.IDs[i] != u'0')
                    SetBookItem(-1, books.Names[i], books.IDs[i]);
            }
        } else {
            pnlError->ShowCode(decoded.code, decoded.text);
        }
        for (const QString& name : ListLocalBooks(m_strLogin))
            SetBookItem(-1, name, QStringLiteral("0"));
        const int found = byText ? FindBook(keepText, keepOnline) : cbList->findData(keepId);
        cbList->setCurrentIndex(found);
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
    if (!CallAPI3GetAddressBook(m_strLogin, m_strPassword, this, TBytesHandler{answer}, QString(),
                                code)) {
        answer({});
        pnlError->ShowCode(code);
    }
}

void TfPhoneBook::NewBookNamed(const QString& name) {
    if (name.isEmpty() || m_busy)
        return;
    const QString path = BookFilePath(m_strLogin, name);
    const QString exists = Lang(kMessages, "BookExists", "This name of the book already exists.");
    if (path.isEmpty()) {
        QMessageBox::warning(this, GetWinTitle(), CheckBookName(name));
        return;
    }
    if (QFileInfo::exists(path) || !CreateBook(m_strLogin, name)) {
        QMessageBox::warning(this, GetWinTitle(), exists);
        return;
    }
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
        const QString id = CurrentId();
        int code = 0;
        auto answer = [this, id, newName](const QString& result) {
            SetBusy(false);
            const TAnswer decoded = ParseSuccessful(result);
            if (!decoded.ok || decoded.text != QLatin1StringView("true")) {
                pnlError->ShowCode(decoded.code != 0 ? decoded.code : kRefusedNoCode, decoded.text);
                return;
            }
            const int item = cbList->findData(id);
            if (item >= 0) {
                SetBookItem(item, newName, id);
                cbList->setCurrentIndex(item);
                m_strPreviousBookName = cbList->currentText();
            }
            pnlError->ShowCode(0);
        };
        if (!CallAPI3EditAddressBook(m_strLogin, m_strPassword, this, answer, CurrentId(), newName,
                                     QString(), code)) {
            SetBusy(false);
            pnlError->ShowCode(code);
        }
        return;
    }
    // The file is renamed once the grid is in it.
    SaveShownLocalBook([this, index, oldName, newName] {
        if (!RenameBook(m_strLogin, oldName, newName)) {
            QMessageBox::warning(
                this, GetWinTitle(),
                BookFilePath(m_strLogin, newName).isEmpty()
                    ? CheckBookName(newName)
                    : Lang(kMessages, "BookExists", "This name of the book already exists."));
            return;
        }
        SetBookItem(index, newName, QStringLiteral("0"));
        m_strPreviousBookName = newName;
    });
}

void TfPhoneBook::DeleteCurrentBook() {
    const int index = cbList->currentIndex();
    if (index < 0 || m_busy)
        return;
    const QString question =
        FormatLangText(Lang(kSection, "msgDelBook", "Delete the book \"%s\" with all its numbers?"),
                       {BookName(index)});
    if (QMessageBox::question(this, GetWinTitle(), question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!IsOnline(index)) {
        if (!DeleteBook(m_strLogin, BookName(index))) {
            QMessageBox::warning(
                this, GetWinTitle(),
                FormatLangText(Lang(kSection, "ErrWriteFile", "Cannot write the file %s."),
                               {BookFilePath(m_strLogin, BookName(index))}));
            return;
        }
        m_strPreviousBookName.clear();
        cbList->removeItem(index);
        cbList->setCurrentIndex(-1);
        ClearGrid();
        return;
    }
    SetBusy(true);
    int code = 0;
    auto answer = [this](const QString& result) {
        SetBusy(false);
        const TAnswer decoded = ParseSuccessful(result);
        if (!decoded.ok || decoded.text != QLatin1StringView("true")) {
            pnlError->ShowCode(decoded.code != 0 ? decoded.code : kRefusedNoCode, decoded.text);
            return;
        }
        pnlError->ShowCode(0);
        m_strPreviousBookName.clear();
        cbList->setCurrentIndex(-1);
        ClearGrid();
        FillBookList();
    };
    if (!CallAPI3DelAddressBook(m_strLogin, m_strPassword, this, answer, CurrentId(), code)) {
        SetBusy(false);
        pnlError->ShowCode(code);
    }
}

// --- The shown book -----------------------------------------------------------

QString TfPhoneBook::ShownLocalBookPath() const {
    // A book that did not load (or is still loading) is never written: the
    // grid does not hold its rows.
    if (!m_previousWasLocal || m_unreadable || m_loadGeneration != m_shownGeneration ||
        m_strPreviousBookName.isEmpty() || FindBook(m_strPreviousBookName, false) < 0)
        return {};
    return BookFilePath(m_strLogin, m_strPreviousBookName);
}

void TfPhoneBook::RowsOnWorker(const QString& path,
                               std::function<void(const QStringList& rows)> then, bool keepRows) {
    SetBusy(true);
    // The lists are shared, not copied: the grid is not edited while busy.
    RunOnPool(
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
                    FormatLangText(Lang(kSection, "ErrWriteFile", "Cannot write the file %s."),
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
    const int generation = ++m_loadGeneration;
    // Read, decoded and made into the grid on a worker: a million rows would
    // hold up the window for seconds.
    const auto show = [this, generation](TLoadedBook book) {
        if (generation != m_loadGeneration)
            return; // a later load owns the grid
        m_shownGeneration = generation;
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
        if (m_importNotice.isEmpty())
            pnlError->ShowCode(0);
        else
            pnlError->ShowNotice(std::exchange(m_importNotice, QString()));
        ShowGrid(std::move(book.grid));
    };
    SetBusy(true);
    if (IsOnline(index)) {
        int code = 0;
        auto answer = [this, show](const QByteArray& result) {
            RunOnPool(
                this,
                [result, wanted = m_lsInPhones] {
                    TLoadedBook book;
                    QStringList lines;
                    QList<qint64> ids;
                    const TAnswer decoded = ParsePhoneList(result, lines, ids, false);
                    if (!decoded.ok) {
                        book.code = decoded.code;
                        book.text = decoded.text;
                        return book;
                    }
                    QStringList idTexts;
                    idTexts.reserve(ids.size());
                    for (const qint64 id : ids)
                        idTexts.append(QString::number(id));
                    book.grid = MakeBookGrid(lines, idTexts, wanted);
                    return book;
                },
                show);
        };
        if (!CallAPI3GetPhoneFromAddressBook(m_strLogin, m_strPassword, this, TBytesHandler{answer},
                                             CurrentId(), QString(), code)) {
            SetBusy(false);
            pnlError->ShowCode(code);
        }
        return;
    }
    const QString path = BookFilePath(m_strLogin, cbList->currentText());
    RunOnPool(
        this,
        [path, wanted = m_lsInPhones] {
            TLoadedBook book;
            // A book not written yet is empty.
            QStringList rows;
            if (!path.isEmpty() && QFileInfo::exists(path)) {
                bool ok = true;
                rows = ReadBookLines(path, &ok, &book.text);
                book.code = ok ? 0 : kFileErrorCode;
            }
            book.grid = MakeBookGrid(rows, {}, wanted);
            return book;
        },
        show);
}

void TfPhoneBook::ClearGrid() {
    std::deque<QStringList> old = std::exchange(m_cols, std::deque<QStringList>(2));
    QStringList ids = std::exchange(m_ids, QStringList());
    ApplyColumns();
    vstPhoneBook->gridModel()->setRecordCount(0);
    // A million rows take longer to free than a paint may wait; one task, so
    // the pool keeps a thread for the paint's own parallel fills.
    auto rows = std::make_pair(std::move(old), std::move(ids));
    FreeOnPool(rows);
}

void TfPhoneBook::ApplyColumns() {
    QList<TCheckGridColumn> columns;
    for (size_t c = 0; c < m_cols.size(); ++c) {
        const QString caption = c == 0   ? Lang(kSection, "colPhone", "Phone")
                                : c == 1 ? Lang(kSection, "colName", "Name")
                                         : VariableColumnCaption(int(c));
        columns.append({caption, &m_cols[c], {}, TSortKind::TextNoCase, true});
    }
    auto* model = vstPhoneBook->gridModel();
    model->setColumns(columns, 0);
    auto* header = vstPhoneBook->horizontalHeader();
    header->setMinimumSectionSize(40);
    header->resizeSection(0, m_iWidthPhoneCol > 0 ? m_iWidthPhoneCol : 150);
    for (int c = 1; c < int(m_cols.size()); ++c)
        header->resizeSection(c, 160);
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
            Lang(kMessages, "NoSelBook",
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
        const QString phone = edit.text.trimmed();
        const QStringList& phones = m_cols[0];
        // Letter case only matters for letters; digits compare as they are, faster.
        const bool letters =
            std::any_of(phone.cbegin(), phone.cend(), [](QChar c) { return c.isLetter(); });
        const Qt::CaseSensitivity cs = letters ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (qsizetype r = 0; r < phones.size(); ++r) {
            if (r != edit.record && phones[r].size() == phone.size() &&
                phones[r].compare(phone, cs) == 0) {
                edit.accepted = false;
                QMessageBox::information(this, GetWinTitle(),
                                         Lang(kSection, "IsDublicate",
                                              "This value is already present in the list and "
                                              "will not be used"));
                return;
            }
        }
        if (!IsValidBookPhone(phone)) {
            edit.accepted = false;
            QMessageBox::information(
                this, GetWinTitle(),
                Lang(kMessages, "NoSuccessNum", "You entered the wrong number."));
            return;
        }
        edit.text = phone;
    }
    if (IsOnline(cbList->currentIndex())) {
        const int record = edit.record;
        // The grid stores the text once this handler returns.
        QMetaObject::invokeMethod(
            this, [this, record] { SendRowEdit(record); }, Qt::QueuedConnection);
    }
}

void TfPhoneBook::EditClosed(int record, int column) {
    Q_UNUSED(column)
    if (record >= 0 && record < int(m_cols[0].size()) && m_cols[0][record].isEmpty())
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
    int code = 0;
    SetBusy(true);
    if (!id.isEmpty() && id != u'0') {
        auto answer = [this](const QString& result) {
            SetBusy(false);
            const TAnswer decoded = ParseSuccessful(result);
            if (decoded.ok && decoded.text == QLatin1StringView("true"))
                pnlError->ShowCode(0);
            else
                pnlError->ShowCode(decoded.code != 0 ? decoded.code : kRefusedNoCode, decoded.text);
            LoadChosenBook(true);
        };
        if (!CallAPI3EditPhoneFromAddressBook(m_strLogin, m_strPassword, this, answer, id, phone,
                                              RowVariables(record), code)) {
            SetBusy(false);
            pnlError->ShowCode(code);
        }
        return;
    }
    const QString typed = m_cols[0][record];
    auto answer = [this, typed](const QString& result) {
        SetBusy(false);
        const TAnswer decoded = ParsePhoneID(result);
        // Rows may have moved meanwhile; phones are unique in the grid.
        const int row = int(m_cols[0].indexOf(typed));
        if (decoded.ok && !decoded.text.isEmpty()) {
            if (row >= 0)
                m_ids[row] = decoded.text;
            pnlError->ShowCode(0);
            return;
        }
        if (row >= 0)
            RemoveRecords({row});
        pnlError->ShowCode(decoded.code != 0 ? decoded.code : kNewIdMissingCode, decoded.text);
    };
    if (!CallAPI3AddPhoneToAddressBook(m_strLogin, m_strPassword, this, answer, CurrentId(), phone,
                                       RowVariables(record), code)) {
        SetBusy(false);
        pnlError->ShowCode(code);
    }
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
            Lang(kMessages, "NoSelBook",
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
            Lang(kSection, "msgDel", "Are you sure you want to delete the selected numbers?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            QMessageBox::No) != QMessageBox::Yes)
        return;
    QStringList ids;
    for (const int record : records) {
        if (!m_ids[record].isEmpty() && m_ids[record] != u'0')
            ids.append(m_ids[record]);
    }
    RemoveRecords(records);
    if (!IsOnline(cbList->currentIndex()) || ids.isEmpty())
        return;
    SetBusy(true);
    int code = 0;
    auto answer = [this](const QString& result) {
        SetBusy(false);
        const TAnswer decoded = ParseSuccessful(result);
        if (!decoded.ok || decoded.text != QLatin1StringView("true")) {
            pnlError->ShowCode(decoded.code != 0 ? decoded.code : kRefusedNoCode, decoded.text);
            return;
        }
        pnlError->ShowCode(0);
        LoadChosenBook(true);
    };
    if (!CallAPI3DelPhoneFromAddressBookGroup(m_strLogin, m_strPassword, this, answer, CurrentId(),
                                              ids, code)) {
        SetBusy(false);
        pnlError->ShowCode(code);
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
    const bool online = IsOnline(cbList->currentIndex());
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
                                     [this, told](const QString& answer) {
                                         SetBusy(false);
                                         const TAnswer decoded = ParsePhoneID(answer);
                                         // A refused upload added nothing: its error stays, with no
                                         // reload to clear it.
                                         if (!decoded.ok) {
                                             pnlError->ShowCode(decoded.code, decoded.text);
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
    RunOnPool(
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
                             std::function<void(const QString&)> answer) {
    if (phones.isEmpty() || bookId.isEmpty() || bookId == u'0')
        return false;
    for (QString& phone : phones)
        phone.remove(u'+');
    int code = 0;
    if (!CallAPI3AddPhoneToAddressBook(m_strLogin, m_strPassword, this, std::move(answer), bookId,
                                       phones, variables, code)) {
        pnlError->ShowCode(code);
        return false;
    }
    return true;
}

// --- Closing and the upload of local books ----------------------------------------

bool TfPhoneBook::FollowedBook(QString& text, QString& id) const {
    if (m_followedName.isEmpty())
        return false;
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
    result = std::exchange(m_snapshot, {});
    m_snapshotTaken = false;
    return true;
}

void TfPhoneBook::done(int result) {
    if (m_busy)
        return;
    if (m_closing) {
        CloseStep();
        return;
    }
    m_closing = true;
    m_firstResult = result;
    // The rows are joined, and a local book written, on a worker.
    RowsOnWorker(ShownLocalBookPath(), [this](const QStringList& rows) {
        auto* model = vstPhoneBook->gridModel();
        m_snapshot.save = rows;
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
        m_snapshotTaken = m_firstResult == Accepted;
        CloseStep();
    });
}

void TfPhoneBook::CloseStep() {
    m_strPreviousBookName.clear();
    cbList->setCurrentIndex(-1);
    ClearGrid();
    QStringList local;
    for (int i = 0; i < cbList->count(); ++i)
        if (cbList->itemData(i).toString() == u'0')
            local.append(cbList->itemText(i));
    QStringList toUpload;
    if (!m_strLogin.isEmpty() && !m_strPassword.isEmpty())
        toUpload = AskUploadLocalBooks(this, m_strLogin, local);
    if (toUpload.isEmpty()) {
        FinishClose();
        return;
    }
    SetBusy(true);
    auto* upload = new TBookUpload(m_strLogin, m_strPassword, this);
    connect(upload, &TBookUpload::bookCreated, this,
            [this](const QString& name, const QString&, const QString& id) {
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
    connect(upload, &TBookUpload::finished, this, [this, upload](TBookUpload::TOutcome outcome) {
        upload->deleteLater();
        SetBusy(false);
        if (outcome != TBookUpload::TOutcome::Stopped)
            FinishClose();
    });
    // In the order of the list.
    QStringList names;
    for (const QString& name : std::as_const(local))
        if (toUpload.contains(name) && !names.contains(name))
            names.append(name);
    upload->Start(names, {.avoidOnlineNames = false, .goOnAfterFailure = true});
}

void TfPhoneBook::FinishClose() {
    QDialog::done(m_firstResult);
    if (m_uploadErrors.isEmpty())
        return;
    QMessageBox::information(
        parentWidget(), GetWinTitle(),
        Lang(kMessages, "NotAllSyncPhone", "The following phones are not synchronized:") + u'\n' +
            m_uploadErrors.join(u'\n'));
    m_uploadErrors.clear();
}
