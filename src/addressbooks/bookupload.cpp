#include "addressbooks/bookupload.h"

#include "addressbooks/bookstore.h"
#include "addressbooks/importcontacts.h"
#include "service/actions/api3_addphonetoaddressbook.h"
#include "service/actions/api3_createaddressbook.h"
#include "service/actions/api3_getaddressbook.h"
#include "service/decoders.h"
#include "core/errortexts.h"

#include <QDir>
#include <QFile>

#include <utility>

TBookUpload::TBookUpload(const QString& login, const QString& password, QObject* parent)
    : QObject(parent), m_login(login), m_password(password) {}

void TBookUpload::Start(const QStringList& names, TOptions options) {
    if (m_running)
        return;
    m_options = options;
    m_queue = names;
    m_onlineNames.clear();
    m_failed = false;
    m_running = true;
    if (m_queue.isEmpty() || !m_options.avoidOnlineNames) {
        NextBook();
        return;
    }
    m_name = m_queue.first();
    int code = 0;
    const auto listed = [this](const QByteArray& answer) {
        QStringList lines;
        const TAnswer result = ParseAddressBookList(answer, lines, false);
        // 208: the account has no online book yet.
        if (result.code != 0 && result.code != 208) {
            Fail(TStep::List, result.code, result.text);
            return;
        }
        for (const QString& line : std::as_const(lines))
            m_onlineNames.append(line.mid(line.indexOf(u':') + 1));
        NextBook();
    };
    if (!CallAPI3GetAddressBook(m_login, m_password, this, TBytesHandler{listed}, {}, code))
        Fail(TStep::List, code, {});
}

void TBookUpload::NextBook() {
    if (m_queue.isEmpty()) {
        Finish(m_failed ? TOutcome::SomeFailed : TOutcome::AllUploaded);
        return;
    }
    m_name = m_queue.first();
    Q_EMIT bookStarted(m_name);
    // Read first: a book that cannot be read gets no empty online twin.
    RunOnPool(
        this,
        [path = BookFilePath(m_login, m_name)] {
            TRead read;
            const QStringList rows = ReadBookLines(path, &read.ok, &read.error);
            SplitBookRows(rows, &read.phones, &read.variables);
            for (QString& phone : read.phones)
                phone.remove(u'+');
            return read;
        },
        [this](TRead read) { Create(std::move(read)); });
}

void TBookUpload::Create(TRead read) {
    if (!read.ok) {
        Fail(TStep::Read, kFileErrorCode, read.error);
        return;
    }
    m_rows = std::move(read);
    QString onlineName = m_name;
    for (const QString& taken : std::as_const(m_onlineNames))
        if (taken == onlineName)
            onlineName += NewBookName();
    int code = 0;
    const auto created = [this, onlineName](const QString& answer) {
        const TAnswer result = ParseAddressBookID(answer);
        if (result.code != 0 || result.text.isEmpty()) {
            Fail(TStep::Create, result.code != 0 ? result.code : kNewIdMissingCode, result.text);
            return;
        }
        // The online book now exists under this name; a later book must not reuse it.
        m_onlineNames.append(onlineName);
        Q_EMIT bookCreated(m_name, onlineName, result.text);
        SendRows(result.text);
    };
    if (!CallAPI3CreateAddressBook(m_login, m_password, this, created, onlineName, QString(), code))
        Fail(TStep::Create, code, {});
}

void TBookUpload::SendRows(const QString& id) {
    if (m_rows.phones.isEmpty()) {
        MoveAside();
        return;
    }
    int code = 0;
    const auto sent = [this](const QString& answer) {
        // An answer without the phone id still took the phones.
        const TAnswer result = ParsePhoneID(answer);
        if (result.code != 0 && result.code != kNewIdMissingCode) {
            Fail(TStep::Rows, result.code, result.text);
            return;
        }
        MoveAside();
    };
    const TRead rows = std::exchange(m_rows, {});
    if (!CallAPI3AddPhoneToAddressBook(m_login, m_password, this, sent, id, rows.phones,
                                       rows.variables, code))
        Fail(TStep::Rows, code, {});
}

void TBookUpload::MoveAside() {
    // Only now are the rows on the service: the file may leave the book folder.
    const QString path = BookFilePath(m_login, m_name);
    QFile file(path);
    // An empty path: the temporary folder is gone, and the file would land in
    // the working folder.
    const QString aside = QDir::tempPath();
    const bool moved = !aside.isEmpty() &&
                       file.rename(QDir(aside).filePath(NewBookName() + QStringLiteral(".txt")));
    // When it cannot be moved aside it goes, or it would be uploaded again.
    if (!moved && !file.remove()) {
        Fail(TStep::Move, kFileErrorCode, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return;
    }
    m_queue.removeFirst();
    Q_EMIT bookUploaded(m_name);
    NextBook();
}

void TBookUpload::Fail(TStep step, int code, const QString& text) {
    m_rows = {};
    Q_EMIT bookFailed(m_name, step, code, text);
    if (step == TStep::List || step == TStep::Create || !m_options.goOnAfterFailure) {
        Finish(TOutcome::Stopped);
        return;
    }
    m_failed = true;
    m_queue.removeFirst();
    NextBook();
}

void TBookUpload::Finish(TOutcome outcome) {
    m_running = false;
    Q_EMIT finished(outcome);
}
