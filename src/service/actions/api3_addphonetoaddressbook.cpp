#include "service/actions/api3_addphonetoaddressbook.h"

#include "service/apikeys.h"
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

TAPI3AddPhoneToAddressBook::TAPI3AddPhoneToAddressBook(const QString& strPublicKey,
                                                       const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3AddPhoneToAddressBook::GetParams() const {
    if (HasLineBreak(m_strPhone))
        return Lines({{QStringLiteral("idAddressBook"), m_strIDAddressBook},
                      KeyParam(),
                      SumParam(),
                      {QStringLiteral("data"),
                       PhonesToJSON(TextLines(m_strPhone), TextLines(m_strVariables))}});
    return Lines({{QStringLiteral("idAddressBook"), m_strIDAddressBook},
                  KeyParam(),
                  {QStringLiteral("phone"), m_strPhone},
                  SumParam(),
                  {QStringLiteral("variables"), m_strVariables}});
}

bool StartAPI3AddPhoneToAddressBook(const QString& publicKey, const QString& privateKey,
                                    QObject* context, TRequestHandler handler,
                                    const QString& idAddressBook, const QString& phone,
                                    const QString& variables, int& code) {
    auto* request = new TAPI3AddPhoneToAddressBook(publicKey, privateKey);
    request->m_strIDAddressBook = idAddressBook;
    request->m_strPhone = phone;
    request->m_strVariables = variables;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3AddPhoneToAddressBook(const QString& login, const QString& password, QObject* context,
                                   TRequestHandler handler, const QString& idAddressBook,
                                   const QString& phone, const QString& variables, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3AddPhoneToAddressBook(publicKey, privateKey, context, std::move(handler),
                                          idAddressBook, phone, variables, code);
}

bool StartAPI3AddPhoneToAddressBook(const QString& publicKey, const QString& privateKey,
                                    QObject* context, TRequestHandler handler,
                                    const QString& idAddressBook, const QStringList& phones,
                                    const QStringList& variables, int& code) {
    auto* request = new TAPI3AddPhoneToAddressBook(publicKey, privateKey);
    request->m_strIDAddressBook = idAddressBook;
    request->m_strPhone = LinesText(phones);
    request->m_strVariables = LinesText(variables);
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3AddPhoneToAddressBook(const QString& login, const QString& password, QObject* context,
                                   TRequestHandler handler, const QString& idAddressBook,
                                   const QStringList& phones, const QStringList& variables,
                                   int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3AddPhoneToAddressBook(publicKey, privateKey, context, std::move(handler),
                                          idAddressBook, phones, variables, code);
}
