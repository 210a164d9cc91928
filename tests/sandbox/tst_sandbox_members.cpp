/*
 * Exercises a sandbox server's members endpoints over HTTP: key fetching, sign-up with phone
 * confirmation, request signatures, login links, adding funds and the update check. initTestCase
 * starts one TSandboxFixture on a SQLite file inside a temporary directory. It then creates one
 * TTestClient on the fixture's port, and every test function shares both, so accounts, codes and
 * balances left by one test are still there in later ones. Members and Body post form fields built
 * with the sandbox's members constant and return the answer as parsed JSON or as raw text.
 * LoginCode builds the code parameter that the login link and the billing form take.
 */
#include "testclient.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

class TstSandboxMembers : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Started in initTestCase; tests read its server, its options and lastLog, where the text of
    // the SMS the sandbox would send ends up.
    TSandboxFixture m_sandbox;
    // Created only after the sandbox has started, because it needs the server's port.
    std::unique_ptr<TTestClient> m_client;

    // Posts to /members/api/<name>. An empty constant means the sandbox's own, so passing a
    // different one makes a request the server should reject.
    QJsonObject Members(const std::string& name, const TFields& fields,
                        const QString& constant = QString()) {
        const auto res = m_client->Post(
            "/members/api/" + name,
            TTestClient::MembersBody(fields, constant.isEmpty() ? m_sandbox.options.membersConstant
                                                                : constant));
        // A failed request gives an empty object, so a later value() lookup reads as false, 0 or
        // an empty string.
        return res ? ParseObject(res->body) : QJsonObject();
    }

    // Like Members, but always uses the sandbox constant and returns the raw body, so tests can
    // compare the exact JSON text. It returns an empty string when the request fails.
    std::string Body(const std::string& name, const TFields& fields) {
        const auto res =
            m_client->Post("/members/api/" + name,
                           TTestClient::MembersBody(fields, m_sandbox.options.membersConstant));
        return res ? res->body : std::string();
    }

    // The login link: login, MD5 of the password's ASCII form and the target, in
    // Base64 with a line break after every 76 characters.
    static std::string LoginCode(const QString& login, const QString& password,
                                 const QString& target) {
        // Hex MD5 of the password's Latin-1 bytes.
        const QString md5 = QString::fromLatin1(
            QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
        QByteArray code = (login + ":" + md5 + ":" + target).toUtf8().toBase64();
        // The first break goes at 76, and each later one is 78 further on, because every inserted
        // "\r\n" adds two bytes. For a 200-byte code, breaks go at 76 and then 154, with the size
        // growing to 204, and the loop stops at 232.
        for (qsizetype i = 76; i < code.size(); i += 78)
            code.insert(i, "\r\n");
        // The Base64 text, breaks included, is passed through TTestClient::Encode before it goes
        // into a URL or a form body.
        return TTestClient::Encode(QString::fromLatin1(code));
    }

private Q_SLOTS:
    // The database file lives in the temporary directory and goes away with it when the test
    // object is destroyed.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_sandbox.Start(m_dir.filePath("members.sqlite")));
        m_client = std::make_unique<TTestClient>(m_sandbox.server.Port());
    }

    // Expected statuses: 0 for success, 3 for a wrong password or an unknown login, 2 for a login
    // with a "<", which cannot sit in the XML request as it is. The second row checks that logins
    // are matched without regard to case.
    void getKeys_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("demo") << "demo@velura.example"
                              << "demo1234" << 0;
        QTest::newRow("login in other case") << "Demo@Velura.example"
                                             << "demo1234" << 0;
        QTest::newRow("wrong password") << "demo@velura.example"
                                        << "demo12345" << 3;
        QTest::newRow("unknown login") << "nobody@velura.example"
                                       << "demo1234" << 3;
        QTest::newRow("login breaks the xml") << "a<b"
                                              << "demo1234" << 2;
    }
    void getKeys() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(int, status);
        // The client keeps the keys of the last fetch. These checks require a failed fetch to
        // leave both keys empty even after an earlier row succeeded, and a good one to give a
        // 32-character public key.
        QCOMPARE(m_client->FetchKeys(login, password), status);
        QCOMPARE(m_client->publicKey.size(), status == 0 ? 32 : 0);
        QCOMPARE(m_client->privateKey.isEmpty(), status != 0);
    }

    // The XML endpoint serves the key request only. Any other operation must be answered with
    // status 1 and no public key.
    void getKeysRefusesOtherOperations() {
        const QString xml = "<?xml version=\"1.0\"?><SMS><operations><operation>BALANCE"
                            "</operation></operations></SMS>";
        const auto res = m_client->Post("/members/sms/xml.php", "XML=" + TTestClient::Encode(xml));
        QVERIFY(res);
        QVERIFY(res->body.find("<STATUS>1</STATUS>") != std::string::npos);
        QVERIFY(res->body.find("PUBLICKEY") == std::string::npos);
    }

    // Sign-up, the code "sent by SMS", confirmation, and the new account's keys.
    void registrationFlow() {
        // The "+" in the address checks that the value survives encoding through every later
        // request.
        const QString email = "new+user@velura.example";
        const TFields form = {{"email", email},
                              {"lang", "en"},
                              {"name", "New User"},
                              {"password", "secret77"},
                              {"phone", "380671119900"}};
        QCOMPARE(Body("registration", form), std::string(R"({"result":true})"));
        // The sandbox records the SMS it would send, so the phone number must show up in lastLog.
        QVERIFY(m_sandbox.lastLog.contains("380671119900"));
        QCOMPARE(Body("isconfirmed", {{"email", email}, {"lang", "en"}}),
                 std::string(R"({"result":false})"));

        // The control endpoint reveals the pending code, so the test can act as the phone's owner.
        const auto res =
            m_client->Get("/control/confirmation-code?login=" + TTestClient::Encode(email));
        QVERIFY(res);
        const QString code = ParseObject(res->body).value("code").toString();
        QCOMPARE(code, m_sandbox.server.LastConfirmationCode(email));
        QCOMPARE(code.size(), 6);

        // Goes through Members rather than Body, so that both an error answer and a failed request
        // read as false.
        QVERIFY(!Members("confirmphone", {{"code", "000000x"}, {"email", email}, {"lang", "en"}})
                     .value("result")
                     .toBool());
        QCOMPARE(Body("confirmphone", {{"code", code}, {"email", email}, {"lang", "en"}}),
                 std::string(R"({"result":true})"));
        QCOMPARE(Body("isconfirmed", {{"email", email}, {"lang", "en"}}),
                 std::string(R"({"result":true})"));
        // Keys can be fetched only now, with the password given at sign-up.
        QCOMPARE(m_client->FetchKeys(email, "secret77"), 0);

        QCOMPARE(Body("sendconfirmphone", {{"email", email}, {"lang", "en"}}),
                 std::string(R"({"result":true})"));
        // Asking again sends a fresh code; here the server's record is looked up by the phone
        // number rather than by the e-mail.
        QVERIFY(m_sandbox.lastLog.contains(m_sandbox.server.LastConfirmationCode("380671119900")));
    }

    // Each row breaks one field. The answer's error_code is an object keyed by the field's name.
    // The "taken" rows rely on the demo account the sandbox already holds. Every other row uses
    // its own e-mail and phone, so no row collides with another.
    void registrationErrors_data() {
        QTest::addColumn<TFields>("form");
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("code");
        const auto form = [](const QString& email, const QString& name, const QString& password,
                             const QString& phone) {
            return TFields{{"email", email},
                           {"lang", "en"},
                           {"name", name},
                           {"password", password},
                           {"phone", phone}};
        };
        QTest::newRow("e-mail taken")
            << form("demo@velura.example", "Ann", "secret77", "380671119901") << "email" << -1;
        QTest::newRow("phone taken")
            << form("a1@velura.example", "Ann", "secret77", "380501234567") << "phone" << -2;
        QTest::newRow("short name")
            << form("a2@velura.example", "A", "secret77", "380671119902") << "name" << -4;
        QTest::newRow("no name") << form("a3@velura.example", "", "secret77", "380671119903")
                                 << "name" << -10;
        QTest::newRow("no e-mail") << form("", "Ann", "secret77", "380671119904") << "email" << -11;
        QTest::newRow("no phone") << form("a4@velura.example", "Ann", "secret77", "") << "phone"
                                  << -12;
        QTest::newRow("no password")
            << form("a5@velura.example", "Ann", "", "380671119905") << "password" << -13;
        QTest::newRow("short password")
            << form("a6@velura.example", "Ann", "abc", "380671119906") << "password" << -15;
        QTest::newRow("bad e-mail")
            << form("a7@velura", "Ann", "secret77", "380671119907") << "email" << -16;
    }
    void registrationErrors() {
        QFETCH(TFields, form);
        QFETCH(QString, member);
        QFETCH(int, code);
        const QJsonObject answer = Members("registration", form);
        QCOMPARE(answer.value("result").toBool(), false);
        QCOMPARE(answer.value("error_code").toObject().value(member).toInt(), code);
    }

    // A request built with the wrong constant must get error_code -20. detectcountry needs no
    // fields and answers with a country code.
    void signatureChecked() {
        QCOMPARE(Members("isconfirmed", {{"email", "demo@velura.example"}, {"lang", "en"}},
                         "another-one!")
                     .value("error_code")
                     .toInt(),
                 -20);
        QCOMPARE(Members("detectcountry", {}).value("country").toString(), QString("UA"));
        // Values may also come unencoded, "+" and all.
        const QString email = "demo@velura.example";
        // Sent without encoding and with "&&" between pairs. cs is the MD5 of each name followed
        // by its value, in name order, then the members constant.
        const std::string raw =
            "email=" + email.toStdString() + "&&lang=en&&cs=" +
            TTestClient::Md5("email" + email + "langen" + m_sandbox.options.membersConstant)
                .toStdString();
        const auto res = m_client->Post("/members/api/isconfirmed", raw);
        QVERIFY(res);
        QCOMPARE(res->body, std::string(R"({"result":true})"));
    }

    // Each row gives a target page and a text that must appear in the answer. An unknown page gets
    // 404 and echoes its path; a wrong password gets 403.
    void loginLink_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contains");
        QTest::newRow("billing") << "demo1234"
                                 << "sms/billing/" << 200 << "name=\"amount\"";
        QTest::newRow("billing with sum") << "demo1234"
                                          << "sms/billing?sum=12.5" << 200 << "value=\"12.5\"";
        QTest::newRow("statistics") << "demo1234"
                                    << "sms/stat.php" << 200 << "Customers";
        QTest::newRow("senders") << "demo1234"
                                 << "sms/senders/" << 200 << "Shop";
        QTest::newRow("support") << "demo1234"
                                 << "sms/support/" << 200 << "Support";
        QTest::newRow("unknown page") << "demo1234"
                                      << "sms/nothing" << 404 << "sms/nothing";
        QTest::newRow("wrong password") << "demo"
                                        << "sms/billing/" << 403 << "not valid";
    }
    void loginLink() {
        QFETCH(QString, password);
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QString, contains);
        const auto res = m_client->Get("/members/login.php?code=" +
                                       LoginCode("demo@velura.example", password, target));
        QVERIFY(res);
        QCOMPARE(res->status, status);
        // On failure the whole body is printed, to show what the page held instead.
        QVERIFY2(QString::fromStdString(res->body).contains(contains), res->body.c_str());
    }

    void garbageLoginLink() {
        // None of these strings makes a valid login code, whether because it is empty, not Base64
        // at all, or Base64 of something else. Each must get 403.
        for (const std::string code : {"", "%%%", "bm90IGEgbGluaw==", "AAAA"}) {
            const auto res = m_client->Get("/members/login.php?code=" + code);
            QVERIFY(res);
            QCOMPARE(res->status, 403);
        }
    }

    void addFunds() {
        // Sets the balance first, so the sum does not depend on earlier tests: 10 + 5.5 shows as
        // 15.50, with two decimals.
        QVERIFY(m_sandbox.server.SetBalance("demo@velura.example", 10));
        const std::string code = LoginCode("demo@velura.example", "demo1234", "sms/billing/");
        auto res = m_client->Post("/members/billing/add", "code=" + code + "&amount=5.5");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        QVERIFY2(res->body.find("Balance: 15.50") != std::string::npos, res->body.c_str());
        // A negative amount must be refused with 400.
        res = m_client->Post("/members/billing/add", "code=" + code + "&amount=-1");
        QCOMPARE(res->status, 400);
    }

    void updatePageAndDownload() {
        auto res = m_client->Get("/newversioncheck.php?soft=sms&auto=yes");
        QVERIFY(res);
        // The version text sits between the BEGIN and END markers.
        QVERIFY(res->body.find("VELURAVERSIONBEGIN") < res->body.find("VELURAVERSIONEND"));
        res = m_client->Get("/d/smsapp.exe");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        QVERIFY(!res->body.empty());

        // A second server with its own options, on its own port, shows that updateVersion is what
        // the page reports. It stops when it goes out of scope at the end of the function.
        TSandboxServer other;
        TSandboxOptions options;
        options.updateVersion = "6.11";
        QVERIFY(other.Start(options));
        TTestClient client(other.Port());
        res = client.Get("/newversioncheck.php?soft=sms&auto=yes");
        QVERIFY(res);
        QVERIFY(res->body.find("VELURAVERSIONBEGIN6.11VELURAVERSIONEND") != std::string::npos);
    }
};

// Runs the tests without a GUI. The moc include is needed because the class with Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TstSandboxMembers)
#include "tst_sandbox_members.moc"
