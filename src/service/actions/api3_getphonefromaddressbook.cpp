/*
 * Builds getPhoneFromAddressBook with both ids optional. The third form field is true only when
 * idPhone is empty, so a single-phone request is not treated as a list. ParsePhoneList fills the
 * rows.
 */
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
