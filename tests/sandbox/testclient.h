#pragma once

#include "sandbox/sandboxserver.h"

#include <httplib.h>

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

using TFields = QList<QPair<QString, QString>>;

// A sandbox on a free port with the demo data, in a scratch folder.
struct TSandboxFixture {
    TSandboxOptions options;
    TSandboxServer server;
    QString lastLog;

    // Starts with a new database in `dir` unless a path is given.
    bool Start(const QString& dbPath);
};

// The tests' own client: percent-encoding, "sum" and the key request written here.
class TTestClient {
public:
    explicit TTestClient(quint16 port);

    httplib::Result Post(const std::string& path, const std::string& body);
    httplib::Result Get(const std::string& path);

    // GETKEYS; the status and keys are kept.
    int FetchKeys(const QString& login, const QString& password);

    // One API call. `fields` in wire order; `signOrder` lists what the signature takes
    // after the action name: a field name, "key" for the public key, or "=text" for a
    // literal. The answer is parsed; a body that is not JSON gives an empty object.
    QJsonObject Call(const QString& action, const TFields& fields, const QStringList& signOrder);
    // The same request with a chosen "sum" (refusal tests).
    QJsonObject CallWithSum(const QString& action, const TFields& fields, const QString& sum);
    QString Sum(const QString& action, const TFields& fields, const QStringList& signOrder,
                const QString& secret) const;

    static std::string Encode(const QString& value);
    static QString Md5(const QString& text);
    // A members-site body: "&&"-joined, signed with "cs" over the raw values.
    static std::string MembersBody(const TFields& fields, const QString& constant);

    QString publicKey;
    QString privateKey;

private:
    std::unique_ptr<httplib::Client> m_http;
};

QJsonObject ParseObject(const std::string& body);
// Error code of an API answer, 0 when it is no error.
int ErrorCode(const QJsonObject& answer);
