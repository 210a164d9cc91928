#pragma once

#include "service/api3_key.h"

// Price of sending text to phones, with one personal value per phone line.
class TAPI3CheckCampaignPriceGroup : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_Sender MEMBER m_strSender)
    Q_PROPERTY(QString SMS_Text MEMBER m_strText)
    Q_PROPERTY(QStringList SMS_Phones MEMBER m_strPhones)
    Q_PROPERTY(QStringList SMS_Personal MEMBER m_strPersonal)
public:
    TAPI3CheckCampaignPriceGroup(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strSender = QStringLiteral("Info");
    QString m_strText;
    QStringList m_strPhones;
    QStringList m_strPersonal;

protected:
    QString GetActionName() const override { return QStringLiteral("checkCampaignPriceGroup"); }
    TFormLines GetParams() const override;
};

bool StartAPI3CheckCampaignPriceGroup(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& sender, const QString& text,
                                      const QStringList& phones, const QStringList& personal,
                                      int& code);
bool CallAPI3CheckCampaignPriceGroup(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& sender, const QString& text,
                                     const QStringList& phones, const QStringList& personal,
                                     int& code);
