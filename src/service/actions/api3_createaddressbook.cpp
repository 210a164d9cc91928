/*
 * Builds the addAddressbook action, naming the book after the local time down to milliseconds when
 * no name is given, and keeps the text of the parsed book id.
 */
#include "service/actions/api3_createaddressbook.h"

#include <QDateTime>

TServiceAction<QString> CreateAddressBookAction(const QString& name, const QString& description) {
    const QString named =
        name.isEmpty()
            ? QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd_HH-mm-ss-zzz"))
            : name;
    return {{QStringLiteral("addAddressbook"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("name"), named},
              {QStringLiteral("description"), description}}},
            [](const QByteArray& answer, QString& id) {
                const TAnswer decoded = ParseAddressBookID(QString::fromUtf8(answer));
                id = decoded.text;
                return decoded;
            }};
}
