#pragma once

#include "service/api3_key.h"

// Sends text to phones, with one personal value per phone line. The short form
// leaves time, batches, lifetime, control number and send option at their defaults.
class TAPI3SendSMSGroup : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_Datetime MEMBER m_strDatetime)
    Q_PROPERTY(QStringList SMS_Phone READ Phones WRITE SetPhones)
    Q_PROPERTY(QString SMS_Sender MEMBER m_strSender)
    Q_PROPERTY(QString SMS_Lifetime MEMBER m_strLifetime)
    Q_PROPERTY(QString SMS_Text MEMBER m_strText)
    Q_PROPERTY(QStringList SMS_Personal READ Personal WRITE SetPersonal)
    Q_PROPERTY(QString SMS_Batch MEMBER m_strBatch)
    Q_PROPERTY(QString SMS_BatchInterval MEMBER m_strBatchInterval)
    Q_PROPERTY(QString SMS_ControlPhone MEMBER m_strControlPhone)
    Q_PROPERTY(QString SMS_SendOption MEMBER m_SendOption)
public:
    TAPI3SendSMSGroup(const QString& strPublicKey, const QString& strPrivateKey);

    QStringList Phones() const { return m_strPhone; }
    void SetPhones(const TTextList& phones) { m_strPhone = phones; }
    QStringList Personal() const { return m_strPersonal; }
    void SetPersonal(const TTextList& personal) { m_strPersonal = personal; }

    QString m_strDatetime;
    // A million recipients from the command line stay the bytes of their file.
    TTextList m_strPhone;
    QString m_strSender = QStringLiteral("Info");
    QString m_strLifetime = QStringLiteral("0");
    QString m_strText;
    TTextList m_strPersonal;
    QString m_strBatch;
    QString m_strBatchInterval;
    QString m_strControlPhone;
    QString m_SendOption;

protected:
    QString GetActionName() const override { return QStringLiteral("sendSmsGroup"); }
    TFormLines GetParams() const override;
};

bool StartAPI3SendSMSGroup(const QString& publicKey, const QString& privateKey, QObject* context,
                           TRequestHandler handler, const QString& sender, const TTextList& phones,
                           const QString& text, const TTextList& personal, int& code);
bool CallAPI3SendSMSGroup(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& sender, const TTextList& phones,
                          const QString& text, const TTextList& personal, int& code);
bool StartAPI3SendSMSGroup(const QString& publicKey, const QString& privateKey, QObject* context,
                           TRequestHandler handler, const QString& sender, const TTextList& phones,
                           const QString& text, const TTextList& personal, const QString& datetime,
                           const QString& batch, const QString& batchInterval,
                           const QString& lifetime, const QString& controlPhone,
                           const QString& sendOption, int& code);
bool CallAPI3SendSMSGroup(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& sender, const TTextList& phones,
                          const QString& text, const TTextList& personal, const QString& datetime,
                          const QString& batch, const QString& batchInterval,
                          const QString& lifetime, const QString& controlPhone,
                          const QString& sendOption, int& code);
