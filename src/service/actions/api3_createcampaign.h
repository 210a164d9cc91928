#pragma once

#include "service/api3_key.h"

// Sends text to an address book. The short form leaves time, batches, lifetime,
// control number and send option at their defaults.
class TAPI3CreateCampaign : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_Sender MEMBER m_strSender)
    Q_PROPERTY(QString SMS_Text MEMBER m_strText)
    Q_PROPERTY(QString SMS_ListID MEMBER m_strListID)
    Q_PROPERTY(QString SMS_Datetime MEMBER m_strDatetime)
    Q_PROPERTY(QString SMS_Batch MEMBER m_strBatch)
    Q_PROPERTY(QString SMS_BatchInterval MEMBER m_strBatchInterval)
    Q_PROPERTY(QString SMS_SmsLifetime MEMBER m_strSmsLifetime)
    Q_PROPERTY(QString SMS_ControlPhone MEMBER m_strControlPhone)
    Q_PROPERTY(QString SMS_SendOption MEMBER m_SendOption)
public:
    TAPI3CreateCampaign(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strSender = QStringLiteral("Info");
    QString m_strText;
    QString m_strListID;
    QString m_strDatetime;
    QString m_strBatch = QStringLiteral("0");
    QString m_strBatchInterval = QStringLiteral("0");
    QString m_strSmsLifetime = QStringLiteral("0");
    QString m_strControlPhone;
    QString m_SendOption = QStringLiteral("{}");

protected:
    QString GetActionName() const override { return QStringLiteral("createCampaign"); }
    TFormLines GetParams() const override;
};

bool StartAPI3CreateCampaign(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& sender, const QString& listId,
                             const QString& text, int& code);
bool CallAPI3CreateCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& sender, const QString& listId,
                            const QString& text, int& code);
bool StartAPI3CreateCampaign(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& sender, const QString& listId,
                             const QString& text, const QString& datetime, const QString& batch,
                             const QString& batchInterval, const QString& lifetime,
                             const QString& controlPhone, const QString& sendOption, int& code);
bool CallAPI3CreateCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& sender, const QString& listId,
                            const QString& text, const QString& datetime, const QString& batch,
                            const QString& batchInterval, const QString& lifetime,
                            const QString& controlPhone, const QString& sendOption, int& code);
