/*
 * Serves the sandbox's account endpoints: the XML key request, the signed JSON members calls
 * (sign-up, confirmation check, code resend, phone confirmation), and the HTML pages reached
 * through a base64 login link, including the add-funds form. Each public method decodes its form,
 * checks the caller's credential (password, signature or link hash), then opens a TSession (read
 * or write) before querying accounts. The helpers in the anonymous namespace build the three
 * answer formats: the SMS/RESPONSE XML, compact JSON with result/error_code, and one HTML page.
 * The billing page embeds the original link code in its form, so AddFunds can check the same
 * credential again.
 */
#include "sandbox/delivery.h"
#include "sandbox/sandboxservice.h"
#include "sandbox/signing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// STATUS values of the key request.
enum TKeyStatus { ksOk = 0, ksUnknownOperation = 1, ksMalformed = 2, ksWrongLogin = 3 };

// Members-site error codes beyond the sign-up dialog's own table.
constexpr int kWrongPhone = -14;
constexpr int kWrongCode = -18;
constexpr int kUnknownAccount = -19;
constexpr int kBadSignature = -20;
// What a sign-up answers when the account could not be stored.
constexpr int kServiceError = -9;

// PUBLICKEY and PRIVATEKEY are written only when a public key is given, so error answers carry
// STATUS alone.
QByteArray KeysAnswer(int status, const QString& publicKey = {}, const QString& privateKey = {}) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("SMS"));
    xml.writeStartElement(QStringLiteral("RESPONSE"));
    xml.writeTextElement(QStringLiteral("STATUS"), QString::number(status));
    if (!publicKey.isEmpty()) {
        xml.writeTextElement(QStringLiteral("PUBLICKEY"), publicKey);
        xml.writeTextElement(QStringLiteral("PRIVATEKEY"), privateKey);
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray Json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The code may be a single number or an object of per-field codes, as registration sends.
QByteArray MembersError(const QJsonValue& code) {
    return Json(
        QJsonObject{{QStringLiteral("result"), false}, {QStringLiteral("error_code"), code}});
}

// The form holds raw bytes; they are read as UTF-8, and an absent field comes back as an empty
// QString.
QString Field(const TFormFields& form, std::string_view name) {
    const std::string_view v = FieldOf(form, name);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// Base64 as the client writes it: line breaks every 76 characters, and a "+" that a
// form decoder may already have turned into a blank.
std::optional<QByteArray> DecodeBase64Text(QString text) {
    // Breaks are dropped first, so each 76-character line joins into one run; then every blank
    // becomes "+", so "ab c=" decodes as "ab+c=".
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    text.replace(QLatin1Char(' '), QLatin1Char('+'));
    auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Any character outside the alphabet aborts decoding, so the caller sees nullopt rather than
    // partial bytes.
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// Only the title is escaped here; the body goes in as given, so every caller escapes its own
// inserted values. %1 appears twice, in the title tag and the heading.
TPage HtmlPage(int status, const QString& title, const QString& body) {
    TPage page;
    page.status = status;
    page.body = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1 - "
                               "Velura SMS sandbox</title></head><body><h1>%1</h1>%2"
                               "<p><small>Velura SMS sandbox: no real messages are sent and no "
                               "real money is taken.</small></p></body></html>")
                    .arg(title.toHtmlEscaped(), body)
                    .toUtf8();
    return page;
}

} // namespace

// Answers the key request, where the form's XML field carries an operation, a username and a
// base64 password.
QByteArray TSandboxService::GetKeys(const TFormFields& form) {
    const auto it = form.find("XML");
    if (it == form.end())
        return KeysAnswer(ksMalformed);
    QXmlStreamReader xml(QByteArray::fromStdString(it->second));
    QString operation, username, password;
    // Elements are matched by name at any depth, so a repeated element overwrites the earlier
    // value.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("operation"))
            operation = xml.readElementText();
        else if (name == QLatin1String("username"))
            username = xml.readElementText();
        else if (name == QLatin1String("password"))
            password = xml.readElementText();
    }
    // A parse error counts as malformed even when some fields were already read.
    if (xml.hasError())
        return KeysAnswer(ksMalformed);
    if (operation.trimmed() != QLatin1String("GETKEYS"))
        return KeysAnswer(ksUnknownOperation);
    const auto plain = DecodeBase64Text(password);
    // The read session is opened before the account lookup and stays open until the answer is
    // built.
    const TSession session(*this, TSession::TAccess::Read);
    const auto account = AccountByLogin(username.trimmed());
    // Bad base64, an unknown login and a rejected password all give the same status 3, so the
    // answer does not show which one failed.
    if (!plain || !account || !CheckPassword(account->id, QString::fromUtf8(*plain)))
        return KeysAnswer(ksWrongLogin);
    return KeysAnswer(ksOk, account->publicKey, account->privateKey);
}

// Every call must carry cs, the signature over the form with the configured constant; the
// comparison lowercases the sent value, so an uppercase hex signature still matches.
QByteArray TSandboxService::MembersApi(std::string_view name, std::string_view body) {
    const TFormFields form = DecodeMembersBody(body);
    const std::string expected =
        MembersSignature(form, m_options.membersConstant.toUtf8().toStdString());
    if (QByteArray::fromStdString(std::string(FieldOf(form, "cs"))).toLower() !=
        QByteArray::fromStdString(expected))
        return MembersError(kBadSignature);

    // detectcountry needs a valid signature but no account and no session.
    if (name == "detectcountry")
        return Json(QJsonObject{{QStringLiteral("country"), m_options.country}});

    const QString email = Field(form, "email").trimmed();
    // Only isconfirmed reads; every other name takes a write session, including sendconfirmphone
    // and confirmphone, which change the stored code.
    const TSession session(*this, name == "isconfirmed" ? TSession::TAccess::Read
                                                        : TSession::TAccess::Write);
    if (name == "registration") {
        const QString fullName = Field(form, "name").trimmed();
        const QString phone = Field(form, "phone").trimmed();
        const QString password = Field(form, "password");
        // Errors are collected for all fields before answering, so one reply can carry, for
        // example, {"email":-1,"password":-15} for a taken address and a five-character password.
        QJsonObject errors;
        static const QRegularExpression emailPattern(
            QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[A-Za-z]{2,}$"));
        // An optional "+" then 7 to 17 digits; "+44 20" fails because of the blank.
        static const QRegularExpression phonePattern(QStringLiteral("^\\+?[0-9]{7,17}$"));
        if (fullName.isEmpty())
            errors.insert(QStringLiteral("name"), -10);
        else if (fullName.size() < 2)
            errors.insert(QStringLiteral("name"), -4);
        if (email.isEmpty())
            errors.insert(QStringLiteral("email"), -11);
        else if (!emailPattern.match(email).hasMatch())
            errors.insert(QStringLiteral("email"), -16);
        else if (AccountByLogin(email))
            errors.insert(QStringLiteral("email"), -1);
        if (phone.isEmpty()) {
            errors.insert(QStringLiteral("phone"), -12);
        } else if (!phonePattern.match(phone).hasMatch()) {
            errors.insert(QStringLiteral("phone"), kWrongPhone);
        } else {
            // Phone uniqueness is checked only once the format is valid.
            auto q = Db().Query("SELECT 1 FROM accounts WHERE phone = ?");
            q.Bind(1, phone);
            if (q.Next())
                errors.insert(QStringLiteral("phone"), -2);
        }
        if (password.isEmpty())
            errors.insert(QStringLiteral("password"), -13);
        else if (password.size() < 6)
            errors.insert(QStringLiteral("password"), -15);
        if (!errors.isEmpty())
            return MembersError(errors);
        const qint64 id =
            CreateAccount(email, password, fullName, phone, Field(form, "lang"), false);
        // An id of 0 means the account was not stored.
        if (id == 0)
            return MembersError(kServiceError);
        // A new account starts with a trial balance so it can send at once.
        Db().Query("UPDATE accounts SET balance = ? WHERE id = ?")
            .Bind(1, 10 * kMicro)
            .Bind(2, id)
            .Exec();
        // The code is created only after the account exists, because it is stored against the new
        // id.
        NewConfirmationCode(id, email, phone);
        return Json(QJsonObject{{QStringLiteral("result"), true}});
    }

    // Every name below registration works on an existing login, and an unknown email gets error
    // -19 before any name is checked.
    auto q = Db().Query("SELECT id, phone, confirmed, confirm_code FROM accounts WHERE login = ?");
    q.Bind(1, email);
    if (!q.Next())
        return MembersError(kUnknownAccount);
    const qint64 id = q.Int(0);
    const QString phone = q.Text(1);
    const bool confirmed = q.Int(2) != 0;
    const QString code = q.Text(3);
    if (name == "isconfirmed")
        return Json(QJsonObject{{QStringLiteral("result"), confirmed}});
    if (name == "sendconfirmphone") {
        NewConfirmationCode(id, email, phone);
        return Json(QJsonObject{{QStringLiteral("result"), true}});
    }
    // confirmphone
    const QString given = Field(form, "code").trimmed();
    if (given.isEmpty())
        return MembersError(-17);
    // An empty stored code never matches, so a cleared code cannot be confirmed again with an
    // empty guess.
    if (code.isEmpty() || given != code)
        return MembersError(kWrongCode);
    // Clearing confirm_code makes the used code useless afterwards.
    Db().Query("UPDATE accounts SET confirmed = 1, confirm_code = '' WHERE id = ?")
        .Bind(1, id)
        .Exec();
    return Json(QJsonObject{{QStringLiteral("result"), true}});
}

// The link code decodes to "login:hash:target"; for "ann:x1:sms/billing?sum=5" the login is ann,
// the hash x1 and the target sms/billing?sum=5.
TPage TSandboxService::LoginPage(std::string_view code) {
    const auto decoded = DecodeBase64Text(QString::fromLatin1(code.data(), qsizetype(code.size())));
    const QString text = decoded ? QString::fromUtf8(*decoded) : QString();
    const qsizetype first = text.indexOf(QLatin1Char(':'));
    // Both colons are required; the target is everything after the second, so it may itself
    // contain colons.
    const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char(':'), first + 1);
    const TPage refused = HtmlPage(403, QStringLiteral("Login failed"),
                                   QStringLiteral("<p>This login link is not valid.</p>"));
    if (second < 0)
        return refused;
    const QString login = text.left(first);
    const QString hash = text.mid(first + 1, second - first - 1);
    const QString target = text.mid(second + 1);

    const TSession session(*this, TSession::TAccess::Read);
    const auto account = AccountByLogin(login);
    // A missing account and a rejected hash give the same 403 page.
    if (!account || !CheckLinkHash(account->id, hash))
        return refused;
    const QString who = QStringLiteral("<p>Account: %1</p>").arg(login.toHtmlEscaped());
    const QString balance = QStringLiteral("<p>Balance: %1 %2</p>")
                                .arg(MoneyValue(account->balance, 2), 0, 'f', 2)
                                .arg(account->currency);
    // The path is the target up to "?", and the rest is parsed as the query, so sum=5 above is
    // read as a query item.
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    const QUrlQuery query(target.section(QLatin1Char('?'), 1));

    // Shows the 50 newest campaigns, newest first, with the price formatted to two decimals.
    if (path == QLatin1String("sms/billing/stat/") || path == QLatin1String("sms/stat.php")) {
        QString rows;
        auto q = Db().Query("SELECT id, taskname, sender, start_at, price, currency FROM campaigns "
                            "WHERE account_id = ? ORDER BY id DESC LIMIT 50");
        q.Bind(1, account->id);
        while (q.Next()) {
            rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td>"
                                   "<td>%5 %6</td></tr>")
                        .arg(q.Int(0))
                        .arg(q.Text(1).toHtmlEscaped(), q.Text(2).toHtmlEscaped(),
                             ServiceDate(q.Int(3)))
                        .arg(MoneyValue(q.Int(4), 2), 0, 'f', 2)
                        .arg(q.Text(5));
        }
        return HtmlPage(200, QStringLiteral("Statistics"),
                        who + balance +
                            QStringLiteral("<table border=\"1\"><tr><th>Id</th><th>Name</th>"
                                           "<th>Sender</th><th>Start (UTC)</th><th>Price</th>"
                                           "</tr>%1</table>")
                                .arg(rows));
    }
    // Any path starting with sms/billing that is not the statistics page lands here; the sum query
    // item only pre-fills the amount box.
    if (path.startsWith(QLatin1String("sms/billing"))) {
        const QString sum = query.queryItemValue(QStringLiteral("sum"));
        return HtmlPage(
            200, QStringLiteral("Billing"),
            who + balance +
                QStringLiteral("<form method=\"post\" action=\"/members/billing/add\">"
                               "<input type=\"hidden\" name=\"code\" value=\"%1\">"
                               "<label>Add funds (%2): <input name=\"amount\" value=\"%3\">"
                               "</label> <button type=\"submit\">Add</button></form>")
                    .arg(QString::fromLatin1(code.data(), qsizetype(code.size())).toHtmlEscaped(),
                         account->currency, sum.toHtmlEscaped()));
    }
    if (path == QLatin1String("sms/senders/")) {
        QString items;
        auto q = Db().Query("SELECT DISTINCT sender FROM campaigns WHERE account_id = ? "
                            "ORDER BY sender");
        q.Bind(1, account->id);
        // Each sender used in a campaign is listed once, always marked approved.
        while (q.Next())
            items += QStringLiteral("<li>%1 (approved)</li>").arg(q.Text(0).toHtmlEscaped());
        return HtmlPage(200, QStringLiteral("Sender names"),
                        who + QStringLiteral("<ul>%1</ul>").arg(items));
    }
    if (path == QLatin1String("sms/support/")) {
        return HtmlPage(200, QStringLiteral("Support"),
                        who + QStringLiteral("<p>The sandbox has no support desk; its README "
                                             "explains every answer it gives.</p>"));
    }
    return HtmlPage(404, QStringLiteral("Page not found"),
                    who + QStringLiteral("<p>No page %1.</p>").arg(target.toHtmlEscaped()));
}

// Takes the form from the billing page, checks its embedded link code as LoginPage does, and adds
// the amount to the balance.
TPage TSandboxService::AddFunds(const TFormFields& form) {
    const std::string_view code = FieldOf(form, "code");
    const auto decoded = DecodeBase64Text(QString::fromLatin1(code.data(), qsizetype(code.size())));
    const QString text = decoded ? QString::fromUtf8(*decoded) : QString();
    // Split gives at least three parts for "login:hash:target"; parts.at(1) is read only once the
    // size check has let an account through.
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok = false;
    const double amount =
        Field(form, "amount").trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    const TSession session(*this, TSession::TAccess::Write);
    const auto account = parts.size() >= 3 ? AccountByLogin(parts.at(0)) : std::nullopt;
    if (!account || !CheckLinkHash(account->id, parts.at(1)))
        return HtmlPage(403, QStringLiteral("Login failed"),
                        QStringLiteral("<p>This login link is not valid.</p>"));
    // Zero, negative, unparsable and above-100000 amounts are refused after the login check, so a
    // bad link is reported before a bad amount.
    if (!ok || amount <= 0 || amount > 100000)
        return HtmlPage(400, QStringLiteral("Billing"),
                        QStringLiteral("<p>Enter an amount between 0 and 100000.</p>"));
    // The cast truncates toward zero, so any fraction finer than one kMicro step is dropped.
    const TMicro added = TMicro(amount * double(kMicro));
    Db().Query("UPDATE accounts SET balance = balance + ? WHERE id = ?")
        .Bind(1, added)
        .Bind(2, account->id)
        .Exec();
    // The balance shown is the one read before the update plus the added sum, not a new read from
    // the database.
    return HtmlPage(200, QStringLiteral("Billing"),
                    QStringLiteral("<p>Added %1 %2. Balance: %3 %2</p>")
                        .arg(amount, 0, 'f', 2)
                        .arg(account->currency)
                        .arg(MoneyValue(account->balance + added, 2), 0, 'f', 2));
}
