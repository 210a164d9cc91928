/*
 * Builds the addPhoneToAddressBook action in one of two shapes. A phone text with a line break is
 * split into lines and sent, with the variables split alike, as one "data" parameter from
 * PhonesToJSON, while a single phone goes as phone and variables fields. Both shapes read the
 * answer with ParsePhoneID and keep its text as the id. The list overload joins items with CR LF
 * before taking the same path.
 */
#include "service/actions/api3_addphonetoaddressbook.h"

#include "service/formencoding.h"

#include <QRegularExpression>

namespace {

// The text of a line list: every line followed by CR LF.
QString LinesText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// The lines of a text broken at CR LF, CR or LF; a final line break ends the last
// line instead of starting an empty one.
QStringList TextLines(const QString& text) {
    // "a\r\nb\nc\r\n" gives "a", "b", "c"; an empty text gives no lines at all.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool HasLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

TServiceAction<QString> AddPhoneToAddressBookAction(const QString& idAddressBook,
                                                    const QString& phone,
                                                    const QString& variables) {
    if (HasLineBreak(phone))
        return {{QStringLiteral("addPhoneToAddressBook"),
                 {{QStringLiteral("idAddressBook"), idAddressBook},
                  KeyParam(),
                  SumParam(),
                  {QStringLiteral("data"), PhonesToJSON(TextLines(phone), TextLines(variables))}}},
                [](const QByteArray& answer, QString& id) {
                    const TAnswer decoded = ParsePhoneID(QString::fromUtf8(answer));
                    id = decoded.text;
                    return decoded;
                }};
    return {{QStringLiteral("addPhoneToAddressBook"),
             {{QStringLiteral("idAddressBook"), idAddressBook},
              KeyParam(),
              {QStringLiteral("phone"), phone},
              SumParam(),
              {QStringLiteral("variables"), variables}}},
            [](const QByteArray& answer, QString& id) {
                const TAnswer decoded = ParsePhoneID(QString::fromUtf8(answer));
                id = decoded.text;
                return decoded;
            }};
}

TServiceAction<QString> AddPhoneToAddressBookAction(const QString& idAddressBook,
                                                    const QStringList& phones,
                                                    const QStringList& variables) {
    // Each item gets CR LF, so even a one-phone list has a line break and takes the multi-line
    // shape; an empty list sends an empty phone.
    return AddPhoneToAddressBookAction(idAddressBook, LinesText(phones), LinesText(variables));
}
