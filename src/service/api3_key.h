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
    };
    QString name;
    QString value;
    TKind kind = Sent;
    // A value too large to copy comes from here instead (Sent only).
    TValueWriter writer = {};
};

// A request with the account's keys. Action classes list their parameters and this
// class writes the lines and the "sum" signature for all of them.
class TAPI3Key : public TThreadBaseAPI3 {
    Q_OBJECT
protected:
    TAPI3Key(const QString& strPublicKey, const QString& strPrivateKey);

    QString GetPublicKey() const override { return m_strPublicKey; }
    QString GetPrivateKey() const override { return m_strPrivateKey; }

    // The form lines of params in their order, with "sum" = MD5 of the action name,
    // the values in ascending byte order of their names (the action counts as
    // "action", the public key as "key", the version as "version") and the private
    // key last. In "text" CR LF goes out as TAB; the engine sends it as CR LF again
    // and the signature covers the CR LF.
    TFormLines Lines(std::initializer_list<TAPI3Param> params) const;
    TAPI3Param KeyParam() const { return {QStringLiteral("key"), m_strPublicKey}; }
    static TAPI3Param SumParam() { return {QStringLiteral("sum"), {}, TAPI3Param::Sum}; }
    // "phones": the JSON recipient list of PhonesToJSON, written straight into
    // the signature and the body.
    static TAPI3Param PhonesParam(const TTextList& phones, const TTextList& values);

private:
    const QString m_strPublicKey;
    const QString m_strPrivateKey;
};

// Code of a start operation that refused its inputs: nothing was sent.
inline constexpr int kStartRefused = -402;

// Starts a filled request; the start operations end with it.
bool StartRequest(TAPI3Key* request, QObject* context, TRequestHandler handler, int& code);
bool StartRequest(TAPI3Key* request, QObject* context, TBytesHandler handler, int& code);
// A refusal: false with kStartRefused.
bool RefuseStart(int& code);
