/*
 * Runs chains of service requests behind a progress bar and holds the two small phone dialogs.
 * TBulkRunner has two modes. Begin drives the steps itself: each step starts one request, the
 * answer calls Done, and Next starts the following step or calls the finished callback. Follow
 * only mirrors a chain that another object runs through Step and End. AddExceptionStep is the step
 * used for exceptions. TfrmPhoneEdit edits one row's phone and name. TfrmAddPhones hands typed,
 * file and clipboard phones to the callbacks of its TAddPhonesTarget and tells the user when the
 * target refused them as busy.
 */
#include "addressbooks/views/phonelistdialogs.h"

#include "widgets/named.h"

#include "addressbooks/clipboardphones.h"
#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/importpreview/listfiledialog.h"
#include "addressbooks/views/bookviewkit.h"
#include "core/accountstate.h"
#include "core/countrycodes.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/veluralng.h"
#include "fileformats/phonelistio.h"
#include "service/actions/api3_addphonetoexceptions.h"
#include "widgets/translateform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

// ---- TBulkRunner ----

TBulkRunner::TBulkRunner(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    prbBulk = Named(new QProgressBar(this), "prbBulk");
    btnCancelBulk = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancelBulk");
    layout->addWidget(prbBulk, 1);
    layout->addWidget(btnCancelBulk);
    // Cancel only raises a flag, which Next reads before the following step, so the request
    // already under way still gets its answer. In follow mode the follower's cancel function runs
    // at once. Disabling the button keeps a second click from calling it again.
    connect(btnCancelBulk, &QPushButton::clicked, this, [this] {
        m_cancel = true;
        btnCancelBulk->setEnabled(false);
        if (m_cancelFollowed)
            m_cancelFollowed();
    });
    // Hidden until Begin or Follow shows it.
    hide();
}

// Every field is reset, so one runner serves chain after chain. Next runs inside this call, so the
// first request starts synchronously. With steps 0, Next calls finished(false) at once and the bar
// hides again.
void TBulkRunner::Begin(int steps, TStep step, std::function<void(bool)> finished) {
    m_steps = steps;
    m_index = 0;
    m_step = std::move(step);
    m_finished = std::move(finished);
    m_cancelFollowed = nullptr;
    m_cancel = false;
    m_running = true;
    prbBulk->setRange(0, steps);
    prbBulk->setValue(0);
    btnCancelBulk->setEnabled(true);
    show();
    Next();
}

// The cancel function is set after Begin, which clears it. With no step, Next returns early and
// the runner stays running until End.
void TBulkRunner::Follow(int steps, std::function<void()> cancel) {
    Begin(steps, {}, {});
    m_cancelFollowed = std::move(cancel);
}

// Moves the bar only: in follow mode no step is started from here.
void TBulkRunner::Step() {
    prbBulk->setValue(++m_index);
}

// The bar's index is left as it is; the next Begin resets it.
void TBulkRunner::End() {
    m_running = false;
    m_cancelFollowed = nullptr;
    hide();
}

// With goOn false the index jumps to the end, so the scheduled Next finishes the chain. Example: 5
// steps and Done(false) on the third answer make the index 3, then 5, and Next calls
// finished(false).
void TBulkRunner::Done(bool goOn) {
    prbBulk->setValue(++m_index);
    if (!goOn)
        m_index = m_steps;
    // A fresh stack for the next request: answers may arrive synchronously.
    QTimer::singleShot(0, this, &TBulkRunner::Next);
}

// A followed chain stores no step.
void TBulkRunner::Next() {
    if (!m_step)
        return; // followed: the runner of the steps ends it
    // Running is cleared before finished runs, so a busy check inside it sees the runner idle.
    // Moving the callback out first lets finished start a new chain without its own callback being
    // cleared afterwards.
    if (m_cancel || m_index >= m_steps) {
        m_running = false;
        hide();
        const auto finished = std::move(m_finished);
        if (finished)
            finished(m_cancel);
        return;
    }
    // The step index equals the number of answers taken so far.
    m_step(m_index);
}

// The step always calls Done(true), so a refused phone never stops the chain; only Cancel does.
void AddExceptionStep(TBulkRunner* bulk, QObject* context, const TServiceSession& session,
                      const QString& phone, const QString& reason,
                      const std::function<void(int code, const QString& text)>& failed) {
    session.Call<QString>(context, AddPhoneToExceptionsAction({}, phone, reason),
                          [bulk, failed](const TResult<QString>& result) {
                              // A failure that carries no code is reported as kNewIdMissingCode,
                              // so the listener never receives code 0 for an error.
                              if (!result.ok && failed)
                                  failed(result.code != 0 ? result.code : kNewIdMissingCode,
                                         result.serviceText);
                              bulk->Done(true);
                          });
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
    AddOkCancelRow(this, layout, btnOk, btnCancel);
    // Enter is routed by the returnPressed connections below (phone, then name, then OK) and not
    // by a default button.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    TranslateForm(this, QStringLiteral("PhoneEdit"));
    connect(edtPhone, &QLineEdit::returnPressed, edtName, qOverload<>(&QWidget::setFocus));
    connect(edtName, &QLineEdit::returnPressed, btnOk, &QPushButton::click);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // A blank phone keeps the dialog open. bResult is set only here, so Cancel, Escape or
        // closing the window all leave it false.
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
        // The cursor goes to the end with nothing selected, so typing extends the number.
        edtPhone->deselect();
        edtPhone->end(false);
    }
}

// The phone and name are written back only on OK. The phone is returned untrimmed; the caller
// trims it.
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
    // No button is a default, so Enter in a field follows the connections set below.
    for (QPushButton* button : {btnAdd, btnLoadFromFile, btnLoadFromClipboard, btnCancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // Stays disabled until PhoneEdited finds a valid phone.
    btnAdd->setEnabled(false);
    TranslateForm(this, QStringLiteral("AddPhones"));
    // The exceptions dialog relabels the name field as the reason.
    if (iType == 1)
        lblName->setText(LangString(QStringLiteral("AddPhones"), QStringLiteral("lblName2"),
                                    QStringLiteral("Reason")));
    // The example is appended only when the account's country yields one.
    const QString example = PhoneExample(ReadCountryCodes(), Account().CountryShort());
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
    // Characters that TypedPhoneText drops are removed from the field. The signal is blocked so
    // setText does not run this slot again, and the cursor is placed at the end.
    if (kept != text) {
        const QSignalBlocker block(edtPhone);
        edtPhone->setText(kept);
        edtPhone->setCursorPosition(int(kept.size()));
    }
    // An invalid phone disables Add and turns its text red.
    const bool valid = IsValidPhone(kept);
    btnAdd->setEnabled(valid);
    edtPhone->setStyleSheet(valid ? QString() : QStringLiteral("color: red"));
}

bool TfrmAddPhones::Taken(bool taken) {
    // The user is told only on a refusal. The flag is returned unchanged, so callers can test it
    // in the same expression.
    if (!taken)
        QMessageBox::information(this, GetWinTitle(),
                                 LangString(QStringLiteral("AddPhones"), QStringLiteral("Busy"),
                                            QStringLiteral("The list is still busy with the last "
                                                           "change. Please try again in a "
                                                           "moment.")));
    return taken;
}

void TfrmAddPhones::Add() {
    // Validity is checked again because Add is also reached from Enter in the name field.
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
    // A cancelled preview adds nothing and leaves the dialog open.
    if (!TfrmImportPreview::Run(this, path, ChooseImportKind(path, filterIndex), &contacts,
                                m_target.importTarget()))
        return;
    // The list shows how the adding goes and what it came to.
    if (Taken(m_target.addContacts(contacts)))
        accept();
}

void TfrmAddPhones::LoadClipboard() {
    // An empty clipboard does nothing. Clipboard phones carry no names, and the dialog stays open
    // whether or not the list took them.
    const QStringList phones = ReadPhonesFromClipboard();
    if (!phones.isEmpty())
        Taken(m_target.add(phones, {}));
}
