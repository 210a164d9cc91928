#include "addressbooks/views/booksync.h"

#include "addressbooks/bookstore.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "service/actions/api3_addphonetoaddressbook.h"
#include "service/actions/api3_createaddressbook.h"
#include "service/actions/api3_getaddressbook.h"
#include "service/decoders.h"
#include "widgets/busybar.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"
#include "widgets/widgetmarks.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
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

TfrmBookSynchronization::TfrmBookSynchronization(QWidget* parent, const QString& login,
                                                 const QString& password, const QStringList& books)
    : QDialog(parent), m_strLogin(login), m_strPassword(password), m_books(books) {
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
}

bool TfrmBookSynchronization::Run(QWidget* parent, const QString& login, const QString& password) {
    TfrmBookSynchronization dialog(parent, login, password);
    dialog.exec();
    return dialog.bResult;
}

void TfrmBookSynchronization::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        // After the first paint, so the dialog shows before the key request.
        QTimer::singleShot(0, this, &TfrmBookSynchronization::Begin);
    }
}

void TfrmBookSynchronization::closeEvent(QCloseEvent* event) {
    if (m_running) {
        event->ignore();
        return;
    }
    Settings().bNeedReloadBooks = true;
    QDialog::closeEvent(event);
}

void TfrmBookSynchronization::reject() {
    // Escape does nothing while a request runs: its answer decides the file's fate.
    if (m_running)
        return;
    Settings().bNeedReloadBooks = true;
    QDialog::reject();
}

void TfrmBookSynchronization::Begin() {
    for (const QString& name : ListLocalBooks(m_strLogin)) {
        if (!m_books.isEmpty() && !m_books.contains(name))
            continue;
        const QString path = BookFilePath(m_strLogin, name);
        if (!path.isEmpty() && QFileInfo::exists(path))
            slPnoneBook.append(path);
    }
    if (slPnoneBook.isEmpty()) {
        bResult = true;
        Settings().bNeedReloadBooks = true;
        accept();
        return;
    }
    m_running = true;
    int code = 0;
    if (!CallAPI3GetAddressBook(
            m_strLogin, m_strPassword, this,
            TBytesHandler{[this](const QByteArray& answer) { respOnlineList(answer); }}, {}, code))
        Fail(code, {});
}

void TfrmBookSynchronization::respOnlineList(const QByteArray& answer) {
    const TAnswer result = ParseAddressBookList(answer, slOnlineBook, false);
    if (result.code != 0 && result.code != 208) {
        Fail(result.code, result.text);
        return;
    }
    ProcessFirst();
}

void TfrmBookSynchronization::ProcessFirst() {
    lblBook->setText(QFileInfo(slPnoneBook.first()).completeBaseName());
    // Read first: a book that cannot be read gets no empty online twin.
    bool ok = true;
    QString error;
    const QStringList lines = ReadBookLines(slPnoneBook.first(), &ok, &error);
    if (!ok) {
        Fail(kFileErrorCode, error);
        return;
    }
    m_phones.clear();
    m_names.clear();
    m_phones.reserve(lines.size());
    m_names.reserve(lines.size());
    for (const QString& line : lines) {
        const QStringList fields = SplitRowFields(line);
        m_phones.append(fields.value(0));
        m_names.append(fields.value(1));
    }
    QString name = QFileInfo(slPnoneBook.first()).completeBaseName();
    for (const QString& line : slOnlineBook) {
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0 && line.mid(colon + 1) == name)
            name += NewBookName();
    }
    m_strName = name;
    int code = 0;
    if (!CallAPI3CreateAddressBook(
            m_strLogin, m_strPassword, this, [this](const QString& answer) { respCreate(answer); },
            m_strName, {}, code))
        Fail(code, {});
}

void TfrmBookSynchronization::respCreate(const QString& answer) {
    const TAnswer result = ParseAddressBookID(answer);
    if (result.code != 0 || result.text.isEmpty()) {
        Fail(result.code != 0 ? result.code : kNewIdMissingCode, result.text);
        return;
    }
    m_strID = result.text;
    // The online book now exists under this name; a retry must not reuse it.
    slOnlineBook.append(m_strID + u':' + m_strName);
    if (m_phones.isEmpty()) {
        FinishBook();
        return;
    }
    int code = 0;
    if (!CallAPI3AddPhoneToAddressBook(
            m_strLogin, m_strPassword, this, [this](const QString& upload) { respUpload(upload); },
            m_strID, m_phones, m_names, code))
        Fail(code, {});
}

void TfrmBookSynchronization::respUpload(const QString& answer) {
    // An answer without the phone id (-471) still took the phones.
    const TAnswer result = ParsePhoneID(answer);
    if (result.code != 0 && result.code != kNewIdMissingCode) {
        Fail(result.code, result.text);
        return;
    }
    FinishBook();
}

void TfrmBookSynchronization::FinishBook() {
    // Only now are the phones on the service: the file may go.
    QFile::remove(slPnoneBook.takeFirst());
    if (slPnoneBook.isEmpty()) {
        m_running = false;
        Settings().bSynhronizedDone = true;
        Settings().bNeedReloadBooks = true;
        bResult = true;
        accept();
        return;
    }
    ProcessFirst();
}

void TfrmBookSynchronization::Fail(int code, const QString& serviceText) {
    m_running = false;
    prbProgress->hide();
    lblBook->setText(LangString(kSection, QStringLiteral("msgFailed"),
                                QStringLiteral("The address book \"%1\" was not uploaded. It "
                                               "stays on this computer."))
                         .arg(QFileInfo(slPnoneBook.first()).completeBaseName()));
    lblBook->setWordWrap(true);
    pnlError->ShowCode(code, serviceText);
    btnClose->show();
    btnClose->setFocus();
    Settings().bNeedReloadBooks = true;
}
