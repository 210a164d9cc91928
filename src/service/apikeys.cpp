#include "service/apikeys.h"

#include "core/endpoints.h"
#include "core/settings.h"
#include "service/formpost.h"

#include <QCryptographicHash>
#include <QEventLoop>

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

// The answer of the members site; empty when there was none, with the request
// engine's failure code in *failure.
QString PostGetKeys(const QString& login, const QString& password, int* failure) {
    const QByteArray body = "XML=" + QUrl::toPercentEncoding(GetKeysRequest(login, password));
    TPostOptions options = PostOptionsFromSettings();
    options.deadlineMs = std::min(options.deadlineMs, kKeyDeadlineMs);
    options.maxAnswerBytes = kMaxKeyAnswerBytes;
    QEventLoop loop;
    QString answer;
    PostForm(ServiceUrl(QStringLiteral("/members/sms/xml.php"), false), body, options,
             [&](const TPostResult& result) {
                 if (result.answered)
                     answer = result.text;
                 else
                     *failure = result.text.toInt();
                 loop.quit();
             });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer;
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

bool GetPublicPrivateKey(const QString& login, const QString& password, QString& publicKey,
                         bool force, int& status, QString& privateKey) {
    TKeyCache& cache = Cache();
    const QByteArray owner = OwnerOf(login, password);
    if (!force && cache.owner == owner && !cache.publicKey.trimmed().isEmpty() &&
        !cache.privateKey.trimmed().isEmpty()) {
        publicKey = cache.publicKey;
        privateKey = cache.privateKey;
        return true;
    }
    publicKey.clear();
    privateKey.clear();
    status = -1;
    if (login.isEmpty() || password.isEmpty())
        return false;

    // No answer at all reads as it does for every other request (no connection,
    // no proper answer); an answer that is no key answer is -2.
    int failure = 0;
    const QString answer = PostGetKeys(login, password, &failure);
    status = failure != 0 ? failure : -2;
    if (!ParseKeyAnswer(answer, publicKey, privateKey, status))
        return false;
    if (!publicKey.isEmpty() && !privateKey.isEmpty()) {
        cache = {publicKey, privateKey, owner};
        return true;
    }
    cache = {};
    // A refusal must read as one, also when the members site named no reason.
    if (status == 0)
        status = kKeysMissing;
    return false;
}

bool KeysForCall(const QString& login, const QString& password, QString& publicKey,
                 QString& privateKey, int& code) {
    code = 0;
    return GetPublicPrivateKey(login, password, publicKey, false, code, privateKey);
}
