#include "service/actions/api3_delphonefromaddressbook.h"

TServiceAction<bool> DelPhoneFromAddressBookAction(const QString& idAddressBook,
                                                   const QString& idPhone) {
    return {{QStringLiteral("delPhoneFromAddressBook"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("idAddressBook"), idAddressBook},
              {QStringLiteral("idPhone"), idPhone, TAPI3Param::SentIfNotEmpty}}},
            [](const QByteArray& answer, bool& made) {
                const TAnswer decoded = ParseSuccessful(QString::fromUtf8(answer));
                made = decoded.text == QLatin1String("true");
                return decoded;
            }};
}

bool StartAPI3DelPhoneFromAddressBook(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& idAddressBook, const QString& idPhone,
                                      int& code) {
    return StartForm(DelPhoneFromAddressBookAction(idAddressBook, idPhone).form,
                     {publicKey, privateKey}, context, std::move(handler), code);
}

bool CallAPI3DelPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code) {
    return CallForm(DelPhoneFromAddressBookAction(idAddressBook, idPhone).form, login, password,
                    context, std::move(handler), code);
}
