#include "service/actions/api3_getaddressbook.h"

TServiceAction<TPhoneBookList> GetAddressBookAction(const QString& idAddressBook) {
    return {{QStringLiteral("getAddressbook"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("idAddressBook"), idAddressBook, TAPI3Param::SentIfNotEmpty}},
             true},
            ParseAddressBooks};
}

bool CallAPI3GetAddressBook(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& idAddressBook, int& code) {
    return CallForm(GetAddressBookAction(idAddressBook).form, login, password, context,
                    std::move(handler), code);
}

bool CallAPI3GetAddressBook(const QString& login, const QString& password, QObject* context,
                            TBytesHandler handler, const QString& idAddressBook, int& code) {
    return CallForm(GetAddressBookAction(idAddressBook).form, login, password, context,
                    std::move(handler), code);
}
