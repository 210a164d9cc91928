#include "addressbooks/views/phonelistview.h"

#include "widgets/named.h"

#include "account/countrycodes.h"
#include "addressbooks/bookdialogs/bookdialogs.h"
#include "addressbooks/booksource.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/importpreview/listfiledialog.h"
#include "addressbooks/views/bookviewkit.h"
#include "core/errortexts.h"
#include "core/handback.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "fileformats/phonelistio.h"
#include "service/actions/api3_addphonetoaddressbook.h"
#include "service/actions/api3_delphonefromaddressbookgroup.h"
#include "service/actions/api3_editphonefromaddressbook.h"
#include "service/decoders.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridrecord.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"

#include <QAction>
#include <QDir>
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

QString L(const char* section, const char* key, const char* def) {
    return LangString(QString::fromLatin1(section), QString::fromLatin1(key),
                      QString::fromUtf8(def));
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

// The rows left after a removal, made on a worker.
struct TKept {
    std::vector<int> records; // the removed ones
    TPhoneList rows;
    TBookColumns extra;
    int exceptions = 0;
    TWritten written;
};

} // namespace

// ---- TfrmPhoneList ----

int TfrmPhoneList::s_iChunk = 5000;

TfrmPhoneList::TfrmPhoneList(QWidget* parent) : TEmbeddedView(parent) {
    SetupUi();
    m_source = new TBookSource(this);
    connect(m_source, &TBookSource::loaded, this, &TfrmPhoneList::ShowLoaded);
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
    m_source->Drop();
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
    ++m_generation;
    m_rows->clear();
    FreeFurther();
    m_exceptions = 0;
    m_loading = true;
    m_unreadable = false;
    SetBusy(true);
    m_source->Open(m_strLogin, m_strPassword, m_strBookID, m_strBookName);
    m_source->Load();
}

void TfrmPhoneList::ShowLoaded(const TLoadedList& list) {
    m_loading = false;
    FreeFurther();
    // The columns first: the grid has no records while a load is under way.
    TakeFurther(*list.extra);
    std::swap(m_variables, *list.variables);
    m_exceptions = list.exceptions;
    m_rows->replace(*list.rows);
    m_unreadable = list.unreadable;
    pnlError->ShowCode(list.code, list.text);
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
                AppendBookRows(rows, extra, phones, names, variables);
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
