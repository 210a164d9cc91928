#pragma once

#include "service/api3_key.h"

// Detailed price of sending text to an address book with the chosen send types.
class TAPI3CheckCampaignPriceExt : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_Sender MEMBER m_strSender)
    Q_PROPERTY(QString SMS_Text MEMBER m_strText)
    Q_PROPERTY(QString SMS_ListID MEMBER m_strListID)
    Q_PROPERTY(QString SMS_Lang MEMBER m_strLang)
    Q_PROPERTY(QString SMS_SendOption MEMBER m_SendOption)
public:
    TAPI3CheckCampaignPriceExt(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strSender = QStringLiteral("Info");
    QString m_strText;
    QString m_strListID;
    QString m_strLang;
    QString m_SendOption = QStringLiteral("0");

protected:
    QString GetActionName() const override { return QStringLiteral("checkCampaignPriceExt"); }
    TFormLines GetParams() const override;
};

bool StartAPI3CheckCampaignPriceExt(const QString& publicKey, const QString& privateKey,
                                    QObject* context, TRequestHandler handler,
                                    const QString& sender, const QString& text,
                                    const QString& listId, const QString& sendOption,
                                    const QString& lang, int& code);
bool CallAPI3CheckCampaignPriceExt(const QString& login, const QString& password, QObject* context,
                                   TRequestHandler handler, const QString& sender,
                                   const QString& text, const QString& listId,
                                   const QString& sendOption, const QString& lang, int& code);
