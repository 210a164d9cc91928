/*
 * Builds, signs and posts form requests to the members site and reads its small JSON answers. Each
 * Start function lists its parameters, and Start signs them with the configured constant through
 * MembersBody. PostMembers sends the body and passes the reply text, or an empty string on
 * failure, to the handler. The test and parse helpers read that text, and CheckPhoneConfirmation
 * chains an is-confirmed request with the confirmation dialog and stores the outcome in the
 * settings.
 */
#include "account/members.h"

#include "account/registrationdialog.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "service/formencoding.h"
#include "service/transport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The members site answers in a few hundred bytes; anything far larger is not
// an answer.
constexpr qint64 kMaxAnswerBytes = 1 << 20;
constexpr int kTimeoutMs = 30000;

void Start(const QString& path, const QList<TMembersParam>& params, QObject* context,
           TMembersHandler handler) {
    PostMembers(path, MembersBody(params, Settings().sMembersConstant), context,
                std::move(handler));
}

QJsonObject AnswerObject(const QString& answer) {
    return QJsonDocument::fromJson(answer.toUtf8()).object();
}

QString JsonText(const QJsonValue& value) {
    // Numbers come back with up to 17 significant digits, so an error code of -1 gives "-1" and 3
    // gives "3", as respRegistration compares them.
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays and objects give an empty string.
    return {};
}

} // namespace

QString MembersSignature(const QList<TMembersParam>& params, const QString& constant) {
    QStringList parts;
    // The signature uses the raw values, while the body carries the percent-encoded ones.
    for (const TMembersParam& p : params)
        parts << p.name + p.value;
    // Sorting makes the signature independent of field order: email "a@b" and lang "en" give
    // "emaila@b" and "langen", signed as "emaila@blangen" followed by the constant.
    std::sort(parts.begin(), parts.end());
    return MD5Sum(parts.join(QString()) + constant);
}

QByteArray MembersBody(const QList<TMembersParam>& params, const QString& constant) {
    QStringList fields;
    for (const TMembersParam& p : params)
        fields << p.name + u'=' + EncodeParamValue(p.value);
    // The signature covers only the listed fields, never "cs" itself.
    fields << QStringLiteral("cs=") + MembersSignature(params, constant);
    return fields.join(QStringLiteral("&&")).toLatin1();
}

QString DialogLangCode(const QString& language) {
    if (language == u"Russian")
        return QStringLiteral("ru");
    if (language == u"Italian")
        return QStringLiteral("it");
    return QStringLiteral("en");
}

QString MembersLangCode() {
    // The comparison ignores case, unlike DialogLangCode, and any other language maps to "en".
    const QString upper = Settings().sAppLng.toUpper();
    if (upper == u"RUSSIAN")
        return QStringLiteral("ru");
    if (upper == u"ITALIAN")
        return QStringLiteral("it");
    return QStringLiteral("en");
}

void PostMembers(const QString& path, const QByteArray& body, QObject* context,
                 TMembersHandler handler) {
    THttpExchange exchange;
    exchange.url = ServiceUrl(path);
    exchange.body = body;
    exchange.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    exchange.followRedirects = true;
    exchange.transferTimeoutMs = kTimeoutMs;
    exchange.maxAnswerBytes = kMaxAnswerBytes;
    // A failure of any kind reaches the handler as an empty string, which every success test below
    // reads as failure except PhoneCountsAsConfirmed.
    SendHttp(exchange, context, [handler = std::move(handler)](const THttpOutcome& outcome) {
        handler(outcome.Usable() ? QString::fromUtf8(outcome.bytes) : QString());
    });
}

void StartRegistration(const QString& name, const QString& email, const QString& phone,
                       const QString& password, const QString& lang, QObject* context,
                       TMembersHandler handler) {
    Start(QStringLiteral("/members/api/registration"),
          {{QStringLiteral("email"), email},
           {QStringLiteral("lang"), lang},
           {QStringLiteral("name"), name},
           {QStringLiteral("password"), password},
           {QStringLiteral("phone"), phone}},
          context, std::move(handler));
}

void StartActivate(const QString& email, const QString& code, const QString& lang, QObject* context,
                   TMembersHandler handler) {
    Start(QStringLiteral("/members/api/confirmphone"),
          {{QStringLiteral("code"), code},
           {QStringLiteral("email"), email},
           {QStringLiteral("lang"), lang}},
          context, std::move(handler));
}

void StartSendConfirm(const QString& email, const QString& lang, QObject* context,
                      TMembersHandler handler) {
    Start(QStringLiteral("/members/api/sendconfirmphone"),
          {{QStringLiteral("email"), email}, {QStringLiteral("lang"), lang}}, context,
          std::move(handler));
}

void StartIsConfirmed(const QString& login, const QString& lang, QObject* context,
                      TMembersHandler handler) {
    // The login travels under the "email" name.
    Start(QStringLiteral("/members/api/isconfirmed"),
          {{QStringLiteral("email"), login}, {QStringLiteral("lang"), lang}}, context,
          std::move(handler));
}

void StartDetectCountry(QObject* context, TMembersHandler handler) {
    // With no parameters the body is only "cs=", the MD5 of the constant alone.
    Start(QStringLiteral("/members/api/detectcountry"), {}, context, std::move(handler));
}

bool RegistrationSucceeded(const QString& answer) {
    // These are plain text tests, so spacing such as {"result": true} would not match.
    return answer.contains(QStringLiteral("{\"result\":true}"));
}

bool ResultIsTrue(const QString& answer) {
    return answer.contains(QStringLiteral("\"result\":true"));
}

bool PhoneCountsAsConfirmed(const QString& answer) {
    // An empty answer, as after a failed request, lacks that text and so counts as confirmed.
    return !answer.contains(QStringLiteral("{\"result\":false}"));
}

QStringList ParseRegErrors(const QString& answer) {
    // Text that is not a JSON object parses to an empty object, giving no codes.
    const QJsonObject object = AnswerObject(answer);
    if (!object.contains(QStringLiteral("error_code")))
        return {};
    const QJsonValue codes = object.value(QStringLiteral("error_code"));
    if (!codes.isObject())
        return {JsonText(codes)};
    QStringList list;
    // For an object of codes, its values come in QJsonObject's sorted key order, and the keys
    // themselves are dropped.
    for (const QJsonValue& code : codes.toObject())
        list << JsonText(code);
    return list;
}

QString ParseCountry(const QString& answer) {
    // A missing or non-scalar "country" gives an empty string.
    return JsonText(AnswerObject(answer).value(QStringLiteral("country")));
}

void CheckPhoneConfirmation(QWidget* owner, std::function<void()> done) {
    TSettings& s = Settings();
    // Without a login and password, or once confirmed, nothing is asked, but done still runs so
    // the caller's flow goes on.
    if (s.sName.isEmpty() || s.sPassword.isEmpty() || s.bConfirmed) {
        done();
        return;
    }
    StartIsConfirmed(s.sName.trimmed(), MembersLangCode(), owner,
                     [owner, done = std::move(done)](const QString& answer) {
                         TSettings& settings = Settings();
                         // The answer sets the flag either way. The dialog can then raise it, but
                         // ShowConfirmPhone returns false at once if a sign-up dialog is already
                         // open.
                         settings.bConfirmed = PhoneCountsAsConfirmed(answer);
                         if (!settings.bConfirmed &&
                             ShowConfirmPhone(settings.sName, settings.sAppLng, owner))
                             settings.bConfirmed = true;
                         // This runs after any modal dialog has closed, so done is called once on
                         // this path too.
                         done();
                     });
}
