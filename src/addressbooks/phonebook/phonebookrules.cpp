#include "phonebookrules.h"

#include "veluralng.h"

bool IsValidBookPhone(const QString& phone) {
    if (phone.size() < 10 || phone.size() > 14)
        return false;
    if ((phone[0] < u'0' || phone[0] > u'9') && phone[0] != u'+')
        return false;
    for (qsizetype i = 1; i < phone.size(); ++i) {
        if (phone[i] < u'0' || phone[i] > u'9')
            return false;
    }
    return true;
}

QString VariableColumnCaption(int k) {
    return QStringLiteral("%%1%").arg(k + 1);
}

QStringList BookRowFields(const QString& row) {
    QStringList fields = row.split(u';');
    if (fields.size() > 1 && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

QString OnlineBookText(const QString& name) {
    return name + u' ' +
           LangString(QStringLiteral("PhoneBook"), QStringLiteral("OnlineMark"),
                      QStringLiteral("(Online)"));
}

void TPhoneBookResult::BookUploaded(const QString& name) {
    for (qsizetype i = 0; i < books.size(); ++i)
        if (books.at(i) == name && !booksOnline.at(i)) {
            books[i] = OnlineBookText(name);
            booksOnline[i] = true;
        }
    if (bookName == name && !bookOnline) {
        bookName = OnlineBookText(name);
        bookOnline = true;
    }
}
