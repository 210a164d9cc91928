/*
 * Checks the phone-number reader against a fixed table of numbers as they are written in several
 * countries, and against libphonenumber over thousands of generated digit strings. The reader
 * returns a form (international, convertible from national, impossible or not a number), the E.164
 * text and a problem code. The problem texts and region names are also checked.
 */
#include "numbering/nationalnumbers.h"

#include <QRandomGenerator>
#include <QTest>

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

// These declarations let the two enums serve as QTest column types in addColumn and QFETCH.
Q_DECLARE_METATYPE(TNumberForm)
Q_DECLARE_METATYPE(TNumberProblem)

class TstNationalNumbers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Numbers as they are written at home in each country, with the country's
    // trunk prefix, an international prefix (00, 810) or already international.
    void readings_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<TNumberForm>("form");
        QTest::addColumn<QString>("international");
        QTest::addColumn<TNumberProblem>("problem");
        const auto convert = TNumberForm::Convertible;
        const auto keep = TNumberForm::International;
        const auto none = TNumberProblem::None;
        // Columns: default region, typed text, expected form, E.164 result (empty when nothing can
        // be made), and why it failed.
        QTest::newRow("UA mobile") << "UA"
                                   << "067 123 45 67" << convert << "+380671234567" << none;
        // Digits that already start with the country code are taken as international even without
        // a plus.
        QTest::newRow("UA written whole") << "UA"
                                          << "380671234567" << keep << "+380671234567" << none;
        // An international prefix (00 or 810) followed by a foreign number converts to that
        // country, not the default one.
        QTest::newRow("UA international prefix")
            << "UA"
            << "0044 20 3239 7742" << convert << "+442032397742" << none;
        QTest::newRow("UA too short")
            << "UA"
            << "067 123 45" << TNumberForm::Impossible << "" << TNumberProblem::TooShort;
        QTest::newRow("RU trunk 8") << "RU"
                                    << "8 (916) 123-45-67" << convert << "+79161234567" << none;
        QTest::newRow("RU prefix 810")
            << "RU"
            << "810 44 20 3239 7742" << convert << "+442032397742" << none;
        QTest::newRow("RU with plus") << "RU"
                                      << "+7 916 123-45-67" << keep << "+79161234567" << none;
        QTest::newRow("KZ trunk 8") << "KZ"
                                    << "8 701 123 4567" << convert << "+77011234567" << none;
        QTest::newRow("PL no trunk") << "PL"
                                     << "601 234 567" << convert << "+48601234567" << none;
        QTest::newRow("DE mobile") << "DE"
                                   << "0151 23456789" << convert << "+4915123456789" << none;
        QTest::newRow("PL too long")
            << "PL"
            << "601 234 567 8901" << TNumberForm::Impossible << "" << TNumberProblem::TooLong;
        QTest::newRow("GB London") << "GB"
                                   << "020 3239 7742" << convert << "+442032397742" << none;
        // The range kept for drama: the length fits, no number is assigned.
        QTest::newRow("GB unassigned range")
            << "GB"
            << "07700 900123" << TNumberForm::Impossible << "" << TNumberProblem::NotInUse;
        QTest::newRow("GB from abroad, plus")
            << "UA"
            << "+44 20 3239 7742" << keep << "+442032397742" << none;
        // With no default region, only a number that carries its own known calling code can be
        // read; national digits fail as UnknownCountry.
        QTest::newRow("unknown calling code") << ""
                                              << "+999 123 456 789" << TNumberForm::Impossible << ""
                                              << TNumberProblem::UnknownCountry;
        QTest::newRow("no default country, national")
            << ""
            << "067 123 45 67" << TNumberForm::Impossible << "" << TNumberProblem::UnknownCountry;
        // Letters and empty input give NotANumber with no problem code, unlike valid digits that
        // fail a length or range rule.
        QTest::newRow("letters") << "UA"
                                 << "067-CALL-NOW" << TNumberForm::NotANumber << "" << none;
        QTest::newRow("empty") << "UA"
                               << "" << TNumberForm::NotANumber << "" << none;
    }
    void readings() {
        QFETCH(QString, region);
        QFETCH(QString, typed);
        QFETCH(TNumberForm, form);
        QFETCH(QString, international);
        QFETCH(TNumberProblem, problem);
        // ReadNumber is the one-shot path; readerAgreesWithTheParser covers TNumberReader, which
        // is built once per region.
        const TNumberReading reading = ReadNumber(typed, region);
        QCOMPARE(reading.form, form);
        QCOMPARE(reading.international, international);
        QCOMPARE(reading.problem, problem);
    }

    // The reader's short path and its verdicts kept per prefix against the
    // numbering plans' own parser, over numbers of every length near the
    // countries' own, written both ways: the same form and number each time.
    void readerAgreesWithTheParser() {
        using i18n::phonenumbers::PhoneNumber;
        using i18n::phonenumbers::PhoneNumberUtil;
        const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
        // The lambda returns empty when libphonenumber cannot parse the text or judges the number
        // invalid; otherwise it returns the E.164 text.
        const auto e164 = [&util](const std::string& text, const std::string& region) {
            PhoneNumber number;
            if (util.Parse(text, region, &number) != PhoneNumberUtil::NO_PARSING_ERROR ||
                !util.IsValidNumber(number))
                return QString();
            std::string out;
            util.Format(number, PhoneNumberUtil::E164, &out);
            return QString::fromStdString(out);
        };
        // The fixed seed makes every run check the same 18000 strings, 3000 for each of the six
        // regions, so a failure can be repeated.
        QRandomGenerator random(20261214);
        const QStringList prefixes{"0",  "8",    "38067", "38044", "7916", "7701", "48", "49151",
                                   "44", "4420", "1",     "1212",  "86",   "0044", "810"};
        for (const QString region : {"UA", "RU", "KZ", "PL", "DE", "GB"}) {
            TNumberReader reader(region);
            for (int i = 0; i < 3000; ++i) {
                // Each string starts with a trunk prefix, an international prefix or a known
                // country code, and is filled with random digits up to a total of 8 to 15 digits.
                QString digits = prefixes.at(random.bounded(prefixes.size()));
                const int length = 8 + random.bounded(8);
                while (digits.size() < length)
                    digits.append(QChar(u'0' + random.bounded(10)));
                const TNumberReading reading = reader.Read(digits);
                // "ZZ" is libphonenumber's unknown region, so with the plus added only a leading
                // country code can make the string valid.
                const QString asInternational = e164('+' + digits.toStdString(), "ZZ");
                const QString asNational = e164(digits.toStdString(), region.toStdString());
                // The international reading takes precedence: digits valid as international are
                // expected as International, otherwise as Convertible if valid in the region,
                // otherwise as Impossible with an empty result.
                const QString expected = !asInternational.isEmpty() ? asInternational : asNational;
                const TNumberForm form = !asInternational.isEmpty() ? TNumberForm::International
                                         : !asNational.isEmpty()    ? TNumberForm::Convertible
                                                                    : TNumberForm::Impossible;
                // The failure message shows the region, the digits and what the reader produced.
                QVERIFY2(reading.form == form && reading.international == expected,
                         qPrintable(region + ' ' + digits + ": " + reading.international));
            }
        }
    }

    void problemsInWords() {
        // The reading keeps the region it was judged in, so the message can name that country.
        const TNumberReading shortOne = ReadNumber(u"067 123 45", QStringLiteral("UA"));
        QCOMPARE(shortOne.region, QStringLiteral("UA"));
        QCOMPARE(NumberProblemText(shortOne.problem, RegionName(shortOne.region)),
                 QStringLiteral("too short for Ukraine"));
        QCOMPARE(RegionName(QStringLiteral("GB")), QStringLiteral("United Kingdom"));
        // No problem yields an empty text, whatever the country.
        QCOMPARE(NumberProblemText(TNumberProblem::None, QStringLiteral("Ukraine")), QString());
    }
};

QTEST_GUILESS_MAIN(TstNationalNumbers)
#include "tst_nationalnumbers.moc"
