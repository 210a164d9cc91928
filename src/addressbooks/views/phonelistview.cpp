#include "addressbooks/views/phonelistview.h"

#include "widgets/named.h"

#include "account/countrycodes.h"
#include "addressbooks/bookdialogs/bookdialogs.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/clipboardphones.h"
#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/importpreview/listfiledialog.h"
#include "addressbooks/views/bookviewkit.h"
#include "core/errortexts.h"
#include "core/handback.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "fileformats/phonelistio.h"
#include "service/actions/api3_addphonetoaddressbook.h"
#include "service/actions/api3_addphonetoexceptions.h"
#include "service/actions/api3_delphonefromaddressbookgroup.h"
#include "service/actions/api3_editphonefromaddressbook.h"
#include "service/actions/api3_getphonefromaddressbook.h"
#include "service/decoders.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridrecord.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"
#include "widgets/widgetmarks.h"

#include <QAction>
#include <QDir>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

const QString kSection = QStringLiteral("PhoneList");
const QString kZero = QStringLiteral("0");

QString L(const char* section, const char* key, const char* def) {
    return LangString(QString::fromLatin1(section), QString::fromLatin1(key),
                      QString::fromUtf8(def));
}

struct TLoaded {
    std::shared_ptr<TPhoneList> rows = std::make_shared<TPhoneList>();
    std::shared_ptr<TBookColumns> extra = std::make_shared<TBookColumns>();
    // An online book's variables per row, as the service keeps them.
    std::shared_ptr<QStringList> variables = std::make_shared<QStringList>();
    int exceptions = 0; // counted here: a pass over a million rows stalls the UI thread
    int code = 0;
    QString text;
};

int CountExceptions(const TPhoneList& rows) {
    return int(std::count(rows.Status.cbegin(), rows.Status.cend(), QStringLiteral("1")));
}

// Appends the fields past the name of a local book's row to its further
// columns as record `record`, adding columns (empty for the records before).
void AppendFurther(TBookColumns& extra, qsizetype record, const QStringList& fields,
                   qsizetype first) {
    for (qsizetype f = first; f < fields.size(); ++f) {
        if (size_t(f - first) == extra.size())
            extra.emplace_back();
        QStringList& column = extra[size_t(f - first)];
        column.resize(record);
        column.append(fields.at(f));
    }
}

// A local book: phone, name and status are its first three fields; the third
// and every further one are its further columns as well.
TLoaded DecodeLocal(const QString& path) {
    TLoaded out;
    bool ok = true;
    const QStringList lines = ReadBookLines(path, &ok, &out.text);
    out.code = ok ? 0 : kFileErrorCode;
    out.rows->Reserve(lines.size());
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const QStringList fields = SplitRowFields(lines.at(r));
        out.rows->Phones.append(fields.value(0));
        out.rows->Names.append(fields.value(1));
        out.rows->IDs.append(kZero);
        const QString status = fields.value(2);
        out.rows->Status.append(status.isEmpty() ? kZero : status);
        AppendFurther(*out.extra, r, fields, 2);
    }
    for (QStringList& column : *out.extra)
        column.resize(lines.size());
    out.exceptions = CountExceptions(*out.rows);
    return out;
}

// A local book's rows: phone, name and the further columns up to the row's
// last value (a row keeps the width it had).
QStringList BookLines(const TPhoneList& rows, const TBookColumns& extra) {
    QStringList lines;
    lines.reserve(rows.Count());
    QStringList fields;
    for (qsizetype i = 0; i < rows.Count(); ++i) {
        fields = {rows.Phones.at(i), rows.Names.at(i)};
        qsizetype width = 0;
        for (size_t c = 0; c < extra.size(); ++c)
            if (!extra[c].at(i).isEmpty())
                width = qsizetype(c) + 1;
        for (qsizetype c = 0; c < width; ++c)
            fields.append(extra[size_t(c)].at(i));
        lines.append(JoinRowFields(fields));
    }
    return lines;
}

// Values up to the last one set: what a row of values writes.
QStringList WithoutTrailingEmpty(QStringList values) {
    while (!values.isEmpty() && values.last().isEmpty())
        values.removeLast();
    return values;
}

// An online book: the decoder leaves each phone's variables text where the
// name goes; its values are shown as a local book's fields, the first one as
// the name. A text that its values write again byte for byte is dropped (a
// null string) and made again when it goes back to the service; any other
// is kept as the service has it.
TLoaded DecodeOnline(QByteArray answer) {
    TLoaded out;
    const TAnswer result = ParsePhoneList(answer, *out.rows);
    answer = QByteArray();
    out.code = result.code;
    out.text = result.text;
    QStringList& names = out.rows->Names;
    std::swap(*out.variables, names);
    names.reserve(out.variables->size());
    // A text repeated in the next row shares its values, as the decoder shares the text.
    QStringList fields;
    QString last;
    bool rewritten = false;
    for (qsizetype r = 0; r < out.variables->size(); ++r) {
        QString& text = (*out.variables)[r];
        if (r == 0 || text != last) {
            fields = SplitRowFields(text);
            rewritten = JoinRowFields(WithoutTrailingEmpty(fields)) == text;
            last = text;
        }
        names.append(fields.value(0));
        AppendFurther(*out.extra, r, fields, 1);
        if (rewritten)
            text = QString();
    }
    for (QStringList& column : *out.extra)
        column.resize(out.variables->size());
    out.exceptions = CountExceptions(*out.rows);
    return out;
}

// Variables with value `index` (0 the name) set to text: every other value goes
// back byte for byte as the service keeps it, each followed by ";".
QString WithValue(const QString& variables, qsizetype index, const QString& text) {
    QStringList fields = RawRowFields(variables);
    if (fields.size() <= index)
        fields.resize(index + 1);
    fields[index] = JoinRowFields({text}).chopped(1);
    QString out;
    for (const QString& field : fields)
        out += field + u';';
    return out;
}

// Whether a local book was written on a worker.
struct TWritten {
    bool ok = false;
};

TWritten WriteBook(const QString& path, const TPhoneList& rows, const TBookColumns& extra) {
    return {WriteBookLines(path, BookLines(rows, extra))};
}

// Phones to add, past the repeats against the list; for a local book the
// whole list with them and its file as written.
struct TAdding {
    QStringList phones;
    QStringList names;
    qsizetype repeats = 0;
    TPhoneList rows;
    TBookColumns extra;
    TWritten written;
};

// One mark per record of `count`, set for `records`.
std::vector<quint8> Marked(qsizetype count, const std::vector<int>& records) {
    std::vector<quint8> marks(size_t(count), 0);
    for (const int record : records)
        marks[size_t(record)] = 1;
    return marks;
}

// Drops the entries marked in `removed` (none past its end) in one pass,
// keeping the order. Only the entries between the marked ones and one end of
// the list move: those after the first marked one are moved toward the
// front, or, when fewer, those before the last marked one toward the back and
// the front dropped, which a list does without moving the rest.
void DropMarked(QStringList& list, const std::vector<quint8>& removed) {
    const qsizetype count = std::min(list.size(), qsizetype(removed.size()));
    const auto marks = removed.cbegin();
    const qsizetype first = std::find(marks, marks + count, quint8(1)) - marks;
    if (first == count)
        return;
    qsizetype last = count - 1;
    while (!marks[last])
        --last;
    if (list.size() - first <= last + 1) {
        qsizetype kept = first;
        for (qsizetype i = first; i < list.size(); ++i) {
            if (i < count && marks[i])
                continue;
            if (kept != i)
                list[kept] = std::move(list[i]);
            ++kept;
        }
        list.resize(kept);
        return;
    }
    qsizetype free = last + 1;
    for (qsizetype i = last; i >= 0; --i) {
        if (marks[i])
            continue;
        if (--free != i)
            list[free] = std::move(list[i]);
    }
    list.remove(0, free);
}

// Drops the marked rows from each list of rows and from a local book's further columns.
void DropMarkedRows(TPhoneList& rows, TBookColumns& extra, const std::vector<quint8>& removed) {
    for (const auto member : TPhoneList::Columns())
        DropMarked(rows.*member, removed);
    for (QStringList& column : extra)
        DropMarked(column, removed);
}

// The rows left after a removal, made on a worker.
struct TKept {
    std::vector<int> records; // the removed ones
    TPhoneList rows;
    TBookColumns extra;
    int exceptions = 0;
    TWritten written;
};

// Records numbered as when a run of removals began, among which some are
// gone since: a record's index now is its first one less the gone ones
// before it, counted in a Fenwick tree (log n per record, whatever the size).
class TGoneBefore {
public:
    explicit TGoneBefore(qsizetype count) : m_tree(size_t(count) + 1, 0) {}

    // The indices now of `records` (first numbering), which then count as gone.
    std::vector<int> Take(const std::vector<int>& records) {
        std::vector<int> now;
        now.reserve(records.size());
        for (const int record : records)
            now.push_back(record - Before(record));
        for (const int record : records)
            for (size_t i = size_t(record) + 1; i < m_tree.size(); i += i & (~i + 1))
                ++m_tree[i];
        return now;
    }

private:
    int Before(int record) const {
        int gone = 0;
        for (size_t i = size_t(record); i > 0; i -= i & (~i + 1))
            gone += m_tree[i];
        return gone;
    }

    std::vector<int> m_tree;
};

} // namespace

// ---- TBulkRunner ----

TBulkRunner::TBulkRunner(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    prbBulk = Named(new QProgressBar(this), "prbBulk");
    btnCancelBulk = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancelBulk");
    layout->addWidget(prbBulk, 1);
    layout->addWidget(btnCancelBulk);
    connect(btnCancelBulk, &QPushButton::clicked, this, [this] {
        m_cancel = true;
        btnCancelBulk->setEnabled(false);
    });
    hide();
}

void TBulkRunner::Begin(int steps, TStep step, std::function<void(bool)> finished) {
    m_steps = steps;
    m_index = 0;
    m_step = std::move(step);
    m_finished = std::move(finished);
    m_cancel = false;
    m_running = true;
    prbBulk->setRange(0, steps);
    prbBulk->setValue(0);
    btnCancelBulk->setEnabled(true);
    show();
    Next();
}

void TBulkRunner::Done(bool goOn) {
    prbBulk->setValue(++m_index);
    if (!goOn)
        m_index = m_steps;
    // A fresh stack for the next request: answers may arrive synchronously.
    QTimer::singleShot(0, this, &TBulkRunner::Next);
}

void TBulkRunner::Next() {
    if (m_cancel || m_index >= m_steps) {
        m_running = false;
        hide();
        const auto finished = std::move(m_finished);
        if (finished)
            finished(m_cancel);
        return;
    }
    m_step(m_index);
}

// ---- TfrmPhoneList ----

int TfrmPhoneList::s_iChunk = 5000;

TfrmPhoneList::TfrmPhoneList(QWidget* parent) : TEmbeddedView(parent) {
    setObjectName(QStringLiteral("frmPhoneList"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = Named(new QLabel(QStringLiteral("Address Book"), this), "lblTitle");
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    // Ends with the book's name.
    MarkShowsData(lblTitle);
    layout->addWidget(lblTitle);

    pnlTop = Named(new QWidget(this), "pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    lblByOnePhone = Named(new TLinkLabel(QStringLiteral("Add"), pnlTop), "lblByOnePhone");
    lblByOnePhone->setToolTip(QStringLiteral("Add phones"));
    lblReturnToList = Named(new TLinkLabel(QStringLiteral("Return"), pnlTop), "lblReturnToList");
    lblExport = Named(new TLinkLabel(QStringLiteral("Export"), pnlTop), "lblExport");
    lblExport->setToolTip(QStringLiteral("Export the phones to a file"));
    lblUpdate = Named(new TLinkLabel(QStringLiteral("Update"), pnlTop), "lblUpdate");
    lblUpdate->hide(); // the view reloads whenever it is shown
    edtSearch = Named(new QLineEdit(pnlTop), "edtSearch");
    edtSearch->setClearButtonEnabled(true);
    top->addWidget(lblByOnePhone);
    top->addSpacing(16);
    top->addWidget(lblReturnToList);
    top->addSpacing(16);
    top->addWidget(lblExport);
    top->addStretch();
    top->addWidget(lblUpdate);
    top->addWidget(edtSearch);
    layout->addWidget(pnlTop);

    vstPhones = Named(new TCheckGrid(this), "vstPhones");
    m_rows = std::make_unique<TCheckGridRecord<TPhoneList>>(vstPhones->gridModel(), &lstPhones);
    ApplyColumns();
    vstPhones->gridModel()->setRowForeground([this](int record) -> QVariant {
        if (lstPhones.Status.at(record) == QStringLiteral("1"))
            return QColor(Qt::red);
        return {};
    });
    vstPhones->setColumnWidth(0, 160);
    vstPhones->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(vstPhones, 1);

    prbProgress = Named(new TBusyBar(this), "prbProgress");
    prbProgress->hide();
    layout->addWidget(prbProgress);
    pnlBulk = Named(new TBulkRunner(this), "pnlBulk");
    layout->addWidget(pnlBulk);
    pnlError = new TStatusLine(this);
    connect(pnlError, &TStatusLine::helpRequested, this, &TfrmPhoneList::helpRequested);
    layout->addWidget(pnlError);

    pnlBottom = Named(new QWidget(this), "pnlBottom");
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    btnRemove = Named(new QPushButton(QStringLiteral("Remove"), pnlBottom), "btnRemove");
    btnRemove->setToolTip(QStringLiteral("Remove checked phones"));
    btnAddToExceptions = Named(new QPushButton(QStringLiteral("Add to exceptions"), pnlBottom),
                               "btnAddToExceptions");
    btnAddToExceptions->setToolTip(QStringLiteral("Add checked to exceptions"));
    mnuSendSms = Named(new TLinkLabel(QStringLiteral("Send sms"), pnlBottom), "mnuSendSms");
    mnuSendSms->setToolTip(QStringLiteral("Send sms on checked phones"));
    lblFooter = Named(new QLabel(pnlBottom), "lblFooter");
    bottom->addWidget(btnRemove);
    bottom->addWidget(btnAddToExceptions);
    bottom->addWidget(mnuSendSms);
    bottom->addStretch();
    bottom->addWidget(lblFooter);
    layout->addWidget(pnlBottom);
    m_busy =
        std::make_unique<TBusyState>(prbProgress, QList<QWidget*>{pnlTop, vstPhones, pnlBottom});

    pmEditPhone = Named(new QMenu(this), "pmEditPhone");
    mnuAdd = Named(pmEditPhone->addAction(QStringLiteral("Add phone")), "mnuAdd");
    mnuAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    mnuChange = Named(pmEditPhone->addAction(QStringLiteral("Change phone")), "mnuChange");
    mnuChange->setShortcut(QKeySequence(Qt::Key_F2));
    mnuRemove = Named(pmEditPhone->addAction(QStringLiteral("Remove phone")), "mnuRemove");
    mnuRemove->setShortcut(QKeySequence(Qt::Key_Delete));
    pmEditPhone->addSeparator();
    mnuReturnToList = Named(pmEditPhone->addAction(QStringLiteral("Return to address book list")),
                            "mnuReturnToList");
    for (QAction* action : {mnuAdd, mnuChange, mnuRemove}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        vstPhones->addAction(action);
    }
    vstPhones->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vstPhones, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const bool onRow = vstPhones->focusedRecord() >= 0;
        mnuChange->setEnabled(onRow);
        mnuRemove->setEnabled(onRow);
        pmEditPhone->popup(vstPhones->viewport()->mapToGlobal(pos));
    });

    connect(lblByOnePhone, &TLinkLabel::clicked, this, &TfrmPhoneList::OpenAddPhones);
    connect(lblReturnToList, &TLinkLabel::clicked, this, &TfrmPhoneList::returnToBookList);
    connect(lblExport, &TLinkLabel::clicked, this, [this] {
        if (busy())
            return;
        const TListFileChoice file = AskSaveListFile(this, GetWinTitle());
        if (!file.path.isEmpty())
            ExportTo(file.path, file.filterIndex);
    });
    connect(mnuReturnToList, &QAction::triggered, this, &TfrmPhoneList::returnToBookList);
    connect(mnuAdd, &QAction::triggered, this, [this] {
        if (busy())
            return;
        edtSearch->clear();
        Search({});
        AppendEmptyRow();
        vstPhones->editCell(int(lstPhones.Count()) - 1, 0);
    });
    connect(mnuChange, &QAction::triggered, this, &TfrmPhoneList::ChangeFocused);
    connect(mnuRemove, &QAction::triggered, this, &TfrmPhoneList::RemoveFocused);
    connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveChecked(true); });
    connect(btnAddToExceptions, &QPushButton::clicked, this,
            &TfrmPhoneList::AddCheckedToExceptions);
    connect(mnuSendSms, &TLinkLabel::clicked, this, &TfrmPhoneList::SendToChecked);
    connect(edtSearch, &QLineEdit::textChanged, this, &TfrmPhoneList::Search);
    connect(vstPhones->gridModel(), &TCheckGridModel::cellEdited, this, &TfrmPhoneList::CellEdited,
            Qt::DirectConnection);
    connect(vstPhones, &TCheckGrid::editClosed, this, &TfrmPhoneList::EditClosed);
    vstPhones->setEditTriggers(QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed);
    vstPhones->viewport()->installEventFilter(this);
    vstPhones->setFooter(lblFooter, [this] { return FooterText(); });
}

TfrmPhoneList::~TfrmPhoneList() = default;

bool TfrmPhoneList::busy() const {
    return m_loading || m_requestRunning || m_working || pnlBulk->running();
}

bool TfrmPhoneList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == vstPhones->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QModelIndex index =
            vstPhones->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (!index.isValid()) {
            OpenAddPhones();
            return true;
        }
        if (vstPhones->recordAt(index) == vstPhones->focusedRecord()) {
            ChangeFocused();
            return true;
        }
    }
    return TEmbeddedView::eventFilter(watched, event);
}

void TfrmPhoneList::Start() {
    edtSearch->clear();
    // Before the translation names the fields by it.
    edtSearch->setPlaceholderText(L("messages", "edtSearch", "Phone search"));
    TranslateForm(this, kSection);
    // Told apart from the navigation's "Send sms" by what it sends to.
    mnuSendSms->setAccessibleName(mnuSendSms->toolTip());
    ApplyColumns();
    const QString title = L("PhoneList", "lblTitle", "Address Book");
    lblTitle->setText(m_strBookName.isEmpty() ? title
                                              : title + QStringLiteral(": ") + m_strBookName);
    Load(false);
}

void TfrmPhoneList::ClearList(bool) {
    ++m_generation;
    m_loading = false;
    m_loadDue.reset();
    m_rows->clear();
    FreeFurther();
    SetBusy(false);
}

void TfrmPhoneList::FreeFurther() {
    for (QStringList& column : m_extra)
        FreeOnPool(column);
    FreeOnPool(m_variables);
}

void TfrmPhoneList::ApplyColumns() {
    QList<TCheckGridColumn> columns{
        m_rows->column(&TPhoneList::Phones, L("PhoneList", "column0", "Phone"), TSortKind::Text,
                       true),
        m_rows->column(&TPhoneList::Names, L("PhoneList", "column1", "Name"), TSortKind::Text,
                       true)};
    for (size_t c = 0; c < m_extra.size(); ++c)
        columns.append({VariableColumnCaption(int(c) + 2), &m_extra[c], {}, TSortKind::Text, true});
    vstPhones->gridModel()->setColumns(columns, 0);
    m_shownColumns = m_extra.size();
    auto* header = vstPhones->horizontalHeader();
    header->resizeSection(0, 160);
    for (int c = 1; c + 1 < int(columns.size()); ++c)
        header->resizeSection(c, 160);
    // New columns show every record: the search applies anew.
    Search(edtSearch->text());
}

void TfrmPhoneList::TakeFurther(TBookColumns& extra) {
    // Column by column: the grid reads each list where it is.
    m_extra.resize(extra.size());
    for (size_t c = 0; c < m_extra.size(); ++c)
        std::swap(m_extra[c], extra[c]);
    if (m_extra.size() != m_shownColumns)
        ApplyColumns();
}

QStringList TfrmPhoneList::BookRows() const {
    if (!Online())
        return BookLines(lstPhones, m_extra);
    // An online phone's variables are its values, each followed by ";".
    QStringList rows;
    rows.reserve(lstPhones.Count());
    for (qsizetype i = 0; i < lstPhones.Count(); ++i)
        rows.append(JoinRowFields({lstPhones.Phones.at(i)}) + Variables(i));
    return rows;
}

bool TfrmPhoneList::ExportTo(const QString& path, int filterIndex) {
    const QStringList rows = BookRows();
    int columns = 2;
    for (const QString& row : rows)
        columns = std::max(columns, int(SplitRowFields(row).size()));
    return ExportBookRows(this, path, filterIndex, rows, columns);
}

void TfrmPhoneList::SetBusy(bool busy) {
    m_busy->Set(busy);
    if (!busy && m_unreadable) {
        vstPhones->setEnabled(false);
        lblByOnePhone->setEnabled(false);
    }
}

void TfrmPhoneList::Load(bool addedMessageDue) {
    // The book is read once the work on it is done: a write may be under way.
    if (m_working) {
        m_loadDue = addedMessageDue;
        return;
    }
    pnlError->Clear();
    m_iCountBeforeAdded = addedMessageDue ? int(lstPhones.Count()) : -1;
    const int generation = ++m_generation;
    m_rows->clear();
    FreeFurther();
    m_exceptions = 0;
    m_loading = true;
    m_unreadable = false;
    SetBusy(true);
    if (!Online()) {
        // Read off the UI thread: a book may hold a million lines.
        const QString path = BookFilePath(m_strLogin, m_strBookName);
        auto* watcher = new QFutureWatcher<TLoaded>(this);
        connect(watcher, &QFutureWatcher<TLoaded>::finished, this, [this, watcher, generation] {
            const TLoaded loaded = watcher->result();
            watcher->deleteLater();
            ShowLoaded(loaded.rows, loaded.extra, loaded.variables, loaded.exceptions, loaded.code,
                       loaded.text, generation);
        });
        watcher->setFuture(QtConcurrent::run(DecodeLocal, path));
        return;
    }
    int code = 0;
    if (!CallAPI3GetPhoneFromAddressBook(
            m_strLogin, m_strPassword, this,
            TBytesHandler{
                [this, generation](const QByteArray& answer) { respLoad(answer, generation); }},
            m_strBookID, {}, code)) {
        ShowLoaded(std::make_shared<TPhoneList>(), std::make_shared<TBookColumns>(),
                   std::make_shared<QStringList>(), 0, code, {}, generation);
    }
}

void TfrmPhoneList::respLoad(const QByteArray& answer, int generation) {
    if (generation != m_generation)
        return;
    auto* watcher = new QFutureWatcher<TLoaded>(this);
    connect(watcher, &QFutureWatcher<TLoaded>::finished, this, [this, watcher, generation] {
        const TLoaded loaded = watcher->result();
        watcher->deleteLater();
        ShowLoaded(loaded.rows, loaded.extra, loaded.variables, loaded.exceptions, loaded.code,
                   loaded.text, generation);
    });
    // The task owns its copy and hands it on, so the answer is freed once read.
    watcher->setFuture(
        QtConcurrent::run([answer = answer]() mutable { return DecodeOnline(std::move(answer)); }));
}

void TfrmPhoneList::ShowLoaded(std::shared_ptr<TPhoneList> rows,
                               std::shared_ptr<TBookColumns> extra,
                               std::shared_ptr<QStringList> variables, int exceptions, int code,
                               const QString& text, int generation) {
    if (generation != m_generation)
        return;
    m_loading = false;
    FreeFurther();
    // The columns first: the grid has no records while a load is under way.
    TakeFurther(*extra);
    std::swap(m_variables, *variables);
    m_exceptions = exceptions;
    m_rows->replace(*rows);
    m_unreadable = !Online() && code != 0;
    // 224: an online book without phones.
    pnlError->ShowCode(code == 224 ? 0 : code, text);
    SetBusy(false);
    // A failed reload keeps its error: the count would not be the growth.
    if (m_iCountBeforeAdded >= 0 && pnlError->code() == 0)
        ShowAdded(lstPhones.Count() - m_iCountBeforeAdded);
    m_iCountBeforeAdded = -1;
    m_importTally.reset();
    Q_EMIT loaded();
}

void TfrmPhoneList::ShowAdded(qsizetype count) {
    // An import's result in a box, with what was skipped and why; a typed
    // number's in the status line: a box after every one would stop the typing.
    if (const std::optional<TImportContacts> tally = std::exchange(m_importTally, std::nullopt))
        QMessageBox::information(this, GetWinTitle(), ImportResultText(count, *tally));
    else
        pnlError->ShowNotice(AddedPhonesText(count));
}

template <class Work, class Done>
void TfrmPhoneList::OnWorker(Work work, Done done, std::function<void()> dropped) {
    m_working = true;
    if (!m_busy->busy())
        SetBusy(true);
    RunOnPool(this, std::move(work),
              [this, generation = m_generation, done = std::move(done),
               dropped = std::move(dropped)](auto result) mutable {
                  m_working = false;
                  // A list cleared or shown anew meanwhile is not the one worked on.
                  if (generation == m_generation && !m_loadDue)
                      done(result);
                  else if (dropped)
                      dropped();
                  // What done left, the lists it swapped out among it, goes on a pool thread.
                  FreeOnPool(result);
                  if (!busy())
                      SetBusy(false);
                  if (m_loadDue && !m_working)
                      Load(*std::exchange(m_loadDue, std::nullopt));
              });
}

QString TfrmPhoneList::LocalBookPath() const {
    // A book that did not load, or whose load is pending, is never written:
    // its rows here are not its rows.
    if (Online() || m_unreadable || m_loading)
        return {};
    return BookFilePath(m_strLogin, m_strBookName);
}

bool TfrmPhoneList::KeepWritten(const QString& path, bool ok) {
    if (!ok) {
        // The file keeps what it held; the list shows the change, which the
        // next save writes again.
        pnlError->ShowCode(kFileErrorCode,
                           L("PhoneBook", "ErrWriteFile", "Cannot write the file %s.")
                               .replace(QStringLiteral("%s"), QDir::toNativeSeparators(path)));
        return false;
    }
    Settings().bNeedReloadBooks = true;
    return true;
}

void TfrmPhoneList::SaveLocal() {
    const QString path = LocalBookPath();
    if (path.isEmpty())
        return;
    // The lines are made and written on a worker: a million rows take seconds.
    OnWorker([path, rows = lstPhones, extra = m_extra] { return WriteBook(path, rows, extra); },
             [this, path](TWritten& written) { KeepWritten(path, written.ok); });
}

void TfrmPhoneList::RemoveOnWorker(std::vector<int> records) {
    const QString path = LocalBookPath();
    OnWorker(
        [rows = lstPhones, extra = m_extra, records = std::move(records), path]() mutable {
            TKept out;
            out.records = std::move(records);
            DropMarkedRows(rows, extra, Marked(rows.Count(), out.records));
            out.exceptions = CountExceptions(rows);
            if (!path.isEmpty())
                out.written = WriteBook(path, rows, extra);
            out.rows = std::move(rows);
            out.extra = std::move(extra);
            return out;
        },
        [this, path](TKept& kept) {
            // The model reads the lists in place: swapped, not copied.
            TakeFurther(kept.extra);
            std::swap(lstPhones, kept.rows);
            m_exceptions = kept.exceptions;
            vstPhones->gridModel()->recordsRemoved(kept.records);
            if (!path.isEmpty())
                KeepWritten(path, kept.written.ok);
        });
}

void TfrmPhoneList::RemoveRecords(const std::vector<int>& records) {
    if (records.empty())
        return;
    // Counted down by the removed rows alone: a recount reads every row.
    for (const int record : records)
        m_exceptions -= int(lstPhones.Status.at(record) == QLatin1StringView("1"));
    // In place, from the first removed row on: an online removal comes here
    // once per answered chunk.
    const std::vector<quint8> marks = Marked(lstPhones.Count(), records);
    DropMarkedRows(lstPhones, m_extra, marks);
    DropMarked(m_variables, marks);
    vstPhones->gridModel()->recordsRemoved(records);
}

QString TfrmPhoneList::Variables(qsizetype record) const {
    const QString& kept = m_variables.at(record);
    if (!kept.isNull())
        return kept;
    QStringList values{lstPhones.Names.at(record)};
    for (const QStringList& column : m_extra)
        values.append(column.at(record));
    return JoinRowFields(WithoutTrailingEmpty(std::move(values)));
}

void TfrmPhoneList::AppendEmptyRow() {
    for (QStringList& column : m_extra)
        column.append(QString());
    if (Online())
        m_variables.append(QString());
    m_rows->addRow({QString(), QString(), kZero, kZero});
}

void TfrmPhoneList::ShowEdited(int record, const QString& phone, const QString& variables) {
    const QStringList fields = SplitRowFields(variables);
    while (m_extra.size() + 1 < size_t(fields.size()))
        m_extra.emplace_back().resize(lstPhones.Count());
    lstPhones.Phones[record] = phone;
    lstPhones.Names[record] = fields.value(0);
    for (size_t c = 0; c < m_extra.size(); ++c)
        m_extra[c][record] = fields.value(qsizetype(c) + 1);
    m_variables[record] = variables;
    if (m_extra.size() != m_shownColumns)
        ApplyColumns();
    vstPhones->gridModel()->recordChanged(record);
}

void TfrmPhoneList::CellEdited(TCheckGridEdit& edit) {
    const int record = edit.record;
    const QString text = edit.column == 0 ? edit.text.trimmed() : edit.text;
    const bool fresh = lstPhones.Phones.at(record).trimmed().isEmpty();
    if (edit.column == 0) {
        const qsizetype same = lstPhones.Phones.indexOf(text);
        const bool duplicate =
            same >= 0 && (same != record || lstPhones.Phones.indexOf(text, same + 1) >= 0);
        if (duplicate && lstPhones.Phones.at(record) != text) {
            edit.accepted = false;
            QMessageBox::information(this, GetWinTitle(),
                                     L("PhoneBook", "IsDublicate",
                                       "This value is already present in the list and will not "
                                       "be used"));
            return;
        }
        if (text.isEmpty() || !IsValidPhone(text)) {
            edit.accepted = false;
            QMessageBox::information(
                this, GetWinTitle(),
                L("messages", "NoSuccessNum", "You entered the wrong number."));
            if (lstPhones.IDs.at(record) == kZero && (Online() || fresh))
                QTimer::singleShot(0, this, [this, record] {
                    if (record < lstPhones.Count() && lstPhones.IDs.at(record) == kZero)
                        RemoveRecords({record});
                });
            return;
        }
    }
    if (fresh) {
        if (edit.column != 0) {
            edit.accepted = false;
            return;
        }
        edit.text = text;
        if (Online())
            QTimer::singleShot(0, this, [this, record] { callAddOne(record); });
        else
            QTimer::singleShot(0, this, &TfrmPhoneList::SaveLocal);
        return;
    }
    if (Online()) {
        edit.accepted = false;
        QString phone = lstPhones.Phones.at(record);
        QString variables = Variables(record);
        if (edit.column == 0) {
            if (text == phone)
                return;
            phone = text;
        } else {
            // A value edited: the others go back as the service keeps them.
            const QStringList& values =
                edit.column == 1 ? lstPhones.Names : m_extra[size_t(edit.column - 2)];
            if (text == values.at(record))
                return;
            variables = WithValue(variables, edit.column - 1, text);
        }
        QTimer::singleShot(
            0, this, [this, record, phone, variables] { callEdit(record, phone, variables); });
        return;
    }
    edit.text = text;
    QTimer::singleShot(0, this, &TfrmPhoneList::SaveLocal);
}

void TfrmPhoneList::EditClosed(int record, int) {
    // A new row left without a phone goes away.
    if (record >= 0 && record < lstPhones.Count() && lstPhones.IDs.at(record) == kZero &&
        lstPhones.Phones.at(record).trimmed().isEmpty() && !m_requestRunning)
        RemoveRecords({record});
}

void TfrmPhoneList::callAddOne(int record) {
    m_requestRunning = true;
    SetBusy(true);
    const QString phone = lstPhones.Phones.at(record);
    int code = 0;
    const auto resp = [this, record](const QString& answer) {
        m_requestRunning = false;
        const TAnswer result = ParsePhoneID(answer);
        if (record < lstPhones.Count()) {
            if (result.code == 0 && !result.text.isEmpty()) {
                m_rows->setCell(record, &TPhoneList::IDs, result.text);
                pnlError->Clear();
            } else {
                RemoveRecords({record});
                pnlError->ShowCode(result.code != 0 ? result.code : kNewIdMissingCode, result.text);
            }
        }
        Settings().bNeedReloadBooks = true;
        SetBusy(false);
    };
    if (!CallAPI3AddPhoneToAddressBook(m_strLogin, m_strPassword, this, resp, m_strBookID, phone,
                                       QString(), code)) {
        resp({});
        pnlError->ShowCode(code);
    }
}

void TfrmPhoneList::callEdit(int record, const QString& phone, const QString& variables) {
    m_requestRunning = true;
    SetBusy(true);
    int code = 0;
    const QString id = lstPhones.IDs.at(record);
    const auto resp = [this, record, id, phone, variables](const QString& answer) {
        m_requestRunning = false;
        const TAnswer result = ParseSuccessful(answer);
        if (result.code == 0 &&
            result.text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
            if (record < lstPhones.Count() && lstPhones.IDs.at(record) == id)
                ShowEdited(record, phone, variables);
            pnlError->Clear();
        } else {
            pnlError->ShowCode(result.code != 0 ? result.code : kRefusedNoCode, result.text);
        }
        SetBusy(false);
    };
    if (!CallAPI3EditPhoneFromAddressBook(m_strLogin, m_strPassword, this, resp, id, phone,
                                          variables, code)) {
        resp({});
        pnlError->ShowCode(code);
    }
}

void TfrmPhoneList::ChangeFocused() {
    const int record = vstPhones->focusedRecord();
    if (record < 0 || busy())
        return;
    const QString oldPhone = lstPhones.Phones.at(record);
    QString phone = oldPhone, name = lstPhones.Names.at(record);
    if (!TfrmPhoneEdit::Execute(this, phone, name))
        return;
    phone = phone.trimmed();
    if (phone == oldPhone && name == lstPhones.Names.at(record))
        return;
    if (phone != oldPhone && lstPhones.Phones.contains(phone)) {
        QMessageBox::information(this, GetWinTitle(),
                                 L("PhoneBook", "IsDublicate",
                                   "This value is already present in the list and will not be "
                                   "used"));
        return;
    }
    if (Online()) {
        const QString variables = Variables(record);
        callEdit(record, phone,
                 name == lstPhones.Names.at(record) ? variables : WithValue(variables, 0, name));
        return;
    }
    m_rows->setCell(record, &TPhoneList::Phones, phone);
    m_rows->setCell(record, &TPhoneList::Names, name);
    SaveLocal();
}

void TfrmPhoneList::AddPhones(const QString& sPhones, const QString& sNames) {
    AddPhoneLists(TextLines(sPhones), TextLines(sNames));
}

TImportTarget TfrmPhoneList::ImportTarget() const {
    return {lstPhones.Phones, false, TContactForm::Variables};
}

bool TfrmPhoneList::AddContacts(const TImportContacts& contacts) {
    if (busy() || m_unreadable)
        return false;
    m_importTally = ImportTally(contacts);
    AddToList(contacts.rows, contacts.values, true);
    return true;
}

bool TfrmPhoneList::AddPhoneLists(QStringList phones, QStringList names) {
    return AddToList(std::move(phones), std::move(names), false);
}

bool TfrmPhoneList::AddToList(QStringList phones, QStringList names, bool variables) {
    if (phones.isEmpty() || busy() || m_unreadable) {
        m_importTally.reset();
        return phones.isEmpty();
    }
    // The repeat check, and a local book's rows and file, on a worker: a
    // million phones would hold the window for seconds.
    const bool local = !Online();
    const QString path = LocalBookPath();
    OnWorker(
        [phones = std::move(phones), names = std::move(names), rows = lstPhones, extra = m_extra,
         local, variables, path]() mutable {
            TAdding out;
            out.repeats = DropKnownPhones(rows.Phones, phones, names);
            if (local && !phones.isEmpty()) {
                // An import's values are the name and the further columns.
                TPhoneList added;
                added.Reserve(phones.size());
                const qsizetype before = rows.Count();
                for (qsizetype i = 0; i < phones.size(); ++i) {
                    QString name = names.at(i);
                    if (variables) {
                        const QStringList fields = SplitRowFields(name);
                        name = fields.value(0);
                        AppendFurther(extra, before + i, fields, 1);
                    }
                    added.AddRow({phones.at(i), name, kZero, kZero});
                }
                rows.AppendRows(added);
                for (QStringList& column : extra)
                    column.resize(rows.Count());
                out.written = WriteBook(path, rows, extra);
                out.rows = std::move(rows);
                out.extra = std::move(extra);
            }
            out.phones = std::move(phones);
            out.names = std::move(names);
            return out;
        },
        [this, local, path](TAdding& adding) {
            if (m_importTally)
                m_importTally->repeats += adding.repeats;
            const qsizetype count = adding.phones.size();
            if (count == 0) {
                ShowAdded(0);
                return;
            }
            if (!local) {
                UploadPhones(adding.phones, adding.names);
                return;
            }
            // The new rows go in with the whole list at once; the model reads it in place.
            TakeFurther(adding.extra);
            std::swap(lstPhones, adding.rows);
            vstPhones->gridModel()->recordsAppended(int(count));
            m_iCountBeforeAdded = -1;
            if (KeepWritten(path, adding.written.ok))
                ShowAdded(count);
            m_importTally.reset(); // a failed save shows its error instead
        },
        [this] { m_importTally.reset(); });
    return true;
}

void TfrmPhoneList::UploadPhones(const QStringList& phones, const QStringList& names) {
    // The list form, in chunks: as few requests as the body size allows, and
    // a bar and Cancel between them.
    const int steps = int((phones.size() + s_iChunk - 1) / s_iChunk);
    auto added = std::make_shared<int>(0);
    SetBusy(true);
    prbProgress->hide();
    pnlBulk->Begin(
        steps,
        [this, phones, names, added](int index) {
            const QStringList chunkPhones = phones.mid(qsizetype(index) * s_iChunk, s_iChunk);
            const QStringList chunkNames = names.mid(qsizetype(index) * s_iChunk, s_iChunk);
            int code = 0;
            const auto resp = [this, added](const QString& answer) {
                // An answer without the phone id (-471) still took the phones.
                const TAnswer result = ParsePhoneID(answer);
                const bool ok = result.code == 0 || result.code == kNewIdMissingCode;
                if (ok) {
                    ++*added;
                    pnlError->Clear();
                } else {
                    pnlError->ShowCode(result.code, result.text);
                }
                pnlBulk->Done(ok);
            };
            if (!CallAPI3AddPhoneToAddressBook(m_strLogin, m_strPassword, this, resp, m_strBookID,
                                               chunkPhones, chunkNames, code)) {
                pnlError->ShowCode(code);
                pnlBulk->Done(false);
            }
        },
        [this, added](bool) {
            SetBusy(false);
            Settings().bNeedReloadBooks = true;
            if (*added > 0)
                Load(true);
            else
                m_importTally.reset(); // nothing added: the status line says why
        });
}

void TfrmPhoneList::RemoveChecked(bool ask) {
    TCheckGridModel* model = vstPhones->gridModel();
    if (model->checkedCount() == 0 || busy())
        return;
    if (ask &&
        QMessageBox::question(
            this, GetWinTitle(),
            L("PhoneBook", "msgDel", "Are you sure you want to delete the selected numbers?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!Online()) {
        RemoveOnWorker(model->checkedRecords());
        return;
    }
    // Each id with its record, numbered as now: an answered chunk's rows are
    // found through what went before them, not by a search of every row.
    QStringList ids;
    auto records = std::make_shared<std::vector<int>>();
    for (const int record : model->checkedRecords()) {
        const QString& id = lstPhones.IDs.at(record);
        if (!id.isEmpty() && id != kZero) {
            ids.append(id);
            records->push_back(record);
        }
    }
    if (ids.isEmpty())
        return;
    const int steps = int((ids.size() + s_iChunk - 1) / s_iChunk);
    auto gone = std::make_shared<TGoneBefore>(lstPhones.Count());
    SetBusy(true);
    prbProgress->hide();
    pnlBulk->Begin(
        steps,
        [this, ids, records, gone, generation = m_generation](int index) {
            const qsizetype first = qsizetype(index) * s_iChunk;
            const QStringList chunk = ids.mid(first, s_iChunk);
            int code = 0;
            const auto resp = [this, records, gone, generation, first,
                               size = chunk.size()](const QString& answer) {
                // "false" leaves the phones on the service: their rows stay.
                const TAnswer result = ParseSuccessful(answer);
                const bool ok = result.code == 0 && result.text == QLatin1StringView("true");
                if (!ok) {
                    pnlError->ShowCode(result.code != 0 ? result.code : kRefusedNoCode,
                                       result.text);
                    pnlBulk->Done(false);
                    return;
                }
                // Only the phones of this request are gone from the service;
                // a list cleared or loaded anew meanwhile holds other rows.
                if (generation == m_generation)
                    RemoveRecords(gone->Take(std::vector<int>(records->cbegin() + first,
                                                              records->cbegin() + first + size)));
                pnlError->Clear();
                pnlBulk->Done(true);
            };
            if (!CallAPI3DelPhoneFromAddressBookGroup(m_strLogin, m_strPassword, this, resp,
                                                      m_strBookID, chunk, code)) {
                pnlError->ShowCode(code);
                pnlBulk->Done(false);
            }
        },
        [this](bool) {
            SetBusy(false);
            Settings().bNeedReloadBooks = true;
        });
}

void TfrmPhoneList::RemoveFocused() {
    const int record = vstPhones->focusedRecord();
    if (record < 0 || busy())
        return;
    if (QMessageBox::question(
            this, GetWinTitle(),
            L("PhoneBook", "msgDel", "Are you sure you want to delete the selected numbers?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!Online()) {
        RemoveOnWorker({record});
        return;
    }
    vstPhones->gridModel()->setAllChecked(false, false);
    vstPhones->gridModel()->setChecked(record, true);
    RemoveChecked(false);
}

void AddExceptionStep(TBulkRunner* bulk, QObject* context, const QString& login,
                      const QString& password, const QString& phone, const QString& reason,
                      const std::function<void(int code, const QString& text)>& failed) {
    int code = 0;
    const auto answered = [bulk, failed](const QString& answer) {
        const TAnswer result = ParseAddException(answer);
        if (!result.ok && failed)
            failed(result.code != 0 ? result.code : kNewIdMissingCode, result.text);
        bulk->Done(true);
    };
    if (!CallAPI3AddPhoneToExceptions(login, password, context, answered, {}, phone, reason,
                                      code)) {
        if (failed)
            failed(code, {});
        bulk->Done(true);
    }
}

void TfrmPhoneList::AddCheckedToExceptions() {
    if (busy())
        return;
    m_slPhonesForAdd = m_rows->checkedValues(&TPhoneList::Phones);
    if (m_slPhonesForAdd.isEmpty())
        return;
    // The service has no list form for exceptions: one request per phone.
    SetBusy(true);
    prbProgress->hide();
    pnlError->Clear();
    // Steps sent and refused: the rest went in, and the user is told how many.
    auto tally = std::make_shared<std::pair<int, int>>(0, 0);
    pnlBulk->Begin(
        int(m_slPhonesForAdd.size()),
        [this, tally](int index) {
            ++tally->first;
            AddExceptionStep(pnlBulk, this, m_strLogin, m_strPassword, m_slPhonesForAdd.at(index),
                             m_sReasonForAdd, [this, tally](int code, const QString& text) {
                                 ++tally->second;
                                 pnlError->ShowCode(code, text);
                             });
        },
        [this, tally](bool) {
            m_slPhonesForAdd.clear();
            SetBusy(false);
            Settings().bNeedReloadExceptions = true;
            // A refusal stays in the line; its count would hide it.
            if (tally->second == 0)
                pnlError->ShowNotice(
                    FormatLangText(L("PhoneList", "AddedToExceptions", "Added to exceptions: %d"),
                                   {QString::number(tally->first)}));
        });
}

void TfrmPhoneList::SendToChecked() {
    QString phones;
    for (const QString& phone : m_rows->checkedValues(&TPhoneList::Phones))
        phones += phone + QStringLiteral("\r\n");
    if (!phones.isEmpty())
        Q_EMIT sendToPhones(phones);
}

void TfrmPhoneList::Search(const QString& text) {
    const QString digits = SearchDigits(text);
    if (digits != text) {
        const QSignalBlocker block(edtSearch);
        edtSearch->setText(digits);
        edtSearch->setCursorPosition(int(digits.size()));
    }
    vstPhones->gridModel()->setFilter(digits.trimmed(), {0});
}

QString TfrmPhoneList::FooterText() const {
    const TCheckGridModel* model = vstPhones->gridModel();
    const bool any = model->checkedCount() > 0;
    btnRemove->setEnabled(any);
    btnAddToExceptions->setEnabled(any);
    mnuSendSms->setEnabled(any);
    QString text = L("messages", "lblTotal", "Total") + u' ' + QString::number(lstPhones.Count());
    if (m_exceptions > 0)
        text += QStringLiteral(", ") + L("messages", "lblExceptions", "exceptions") + u' ' +
                QString::number(m_exceptions);
    if (any)
        text += QStringLiteral(", ") + L("messages", "lblChecked", "checked") + u' ' +
                QString::number(model->checkedCount());
    return text;
}

void TfrmPhoneList::OpenAddPhones() {
    if (busy() || m_unreadable)
        return;
    TfrmAddPhones dialog(this, 0,
                         {[this](QStringList phones, QStringList names) {
                              return AddPhoneLists(std::move(phones), std::move(names));
                          },
                          [this](const TImportContacts& contacts) { return AddContacts(contacts); },
                          [this] { return ImportTarget(); }});
    dialog.exec();
}

// ---- TfrmPhoneEdit ----

TfrmPhoneEdit::TfrmPhoneEdit(QWidget* parent, const QString& phone, const QString& name)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmPhoneEdit"));
    setWindowTitle(QStringLiteral("Phone"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Named(new QLabel(QStringLiteral("Phone"), this), "lblPhone"));
    edtPhone = Named(new QLineEdit(phone, this), "edtPhone");
    layout->addWidget(edtPhone);
    layout->addWidget(Named(new QLabel(QStringLiteral("Name"), this), "lblName"));
    edtName = Named(new QLineEdit(name, this), "edtName");
    layout->addWidget(edtName);
    auto* buttons = new QHBoxLayout;
    btnOk = Named(new QPushButton(QStringLiteral("OK"), this), "btnOk");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    TranslateForm(this, QStringLiteral("PhoneEdit"));
    connect(edtPhone, &QLineEdit::returnPressed, edtName, qOverload<>(&QWidget::setFocus));
    connect(edtName, &QLineEdit::returnPressed, btnOk, &QPushButton::click);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (edtPhone->text().trimmed().isEmpty())
            return;
        bResult = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtPhone->setFocus();
}

void TfrmPhoneEdit::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // Shown, the dialog hands the phone the focus as Tab would, all of it
    // selected: the first digit typed would replace the number being mended.
    if (visible) {
        edtPhone->deselect();
        edtPhone->end(false);
    }
}

bool TfrmPhoneEdit::Execute(QWidget* parent, QString& phone, QString& name) {
    TfrmPhoneEdit dialog(parent, phone, name);
    dialog.exec();
    if (!dialog.bResult)
        return false;
    phone = dialog.edtPhone->text();
    name = dialog.edtName->text();
    return true;
}

// ---- TfrmAddPhones ----

TfrmAddPhones::TfrmAddPhones(QWidget* parent, int type, TAddPhonesTarget target)
    : QDialog(parent), iType(type), m_target(std::move(target)) {
    setObjectName(QStringLiteral("frmAddPhones"));
    setWindowTitle(QStringLiteral("Add phones"));
    auto* layout = new QVBoxLayout(this);
    lblHeader = Named(new QLabel(QStringLiteral("Recipients phone numbers must be entered in "
                                                "international format"),
                                 this),
                      "lblHeader");
    lblHeader->setWordWrap(true);
    layout->addWidget(lblHeader);
    layout->addWidget(Named(new QLabel(QStringLiteral("Phone"), this), "lblPhone"));
    edtPhone = Named(new QLineEdit(this), "edtPhone");
    layout->addWidget(edtPhone);
    lblName = Named(new QLabel(QStringLiteral("Name"), this), "lblName");
    layout->addWidget(lblName);
    edtName = Named(new QLineEdit(this), "edtName");
    layout->addWidget(edtName);
    auto* buttons = new QHBoxLayout;
    btnAdd = Named(new QPushButton(QStringLiteral("Add"), this), "btnAdd");
    btnLoadFromFile = Named(new QPushButton(QStringLiteral("From file"), this), "btnLoadFromFile");
    btnLoadFromClipboard =
        Named(new QPushButton(QStringLiteral("From clipboard"), this), "btnLoadFromClipboard");
    btnCancel = Named(new QPushButton(QStringLiteral("Close"), this), "btnCancel");
    for (QPushButton* button : {btnAdd, btnLoadFromFile, btnLoadFromClipboard, btnCancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    btnAdd->setEnabled(false);
    TranslateForm(this, QStringLiteral("AddPhones"));
    if (iType == 1)
        lblName->setText(LangString(QStringLiteral("AddPhones"), QStringLiteral("lblName2"),
                                    QStringLiteral("Reason")));
    const QString example = PhoneExample(ReadCountryCodes(), Settings().sCountryShort);
    if (!example.isEmpty())
        lblHeader->setText(lblHeader->text() + QStringLiteral(" (") +
                           LangString(QStringLiteral("Registration"),
                                      QStringLiteral("msgForExample"),
                                      QStringLiteral("For example:")) +
                           u' ' + example + u')');

    connect(edtPhone, &QLineEdit::textChanged, this, &TfrmAddPhones::PhoneEdited);
    connect(edtPhone, &QLineEdit::returnPressed, edtName, qOverload<>(&QWidget::setFocus));
    connect(edtName, &QLineEdit::returnPressed, btnAdd, &QPushButton::click);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmAddPhones::Add);
    connect(btnLoadFromFile, &QPushButton::clicked, this, [this] {
        const TListFileChoice file = AskOpenListFile(this, windowTitle());
        if (!file.path.isEmpty())
            LoadFile(file.path, file.filterIndex);
    });
    connect(btnLoadFromClipboard, &QPushButton::clicked, this, &TfrmAddPhones::LoadClipboard);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtPhone->setFocus();
}

void TfrmAddPhones::PhoneEdited(const QString& text) {
    const QString kept = TypedPhoneText(text);
    if (kept != text) {
        const QSignalBlocker block(edtPhone);
        edtPhone->setText(kept);
        edtPhone->setCursorPosition(int(kept.size()));
    }
    const bool valid = IsValidPhone(kept);
    btnAdd->setEnabled(valid);
    edtPhone->setStyleSheet(valid ? QString() : QStringLiteral("color: red"));
}

bool TfrmAddPhones::Taken(bool taken) {
    if (!taken)
        QMessageBox::information(this, GetWinTitle(),
                                 LangString(QStringLiteral("AddPhones"), QStringLiteral("Busy"),
                                            QStringLiteral("The list is still busy with the last "
                                                           "change. Please try again in a "
                                                           "moment.")));
    return taken;
}

void TfrmAddPhones::Add() {
    if (!IsValidPhone(edtPhone->text()))
        return;
    // A phone the list did not take stays typed.
    if (!Taken(m_target.add({edtPhone->text()}, {edtName->text()})))
        return;
    edtPhone->clear();
    edtName->clear();
    edtPhone->setFocus();
}

void TfrmAddPhones::LoadFile(const QString& path, int filterIndex) {
    TImportContacts contacts;
    if (!TfrmImportPreview::Run(this, path, ChooseImportKind(path, filterIndex), &contacts,
                                m_target.importTarget()))
        return;
    // The list shows how the adding goes and what it came to.
    if (Taken(m_target.addContacts(contacts)))
        accept();
}

void TfrmAddPhones::LoadClipboard() {
    const QStringList phones = ReadPhonesFromClipboard();
    if (!phones.isEmpty())
        Taken(m_target.add(phones, {}));
}
