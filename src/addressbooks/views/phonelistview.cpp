/*
 * Shows one address book's phones in a check grid and writes changes through a TBookSource. Load
 * opens the book, and the source's signals bring results back. Long lists arrive as lists built on
 * a worker, which are swapped into lstPhones, m_extra and m_variables before the grid model is
 * told which records changed. busy() joins every job in flight, and most actions test it first. A
 * Load asked for while a write or compaction runs is stored in m_loadDue. When a change ends,
 * ChangeDone compacts rows the grid only hid, then ChangeOver runs the stored load or refreshes
 * the number hints and releases the busy state.
 */
#include "addressbooks/views/phonelistview.h"

#include "widgets/named.h"

#include "addressbooks/bookdialogs/bookdialogs.h"
#include "addressbooks/booksource.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/importpreview/listfiledialog.h"
#include "addressbooks/views/bookviewkit.h"
#include "core/accountstate.h"
#include "core/countrycodes.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/veluralng.h"
#include "fileformats/phonelistio.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridrecord.h"
#include "widgets/droptarget.h"
#include "widgets/linklabel.h"
#include "widgets/numberhintline.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const QString kSection = QStringLiteral("PhoneList");
const QString kZero = QStringLiteral("0");

// The section and key are read as Latin-1 and the default text as UTF-8.
QString L(const char* section, const char* key, const char* def) {
    return LangString(QString::fromLatin1(section), QString::fromLatin1(key),
                      QString::fromUtf8(def));
}

} // namespace

// ---- TfrmPhoneList ----

TfrmPhoneList::TfrmPhoneList(QWidget* parent) : TEmbeddedView(parent) {
    // The widgets exist before the connections below refer to them.
    SetupUi();
    m_source = new TBookSource(this);
    connect(m_source, &TBookSource::loaded, this, &TfrmPhoneList::ShowLoaded);
    connect(m_source, &TBookSource::added, this, &TfrmPhoneList::ShowAddedRows);
    connect(m_source, &TBookSource::addedOne, this, &TfrmPhoneList::ShowAddedOne);
    connect(m_source, &TBookSource::edited, this, [this](int record, const TBookChange& change) {
        // An edit is shown only if the row still holds the same id; a row that moved or went
        // meanwhile is left as it is. The outcome is shown either way.
        if (change.shown && record < lstPhones.Count() && lstPhones.IDs.at(record) == change.id)
            ShowEdited(record, change.phone, change.variables);
        ShowOutcome(change);
    });
    connect(m_source, &TBookSource::saved, this, &TfrmPhoneList::ShowOutcome);
    connect(m_source, &TBookSource::rewritten, this, &TfrmPhoneList::ShowRewritten);
    connect(m_source, &TBookSource::removed, this, &TfrmPhoneList::ShowRemoved);
    connect(m_source, &TBookSource::chunksStarted, this, [this](int steps) {
        // A chunked write replaces the plain busy bar with the bulk bar in follow mode, and its
        // Cancel cancels the source.
        prbProgress->hide();
        pnlBulk->Follow(steps, [this] { m_source->Cancel(); });
    });
    connect(m_source, &TBookSource::chunkDone, pnlBulk, &TBulkRunner::Step);
    connect(m_source, &TBookSource::changeDone, this, &TfrmPhoneList::ChangeDone);
    connect(pnlNumberHints->link(), &TLinkLabel::clicked, this, &TfrmPhoneList::WriteInternational);
    vstPhones->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vstPhones, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Change and Remove need a focused row; Add is always offered.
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
        // The search is cleared so the appended last row is visible, and editing opens on its
        // phone column.
        edtSearch->clear();
        Search({});
        AppendEmptyRow();
        vstPhones->editCell(int(lstPhones.Count()) - 1, 0);
    });
    connect(mnuChange, &QAction::triggered, this, &TfrmPhoneList::ChangeFocused);
    connect(mnuRemove, &QAction::triggered, this, &TfrmPhoneList::RemoveFocused);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmPhoneList::RemoveChecked);
    connect(btnAddToExceptions, &QPushButton::clicked, this,
            &TfrmPhoneList::AddCheckedToExceptions);
    connect(mnuSendSms, &TLinkLabel::clicked, this, &TfrmPhoneList::SendToChecked);
    connect(edtSearch, &QLineEdit::textChanged, this, &TfrmPhoneList::Search);
    // Direct, so the accepted flag and text that CellEdited sets are in place when the model reads
    // them after the signal.
    connect(vstPhones->gridModel(), &TCheckGridModel::cellEdited, this, &TfrmPhoneList::CellEdited,
            Qt::DirectConnection);
    connect(vstPhones, &TCheckGrid::editClosed, this, &TfrmPhoneList::EditClosed);
    // Double-click is left out of the edit triggers; the event filter gives it its own meaning.
    vstPhones->setEditTriggers(QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed);
    vstPhones->viewport()->installEventFilter(this);
    vstPhones->setFooter(lblFooter, [this] { return FooterText(); });
    // A dropped list file goes the way of the add dialog's "From file", dropped
    // text the way of its "From clipboard".
    TDropTarget::Install(
        vstPhones, [this](const QString& path) { ImportFile(path); },
        [this](const QString& text) { AddPhoneLists(ReadPhonesFromCsvText(text), {}); });
}

TfrmPhoneList::~TfrmPhoneList() = default;

bool TfrmPhoneList::busy() const {
    return m_loading || m_source->changing() || pnlBulk->running() || m_compacting ||
           m_hintsHolds > 0;
}

void TfrmPhoneList::ShowBook(const QString& id, const QString& name) {
    m_bookId = id;
    m_bookName = name;
}

bool TfrmPhoneList::eventFilter(QObject* watched, QEvent* event) {
    // A double-click on empty space opens the add dialog, and one on the focused row opens the
    // edit dialog. On any other row it falls through, so the first click can focus the row.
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
    lblTitle->setText(m_bookName.isEmpty() ? title : title + QStringLiteral(": ") + m_bookName);
    Load(false);
}

void TfrmPhoneList::ClearList(bool) {
    // Each pending job is dropped, so a late answer from the source, the display or the compaction
    // never reaches the cleared view.
    m_source->Drop();
    m_showing.Drop();
    m_compaction.Drop();
    m_compacting = false;
    m_loading = false;
    m_loadDue.reset();
    m_rows->clear();
    FreeFurther();
    SetBusy(false);
}

void TfrmPhoneList::FreeFurther() {
    // The columns are freed on the pool rather than on the UI thread.
    for (QStringList& column : m_extra)
        FreeOnPool(column);
    FreeOnPool(m_variables);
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
    if (!m_source->online())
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
    // At least two columns are written, even when every row has fewer fields.
    int columns = 2;
    for (const QString& row : rows)
        columns = std::max(columns, int(SplitRowFields(row).size()));
    return ExportBookRows(this, path, filterIndex, rows, columns);
}

void TfrmPhoneList::SetBusy(bool busy) {
    m_busy->Set(busy);
    // An unreadable book keeps the grid and the add link disabled after the busy state ends.
    if (!busy && m_unreadable) {
        vstPhones->setEnabled(false);
        lblByOnePhone->setEnabled(false);
    }
}

void TfrmPhoneList::Load(bool addedMessageDue) {
    // The book is read once the work on it is done: a write may be under way.
    if (m_source->changing() || m_compacting) {
        m_loadDue = addedMessageDue;
        return;
    }
    pnlError->Clear();
    // The count is kept only when the reload should report growth; -1 means no report.
    m_iCountBeforeAdded = addedMessageDue ? int(lstPhones.Count()) : -1;
    m_rows->clear();
    FreeFurther();
    m_exceptions = 0;
    m_loading = true;
    m_unreadable = false;
    SetBusy(true);
    // A long-list display still building on a worker is made stale.
    m_showing.Drop();
    m_source->Open(Session(), m_bookId, m_bookName);
    m_source->Load();
}

void TfrmPhoneList::ShowLoaded(const TLoadedList& list) {
    const qsizetype count = list.rows->Count();
    // A short list is shown at once. A long one waits for the grid's arrays built on a worker, and
    // only the latest token is shown, so an older load finishing late is discarded.
    if (!TCheckGridModel::IsLongList(count)) {
        ShowList(list, nullptr);
        return;
    }
    // The grid's arrays for a long list are made on a worker as well.
    using TFresh = TCheckGridModel::TFreshRecords;
    RunLongJob(
        this,
        [count] { return std::make_shared<TFresh>(TCheckGridModel::FreshRecords(int(count))); },
        [this, token = m_showing.Next(), list = list](std::shared_ptr<TFresh> fresh) mutable {
            if (m_showing.IsLatest(token))
                ShowList(list, fresh.get());
            // What is left (the grid's arrays before, or a list overtaken) is
            // freed on a worker.
            StartLongJob([fresh = std::move(fresh), list = std::move(list)] {});
        });
}

void TfrmPhoneList::ShowList(const TLoadedList& list, TCheckGridModel::TFreshRecords* fresh) {
    // Cleared first, so Writable and busy see the load as finished.
    m_loading = false;
    FreeFurther();
    // The columns first: the grid has no records while a load is under way.
    TakeFurther(*list.extra);
    std::swap(m_variables, *list.variables);
    m_exceptions = list.exceptions;
    m_rows->replace(*list.rows, fresh);
    m_unreadable = list.unreadable;
    pnlError->ShowCode(list.code, list.text);
    // Before the busy state ends: the hints' read keeps it a moment.
    UpdateNumberHints();
    if (!busy())
        SetBusy(false);
    // A failed reload keeps its error: the count would not be the growth.
    if (m_iCountBeforeAdded >= 0 && pnlError->code() == 0)
        ShowAdded(lstPhones.Count() - m_iCountBeforeAdded);
    m_iCountBeforeAdded = -1;
    // ShowAdded has already consumed the tally, or no report was due.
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

bool TfrmPhoneList::Writable() const {
    // A book that did not load, or whose load is pending, is never written:
    // its rows here are not its rows.
    return !m_unreadable && !m_loading;
}

void TfrmPhoneList::Changing() {
    // Set only when not already busy, so nested changes do not restart the busy state.
    if (!m_busy->busy())
        SetBusy(true);
}

void TfrmPhoneList::ChangeDone() {
    pnlBulk->End();
    // Rows the grid only hid are compacted before the busy state ends. A pending load skips this,
    // because it replaces every row anyway.
    if (!m_loadDue && vstPhones->gridModel()->goneCount() > 0) {
        Compact();
        return;
    }
    ChangeOver();
}

void TfrmPhoneList::ChangeOver() {
    // The account is told on every change, whether compaction ran or not.
    Account().Changed(TAccount::TData::Books);
    if (m_loadDue)
        Load(*std::exchange(m_loadDue, std::nullopt));
    else
        UpdateNumberHints();
    // The hints' read or a new load may still hold the busy state.
    if (!busy())
        SetBusy(false);
}

void TfrmPhoneList::ShowOutcome(const TBookChange& change) {
    // A failed write keeps the change in the list, which the next save writes again.
    if (change.code != 0)
        pnlError->ShowCode(change.code, change.text);
    else
        pnlError->Clear();
}

void TfrmPhoneList::ShowAddedRows(const TBookChange& change) {
    // A load asked for meanwhile shows the book as it is.
    if (m_loadDue) {
        m_importTally.reset();
        return;
    }
    // Repeats found by the source are added to what the import preview already skipped.
    if (m_importTally)
        m_importTally->repeats += change.repeats;
    if (change.rows) {
        // The new rows go in with the whole list at once; the model reads it in place.
        TakeFurther(*change.extra);
        std::swap(lstPhones, *change.rows);
        // Only the new rows are reported, since they follow the existing records.
        vstPhones->gridModel()->recordsAppended(int(change.added));
        m_iCountBeforeAdded = -1;
        if (change.taken)
            ShowAdded(change.added);
        else
            ShowOutcome(change);
        m_importTally.reset(); // a failed save shows its error instead
        return;
    }
    // Nothing was sent, so the report is "0 added".
    if (!change.sent) {
        ShowAdded(0);
        return;
    }
    ShowOutcome(change);
    // A reload reports the growth and consumes the tally.
    if (change.reload)
        Load(true);
    else
        m_importTally.reset(); // nothing added: the status line says why
}

void TfrmPhoneList::ShowAddedOne(int record, const TBookChange& change) {
    // A row refused by the service leaves the list; a taken row receives its new id. A row index
    // past the end is ignored.
    if (record < lstPhones.Count()) {
        if (!change.shown)
            RemoveRecords({record});
        else if (!change.id.isEmpty())
            m_rows->setCell(record, &TPhoneList::IDs, change.id);
    }
    ShowOutcome(change);
}

void TfrmPhoneList::ShowRemoved(const TBookChange& change) {
    // A reload pending after this change skips the swap, since the load replaces the lists.
    if (change.rows) {
        if (m_loadDue)
            return;
        // The rest, made on a worker in one pass, swapped in (the model reads
        // the lists in place).
        TakeFurther(*change.extra);
        std::swap(lstPhones, *change.rows);
        m_exceptions = change.exceptions;
        vstPhones->gridModel()->recordsRemoved(change.removed);
    } else {
        // Without new lists the rows are only hidden, and ChangeDone compacts them later.
        HideRemoved(change.removed);
    }
    ShowOutcome(change);
}

void TfrmPhoneList::HideRemoved(const std::vector<int>& records) {
    TCheckGridModel* model = vstPhones->gridModel();
    for (const int record : records)
        m_exceptions -=
            int(!model->isGone(record) && lstPhones.Status.at(record) == QLatin1StringView("1"));
    model->recordsGone(records);
}

void TfrmPhoneList::Compact() {
    // One worker result carries the lists and the grid's compaction, so both are swapped in
    // together.
    struct TCompacted {
        std::shared_ptr<TPhoneList> rows;
        std::shared_ptr<TBookColumns> extra;
        QStringList variables;
        TCheckGridModel::TCompaction grid;
    };
    auto job = std::make_shared<TCompacted>();
    job->grid = vstPhones->gridModel()->compaction();
    // Shared copies: the worker's writes detach them, the grid reads these meanwhile.
    job->rows = std::make_shared<TPhoneList>(lstPhones);
    job->extra = std::make_shared<TBookColumns>(m_extra);
    job->variables = m_variables;
    // This keeps the view busy and defers a Load until the swap; ClearList drops the job.
    m_compacting = true;
    RunLatestLongJob(
        this, m_compaction,
        [job] {
            job->grid.Run();
            DropMarkedRows(*job->rows, *job->extra, job->grid.gone);
            DropMarked(job->variables, job->grid.gone);
            return job;
        },
        [this](std::shared_ptr<TCompacted> done) {
            m_compacting = false;
            // The lists and the grid change in one step.
            std::swap(lstPhones, *done->rows);
            TakeFurther(*done->extra);
            std::swap(m_variables, done->variables);
            vstPhones->gridModel()->applyCompaction(done->grid);
            // What was swapped out is freed off the painter's pool too.
            LongJobPool()->start([old = std::make_shared<TCompacted>(std::move(*done))] {});
            ChangeOver();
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
    // A local book keeps none: its values are its fields.
    const QString kept = record < m_variables.size() ? m_variables.at(record) : QString();
    if (!kept.isNull())
        return kept;
    // The name comes first, then each extra column. Trailing empty values are dropped before the
    // values are joined.
    QStringList values{lstPhones.Names.at(record)};
    for (const QStringList& column : m_extra)
        values.append(column.at(record));
    return JoinRowFields(WithoutTrailingEmpty(std::move(values)));
}

void TfrmPhoneList::AppendEmptyRow() {
    // Every column grows by one, so each keeps one entry per row.
    for (QStringList& column : m_extra)
        column.append(QString());
    if (m_source->online())
        m_variables.append(QString());
    // The new row's id of "0" is what CellEdited and EditClosed take for a row not yet added.
    m_rows->addRow({QString(), QString(), kZero, kZero});
}

void TfrmPhoneList::ShowEdited(int record, const QString& phone, const QString& variables) {
    SetRow(lstPhones, m_extra, record, phone, variables);
    // A local book keeps no variables list, so only an online row's entry is updated.
    if (record < m_variables.size())
        m_variables[record] = variables;
    if (m_extra.size() != m_shownColumns)
        ApplyColumns();
    vstPhones->gridModel()->recordChanged(record);
}

void TfrmPhoneList::CellEdited(TCheckGridEdit& edit) {
    const int record = edit.record;
    // Only the phone is trimmed; values keep their spaces.
    const QString text = edit.column == 0 ? edit.text.trimmed() : edit.text;
    const bool fresh = lstPhones.Phones.at(record).trimmed().isEmpty();
    if (edit.column == 0) {
        // The repeat check skips the edited row itself, so retyping the same phone passes.
        if (FindRepeatPhone(lstPhones.Phones, text, record) >= 0 &&
            lstPhones.Phones.at(record) != text) {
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
            // A new row given a bad phone is removed once the edit has returned, and only if it is
            // still unsaved, since the model is in the middle of the edit here.
            if (lstPhones.IDs.at(record) == kZero && fresh)
                QTimer::singleShot(0, this, [this, record] {
                    if (record < lstPhones.Count() && lstPhones.IDs.at(record) == kZero)
                        RemoveRecords({record});
                });
            return;
        }
    }
    if (fresh) {
        // A row without a phone takes a phone first; values typed into it are refused.
        if (edit.column != 0) {
            edit.accepted = false;
            return;
        }
        edit.text = text;
        // The add runs after the edit closes; AddOne checks again that the row exists.
        QTimer::singleShot(0, this, [this, record] { AddOne(record); });
        return;
    }
    // A local row takes the edit at once and its file follows; an online row
    // shows it once the service took it.
    edit.accepted = !m_source->online();
    edit.text = text;
    QString phone = lstPhones.Phones.at(record);
    QString variables = Variables(record);
    if (edit.column == 0) {
        if (text == phone)
            return;
        phone = text;
    } else {
        // A value edited: the others go back as the book keeps them.
        const QStringList& values =
            edit.column == 1 ? lstPhones.Names : m_extra[size_t(edit.column - 2)];
        if (text == values.at(record))
            return;
        variables = WithValue(variables, edit.column - 1, text);
    }
    // Deferred, so the source is not called from inside the model's edit.
    QTimer::singleShot(0, this,
                       [this, record, phone, variables] { Edit(record, phone, variables); });
}

void TfrmPhoneList::EditClosed(int record, int) {
    // A new row left without a phone goes away.
    if (record >= 0 && record < lstPhones.Count() && lstPhones.IDs.at(record) == kZero &&
        lstPhones.Phones.at(record).trimmed().isEmpty() && !m_source->changing() && !m_compacting)
        RemoveRecords({record});
}

void TfrmPhoneList::AddOne(int record) {
    // Checked again because the call arrives on a later event-loop pass, after the rows may have
    // changed.
    if (record >= lstPhones.Count() || !Writable())
        return;
    Changing();
    m_source->AddOne(record, lstPhones.Phones.at(record), lstPhones, m_extra);
}

void TfrmPhoneList::Edit(int record, const QString& phone, const QString& variables) {
    if (record >= lstPhones.Count() || !Writable())
        return;
    Changing();
    m_source->Edit(record, lstPhones.IDs.at(record), phone, variables, lstPhones, m_extra);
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
    // This repeat check matches exact text and ignores the row itself, because an unchanged phone
    // skips it.
    if (phone != oldPhone && lstPhones.Phones.contains(phone)) {
        QMessageBox::information(this, GetWinTitle(),
                                 L("PhoneBook", "IsDublicate",
                                   "This value is already present in the list and will not be "
                                   "used"));
        return;
    }
    const QString variables = Variables(record);
    // A changed name replaces only the first value; the others stay as the book keeps them.
    Edit(record, phone,
         name == lstPhones.Names.at(record) ? variables : WithValue(variables, 0, name));
}

void TfrmPhoneList::AddPhones(const QString& sPhones, const QString& sNames) {
    AddPhoneLists(TextLines(sPhones), TextLines(sNames));
}

TImportTarget TfrmPhoneList::ImportTarget() const {
    // The current phones let the preview mark repeats, and contacts are taken in the variables
    // form.
    return {lstPhones.Phones, false, TContactForm::Variables};
}

bool TfrmPhoneList::AddContacts(const TImportContacts& contacts) {
    if (busy() || m_unreadable)
        return false;
    // The tally is set before the add, and AddToList clears it if the add is refused.
    m_importTally = ImportTally(contacts);
    AddToList(contacts.rows, contacts.values, true);
    return true;
}

bool TfrmPhoneList::AddPhoneLists(QStringList phones, QStringList names) {
    return AddToList(std::move(phones), std::move(names), false);
}

bool TfrmPhoneList::AddToList(QStringList phones, QStringList names, bool variables) {
    // An empty list counts as taken, since there is nothing to add. A busy or unreadable view
    // returns false, so the dialog tells the user it is busy.
    if (phones.isEmpty() || busy() || m_unreadable) {
        m_importTally.reset();
        return phones.isEmpty();
    }
    Changing();
    m_source->Add(std::move(phones), std::move(names), variables, lstPhones, m_extra);
    return true;
}

void TfrmPhoneList::RemoveChecked() {
    TCheckGridModel* model = vstPhones->gridModel();
    if (model->checkedCount() == 0 || busy())
        return;
    // No is the default answer, so Enter does not delete.
    if (QMessageBox::question(
            this, GetWinTitle(),
            L("PhoneBook", "msgDel", "Are you sure you want to delete the selected numbers?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    Remove(model->checkedRecords());
}

void TfrmPhoneList::Remove(std::vector<int> records) {
    // Also reached from a confirmation box, during which a load may have started.
    if (!Writable())
        return;
    Changing();
    m_source->Remove(std::move(records), lstPhones, m_extra);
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
    Remove({record});
}

void TfrmPhoneList::AddCheckedToExceptions() {
    if (busy())
        return;
    // Kept in a member because each step reads its phone by index while the chain runs. All the
    // phones share one reason.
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
            AddExceptionStep(pnlBulk, this, Session(), m_slPhonesForAdd.at(index), m_sReasonForAdd,
                             [this, tally](int code, const QString& text) {
                                 ++tally->second;
                                 pnlError->ShowCode(code, text);
                             });
        },
        [this, tally](bool) {
            m_slPhonesForAdd.clear();
            SetBusy(false);
            Account().Changed(TAccount::TData::Exceptions);
            // A refusal stays in the line; its count would hide it.
            if (tally->second == 0)
                pnlError->ShowNotice(
                    FormatLangText(L("PhoneList", "AddedToExceptions", "Added to exceptions: %d"),
                                   {QString::number(tally->first)}));
        });
}

void TfrmPhoneList::SendToChecked() {
    QString phones;
    // Each phone, the last included, is followed by CRLF.
    for (const QString& phone : m_rows->checkedValues(&TPhoneList::Phones))
        phones += phone + QStringLiteral("\r\n");
    if (!phones.isEmpty())
        Q_EMIT sendToPhones(phones);
}

void TfrmPhoneList::ImportFile(const QString& path) {
    if (busy() || m_unreadable)
        return;
    TImportContacts contacts;
    // A dropped file is read with filter index 1, as is the add dialog's default.
    if (TfrmImportPreview::Run(this, path, ChooseImportKind(path, 1), &contacts, ImportTarget()))
        AddContacts(contacts);
}

void TfrmPhoneList::OpenAddPhones() {
    if (busy() || m_unreadable)
        return;
    // Type 0 makes this the phone-list form of the dialog, with its three callbacks routed back
    // into this view. The dialog is modal, so the view outlives it.
    TfrmAddPhones dialog(this, 0,
                         {[this](QStringList phones, QStringList names) {
                              return AddPhoneLists(std::move(phones), std::move(names));
                          },
                          [this](const TImportContacts& contacts) { return AddContacts(contacts); },
                          [this] { return ImportTarget(); }});
    dialog.exec();
}
