#include "phonebookwindow.h"

#include "api3_addphonetoaddressbook.h"
#include "api3_createaddressbook.h"
#include "api3_deladdressbook.h"
#include "api3_delphonefromaddressbookgroup.h"
#include "api3_editaddressbook.h"
#include "api3_editphonefromaddressbook.h"
#include "api3_getaddressbook.h"
#include "api3_getphonefromaddressbook.h"
#include "bookstore.h"
#include "bookviewkit.h"
#include "busybar.h"
#include "checkgrid.h"
#include "decoders.h"
#include "errortexts.h"
#include "importjob.h"
#include "linklabel.h"
#include "phonelistio.h"
#include "phonerules.h"
#include "renamebook.h"
#include "spreadsheetwriter.h"
#include "statusline.h"
#include "translateform.h"
#include "veluralng.h"
#include "widgetmarks.h"
#include "windowplace.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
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

namespace {

const QString kSection = QStringLiteral("PhoneBook");
const QString kMessages = QStringLiteral("messages");
const QString kOnline = QStringLiteral(" (Online)");
constexpr int kMaxAddedColumns = 10;

template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString Lang(const QString& section, const char* key, const char* def) {
    return LangString(section, QString::fromLatin1(key), QString::fromUtf8(def));
}

QString NoPlus(QString phone) {
    return phone.remove(u'+');
}

// A file of an uploaded book goes to the temporary folder, out of the books.
void MoveBookAway(const QString& path) {
    const QString target = QDir::temp().filePath(NewBookName() + QStringLiteral(".txt"));
    // Its rows are on the service by now: when it cannot be moved, it goes.
    if (!QFile::rename(path, target))
        QFile::remove(path);
}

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
        const QStringList filters = QtFileFilter(PhoneListFilter()).split(QStringLiteral(";;"));
        QString chosen = filters.value(0);
        const QString path = QFileDialog::getOpenFileName(this, GetWinTitle(), QString(),
                                                          filters.join(";;"), &chosen);
        if (!path.isEmpty() && QFileInfo::exists(path))
            ImportFrom(path, int(filters.indexOf(chosen)) + 1);
    });
    connect(btSave, &QPushButton::clicked, this, [this] {
        const QStringList filters = QtFileFilter(PhoneListFilter()).split(QStringLiteral(";;"));
        QString chosen = filters.value(0);
        // ExportTo asks about an existing file once, for the name that gets written
        // (the chosen kind may add its extension).
        const QString path =
            QFileDialog::getSaveFileName(this, GetWinTitle(), QString(), filters.join(";;"),
                                         &chosen, QFileDialog::DontConfirmOverwrite);
        if (!path.isEmpty())
            ExportTo(path, int(filters.indexOf(chosen)) + 1);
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
    const QString text = cbList->itemText(index);
    return IsOnline(index) && text.endsWith(kOnline) ? text.chopped(kOnline.size()) : text;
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
    const bool byText = !m_strFirstBook.isEmpty() || !IsOnline(cbList->currentIndex());
    const QString keepText = !m_strFirstBook.isEmpty() ? m_strFirstBook : cbList->currentText();
    const QString keepId = CurrentId();
    cbList->clear();
    SetBusy(true);
    int code = 0;
    auto answer = [this, byText, keepText, keepId](const QByteArray& result) {
        SetBusy(false);
        TPhoneBookList books;
        const TAnswer decoded = ParseAddressBooks(result, books);
        if (decoded.ok) {
            for (qsizetype i = 0; i < books.Count(); ++i) {
                if (!books.Names[i].isEmpty() && !books.IDs[i].isEmpty() && books.IDs[i] != u'0')
                    cbList->addItem(books.Names[i] + kOnline, books.IDs[i]);
            }
        } else {
            pnlError->ShowCode(decoded.code, decoded.text);
        }
        for (const QString& name : ListLocalBooks(m_strLogin))
            cbList->addItem(name, QStringLiteral("0"));
        const int found = byText ? cbList->findText(keepText) : cbList->findData(keepId);
        cbList->setCurrentIndex(found);
        if (!m_strFirstBook.isEmpty()) {
            m_strFirstBook.clear();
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
    if (name.isEmpty())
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
    cbList->addItem(name, QStringLiteral("0"));
    cbList->setCurrentIndex(cbList->count() - 1);
    LoadChosenBook();
}

void TfPhoneBook::RenameBookTo(const QString& newName) {
    const int index = cbList->currentIndex();
    const QString oldName = BookName(index);
    if (index < 0 || newName.isEmpty() || newName == oldName)
        return;
    if (IsOnline(index)) {
        SetBusy(true);
        const QString listText = cbList->itemText(index);
        int code = 0;
        auto answer = [this, listText, newName](const QString& result) {
            SetBusy(false);
            const TAnswer decoded = ParseSuccessful(result);
            if (!decoded.ok || decoded.text != QLatin1StringView("true")) {
                pnlError->ShowCode(decoded.code != 0 ? decoded.code : kRefusedNoCode, decoded.text);
                return;
            }
            const int item = cbList->findText(listText);
            if (item >= 0) {
                cbList->setItemText(item, newName + kOnline);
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
    SaveShownLocalBook();
    if (!RenameBook(m_strLogin, oldName, newName)) {
        QMessageBox::warning(
            this, GetWinTitle(),
            BookFilePath(m_strLogin, newName).isEmpty()
                ? CheckBookName(newName)
                : Lang(kMessages, "BookExists", "This name of the book already exists."));
        return;
    }
    cbList->setItemText(index, newName);
    m_strPreviousBookName = newName;
}

void TfPhoneBook::DeleteCurrentBook() {
    const int index = cbList->currentIndex();
    if (index < 0)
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

void TfPhoneBook::SaveShownLocalBook() {
    // A book that did not load is never written: the grid does not hold its rows.
    if (!m_previousWasLocal || m_unreadable || m_strPreviousBookName.isEmpty() ||
        cbList->findText(m_strPreviousBookName) < 0)
        return;
    const QString path = BookFilePath(m_strLogin, m_strPreviousBookName);
    if (!path.isEmpty() && !WriteBookLines(path, GridRows()))
        QMessageBox::warning(
            this, GetWinTitle(),
            FormatLangText(Lang(kSection, "ErrWriteFile", "Cannot write the file %s."),
                           {QDir::toNativeSeparators(path)}));
}

void TfPhoneBook::LoadChosenBook(bool force) {
    const int index = cbList->currentIndex();
    if (index < 0 || (!force && cbList->currentText() == m_strPreviousBookName))
        return;
    if (cbList->currentText().compare(m_strPreviousBookName, Qt::CaseInsensitive) != 0)
        SaveShownLocalBook();
    m_strPreviousBookName = cbList->currentText();
    m_previousWasLocal = !IsOnline(index);
    m_unreadable = false;
    UpdateEditing();
    m_lsPhoneBook.clear();
    m_lsPhoneBookIds.clear();
    ClearGrid();
    if (IsOnline(index)) {
        SetBusy(true);
        int code = 0;
        auto answer = [this](const QByteArray& result) {
            SetBusy(false);
            QStringList lines;
            QList<qint64> ids;
            const TAnswer decoded = ParsePhoneList(result, lines, ids, false);
            if (!decoded.ok) {
                pnlError->ShowCode(decoded.code, decoded.text);
                return;
            }
            pnlError->ShowCode(0);
            m_lsPhoneBook = lines;
            m_lsPhoneBookIds.clear();
            m_lsPhoneBookIds.reserve(ids.size());
            for (const qint64 id : ids)
                m_lsPhoneBookIds.append(QString::number(id));
            BuildGrid();
        };
        if (!CallAPI3GetPhoneFromAddressBook(m_strLogin, m_strPassword, this, TBytesHandler{answer},
                                             CurrentId(), QString(), code)) {
            SetBusy(false);
            pnlError->ShowCode(code);
        }
        return;
    }
    const QString path = BookFilePath(m_strLogin, cbList->currentText());
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        BuildGrid();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = true;
    QString error;
    m_lsPhoneBook = ReadRowsFromText(path, &ok, &error);
    QApplication::restoreOverrideCursor();
    m_lsPhoneBookIds = QStringList(m_lsPhoneBook.size(), QStringLiteral("0"));
    BuildGrid();
    if (!ok) {
        m_unreadable = true;
        UpdateEditing();
        pnlError->ShowCode(kFileErrorCode, error);
    }
}

void TfPhoneBook::ClearGrid() {
    m_cols.clear();
    m_cols.resize(2);
    m_ids.clear();
    ApplyColumns();
    vstPhoneBook->gridModel()->setRecordCount(0);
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

void TfPhoneBook::BuildGrid() {
    m_cols.clear();
    m_cols.resize(2);
    const qsizetype rows = m_lsPhoneBook.size();
    for (QStringList& column : m_cols)
        column.reserve(rows);
    m_ids = m_lsPhoneBookIds;
    m_ids.resize(rows, QStringLiteral("0"));
    for (qsizetype r = 0; r < rows; ++r) {
        const QStringList fields = BookRowFields(CleanBookPhone(m_lsPhoneBook[r]));
        while (fields.size() > qsizetype(m_cols.size()))
            m_cols.emplace_back(r, QString());
        for (size_t c = 0; c < m_cols.size(); ++c)
            m_cols[c].append(qsizetype(c) < fields.size() ? fields[qsizetype(c)] : QString());
    }
    ApplyColumns();
    auto* model = vstPhoneBook->gridModel();
    model->setRecordCount(int(rows));
    if (!m_lsInPhones.isEmpty()) {
        QSet<QString> wanted;
        for (const QString& phone : std::as_const(m_lsInPhones))
            wanted.insert(phone.toCaseFolded());
        std::vector<int> checked;
        for (int r = 0; r < int(rows); ++r) {
            if (wanted.contains(m_cols[0][r].toCaseFolded()))
                checked.push_back(r);
        }
        model->setChecked(checked, true);
        m_lsInPhones.clear();
    }
    if (rows > 0)
        vstPhoneBook->setFocusedRecord(0);
    UpdBtnSend();
}

QStringList TfPhoneBook::GridRows() const {
    const int n = ColumnCount();
    const int rows = vstPhoneBook->gridModel()->recordCount();
    QStringList lines;
    lines.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QString line;
        for (int c = 0; c < n; ++c)
            line += m_cols[size_t(c)][r] + u';';
        lines.append(line);
    }
    return lines;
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
    if (m_unreadable)
        return;
    SetBusy(true);
    TImportJob* job =
        TImportJob::Start(this, path, ChooseImportKind(path, filterIndex), TImportWhat::Rows);
    connect(job, &TImportJob::Finished, this, [this, job](const TImportResult& result) {
        job->deleteLater();
        SetBusy(false);
        ImportFinished(result);
    });
}

void TfPhoneBook::ImportFinished(const TImportResult& result) {
    if (result.status == TReadStatus::Failed) {
        QMessageBox::warning(this, GetWinTitle(), result.error);
        return;
    }
    if (result.status != TReadStatus::Ok)
        return;
    if (IsOnline(cbList->currentIndex())) {
        SetBusy(true);
        const bool sent = UploadRows(CurrentId(), result.items, [this](const QString& answer) {
            SetBusy(false);
            const TAnswer decoded = ParsePhoneID(answer);
            pnlError->ShowCode(decoded.ok ? 0 : decoded.code, decoded.text);
            LoadChosenBook(true);
        });
        if (!sent)
            SetBusy(false);
        return;
    }
    // The grid as edited, not the book as last read: an import keeps the edits.
    m_lsPhoneBook = GridRows();
    m_lsPhoneBookIds = m_ids;
    m_lsPhoneBook += result.items;
    m_lsPhoneBookIds.resize(m_lsPhoneBook.size(), QStringLiteral("0"));
    BuildGrid();
}

bool TfPhoneBook::ExportTo(const QString& path, int filterIndex) {
    const TExportChoice choice = ChooseExportKind(path, filterIndex);
    if (QFileInfo::exists(choice.path) &&
        QMessageBox::question(this, GetWinTitle(), FileExistsQuestion(choice.path),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList rows = GridRows();
    const int n = ColumnCount();
    bool saved = false;
    QString error;
    switch (choice.kind) {
    case TListKind::Text:
        saved = WriteRowsToText(choice.path, rows, n);
        break;
    case TListKind::Csv:
        saved = WriteRowsToCsv(choice.path, rows, n);
        break;
    case TListKind::Spreadsheet: {
        const TSpreadsheetWrite result =
            WriteSpreadsheet(choice.path, kSection, BookRowsToCells(rows, n));
        saved = result.outcome == TSpreadsheetWrite::Saved;
        error = result.error;
        break;
    }
    }
    QApplication::restoreOverrideCursor();
    if (!saved)
        QMessageBox::warning(
            this, GetWinTitle(),
            !error.isEmpty()
                ? error
                : FormatLangText(Lang(kSection, "ErrWriteFile", "Cannot write the file %s."),
                                 {QDir::toNativeSeparators(choice.path)}));
    return saved;
}

bool TfPhoneBook::UploadRows(const QString& bookId, const QStringList& rows,
                             std::function<void(const QString&)> answer) {
    if (rows.isEmpty() || bookId.isEmpty() || bookId == u'0')
        return false;
    QStringList phones;
    QStringList variables;
    phones.reserve(rows.size());
    variables.reserve(rows.size());
    for (const QString& row : rows) {
        const QStringList fields = BookRowFields(row);
        phones.append(NoPlus(fields.value(0)));
        QString rest;
        for (qsizetype f = 1; f < fields.size(); ++f)
            rest += fields[f] + u';';
        variables.append(rest);
    }
    int code = 0;
    if (!CallAPI3AddPhoneToAddressBook(m_strLogin, m_strPassword, this, std::move(answer), bookId,
                                       phones, variables, code)) {
        pnlError->ShowCode(code);
        return false;
    }
    return true;
}

// --- Closing and the upload of local books ----------------------------------------

bool TfPhoneBook::GetPhoneBook(QStringList& lsSave, QStringList& lsSend, QString& strBookName,
                               QStringList& lsBooks) {
    if (!m_snapshotTaken)
        return false;
    lsSave = m_snapshot.save;
    lsSend = m_snapshot.send;
    strBookName = m_snapshot.bookName;
    lsBooks = m_snapshot.books;
    m_snapshot = {};
    m_snapshotTaken = false;
    return true;
}

void TfPhoneBook::done(int result) {
    if (m_busy)
        return;
    if (!m_closing) {
        m_closing = true;
        m_firstResult = result;
        auto* model = vstPhoneBook->gridModel();
        m_snapshot.save = GridRows();
        if (model->checkedCount() > 0 && model->checkedCount() < model->recordCount()) {
            for (const int record : model->checkedRecords())
                m_snapshot.send.append(m_snapshot.save[record]);
        }
        m_snapshot.bookName = cbList->currentText();
        for (int i = 0; i < cbList->count(); ++i)
            m_snapshot.books.append(cbList->itemText(i));
        m_snapshotTaken = result == Accepted;
        SaveShownLocalBook();
    }
    m_strPreviousBookName.clear();
    cbList->setCurrentIndex(-1);
    ClearGrid();
    QStringList local;
    for (int i = 0; i < cbList->count(); ++i)
        if (cbList->itemData(i).toString() == u'0')
            local.append(cbList->itemText(i));
    m_toUpload.clear();
    if (!m_strLogin.isEmpty() && !m_strPassword.isEmpty())
        m_toUpload = AskUploadLocalBooks(this, m_strLogin, local);
    if (!m_toUpload.isEmpty()) {
        m_created.clear();
        m_uploadBooks.clear();
        SetBusy(true);
        CreateStep();
        return;
    }
    FinishClose();
}

void TfPhoneBook::CreateStep() {
    int item = -1;
    for (int i = 0; i < cbList->count(); ++i) {
        const QString text = cbList->itemText(i);
        if (cbList->itemData(i).toString() == u'0' && m_toUpload.contains(text) &&
            !m_created.contains(text)) {
            item = i;
            break;
        }
    }
    if (item < 0) {
        RowStep();
        return;
    }
    const QString name = cbList->itemText(item);
    m_created.append(name);
    int code = 0;
    auto answer = [this, name](const QString& result) {
        const TAnswer decoded = ParseAddressBookID(result);
        if (!decoded.ok || decoded.text.isEmpty()) {
            pnlError->ShowCode(decoded.code != 0 ? decoded.code : kNewIdMissingCode, decoded.text);
            SetBusy(false);
            m_created.clear();
            m_uploadBooks.clear();
            return;
        }
        m_uploadBooks.append({name, decoded.text});
        const int index = cbList->findText(name);
        if (index >= 0) {
            cbList->setItemText(index, name + kOnline);
            cbList->setItemData(index, decoded.text);
        }
        if (m_snapshot.bookName == name)
            m_snapshot.bookName = name + kOnline;
        pnlError->ShowCode(0);
        CreateStep();
    };
    if (!CallAPI3CreateAddressBook(m_strLogin, m_strPassword, this, answer, name, QString(),
                                   code)) {
        pnlError->ShowCode(code);
        SetBusy(false);
        m_created.clear();
        m_uploadBooks.clear();
    }
}

// A book's file leaves the book folder only once the service has confirmed
// its rows; a failed upload keeps it, so nothing is lost.
void TfPhoneBook::RowStep() {
    while (!m_uploadBooks.isEmpty()) {
        const auto [name, id] = m_uploadBooks.takeFirst();
        const QString path = BookFilePath(m_strLogin, name);
        bool ok = true;
        QString error;
        const QStringList rows = ReadBookLines(path, &ok, &error);
        if (!ok) {
            m_uploadErrors.append(
                QStringLiteral("%1 (%2:%3)").arg(name, QString::number(kFileErrorCode), error));
            continue;
        }
        if (rows.isEmpty()) {
            MoveBookAway(path);
            continue;
        }
        const bool sent = UploadRows(id, rows, [this, name, path](const QString& result) {
            const TAnswer decoded = ParsePhoneID(result);
            if (decoded.ok) {
                pnlError->ShowCode(0);
                MoveBookAway(path);
            } else {
                m_uploadErrors.append(QStringLiteral("%1 (%2:%3)")
                                          .arg(name, QString::number(decoded.code),
                                               GetErrorText(decoded.code, decoded.text)));
                pnlError->ShowCode(decoded.code, decoded.text);
            }
            RowStep();
        });
        if (sent)
            return;
        m_uploadErrors.append(
            QStringLiteral("%1 (%2)").arg(name, QString::number(pnlError->code())));
    }
    SetBusy(false);
    FinishClose();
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
