#include "service/apikeys.h"

#include "core/endpoints.h"
#include "core/handback.h"
#include "core/settings.h"
#include "service/formpost.h"

#include <QCryptographicHash>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace {

// The key answer is a few hundred bytes; a request that needs longer than this
// is not going to answer, and the caller waits on it.
constexpr int kKeyDeadlineMs = 20'000;
constexpr qint64 kMaxKeyAnswerBytes = 1 << 20;

struct TKeyCache {
    QString publicKey;
    QString privateKey;
    // Which login and password, on which service, the keys belong to, as a
    // hash: another password for the same login, or another service address,
    // must ask the members site again.
    QByteArray owner;
};

QByteArray OwnerOf(const QString& login, const QString& password) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(login.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(password.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(ServiceDomain().toUtf8());
    return hash.result();
}

TKeyCache& Cache() {
    static TKeyCache cache;
    return cache;
}

QString GetKeysRequest(const QString& login, const QString& password) {
    const QString lines[] = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<SMS>"),
        QStringLiteral("<operations>"),
        QStringLiteral("<operation>GETKEYS</operation>"),
        QStringLiteral("</operations>"),
        QStringLiteral("<authentification>"),
        QStringLiteral("<username>") + login + QStringLiteral("</username>"),
        QStringLiteral("<password>") + Base64EncodeText(password) + QStringLiteral("</password>"),
        QStringLiteral("<userapp>Lqgmvq_DIW_4_35</userapp>"),
        QStringLiteral("</authentification>"),
        QStringLiteral("</SMS>"),
    };
    QString xml;
    for (const QString& line : lines)
        xml += line + QStringLiteral("\r\n");
    return xml;
}

// The text between <tag> and </tag>, tag names in any letter case; found says
// whether both were there.
QStringView Element(QStringView text, QStringView tag, bool* found = nullptr) {
    const QString open = QStringLiteral("<%1>").arg(tag);
    const QString close = QStringLiteral("</%1>").arg(tag);
    const qsizetype start = text.indexOf(open, 0, Qt::CaseInsensitive);
    const qsizetype end =
        start < 0 ? -1 : text.indexOf(close, start + open.size(), Qt::CaseInsensitive);
    if (found)
        *found = end >= 0;
    if (end < 0)
        return {};
    return text.sliced(start + open.size(), end - start - open.size());
}

// The key request's form body.
QByteArray KeysBody(const QString& login, const QString& password) {
    return "XML=" + QUrl::toPercentEncoding(GetKeysRequest(login, password));
}

TPostOptions KeysOptions() {
    TPostOptions options = PostOptionsFromSettings();
    options.deadlineMs = std::min(options.deadlineMs, kKeyDeadlineMs);
    options.maxAnswerBytes = kMaxKeyAnswerBytes;
    return options;
}

// The keys of an answer, or the status that tells why there are none; responded:
// the answer was a key answer. No answer at all reads as it does for every other
// request (no connection, no proper answer); an answer that is no key answer is -2.
TKeysResult KeysOf(const TPostResult& result, bool& responded) {
    TKeysResult keys;
    keys.status = result.answered ? -2 : result.text.toInt();
    responded = result.answered &&
                ParseKeyAnswer(result.text, keys.keys.publicKey, keys.keys.privateKey, keys.status);
    if (!responded) {
        keys.keys = {};
        return keys;
    }
    keys.ok = !keys.keys.publicKey.isEmpty() && !keys.keys.privateKey.isEmpty();
    // A refusal must read as one, also when the members site named no reason.
    if (!keys.ok && keys.status == 0)
        keys.status = kKeysMissing;
    return keys;
}

struct TKeyWaiter {
    QPointer<QObject> context;
    std::function<void(const TKeysResult&)> done;
};

// The callers waiting for the key request of each account that is out.
QHash<QByteArray, QList<TKeyWaiter>>& Waiting() {
    static QHash<QByteArray, QList<TKeyWaiter>> waiting;
    return waiting;
}

} // namespace

bool ParseKeyAnswer(const QString& answer, QString& publicKey, QString& privateKey, int& status) {
    bool found = false;
    const QStringView response = Element(answer, u"RESPONSE", &found);
    if (!found)
        return false;
    publicKey = Element(response, u"PUBLICKEY").toString();
    privateKey = Element(response, u"PRIVATEKEY").toString();
    status = Element(response, u"STATUS").trimmed().toInt();
    return true;
}

void FetchKeys(const QString& login, const QString& password, bool force, QObject* context,
               std::function<void(const TKeysResult&)> done) {
    TKeyCache& cache = Cache();
    const QByteArray owner = OwnerOf(login, password);
    if (!force && cache.owner == owner && !cache.publicKey.trimmed().isEmpty() &&
        !cache.privateKey.trimmed().isEmpty())
        return done({true, {cache.publicKey, cache.privateKey}, 0, true});
    if (login.isEmpty() || password.isEmpty()) {
        HandBack(context, [done = std::move(done)] { done({false, {}, -1}); });
        return;
    }
    // A request that is out was sent after anything the caller knew of: its
    // keys are fresh enough also for a forced fetch.
    QList<TKeyWaiter>& waiters = Waiting()[owner];
    waiters.append({context, std::move(done)});
    if (waiters.size() > 1)
        return;
    PostForm(ServiceUrl(QStringLiteral("/members/sms/xml.php"), false), KeysBody(login, password),
             KeysOptions(), [owner](const TPostResult& result) {
                 bool responded = false;
                 const TKeysResult keys = KeysOf(result, responded);
                 TKeyCache& kept = Cache();
                 if (keys.ok)
                     kept = {keys.keys.publicKey, keys.keys.privateKey, owner};
                 else if (responded)
                     kept = {};
                 for (const TKeyWaiter& waiter : Waiting().take(owner))
                     if (waiter.context)
                         waiter.done(keys);
             });
}
