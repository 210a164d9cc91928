#pragma once

#include "service/api3_key.h"

// Price of sending text to an address book.
class TAPI3CheckCampaignPrice : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_Sender MEMBER m_strSender)
    Q_PROPERTY(QString SMS_Text MEMBER m_strText)
    Q_PROPERTY(QString SMS_ListID MEMBER m_strListID)
public:
    TAPI3CheckCampaignPrice(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strSender = QStringLiteral("Info");
    QString m_strText;
    QString m_strListID;

protected:
    QString GetActionName() const override { return QStringLiteral("checkCampaignPrice"); }
    TFormLines GetParams() const override;
};

bool StartAPI3CheckCampaignPrice(const QString& publicKey, const QString& privateKey,
                                 QObject* context, TRequestHandler handler, const QString& sender,
                                 const QString& text, const QString& listId, int& code);
bool CallAPI3CheckCampaignPrice(const QString& login, const QString& password, QObject* context,
                                TRequestHandler handler, const QString& sender, const QString& text,
                                const QString& listId, int& code);
