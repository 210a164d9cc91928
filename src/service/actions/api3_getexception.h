#pragma once

#include "service/api3_key.h"

// The account's exceptions, narrowed by exception id, phone or address book.
class TAPI3GetException : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_From MEMBER m_sFrom)
    Q_PROPERTY(QString SMS_Offset MEMBER m_sOffset)
    Q_PROPERTY(QString SMS_IDException MEMBER m_strIDException)
    Q_PROPERTY(QString SMS_Phone MEMBER m_strPhone)
    Q_PROPERTY(QString SMS_IDAddresBook MEMBER m_strIDAddresBook)
public:
    TAPI3GetException(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_sFrom;
    QString m_sOffset;
    QString m_strIDException;
    QString m_strPhone;
    QString m_strIDAddresBook;

protected:
    QString GetActionName() const override { return QStringLiteral("getException"); }
    TFormLines GetParams() const override;
    bool IsListAnswer() const override { return true; }
};

bool StartAPI3GetException(const QString& publicKey, const QString& privateKey, QObject* context,
                           TRequestHandler handler, const QString& idException,
                           const QString& phone, const QString& idAddresBook, int& code);
bool CallAPI3GetException(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& idException, const QString& phone,
                          const QString& idAddresBook, int& code);
// The answer as bytes, for the list decoders.
bool CallAPI3GetException(const QString& login, const QString& password, QObject* context,
                          TBytesHandler handler, const QString& idException, const QString& phone,
                          const QString& idAddresBook, int& code);
