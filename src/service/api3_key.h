#pragma once

#include "service/baseapi3.h"

#include <initializer_list>

// One form parameter of an action, in the order the form sends it.
struct TAPI3Param {
    enum TKind {
        Sent,           // always a form line
        SentIfNotEmpty, // left out when the value is empty
        SignedOnly,     // never a form line, but its value is signed
        Sum,            // the place of the "sum" line; its value is computed
        Key,            // the "key" line; its value is the public key of the call
    };
    QString name;
    QString value;
    TKind kind = Sent;
    // A value too large to copy comes from here instead (Sent only).
    TValueWriter writer = {};
};

// The account's keys for signed requests.
struct TApiKeys {
    QString publicKey;
    QString privateKey;
};

inline TAPI3Param KeyParam() {
    return {QStringLiteral("key"), {}, TAPI3Param::Key};
}
inline TAPI3Param SumParam() {
    return {QStringLiteral("sum"), {}, TAPI3Param::Sum};
}
// "phones": the JSON recipient list of PhonesToJSON, written straight into
// the signature and the body.
TAPI3Param PhonesParam(const TTextList& phones, const TTextList& values);

// The form lines of params in their order, with "sum" = MD5 of the action name,
// the values in ascending byte order of their names (the action counts as
// "action", the public key as "key", the version as "version") and the private
// key last. In "text" CR LF goes out as TAB; the engine sends it as CR LF again
// and the signature covers the CR LF. Any thread: a million phones are written
// on a worker.
TFormLines SignedLines(const QString& action, const TApiKeys& keys, QList<TAPI3Param> params);

// One action's request as it goes out: its name on the wire and its form
// parameters, "key" and "sum" included; "userapp" is added by the engine.
struct TActionForm {
    QString name;
    QList<TAPI3Param> params;
    // The answer is a list (books, phones, campaigns, messages, exceptions,
    // zones), held to the configured answer limit; any other to kSmallAnswerBytes.
    bool listAnswer = false;
    // The inputs cannot make a request: nothing is sent (kStartRefused).
    bool refused = false;
};

// Code of a start operation that refused its inputs: nothing was sent.
inline constexpr int kStartRefused = -402;

// Posts form signed with keys (PostAction); done gets the answer's bytes.
void PostActionForm(const TActionForm& form, const TApiKeys& keys, QObject* context,
                    std::function<void(const QByteArray& answer)> done);
