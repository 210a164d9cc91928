#include "booksync.h"

#include "api3_addphonetoaddressbook.h"
#include "api3_createaddressbook.h"
#include "api3_getaddressbook.h"
#include "bookstore.h"
#include "bookviewkit.h"
#include "busybar.h"
#include "decoders.h"
#include "errortexts.h"
#include "settings.h"
#include "translateform.h"
#include "veluralng.h"
#include "widgetmarks.h"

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
constexpr int kNewIdMissing = -471; // an upload answer without a phone id: still done
} // namespace

TfrmBookSynchronization::TfrmBookSynchronization(QWidget* parent, const QString& login,
                                                 const QString& password)
    : QDialog(parent), m_strLogin(login), m_strPassword(password) {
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
    pnlError = new TErrorLine(this);
    pnlError->setObjectName(QStringLiteral("pnlError"));
    connect(pnlError, &TErrorLine::helpRequested, this, &TfrmBookSynchronization::helpRequested);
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
            [this](const QString& answer) { respOnlineList(answer); }, {}, code))
        Fail(code, GetErrorText(code, {}));
}

void TfrmBookSynchronization::respOnlineList(const QString& answer) {
    const TAnswer result = ParseAddressBookList(answer, slOnlineBook, false);
    if (result.code != 0 && result.code != 208) {
        Fail(result.code, result.text);
        return;
    }
    ProcessFirst();
}

void TfrmBookSynchronization::ProcessFirst() {
    QString name = QFileInfo(slPnoneBook.first()).completeBaseName();
    for (const QString& line : slOnlineBook) {
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0 && line.mid(colon + 1) == name)
            name += NewBookName();
    }
    m_strName = name;
    lblBook->setText(QFileInfo(slPnoneBook.first()).completeBaseName());
    int code = 0;
    if (!CallAPI3CreateAddressBook(
            m_strLogin, m_strPassword, this, [this](const QString& answer) { respCreate(answer); },
            m_strName, {}, code))
        Fail(code, GetErrorText(code, {}));
}

void TfrmBookSynchronization::respCreate(const QString& answer) {
    const TAnswer result = ParseAddressBookID(answer);
    if (result.code != 0 || result.text.isEmpty()) {
        Fail(result.code != 0 ? result.code : kNewIdMissing, result.text);
        return;
    }
    m_strID = result.text;
    // The online book now exists under this name; a retry must not reuse it.
    slOnlineBook.append(m_strID + u':' + m_strName);
    bool ok = true;
    QString error;
    const QStringList lines = ReadBookLines(slPnoneBook.first(), &ok, &error);
    if (!ok) {
        Fail(-1, error);
        return;
    }
    QStringList phones, names;
    phones.reserve(lines.size());
    names.reserve(lines.size());
    for (const QString& line : lines) {
        const QStringList fields = line.split(u';');
        phones.append(fields.value(0));
        names.append(fields.value(1));
    }
    if (phones.isEmpty()) {
        FinishBook();
        return;
    }
    int code = 0;
    if (!CallAPI3AddPhoneToAddressBook(
            m_strLogin, m_strPassword, this, [this](const QString& upload) { respUpload(upload); },
            m_strID, phones, names, code))
        Fail(code, GetErrorText(code, {}));
}

void TfrmBookSynchronization::respUpload(const QString& answer) {
    const TAnswer result = ParsePhoneID(answer);
    if (!(result.code == 0 && !result.text.isEmpty()) && result.code != kNewIdMissing) {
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
    pnlError->Show(code == 0 ? -1 : code,
                   serviceText.isEmpty() ? GetErrorText(code, {}) : serviceText);
    btnClose->show();
    btnClose->setFocus();
    Settings().bNeedReloadBooks = true;
}
