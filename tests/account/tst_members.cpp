/*
 * Checks the pure helpers of the account requests: request bodies with their signature, language
 * codes, and how answer texts are read. The scratch home gives the language setting a fresh store.
 */
#include "account/members.h"
#include "core/settings.h"
#include "testhome.h"

#include <QTest>

class TstMembers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    // Bodies keep the given order and percent-encode each non-alphanumeric character, dots
    // included. They join pairs with a double ampersand and end with cs.
    void bodies_data() {
        QTest::addColumn<QList<TMembersParam>>("params");
        QTest::addColumn<QByteArray>("body");
        // Signatures computed independently over the sorted name+value texts.
        QTest::newRow("registration, values encoded, signed plain")
            << QList<TMembersParam>{{"email", "a+b&c@x.com"},
                                    {"lang", "en"},
                                    {"name", "Jo Doe"},
                                    {"password", "p=w&1"},
                                    {"phone", "380501234567"}}
            << QByteArray("email=a%2Bb%26c%40x%2Ecom&&lang=en&&name=Jo%20Doe&&password=p%3Dw%261"
                          "&&phone=380501234567&&cs=56229d357a240a6f83183f1a0122f40d");
        QTest::newRow("confirmphone")
            << QList<TMembersParam>{{"code", "12345"}, {"email", "me@x.io"}, {"lang", "ru"}}
            << QByteArray("code=12345&&email=me%40x%2Eio&&lang=ru"
                          "&&cs=1629838b4f1841f395a72f7e83e1244d");
        // With no parameters the body is the signature alone, with no leading separator.
        QTest::newRow("detectcountry: the constant alone")
            << QList<TMembersParam>{} << QByteArray("cs=a904a7ad803b71a68c54d9a5b30e151a");
    }
    void bodies() {
        QFETCH(QList<TMembersParam>, params);
        QFETCH(QByteArray, body);
        // The second argument is the constant that enters every signature.
        QCOMPARE(MembersBody(params, "velura-cs-v1"), body);
    }

    void langCodes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("members");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Russian") << "Russian"
                                 << "ru"
                                 << "ru";
        // An upper-case name still maps for the members code, while the dialog code falls back to
        // en, so the two mappings differ in how they treat case.
        QTest::newRow("upper case from -LNG:") << "RUSSIAN"
                                               << "ru"
                                               << "en";
        QTest::newRow("Italian") << "Italian"
                                 << "it"
                                 << "it";
        // Ukrainian falls back to en in both mappings.
        QTest::newRow("Ukrainian") << "Ukrainian"
                                   << "en"
                                   << "en";
    }
    void langCodes() {
        QFETCH(QString, language);
        QFETCH(QString, members);
        QFETCH(QString, dialog);
        // MembersLangCode reads the language from the settings, while DialogLangCode takes it as
        // an argument.
        Settings().sAppLng = language;
        QCOMPARE(MembersLangCode(), members);
        QCOMPARE(DialogLangCode(language), dialog);
    }

    void answers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("success") << "{\"result\":true}" << QStringList{} << "" << true << true;
        // Error codes are collected as texts in order, whether the answer gives them as numbers or
        // as strings.
        QTest::newRow("error object")
            << "{\"result\":false,\"error_code\":{\"email\":-1,\"phone\":\"-12\"}}"
            << QStringList{"-1", "-12"} << "" << false << true;
        // A false result without errors is the only row here that counts as not confirmed.
        QTest::newRow("not confirmed")
            << "{\"result\":false}" << QStringList{} << "" << false << false;
        QTest::newRow("single error")
            << "{\"error_code\":-16}" << QStringList{"-16"} << "" << false << true;
        QTest::newRow("country") << "{\"country\":\"UA\"}" << QStringList{} << "UA" << false
                                 << true;
        // An empty or non-JSON answer yields nothing and counts as confirmed, so a broken answer
        // does not hold the user at the phone check.
        QTest::newRow("empty answer counts as confirmed")
            << "" << QStringList{} << "" << false << true;
        QTest::newRow("not json") << "<html>" << QStringList{} << "" << false << true;
    }
    void answers() {
        QFETCH(QString, answer);
        QFETCH(QStringList, errors);
        QFETCH(QString, country);
        QFETCH(bool, registered);
        QFETCH(bool, confirmed);
        QCOMPARE(ParseRegErrors(answer), errors);
        QCOMPARE(ParseCountry(answer), country);
        QCOMPARE(RegistrationSucceeded(answer), registered);
        QCOMPARE(PhoneCountsAsConfirmed(answer), confirmed);
    }
};

QTEST_GUILESS_MAIN(TstMembers)
#include "tst_members.moc"
