#include "exceptionsview.h"

#include "api3_addphonetoexceptions.h"
#include "api3_delphonefromexceptions.h"
#include "api3_getexception.h"
#include "bookviewkit.h"
#include "busybar.h"
#include "checkgrid.h"
#include "checkgridrecord.h"
#include "decoders.h"
#include "errortexts.h"
#include "linklabel.h"
#include "phonelistview.h"
#include "settings.h"
#include "statusline.h"
#include "translateform.h"
#include "veluralng.h"

#include <QAction>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("Exceptions");

QString L(const char* section, const char* key, const char* def) {
    return LangString(QString::fromLatin1(section), QString::fromLatin1(key),
                      QString::fromUtf8(def));
}

template <typename T> T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// A value as the list decoder gives it (its JSON text) shown without any
// double quote, escapes undone.
QString Unquoted(const QString& jsonText) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + jsonText.toUtf8() + ']');
    QString text =
        doc.isArray() && doc.array().at(0).isString() ? doc.array().at(0).toString() : jsonText;
    return text.remove(u'"');
}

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

    prbProgress = Named(new TBusyBar(this), "prbProgress");
    prbProgress->hide();
    layout->addWidget(prbProgress);
    pnlBulk = Named(new TBulkRunner(this), "pnlBulk");
    layout->addWidget(pnlBulk);
    pnlError = new TStatusLine(this);
    connect(pnlError, &TStatusLine::helpRequested, this, &TfrmExceptions::helpRequested);
    layout->addWidget(pnlError);

    pnlBottom = Named(new QWidget(this), "pnlBottom");
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    btnRemove = Named(new QPushButton(QStringLiteral("Remove"), pnlBottom), "btnRemove");
    btnRemove->setToolTip(QStringLiteral("Remove checked from exceptions"));
    lblFooter = Named(new QLabel(pnlBottom), "lblFooter");
    bottom->addWidget(btnRemove);
    bottom->addStretch();
    bottom->addWidget(lblFooter);
    layout->addWidget(pnlBottom);
    m_busy = std::make_unique<TBusyState>(prbProgress,
                                          QList<QWidget*>{pnlTop, vstExceptions, pnlBottom});

    pmExceptions = Named(new QMenu(this), "pmExceptions");
    mnuAdd = Named(pmExceptions->addAction(QStringLiteral("Add phone")), "mnuAdd");
    mnuRemove =
        Named(pmExceptions->addAction(QStringLiteral("Remove from exceptions")), "mnuRemove");
    vstExceptions->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vstExceptions, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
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
    return m_loading || pnlBulk->running();
}

bool TfrmExceptions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == vstExceptions->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        !vstExceptions->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
        OpenAddPhones();
        return true;
    }
    return TEmbeddedView::eventFilter(watched, event);
}

void TfrmExceptions::Start() {
    {
        const QSignalBlocker block(edtSearch);
        edtSearch->clear();
    }
    vstExceptions->gridModel()->setFilter({}, {0});
    TranslateForm(this, kSection);
    vstExceptions->gridModel()->setHeaderData(0, Qt::Horizontal,
                                              L("Exceptions", "column0", "Phone"), Qt::DisplayRole);
    vstExceptions->gridModel()->setHeaderData(1, Qt::Horizontal,
                                              L("Exceptions", "column1", "Added"), Qt::DisplayRole);
    vstExceptions->gridModel()->setHeaderData(
        2, Qt::Horizontal, L("Exceptions", "column2", "Reason for adding to exceptions"),
        Qt::DisplayRole);
    edtSearch->setPlaceholderText(L("messages", "edtSearch", "Phone search"));
    if (busy())
        return;
    if (!m_loaded || lstExceptions.Count() == 0 ||
        m_countdown->elapsedMs() >= Settings().iPause * 60000 || Settings().bNeedReloadExceptions)
        Load(false);
}

void TfrmExceptions::ClearList(bool) {
    m_rows->clear();
    m_loaded = false;
}

void TfrmExceptions::SetBusy(bool busy) {
    m_busy->Set(busy);
}

void TfrmExceptions::Load(bool addedMessageDue) {
    if (m_loading)
        return;
    m_iCountBeforeAdded = addedMessageDue ? int(lstExceptions.Count()) : -1;
    m_countdown->Stop();
    m_rows->clear();
    m_loading = true;
    m_loaded = true;
    SetBusy(true);
    int code = 0;
    if (!CallAPI3GetException(m_strLogin, m_strPassword, this,
                              TBytesHandler{[this](const QByteArray& answer) { respLoad(answer); }},
                              {}, {}, {}, code))
        respLoad(QByteArray::number(code));
}

void TfrmExceptions::respLoad(const QByteArray& answer) {
    m_loading = false;
    TLstExceptions rows;
    const TAnswer result = ParseExceptionList(answer, rows);
    if (result.ok) {
        for (qsizetype i = 0; i < rows.Count(); ++i) {
            rows.ID[i] = Unquoted(rows.ID.at(i));
            rows.Phone[i] = Unquoted(rows.Phone.at(i));
            rows.DateAdded[i] = ServiceTimeToLocal(Unquoted(rows.DateAdded.at(i)));
            rows.Comment[i] = Unquoted(rows.Comment.at(i));
        }
        lstExceptions = std::move(rows);
    }
    m_rows->reload();
    Search(edtSearch->text());
    Settings().bNeedReloadExceptions = false;
    SetBusy(false);
    m_countdown->Restart();
    // A failed load first; then a number the service refused, which the
    // reloaded list lacks; then how many were added.
    if (!result.ok && result.code != 0)
        pnlError->ShowCode(result.code, result.text);
    else if (m_addError != 0)
        pnlError->ShowCode(m_addError, m_addErrorText);
    else if (m_iCountBeforeAdded >= 0)
        pnlError->ShowNotice(AddedPhonesText(lstExceptions.Count() - m_iCountBeforeAdded));
    else
        pnlError->Clear();
    m_iCountBeforeAdded = -1;
    m_addError = 0;
    m_addErrorText.clear();
    Q_EMIT loaded();
}

void TfrmExceptions::AddPhones(const QString& sPhones, const QString& sNames) {
    if (sPhones.isEmpty() || busy())
        return;
    slPhonesForAdd = TextLines(sPhones);
    slReasonForAdd = TextLines(sNames);
    DropKnownPhones(lstExceptions.Phone, slPhonesForAdd, slReasonForAdd);
    if (slPhonesForAdd.isEmpty())
        return;
    // No list form for exceptions: one request per phone, a bar and Cancel.
    SetBusy(true);
    prbProgress->hide();
    m_addError = 0;
    m_addErrorText.clear();
    pnlBulk->Begin(
        int(slPhonesForAdd.size()),
        [this](int index) {
            AddExceptionStep(pnlBulk, this, m_strLogin, m_strPassword, slPhonesForAdd.at(index),
                             slReasonForAdd.at(index), [this](int code, const QString& text) {
                                 if (m_addError == 0) {
                                     m_addError = code;
                                     m_addErrorText = text;
                                 }
                             });
        },
        [this](bool) {
            slPhonesForAdd.clear();
            slReasonForAdd.clear();
            SetBusy(false);
            Load(true);
        });
}

void TfrmExceptions::Remove(const std::vector<int>& chosen) {
    if (chosen.empty() || busy())
        return;
    // The entry nearest the end first, so the earlier ones keep their place.
    auto ids = std::make_shared<QStringList>();
    auto phones = std::make_shared<QStringList>();
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        ids->append(lstExceptions.ID.at(*it));
        phones->append(lstExceptions.Phone.at(*it));
    }
    SetBusy(true);
    prbProgress->hide();
    pnlError->Clear();
    pnlBulk->Begin(
        int(ids->size()),
        [this, ids, phones](int index) {
            const QString id = ids->at(index);
            const auto resp = [this, id](const QString& answer) {
                const TAnswer result = ParseDelException(answer);
                // Why a row stays is told before the row is unchecked.
                if (!result.ok)
                    pnlError->ShowCode(result.code != 0 ? result.code : kRefusedNoCode,
                                       result.text);
                const qsizetype record = lstExceptions.ID.indexOf(id);
                if (record >= 0) {
                    if (result.ok)
                        m_rows->removeRecords({int(record)});
                    else
                        vstExceptions->gridModel()->setChecked(int(record), false);
                }
                pnlBulk->Done(true);
            };
            int code = 0;
            if (!CallAPI3DelPhoneFromExceptions(m_strLogin, m_strPassword, this, resp, {},
                                                phones->at(index), id, code))
                resp(QString::number(code));
        },
        [this](bool) {
            SetBusy(false);
            lblFooter->setText(FooterText());
        });
}

void TfrmExceptions::Search(const QString& text) {
    const QString digits = SearchDigits(text);
    if (digits != text) {
        const QSignalBlocker block(edtSearch);
        edtSearch->setText(digits);
        edtSearch->setCursorPosition(int(digits.size()));
    }
    vstExceptions->gridModel()->setFilter(digits.trimmed(), {0});
}

QString TfrmExceptions::FooterText() const {
    const int checked = vstExceptions->gridModel()->checkedCount();
    btnRemove->setEnabled(checked > 0);
    QString text =
        L("messages", "lblTotal", "Total") + u' ' + QString::number(lstExceptions.Count());
    if (checked > 0)
        text += QStringLiteral(", ") + L("messages", "lblChecked", "checked") + u' ' +
                QString::number(checked);
    return text;
}

void TfrmExceptions::OpenAddPhones() {
    if (busy())
        return;
    TfrmAddPhones dialog(this, 1, [this](const QString& phones, const QString& reasons) {
        AddPhones(phones, reasons);
    });
    dialog.exec();
}
