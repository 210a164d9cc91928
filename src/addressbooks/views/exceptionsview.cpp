/*
 * Shows the account's exception phones in a checkable grid filtered by a digit search. Load asks
 * the service, the answer is unquoted and its times turned into the account's zone on the
 * session's worker, and ShowLoaded swaps the lists in and reports. Adding runs a repeat check on a
 * worker, sends one request per new phone through the bulk runner, then reloads to count what was
 * added. Removing sends one request per chosen row, hides answered rows at once and compacts the
 * lists on a worker at the end. m_latest tokens tie each answer to the list it was asked for, and
 * busy() gates new work.
 */
#include "addressbooks/views/exceptionsview.h"

#include "widgets/named.h"

#include "addressbooks/importcontacts.h"
#include "addressbooks/phonelistrows.h"
#include "addressbooks/views/bookviewkit.h"
#include "addressbooks/views/phonelistview.h"
#include "core/errortexts.h"
#include "core/handback.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "service/actions/api3_delphonefromexceptions.h"
#include "service/actions/api3_getexception.h"
#include "service/decoders.h"
#include "service/zonename.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridrecord.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"

#include <QAction>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QString kSection = QStringLiteral("Exceptions");

// Section and key are Latin-1 names; the default text is read as UTF-8 so it can hold non-ASCII
// punctuation.
QString L(const char* section, const char* key, const char* def) {
    return LangString(QString::fromLatin1(section), QString::fromLatin1(key),
                      QString::fromUtf8(def));
}

// A value as the list decoder gives it (its JSON text) shown without any
// double quote, escapes undone. In place: most values only lose their outer
// quotes, which a million rows would otherwise each copy for.
void Unquote(QString& jsonText) {
    // Most values hold no escape: read without a parser, which a million rows would wait on.
    if (!jsonText.contains(u'\\')) {
        if (!jsonText.contains(u'"'))
            return;
        // Example: "\"5551234\"" becomes 5551234 here; a quote inside the text, with no backslash,
        // falls through to the parser.
        if (jsonText.size() >= 2 && jsonText.startsWith(u'"') && jsonText.endsWith(u'"') &&
            jsonText.count(u'"') == 2) {
            jsonText.chop(1);
            jsonText.remove(0, 1);
            return;
        }
    }
    // Wrapping the text in brackets lets the parser read one bare value; if it is not a string, or
    // does not parse, the text is kept and only loses its quotes below.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + jsonText.toUtf8() + ']');
    if (doc.isArray() && doc.array().at(0).isString())
        jsonText = doc.array().at(0).toString();
    // Also catches quotes inside a parsed string: "a\"b" parses to a"b and shows as ab.
    jsonText.remove(u'"');
}

// An answer's exceptions as the grid shows them, decoded on the session's
// worker: a million of them take a second.
TServiceAction<TLstExceptions> ExceptionsAction(int offsetMinutes) {
    // Empty arguments ask for the whole list; only the decoder is replaced.
    TServiceAction<TLstExceptions> action = GetExceptionAction({}, {}, {});
    // The offset is captured when the action is made, so every time in one answer uses the zone
    // Load read.
    action.decode = [offsetMinutes](const QByteArray& answer, TLstExceptions& rows) {
        const TAnswer result = ParseExceptionList(answer, rows);
        // A failed parse is returned as it is, with the rows left untouched.
        if (!result.ok)
            return result;
        for (qsizetype i = 0; i < rows.Count(); ++i) {
            Unquote(rows.ID[i]);
            Unquote(rows.Phone[i]);
            QString& added = rows.DateAdded[i];
            Unquote(added);
            // The converter is given the bare service time, so the quotes go first.
            added = ServiceTimeToLocal(added, offsetMinutes);
            Unquote(rows.Comment[i]);
        }
        return result;
    };
    return action;
}

// Phones to add past the repeats against the list, found on a worker.
struct TFresh {
    // phones and reasons stay parallel because DropKnownPhones removes a repeat from both.
    QStringList phones;
    QStringList reasons;
    qsizetype repeats = 0;
};

} // namespace

TfrmExceptions::TfrmExceptions(QWidget* parent) : TEmbeddedView(parent) {
    setObjectName(QStringLiteral("frmExceptions"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = Named(new QLabel(QStringLiteral("Exceptions"), this), "lblTitle");
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    layout->addWidget(lblTitle);
    lblHeader = Named(
        new QLabel(QString::fromUtf8("Add the recipients that unsubscribed to the exceptions list. "
                                     "This is your “do-not-sms” list – you do not need to remove "
                                     "any phone numbers manually from your lists"),
                   this),
        "lblHeader");
    lblHeader->setWordWrap(true);
    layout->addWidget(lblHeader);

    pnlTop = Named(new QWidget(this), "pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    lblByOnePhone = Named(new TLinkLabel(QStringLiteral("Add"), pnlTop), "lblByOnePhone");
    lblByOnePhone->setToolTip(QStringLiteral("Add phones to exceptions"));
    lblUpdate = Named(new TLinkLabel(QStringLiteral("Update"), pnlTop), "lblUpdate");
    lblUpdate->setToolTip(QStringLiteral("Update the list of exceptions"));
    edtSearch = Named(new QLineEdit(pnlTop), "edtSearch");
    edtSearch->setClearButtonEnabled(true);
    top->addWidget(lblByOnePhone);
    top->addStretch();
    top->addWidget(lblUpdate);
    top->addWidget(edtSearch);
    layout->addWidget(pnlTop);

    vstExceptions = Named(new TCheckGrid(this), "vstExceptions");
    // The grid reads lstExceptions through this pointer; ShowLoaded and Compact swap new contents
    // into that same object.
    m_rows = std::make_unique<TCheckGridRecord<TLstExceptions>>(vstExceptions->gridModel(),
                                                                &lstExceptions);
    vstExceptions->gridModel()->setColumns(
        {m_rows->column(&TLstExceptions::Phone, QStringLiteral("Phone")),
         m_rows->column(&TLstExceptions::DateAdded, QStringLiteral("Added"), TSortKind::Date),
         m_rows->column(&TLstExceptions::Comment,
                        QStringLiteral("Reason for adding to exceptions"))},
        0);
    vstExceptions->setColumnWidth(0, 140);
    vstExceptions->setColumnWidth(1, 150);
    vstExceptions->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(vstExceptions, 1);

    pnlBulk = Named(new TBulkRunner(this), "pnlBulk");
    const TGridFrame frame = AddGridFrame(this, layout, pnlBulk);
    prbProgress = frame.bar;
    pnlError = frame.status;
    connect(pnlError, &TStatusLine::helpRequested, this, &TfrmExceptions::helpRequested);
    pnlBottom = frame.bottom;
    lblFooter = frame.footer;
    btnRemove = Named(new QPushButton(QStringLiteral("Remove"), pnlBottom), "btnRemove");
    btnRemove->setToolTip(QStringLiteral("Remove checked from exceptions"));
    frame.AddButtons({btnRemove});
    m_busy = std::make_unique<TBusyState>(prbProgress,
                                          QList<QWidget*>{pnlTop, vstExceptions, pnlBottom});

    pmExceptions = Named(new QMenu(this), "pmExceptions");
    mnuAdd = Named(pmExceptions->addAction(QStringLiteral("Add phone")), "mnuAdd");
    mnuRemove =
        Named(pmExceptions->addAction(QStringLiteral("Remove from exceptions")), "mnuRemove");
    vstExceptions->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vstExceptions, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Remove in the menu acts on the focused row only, so it is offered only when a row is
        // focused.
        mnuRemove->setEnabled(vstExceptions->focusedRecord() >= 0);
        pmExceptions->popup(vstExceptions->viewport()->mapToGlobal(pos));
    });

    m_countdown = new TUpdateCountdown(lblUpdate, this);
    connect(lblByOnePhone, &TLinkLabel::clicked, this, &TfrmExceptions::OpenAddPhones);
    connect(mnuAdd, &QAction::triggered, this, &TfrmExceptions::OpenAddPhones);
    connect(lblUpdate, &TLinkLabel::clicked, this, [this] { Load(false); });
    connect(btnRemove, &QPushButton::clicked, this,
            [this] { Remove(vstExceptions->gridModel()->checkedRecords()); });
    connect(mnuRemove, &QAction::triggered, this, [this] {
        if (const int record = vstExceptions->focusedRecord(); record >= 0)
            Remove({record});
    });
    connect(edtSearch, &QLineEdit::textChanged, this, &TfrmExceptions::Search);
    vstExceptions->viewport()->installEventFilter(this);
    vstExceptions->setFooter(lblFooter, [this] { return FooterText(); });
}

TfrmExceptions::~TfrmExceptions() = default;

bool TfrmExceptions::busy() const {
    return m_loading || m_working || m_compacting || pnlBulk->running();
}

bool TfrmExceptions::eventFilter(QObject* watched, QEvent* event) {
    // A double-click on the grid's empty space, not on a row, opens the add dialog and is
    // consumed.
    if (watched == vstExceptions->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        !vstExceptions->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
        OpenAddPhones();
        return true;
    }
    return TEmbeddedView::eventFilter(watched, event);
}

void TfrmExceptions::Start() {
    {
        // Blocked so clearing the field does not run Search; the filter is reset directly below.
        const QSignalBlocker block(edtSearch);
        edtSearch->clear();
    }
    vstExceptions->gridModel()->setFilter({}, {0});
    // Before the translation names the fields by it.
    edtSearch->setPlaceholderText(L("messages", "edtSearch", "Phone search"));
    TranslateForm(this, kSection);
    // Captions are set again after TranslateForm, from the language strings.
    vstExceptions->gridModel()->setHeaderData(0, Qt::Horizontal,
                                              L("Exceptions", "column0", "Phone"), Qt::DisplayRole);
    vstExceptions->gridModel()->setHeaderData(
        2, Qt::Horizontal, L("Exceptions", "column2", "Reason for adding to exceptions"),
        Qt::DisplayRole);
    NameAddedZone();
    // Captions are refreshed even while busy, but no load starts over running work.
    if (busy())
        return;
    // Reloads when never loaded, empty, stale or changed elsewhere. Example: with iPause 5, a list
    // loaded 300000 ms or more ago is reloaded, since the countdown's time keeps counting after
    // the lock.
    if (!m_loaded || lstExceptions.Count() == 0 ||
        m_countdown->elapsedMs() >= Settings().iPause * 60000 || m_exceptionsChanged.IsSet())
        Load(false);
}

void TfrmExceptions::ClearList(bool) {
    // A load under way belonged to the list cleared.
    m_latest.Drop();
    m_loading = false;
    m_rows->clear();
    m_loaded = false;
    // busy() is asked instead of false: an add or remove may still be running, and its end clears
    // the state.
    SetBusy(busy());
}

void TfrmExceptions::NameAddedZone() {
    vstExceptions->gridModel()->setHeaderData(
        1, Qt::Horizontal, ZonedCaption(L("Exceptions", "column1", "Added"), m_shownZone),
        Qt::DisplayRole);
    vstExceptions->fitColumnToCaption(1);
}

void TfrmExceptions::SetBusy(bool busy) {
    m_busy->Set(busy);
}

void TfrmExceptions::Load(bool addedMessageDue) {
    if (m_loading)
        return;
    // -1 means no added count is due; otherwise the current count is the base ShowLoaded subtracts
    // from.
    m_iCountBeforeAdded = addedMessageDue ? int(lstExceptions.Count()) : -1;
    m_countdown->Stop();
    m_rows->clear();
    m_loading = true;
    // Set before the answer, so a failed load still counts as loaded.
    m_loaded = true;
    SetBusy(true);
    // The times are turned into the account's zone as it is now.
    m_shownZone = ShownAccountZone();
    // A change marked while this request runs sets the mark again, and the next Start reloads.
    m_exceptionsChanged.Take();
    Session().Call<TLstExceptions>(
        this, ExceptionsAction(m_shownZone.offsetMinutes),
        [this, token = m_latest.Next()](const TResult<TLstExceptions>& result) {
            // An answer made stale by ClearList or a later request is dropped.
            if (m_latest.IsLatest(token))
                ShowLoaded(result);
        });
}

void TfrmExceptions::ShowLoaded(const TResult<TLstExceptions>& result) {
    m_loading = false;
    // On failure the lists stay as they were; the grid reloads from them either way.
    if (result.ok) {
        // The model reads the lists in place: swapped, not copied.
        TLstExceptions rows = result.value;
        std::swap(lstExceptions, rows);
        // The old contents go to FreeOnPool instead of being destroyed at the end of this block.
        FreeOnPool(rows);
    }
    m_rows->reload();
    NameAddedZone();
    Search(edtSearch->text());
    SetBusy(false);
    m_countdown->Restart();
    // A failed load first; then a number the service refused, which the
    // reloaded list lacks; then how many were added.
    const bool loadFailed = !result.ok && result.code != 0;
    // Example: 100 before the add and 130 now give 30; only used when a count was due.
    const qsizetype added = lstExceptions.Count() - m_iCountBeforeAdded;
    // The tally is taken out here, so it is cleared whichever branch runs.
    const std::optional<TImportContacts> tally = std::exchange(m_importTally, std::nullopt);
    if (loadFailed)
        pnlError->ShowCode(result.code, result.serviceText);
    else if (m_addError != 0)
        pnlError->ShowCode(m_addError, m_addErrorText);
    else if (m_iCountBeforeAdded >= 0 && !tally)
        pnlError->ShowNotice(AddedPhonesText(added));
    else
        pnlError->Clear();
    // A failure with code 0 does not count as a failed load here.
    const bool tell = tally && m_iCountBeforeAdded >= 0 && !loadFailed;
    m_iCountBeforeAdded = -1;
    m_addError = 0;
    m_addErrorText.clear();
    Q_EMIT loaded();
    // An import's result in a box, beside a refused number's error.
    if (tell)
        QMessageBox::information(this, GetWinTitle(), ImportResultText(added, *tally));
}

void TfrmExceptions::AddPhones(const QString& sPhones, const QString& sNames) {
    // Phones and names are split into lines and paired by index.
    AddPhoneLists(TextLines(sPhones), TextLines(sNames));
}

bool TfrmExceptions::AddContacts(const TImportContacts& contacts) {
    // Refused while busy before the tally is set, so a later add does not inherit it.
    if (busy())
        return false;
    m_importTally = ImportTally(contacts);
    AddPhoneLists(contacts.rows, contacts.values);
    return true;
}

bool TfrmExceptions::AddPhoneLists(QStringList phones, QStringList reasons) {
    if (phones.isEmpty() || busy()) {
        // An empty list succeeds with nothing to do and a busy view refuses; either way no tally
        // is left waiting.
        m_importTally.reset();
        return phones.isEmpty();
    }
    // The repeat check on a worker: a million phones against a million.
    m_working = true;
    SetBusy(true);
    RunLongJob(
        this,
        [known = lstExceptions.Phone, phones = std::move(phones),
         reasons = std::move(reasons)]() mutable {
            TFresh out;
            out.repeats = DropKnownPhones(known, phones, reasons);
            out.phones = std::move(phones);
            out.reasons = std::move(reasons);
            return out;
        },
        [this, token = m_latest.Next()](TFresh fresh) {
            m_working = false;
            // A clear came while the check ran: nothing is sent and the tally is dropped.
            if (!m_latest.IsLatest(token)) {
                m_importTally.reset();
                SetBusy(busy());
                return;
            }
            AddFresh(std::move(fresh.phones), std::move(fresh.reasons), fresh.repeats);
        });
    return true;
}

void TfrmExceptions::AddFresh(QStringList phones, QStringList reasons, qsizetype known) {
    // Kept in members because each bulk step reads its phone and reason by index.
    slPhonesForAdd = std::move(phones);
    slReasonForAdd = std::move(reasons);
    // Every phone was a repeat: an import gets its result box with all repeats counted, a typed
    // add gets "Added phones: 0".
    if (slPhonesForAdd.isEmpty()) {
        SetBusy(false);
        if (const std::optional<TImportContacts> tally =
                std::exchange(m_importTally, std::nullopt)) {
            TImportContacts told = *tally;
            told.repeats += known;
            QMessageBox::information(this, GetWinTitle(), ImportResultText(0, told));
        } else {
            // Every phone was listed already.
            pnlError->ShowNotice(AddedPhonesText(0));
        }
        return;
    }
    if (m_importTally)
        m_importTally->repeats += known;
    // No list form for exceptions: one request per phone, a bar and Cancel.
    prbProgress->hide();
    m_addError = 0;
    m_addErrorText.clear();
    pnlBulk->Begin(
        int(slPhonesForAdd.size()),
        [this](int index) {
            AddExceptionStep(pnlBulk, this, Session(), slPhonesForAdd.at(index),
                             slReasonForAdd.at(index), [this](int code, const QString& text) {
                                 // Only the first refusal is kept; ShowLoaded reports it after the
                                 // reload.
                                 if (m_addError == 0) {
                                     m_addError = code;
                                     m_addErrorText = text;
                                 }
                             });
        },
        [this](bool) {
            // Finished or cancelled, the lists are dropped and Load(true) counts what the service
            // now holds.
            slPhonesForAdd.clear();
            slReasonForAdd.clear();
            SetBusy(false);
            Load(true);
        });
}

void TfrmExceptions::Remove(std::vector<int> chosen) {
    if (chosen.empty() || busy())
        return;
    // The entry nearest the end goes first. An answered row leaves the grid at
    // once; the lists keep every index until the end, when they are compacted
    // once on a worker: a million rows are not walked per answer.
    std::reverse(chosen.begin(), chosen.end());
    // Shared by every step and answer, so the indexes outlive this call.
    auto records = std::make_shared<std::vector<int>>(std::move(chosen));
    SetBusy(true);
    prbProgress->hide();
    pnlError->Clear();
    // One token for the whole run: a ClearList midway makes it stale.
    const TLatestOnly::TToken token = m_latest.Next();
    pnlBulk->Begin(
        int(records->size()),
        [this, records, token](int index) {
            // A clear took the rows (another account): the rest is not sent.
            if (!m_latest.IsLatest(token)) {
                pnlBulk->Done(false);
                return;
            }
            const int record = records->at(index);
            const auto resp = [this, record, token](const TResult<bool>& result) {
                // Why a row stays is told before the row is unchecked.
                if (!result.ok)
                    pnlError->ShowCode(result.code != 0 ? result.code : kRefusedNoCode,
                                       result.serviceText);
                // A row leaves the grid only while the list is still the one asked about; a
                // refused row is unchecked so the user sees which stayed.
                if (m_latest.IsLatest(token)) {
                    if (result.ok)
                        vstExceptions->gridModel()->recordsGone({record});
                    else
                        vstExceptions->gridModel()->setChecked(record, false);
                }
                // Called even after a clear, so the runner moves on to the next step, which then
                // stops.
                pnlBulk->Done(true);
            };
            // The indexes still hold here because the lists are compacted only at the end.
            Session().Call<bool>(this,
                                 DelPhoneFromExceptionsAction({}, lstExceptions.Phone.at(record),
                                                              lstExceptions.ID.at(record)),
                                 resp);
        },
        [this, token](bool) { Compact(token); });
}

void TfrmExceptions::Compact(TLatestOnly::TToken token) {
    TCheckGridModel* model = vstExceptions->gridModel();
    // Nothing to compact, after a clear or with every delete refused: only the busy state and
    // footer are refreshed.
    if (!m_latest.IsLatest(token) || model->goneCount() == 0) {
        SetBusy(busy());
        lblFooter->setText(FooterText());
        return;
    }
    struct TCompacted {
        TLstExceptions rows;
        TCheckGridModel::TCompaction grid;
    };
    auto job = std::make_shared<TCompacted>();
    // The compaction is taken before the copy so both describe the same gone rows.
    job->grid = model->compaction();
    // Shared copies: the worker's writes detach them, the grid reads these meanwhile.
    job->rows = lstExceptions;
    m_compacting = true;
    RunLongJob(
        this,
        [job] {
            job->grid.Run();
            // Every column drops the same marked indexes, so the lists stay parallel.
            for (const auto member : TLstExceptions::Columns())
                DropMarked(job->rows.*member, job->grid.gone);
            return job;
        },
        [this, token](std::shared_ptr<TCompacted> done) {
            m_compacting = false;
            // Applied only if no clear came meanwhile; otherwise the compacted copy is discarded.
            if (m_latest.IsLatest(token)) {
                // The lists and the grid change in one step.
                std::swap(lstExceptions, done->rows);
                vstExceptions->gridModel()->applyCompaction(done->grid);
            }
            // The rows swapped out are freed off the painter's pool too.
            StartLongJob([old = std::move(done)] {});
            // m_compacting is already false, so busy() reflects only other work still running.
            SetBusy(busy());
            lblFooter->setText(FooterText());
        });
}

void TfrmExceptions::Search(const QString& text) {
    const QString digits = SearchDigits(text);
    // Rewrites the field only when something was dropped, blocked so Search is not called again,
    // and puts the cursor at the end.
    if (digits != text) {
        const QSignalBlocker block(edtSearch);
        edtSearch->setText(digits);
        edtSearch->setCursorPosition(int(digits.size()));
    }
    // An all-blank text passes SearchDigits unchanged and trims to the empty filter Start sets.
    vstExceptions->gridModel()->setFilter(digits.trimmed(), {0});
}

QString TfrmExceptions::FooterText() const {
    const int checked = vstExceptions->gridModel()->checkedCount();
    // Building the footer also enables Remove only when a row is checked, so the button follows
    // each footer refresh.
    btnRemove->setEnabled(checked > 0);
    // Rows removed already wait in the lists for the compaction.
    const qsizetype total = lstExceptions.Count() - vstExceptions->gridModel()->goneCount();
    QString text = L("messages", "lblTotal", "Total") + u' ' + QString::number(total);
    if (checked > 0)
        text += QStringLiteral(", ") + L("messages", "lblChecked", "checked") + u' ' +
                QString::number(checked);
    return text;
}

void TfrmExceptions::OpenAddPhones() {
    if (busy())
        return;
    // The callbacks take typed phones with their reasons, take an import, and give the phone
    // column the dialog checks against.
    TfrmAddPhones dialog(this, 1,
                         {[this](QStringList phones, QStringList reasons) {
                              return AddPhoneLists(std::move(phones), std::move(reasons));
                          },
                          [this](const TImportContacts& contacts) { return AddContacts(contacts); },
                          // The name column is the reason.
                          [this] {
                              return TImportTarget{lstExceptions.Phone, false, TContactForm::Names};
                          }});
    dialog.exec();
}
