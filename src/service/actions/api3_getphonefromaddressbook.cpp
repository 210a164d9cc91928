#include "service/actions/api3_getphonefromaddressbook.h"

TServiceAction<TPhoneList> GetPhoneFromAddressBookAction(const QString& idAddressBook,
                                                         const QString& idPhone) {
    return {
        {QStringLiteral("getPhoneFromAddressBook"),
         {KeyParam(),
          SumParam(),
          {QStringLiteral("idAddressBook"), idAddressBook, TAPI3Param::SentIfNotEmpty},
          {QStringLiteral("idPhone"), idPhone, TAPI3Param::SentIfNotEmpty}},
         idPhone.isEmpty()},
        [](const QByteArray& answer, TPhoneList& rows) { return ParsePhoneList(answer, rows); }};
}

bool CallAPI3GetPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code) {
    return CallForm(GetPhoneFromAddressBookAction(idAddressBook, idPhone).form, login, password,
                    context, std::move(handler), code);
}

bool CallAPI3GetPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TBytesHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code) {
    return CallForm(GetPhoneFromAddressBookAction(idAddressBook, idPhone).form, login, password,
                    context, std::move(handler), code);
}
