/*
 * Checks the sign-up field rules, the phone input filter, the calling-code table with its
 * examples, and the error-code texts. Each is tested against table rows that mark where a limit
 * lies.
 */
#include "core/countrycodes.h"
#include "account/registrationrules.h"
#include "testhome.h"

#include <QTest>

class TstRegistrationRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void fields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        // Names are judged after trimming: three letters pass, and two fail however much padding
        // surrounds them.
        QTest::newRow("name of 3") << "name"
                                   << " Ann " << true;
        QTest::newRow("name of 2 padded") << "name"
                                          << "  Al  " << false;
        QTest::newRow("mail") << "email"
                              << "jo.doe-1@mail.example.com" << true;
        // The address's last label must be letters only, more than one and at most 63 of them: one
        // letter, 64 letters or a digit fail.
        QTest::newRow("mail one-letter end") << "email"
                                             << "jo@mail.c" << false;
        QTest::newRow("mail seven-letter end") << "email"
                                               << "jo@mail.example" << true;
        QTest::newRow("mail eleven-letter end") << "email"
                                                << "jo@studio.photography" << true;
        QTest::newRow("mail 63-letter end") << "email"
                                            << "jo@mail." + QString(63, u'z') << true;
        QTest::newRow("mail 64-letter end") << "email"
                                            << "jo@mail." + QString(64, u'z') << false;
        QTest::newRow("mail digits in end") << "email"
                                            << "jo@mail.c0m" << false;
        QTest::newRow("mail no at") << "email"
                                    << "jo.mail.com" << false;
        QTest::newRow("mail blank") << "email"
                                    << "     " << false;
        // A 5000-letter name before the at sign, with no dot after it, fails.
        QTest::newRow("mail long name") << "email" << QString(5000, u'a') + "@b" << false;
        // Passwords need six characters, and blanks alone do not count even when there are seven.
        QTest::newRow("password 6") << "password"
                                    << "abc123" << true;
        QTest::newRow("password 5") << "password"
                                    << "abc12" << false;
        QTest::newRow("password blanks") << "password"
                                         << "       " << false;
        QTest::newRow("phone UA") << "phone"
                                  << "380 (50) 123-45-67" << true;
        // A one-digit calling code followed by enough digits passes, as a three-digit one does.
        QTest::newRow("phone one-digit code") << "phone"
                                              << "1 201 555 0123" << true;
        QTest::newRow("phone too short") << "phone"
                                         << "380 12" << false;
        // Ten digits starting with a code no country uses fail, even though the length would do.
        QTest::newRow("phone unknown code") << "phone"
                                            << "0000000000" << false;
        QTest::newRow("phone blank") << "phone"
                                     << "        " << false;
    }
    void fields() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, valid);
        bool result = false;
        if (field == "name")
            result = IsValidFullName(value);
        else if (field == "email")
            result = IsValidEmail(value);
        else if (field == "password")
            result = IsValidRegPassword(value);
        else
            result = IsValidRegPhone(value);
        QCOMPARE(result, valid);
    }

    void phoneFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The filter keeps digits, spaces, brackets and hyphens, drops the plus, and stops at 14
        // digits.
        QTest::newRow("plus removed") << "+380 (50)-1"
                                      << "380 (50)-1";
        QTest::newRow("15th digit dropped") << "123456789012345"
                                            << "12345678901234";
        // Only ASCII digits count: letters and an Arabic-Indic digit are dropped.
        QTest::newRow("letters and other digits") << "1a٣2"
                                                  << "12";
    }
    void phoneFilter() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(FilterPhoneInput(typed), kept);
        // Before sending, the separators the filter kept are stripped, leaving digits only.
        QCOMPARE(StripPhoneSeparators("380 (50) 12-3"), "38050123");
    }

    void everyCountryCallingCodeIsKnown() {
        // Reads the country table; requiring more than 200 rows guards against an empty or cut
        // table.
        const QList<TCountryRow> rows = ReadCountryCodes();
        QVERIFY(rows.size() > 200);
        // Each row's calling code must pass the phone rule, and the row's country code is shown on
        // failure.
        for (const TCountryRow& row : rows)
            QVERIFY2(IsKnownCallingCode(row.calling), qPrintable(row.code));
        // The example joins the calling code with a digit pattern; an unknown country gives an
        // empty text.
        QCOMPARE(PhoneExample(rows, "UA"), "380 50 123 4567");
        QCOMPARE(PhoneExample(rows, "XX"), QString());
        // A row with empty fields falls back to the digits 11 22 33 44 55 after its calling code.
        QCOMPARE(PhoneExample({{"ZZ", "44", "", "Z", ""}}, "ZZ"), "44 11 22 33 44 55");
    }

    void errorTexts_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("known") << "-1"
                               << "Such e-mail already exist";
        // A code missing from the table, or one that is not a number, gets the generic message.
        QTest::newRow("not in table") << "-3"
                                      << "An unknown error has occurred. Contact your support";
        QTest::newRow("not a number") << "x"
                                      << "An unknown error has occurred. Contact your support";
    }
    void errorTexts() {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(RegistrationErrorText(code), text);
    }
};

QTEST_GUILESS_MAIN(TstRegistrationRules)
#include "tst_registrationrules.moc"
