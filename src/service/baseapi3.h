#pragma once

#include "service/formencoding.h"
#include "service/formpost.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Receives the answer body of a request, or a failure number as text (formpost.h).
using TRequestHandler = std::function<void(const QString& result)>;
// The same as the bytes the service wrote (UTF-8), for answers of tens of MB that
// a UTF-16 copy would double; a failure number comes as its text's bytes.
// Spelled out at the call (TBytesHandler{...}), so a handler of either kind
// picks its overload.
struct TBytesHandler {
    std::function<void(const QByteArray& answer)> handle;
};

// The answer limit of an action that answers no list: none of those comes near
// it, and a larger one is cut off unread whatever the configured limit.
inline constexpr qint64 kSmallAnswerBytes = 1 << 20;

// One service request. An action class names the action and writes its form lines;
// Start builds the lines, the signature and the body on a pool thread (a group send
// may carry a million phones), posts through the network thread and hands the
// result to the handler on the UI thread. The object frees itself once the handler
// has returned; nobody keeps a pointer to it after Start.
class TThreadBaseAPI3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString GetApiVersion READ GetApiVersion CONSTANT)
public:
    QString GetApiVersion() const { return m_strVersion; }

    // Starts the request with the fields as they are; they are not touched again.
    // handler runs on the UI thread only while context lives: a request that ends
    // after its view was destroyed is dropped. UI thread.
    void Start(QObject* context, TRequestHandler handler);
    void Start(QObject* context, TBytesHandler handler);

protected:
    TThreadBaseAPI3();

    virtual QString GetPublicKey() const = 0;
    virtual QString GetPrivateKey() const = 0;
    virtual QString GetActionName() const = 0;
    // The form lines in order, "key" and "sum" included; "userapp" is added here.
    virtual TFormLines GetParams() const = 0;
    // Whether the answer is a list (books, phones, campaigns, messages,
    // exceptions, zones), held to the configured answer limit; any other is
    // held to kSmallAnswerBytes.
    virtual bool IsListAnswer() const { return false; }

private:
    QByteArray BuildBody() const;
    void Post(const QByteArray& body);
    void Finish(const TPostResult& result);

    QString m_strResult;
    const QString m_strVersion = QStringLiteral("3.0");
    TRequestHandler FOnTerminate;
    TBytesHandler m_onBytes;
    QPointer<QObject> m_context;
    // Read on the UI thread at Start, so the pool thread touches no shared state.
    QString m_strUserApp;
    QUrl m_url;
    TPostOptions m_options;
};
