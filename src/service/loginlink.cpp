#include "loginlink.h"

#include "endpoints.h"
#include "settings.h"

#include <QCryptographicHash>
#include <QUrl>

QString MD5HexASCII(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString GetAutoLoginURL(const QString& login, const QString& password, const QString& target) {
    const QString code = login + u':' + MD5HexASCII(password) + u':' + target;
    // The encoder's line breaks stay in, as the members site has always received
    // them; browsers drop them from an address.
    return ServiceUrl(QStringLiteral("/members/login.php")).toString() + QStringLiteral("?code=") +
           Base64EncodeText(code);
}
