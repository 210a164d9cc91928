#pragma once

#include "service/api3_key.h"

// Detailed price of sending text to phones with the chosen send types.
class TAPI3CheckCampaignPriceGroupExt : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_Sender MEMBER m_strSender)
    Q_PROPERTY(QString SMS_Text MEMBER m_strText)
    Q_PROPERTY(QStringList SMS_Phones MEMBER m_strPhones)
    Q_PROPERTY(QStringList SMS_Personal MEMBER m_strPersonal)
    Q_PROPERTY(QString SMS_Lang MEMBER m_strLang)
    Q_PROPERTY(QString SMS_SendOption MEMBER m_strSendOption)
public:
    TAPI3CheckCampaignPriceGroupExt(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strSender = QStringLiteral("Info");
    QString m_strText;
    QStringList m_strPhones;
    QStringList m_strPersonal;
    QString m_strLang;
    QString m_strSendOption;

protected:
    QString GetActionName() const override { return QStringLiteral("checkCampaignPriceGroupExt"); }
    TFormLines GetParams() const override;
};

bool StartAPI3CheckCampaignPriceGroupExt(const QString& publicKey, const QString& privateKey,
                                         QObject* context, TRequestHandler handler,
                                         const QString& sender, const QString& text,
                                         const QStringList& phones, const QStringList& personal,
                                         const QString& sendOption, const QString& lang, int& code);
bool CallAPI3CheckCampaignPriceGroupExt(const QString& login, const QString& password,
                                        QObject* context, TRequestHandler handler,
                                        const QString& sender, const QString& text,
                                        const QStringList& phones, const QStringList& personal,
                                        const QString& sendOption, const QString& lang, int& code);
