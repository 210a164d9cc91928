#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The members site's small JSON interface: account creation, phone
// confirmation, country detection. Every request is one form POST signed with
// "cs"; answers arrive on the UI thread, and never after the context object
// is gone.

struct TMembersParam {
    QString name;
    QString value;
};

// MD5 (lower-case hex) of the sorted name+value texts followed by the constant.
QString MembersSignature(const QList<TMembersParam>& params, const QString& constant);

// The form body: the fields in the given order, "cs" last. Values are
// percent-encoded, so an "&" or "=" in an e-mail or password cannot change the
// request; fields are joined by "&&" as the members site has always read them.
QByteArray MembersBody(const QList<TMembersParam>& params, const QString& constant);

// Language code of the interface language: "ru", "it" or "en".
QString MembersLangCode();
// The sign-up dialog's mapping of a language name, compared exactly.
QString DialogLangCode(const QString& language);

using TMembersHandler = std::function<void(const QString& answer)>;

// Posts to a members-site path; any failure (connection, TLS, HTTP status,
// time-out) hands an empty answer to the handler.
void PostMembers(const QString& path, const QByteArray& body, QObject* context,
                 TMembersHandler handler);

void StartRegistration(const QString& name, const QString& email, const QString& phone,
                       const QString& password, const QString& lang, QObject* context,
                       TMembersHandler handler);
void StartActivate(const QString& email, const QString& code, const QString& lang, QObject* context,
                   TMembersHandler handler);
void StartSendConfirm(const QString& email, const QString& lang, QObject* context,
                      TMembersHandler handler);
void StartIsConfirmed(const QString& login, const QString& lang, QObject* context,
                      TMembersHandler handler);
void StartDetectCountry(QObject* context, TMembersHandler handler);

// Success tests, as the members site writes its answers.
bool RegistrationSucceeded(const QString& answer);  // {"result":true}
bool ResultIsTrue(const QString& answer);           // "result":true
bool PhoneCountsAsConfirmed(const QString& answer); // not {"result":false}

QStringList ParseRegErrors(const QString& answer);
QString ParseCountry(const QString& answer);

class QWidget;
// After a successful account request: when login and password are set and the
// phone is not yet known as confirmed, asks the members site; an unconfirmed
// phone opens the confirmation dialog over owner. done runs when the check has
// ended (also when there was nothing to check).
void CheckPhoneConfirmation(QWidget* owner, std::function<void()> done);
