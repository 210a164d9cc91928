/*
 * A test-side client for the sandbox server, plus a fixture that starts that server with seeded
 * demo data and keeps its last log line. The client posts form-encoded bodies over loopback.
 * FetchKeys sends the XML GETKEYS request to the members path and stores the public and private
 * keys. Sum builds the MD5 signature from the action, the chosen fields and literals, "3.0" and a
 * secret. Call signs with the private key and posts to /sms/3.0/<action>, so FetchKeys (or keys
 * set by hand) must come before any Call.
 */
#include "testclient.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

bool TSandboxFixture::Start(const QString& dbPath) {
    options.dbPath = dbPath;
    options.seed = true;
    // Only the most recent log line is kept; each new line replaces the last.
    options.log = [this](const QString& line) { lastLog = line; };
    return server.Start(options);
}

TTestClient::TTestClient(quint16 port)
    : m_http(std::make_unique<httplib::Client>("127.0.0.1", port)) {
    m_http->set_read_timeout(30);
}

httplib::Result TTestClient::Post(const std::string& path, const std::string& body) {
    return m_http->Post(path, body, "application/x-www-form-urlencoded");
}

httplib::Result TTestClient::Get(const std::string& path) {
    return m_http->Get(path);
}

// Percent-encodes the value's UTF-8 bytes, leaving only ASCII letters and digits as they are; '-',
// '.', '_', '~' and space are escaped too (space as %20, not '+'). For example, "é" is bytes C3 A9
// and becomes "%C3%A9".
std::string TTestClient::Encode(const QString& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : value.toUtf8()) {
        // Bytes at or above 0x80 are negative as plain char; cast to unsigned, they index the hex
        // table correctly.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            // High nibble, then low nibble, in uppercase hex.
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Hashes the UTF-8 bytes; toHex gives 32 lowercase hex digits.
QString TTestClient::Md5(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

int TTestClient::FetchKeys(const QString& login, const QString& password) {
    // The password goes in as base64 of its UTF-8 bytes. The whole XML, CRLF line ends included,
    // is percent-encoded as the single form field "XML".
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SMS>\r\n"
                                       "<operations>\r\n<operation>GETKEYS</operation>\r\n"
                                       "</operations>\r\n<authentification>\r\n<username>%1"
                                       "</username>\r\n<password>%2</password>\r\n<userapp>"
                                       "Lqgmvq_DIW_4_35</userapp>\r\n</authentification>\r\n"
                                       "</SMS>\r\n")
                            .arg(login, QString::fromLatin1(password.toUtf8().toBase64()));
    const auto res = Post("/members/sms/xml.php", "XML=" + Encode(xml));
    // No response gives an empty answer; then both keys become empty and the status fails to
    // parse.
    const QString answer = res ? QString::fromStdString(res->body) : QString();
    // Captures the text of the first <NAME>…</NAME> that contains no '<'; a missing tag gives an
    // empty string.
    auto tag = [&](const QString& name) {
        return QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(name))
            .match(answer)
            .captured(1);
    };
    publicKey = tag(QStringLiteral("PUBLICKEY"));
    privateKey = tag(QStringLiteral("PRIVATEKEY"));
    bool ok = false;
    const int status = tag(QStringLiteral("STATUS")).toInt(&ok);
    // -2 marks a missing or non-numeric status, so it cannot be confused with a service code; the
    // tests expect 0 on success.
    return ok ? status : -2;
}

// Text is the action, then one piece per signOrder entry, then "3.0", then the secret. An "=text"
// entry adds its literal, "key" adds the public key, and any other entry adds the first field's
// value under that name, or nothing when no such field exists, so an absent field is signed as
// empty. For example, getUserBalance with currency "" and {"currency","key"} hashes
// "getUserBalance" + publicKey + "3.0" + secret.
QString TTestClient::Sum(const QString& action, const TFields& fields, const QStringList& signOrder,
                         const QString& key) const {
    QString text = action;
    for (const QString& name : signOrder) {
        if (name.startsWith(QLatin1Char('='))) {
            text += name.mid(1);
        } else if (name == QLatin1String("key")) {
            text += publicKey;
        } else {
            const auto it = std::find_if(fields.begin(), fields.end(),
                                         [&](const auto& f) { return f.first == name; });
            if (it != fields.end())
                text += it->second;
        }
    }
    return Md5(text + QStringLiteral("3.0") + key);
}

QJsonObject TTestClient::CallWithSum(const QString& action, const TFields& fields,
                                     const QString& sum) {
    // key and sum come first, then the fields in the caller's order. Values are encoded but names
    // are not, so names must need no escaping.
    std::string body = "key=" + Encode(publicKey) + "&sum=" + Encode(sum);
    for (const auto& [name, value] : fields)
        body += "&" + name.toStdString() + "=" + Encode(value);
    // userapp is appended after the fields and is not part of the signature.
    body += "&userapp=" + Encode(QStringLiteral("Velura SMS test"));
    const auto res = Post("/sms/3.0/" + action.toStdString(), body);
    // No response gives an empty object, which ErrorCode reads as 0.
    return res ? ParseObject(res->body) : QJsonObject();
}

QJsonObject TTestClient::Call(const QString& action, const TFields& fields,
                              const QStringList& signOrder) {
    return CallWithSum(action, fields, Sum(action, fields, signOrder, privateKey));
}

// Pairs are joined with "&&". The checksum covers the raw name+value strings sorted and
// concatenated, then the constant. For example, {b,2},{a,1} gives md5("a1b2" + constant) and the
// body "b=2&&a=1&&cs=…". With no fields the body is only "cs=" followed by md5(constant).
std::string TTestClient::MembersBody(const TFields& fields, const QString& constant) {
    QStringList texts;
    std::string body;
    for (const auto& [name, value] : fields) {
        texts << name + value;
        body += (body.empty() ? "" : "&&") + name.toStdString() + "=" + Encode(value);
    }
    texts.sort();
    const QString cs = Md5(texts.join(QString()) + constant);
    return body + (body.empty() ? "" : "&&") + "cs=" + cs.toStdString();
}

QJsonObject ParseObject(const std::string& body) {
    // A body that fails to parse, or whose top level is an array, gives an empty object.
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

int ErrorCode(const QJsonObject& answer) {
    // An answer counts as an error only when it has an "error" member; a missing or non-numeric
    // "code" then reads as 0.
    return answer.contains(QLatin1String("error")) ? answer.value(QLatin1String("code")).toInt()
                                                   : 0;
}
