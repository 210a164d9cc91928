/*
 * Uploads the account's local book files from a modal dialog that starts on its own once shown.
 * Begin picks the books whose files exist, and TBookUpload does the work, reporting each book's
 * start, a failure or the end through signals. Fail and Finished turn those reports into the
 * dialog's text, its Close button or an accept. Every way out (accept, close, Escape) first tells
 * the account that its books changed.
 */
#include "addressbooks/views/booksync.h"

#include "addressbooks/bookstore.h"
#include "core/accountstate.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/veluralng.h"
#include "widgets/busybar.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"
#include "widgets/widgetmarks.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("BookSynchronization");
} // namespace

TfrmBookSynchronization::TfrmBookSynchronization(QWidget* parent, const TServiceSession& session,
                                                 const QStringList& books)
    : QDialog(parent), m_strLogin(session.Login()), m_books(books),
      m_upload(new TBookUpload(session, this)) {
    setObjectName(QStringLiteral("frmBookSynchronization"));
    setWindowTitle(QStringLiteral("Synchronization"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" Synchronize Address Book "), this);
    group->setObjectName(QStringLiteral("grbSynchronize"));
    auto* inner = new QVBoxLayout(group);
    lblBook = new QLabel(group);
    lblBook->setObjectName(QStringLiteral("lblBook"));
    MarkShowsData(lblBook);
    prbProgress = new TBusyBar(group);
    prbProgress->setObjectName(QStringLiteral("prbProgress"));
    inner->addWidget(lblBook);
    inner->addWidget(prbProgress);
    layout->addWidget(group);
    pnlError = new TStatusLine(this);
    connect(pnlError, &TStatusLine::helpRequested, this, &TfrmBookSynchronization::helpRequested);
    layout->addWidget(pnlError);
    auto* buttons = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->hide();
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(420);
    // No close button while the upload runs; a failure shows btnClose.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    TranslateForm(this, kSection);
    connect(m_upload, &TBookUpload::bookStarted, lblBook, &QLabel::setText);
    // The failed step is ignored: Fail shows the same text whichever step failed.
    connect(m_upload, &TBookUpload::bookFailed, this,
            [this](const QString& name, TBookUpload::TStep, int code, const QString& text) {
                Fail(name, code, text);
            });
    connect(m_upload, &TBookUpload::finished, this, &TfrmBookSynchronization::Finished);
}

bool TfrmBookSynchronization::Run(QWidget* parent, const TServiceSession& session) {
    // Run passes no book list, so every local book with a file is uploaded; bResult is read after
    // exec returns, from the dialog still on the stack.
    TfrmBookSynchronization dialog(parent, session);
    dialog.exec();
    return dialog.bResult;
}

void TfrmBookSynchronization::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_started keeps a later show, after a hide, from starting a second upload.
    if (!m_started) {
        m_started = true;
        // After the first paint, so the dialog shows before the key request.
        QTimer::singleShot(0, this, &TfrmBookSynchronization::Begin);
    }
}

void TfrmBookSynchronization::closeEvent(QCloseEvent* event) {
    // While an upload request is out, the window cannot be closed, and the user waits for Finished
    // or for a failure.
    if (m_upload->running()) {
        event->ignore();
        return;
    }
    Account().Changed(TAccount::TData::Books);
    QDialog::closeEvent(event);
}

void TfrmBookSynchronization::reject() {
    // Escape does nothing while a request runs: its answer decides the file's fate.
    if (m_upload->running())
        return;
    Account().Changed(TAccount::TData::Books);
    QDialog::reject();
}

void TfrmBookSynchronization::Begin() {
    QStringList names;
    for (const QString& name : ListLocalBooks(m_strLogin)) {
        // An empty m_books means every local book; a name outside a non-empty m_books is skipped.
        if (!m_books.isEmpty() && !m_books.contains(name))
            continue;
        const QString path = BookFilePath(m_strLogin, name);
        // A book whose path is empty or whose file is gone is not handed to the upload.
        if (!path.isEmpty() && QFileInfo::exists(path))
            names.append(name);
    }
    // Nothing to upload counts as success: Run's caller gets true and the dialog closes right
    // after its first paint.
    if (names.isEmpty()) {
        bResult = true;
        Account().Changed(TAccount::TData::Books);
        accept();
        return;
    }
    // Online names are avoided so an upload never lands on a book the account already has;
    // goOnAfterFailure false makes the first failing book stop the rest.
    m_upload->Start(names, {.avoidOnlineNames = true, .goOnAfterFailure = false});
}

void TfrmBookSynchronization::Finished(TBookUpload::TOutcome outcome) {
    Account().Changed(TAccount::TData::Books);
    // On any other outcome Fail has already shown the reason and the Close button, so the dialog
    // stays open to be read and bResult stays false.
    if (outcome != TBookUpload::TOutcome::AllUploaded)
        return;
    bResult = true;
    accept();
}

// Turns the dialog from progress into a report: the bar goes, the label names the book that stayed
// local, the status line gives the code and the service's text, and Close takes focus.
void TfrmBookSynchronization::Fail(const QString& name, int code, const QString& serviceText) {
    prbProgress->hide();
    lblBook->setText(LangString(kSection, QStringLiteral("msgFailed"),
                                QStringLiteral("The address book \"%1\" was not uploaded. It "
                                               "stays on this computer."))
                         .arg(name));
    lblBook->setWordWrap(true);
    pnlError->ShowCode(code, serviceText);
    btnClose->show();
    btnClose->setFocus();
}
