/*
 * Builds getAddressbook. An empty idAddressBook is left out, which asks for every book, and the
 * third form field is true as for the other list requests here.
 */
#include "service/actions/api3_getaddressbook.h"

TServiceAction<TPhoneBookList> GetAddressBookAction(const QString& idAddressBook) {
    return {{QStringLiteral("getAddressbook"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("idAddressBook"), idAddressBook, TAPI3Param::SentIfNotEmpty}},
             true},
            ParseAddressBooks};
}
