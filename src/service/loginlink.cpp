#include "service/loginlink.h"

#include "core/endpoints.h"
#include "core/settings.h"

#include <QCryptographicHash>
#include <QUrl>

QString MD5HexASCII(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
        // A character outside the basic plane is one "?", not two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString GetAutoLoginURL(const QString& login, const QString& password, const QString& target) {
    const QString code = login + u':' + MD5HexASCII(password) + u':' + target;
    // Browsers drop the encoder's line breaks from an address, so they are left
    // out here; "+", "/" and "=" are escaped so a query decoder reads the Base64
    // as it was written ("+" would otherwise turn into a blank).
    const QString base64 = Base64EncodeText(code).remove(QStringLiteral("\r\n"));
    return ServiceUrl(QStringLiteral("/members/login.php")).toString() + QStringLiteral("?code=") +
           QString::fromLatin1(QUrl::toPercentEncoding(base64));
}
