#include "apikeys.h"

#include "endpoints.h"
#include "formpost.h"
#include "settings.h"

#include <QEventLoop>

namespace {

struct TKeyCache {
    QString publicKey;
    QString privateKey;
};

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

// The answer of the members site, or empty when there was none.
QString PostGetKeys(const QString& login, const QString& password) {
    const QByteArray body = "XML=" + QUrl::toPercentEncoding(GetKeysRequest(login, password));
    QEventLoop loop;
    QString answer;
    PostForm(ServiceUrl(QStringLiteral("/members/sms/xml.php"), false), body,
             PostOptionsFromSettings(), [&](const TPostResult& result) {
                 if (result.answered)
                     answer = result.text;
                 loop.quit();
             });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer;
}

} // namespace

bool GetPublicPrivateKey(const QString& login, const QString& password, QString& publicKey,
                         bool force, int& status, QString& privateKey) {
    TKeyCache& cache = Cache();
    if (!force && !cache.publicKey.trimmed().isEmpty() && !cache.privateKey.trimmed().isEmpty()) {
        publicKey = cache.publicKey;
        privateKey = cache.privateKey;
        return true;
    }
    publicKey.clear();
    privateKey.clear();
    status = -1;
    if (login.isEmpty() || password.isEmpty())
        return false;

    status = -2;
    const QString answer = PostGetKeys(login, password);
    bool found = false;
    const QStringView response = Element(answer, u"RESPONSE", &found);
    if (!found)
        return false;
    publicKey = Element(response, u"PUBLICKEY").toString();
    privateKey = Element(response, u"PRIVATEKEY").toString();
    status = Element(response, u"STATUS").trimmed().toInt();
    if (!publicKey.isEmpty() && !privateKey.isEmpty()) {
        cache = {publicKey, privateKey};
        return true;
    }
    cache = {};
    return false;
}

bool KeysForCall(const QString& login, const QString& password, QString& publicKey,
                 QString& privateKey, int& code) {
    code = 0;
    return GetPublicPrivateKey(login, password, publicKey, false, code, privateKey);
}
