#include "addressbooks/booksource.h"

#include "addressbooks/bookstore.h"
#include "service/actions/api3_getphonefromaddressbook.h"

#include <utility>

namespace {
// The service's answers for an online book without phones.
constexpr int kNoDataCode = 208;
constexpr int kNoPhonesCode = 224;
} // namespace

TBookSource::TBookSource(QObject* parent) : QObject(parent) {}

void TBookSource::Open(const QString& login, const QString& password, const QString& id,
                       const QString& name) {
    m_latest.Drop();
    m_login = login;
    m_password = password;
    m_id = id;
    m_name = name;
}

QString TBookSource::localPath() const {
    return online() ? QString() : BookFilePath(m_login, m_name);
}

void TBookSource::Load() {
    if (!online()) {
        // Read off the UI thread: a book may hold a million lines.
        RunLatestOnPool(
            this, m_latest, [path = localPath()] { return DecodeLocalBook(path); },
            [this](TLoadedList list) { Decoded(std::move(list)); });
        return;
    }
    const TLatestOnly::TToken token = m_latest.Next();
    const auto answered = [this, token](const QByteArray& answer) {
        if (!m_latest.IsLatest(token))
            return;
        // The task owns its copy and hands it on, so the answer is freed once read.
        RunLatestOnPool(
            this, m_latest,
            [answer = answer]() mutable { return DecodeOnlineBook(std::move(answer)); },
            [this](TLoadedList list) { Decoded(std::move(list)); });
    };
    int code = 0;
    if (!CallAPI3GetPhoneFromAddressBook(m_login, m_password, this, TBytesHandler{answered}, m_id,
                                         {}, code)) {
        TLoadedList refused;
        refused.code = code;
        // Queued, as an answer would be: the caller finishes starting the load first.
        HandBack(this, [this, token, refused = std::move(refused)]() mutable {
            if (m_latest.IsLatest(token))
                Decoded(std::move(refused));
        });
    }
}

void TBookSource::Decoded(TLoadedList list) {
    if (online() && (list.code == kNoDataCode || list.code == kNoPhonesCode)) {
        list.code = 0;
        list.text.clear();
    }
    Q_EMIT loaded(list);
}
