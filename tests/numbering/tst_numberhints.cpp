/*
 * Tests the numbering hints: reading pasted phone lists against a default region, turning the
 * results into messages, offering rewrites for an address book, and doing that last read on a
 * worker. Summary flattens a TNumberHints into one comparable string. The lists test checks four
 * things: a line-by-line read and a read of the same lines joined by '\n' agree;
 * WithInternationalForms changes exactly the convertible lines; the written result has nothing
 * left to convert. The book tests check that rewrites which would repeat a phone are withheld, and
 * that TBookHintReads releases its phones before delivering and delivers only the latest request.
 */
#include "core/countrycodes.h"
#include "numbering/hints/numberhints.h"

#include <QTest>

namespace {

// "line>international ...|line:reason ...|countries" of a list's hints.
QString Summary(const TNumberHints& hints, const TNumberHintsFor& hintsFor = {}) {
    QStringList convertible, impossible;
    for (qsizetype k = 0; k < hints.convertible.size(); ++k)
        convertible.append(QString::number(hints.convertible.at(k)) + u'>' +
                           hints.international.at(k));
    for (const TNumberImpossible& number : hints.impossible)
        impossible.append(QString::number(number.line) + u':' + number.reason);
    // The three parts are always joined by '|', so an empty part leaves two bars side by side; the
    // "empty list" row expects just "||", which means CountryCountsText gives nothing there too.
    return convertible.join(u' ') + u'|' + impossible.join(u' ') + u'|' +
           CountryCountsText(hints, hintsFor);
}

} // namespace

class TstNumberHints : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lists as people paste them, read through the numbering module.
    void lists_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("summary");
        QTest::newRow("UA mixed")
            << "UA" << QStringList{"067 123 45 67",   "+380671234567", "",
                                   "Clients (book)",  "067 123 45",    " 0044 20 3239 7742 ",
                                   "+999 123 456 789"}
            << "0>+380671234567 5>+442032397742|4:too short for Ukraine "
               "6:no country has this calling code|Ukraine 2 · United "
               "Kingdom 1";
        // In Russia the national form starts with the trunk prefix 8, and "810" is read as an exit
        // prefix followed by the calling code 44.
        QTest::newRow("RU trunk 8")
            << "RU" << QStringList{"8 (916) 123-45-67", "+7 916 123 45 67", "810 44 20 3239 7742"}
            << "0>+79161234567 2>+442032397742||Russia 2 · United "
               "Kingdom 1";
        // With KZ as the default, "8 (916) …" still becomes +7916… and is counted as Russia, so
        // the country comes from the number itself and not from the default region.
        QTest::newRow("KZ shares +7") << "KZ" << QStringList{"8 701 123 45 67", "8 (916) 123-45-67"}
                                      << "0>+77011234567 1>+79161234567||Kazakhstan 1 · Russia 1";
        // "601 234" is refused as a number not in use, not as too short; the reason text depends
        // on the country's rules.
        QTest::newRow("PL") << "PL" << QStringList{"601 234 567", "601 234"}
                            << "0>+48601234567|1:not a number in use in Poland|Poland 1";
        QTest::newRow("DE") << "DE" << QStringList{"0151 23456789", "030 1234567"}
                            << "0>+4915123456789 1>+49301234567||Germany 2";
        QTest::newRow("GB") << "GB" << QStringList{"07400 123456", "020 3239 7742"}
                            << "0>+447400123456 1>+442032397742||United Kingdom 2";
        // Nothing here is convertible, but the country counts are still made. Like every row, the
        // expected count string lists the larger count first.
        QTest::newRow("all international")
            << "UA" << QStringList{"+380671234567", "+48601234567", "+380501234567"}
            << "||Ukraine 2 · Poland 1";
        QTest::newRow("empty list") << "UA" << QStringList{} << "||";
        // With no default region a national number cannot be placed, so it gets the same reason as
        // an unknown calling code, and only the international line is counted.
        QTest::newRow("no default country") << "" << QStringList{"+380671234567", "067 123 45 67"}
                                            << "|1:no country has this calling code|Ukraine 1";
    }
    void lists() {
        QFETCH(QString, region);
        QFETCH(QStringList, lines);
        QFETCH(QString, summary);
        // The three parts of TNumberHintsFor are used across these tests as: reading on or off
        // (offReadsNothing), the default region, and a table of country names
        // (countryNamesOfTheInterface).
        const TNumberHints hints = ReadNumberHints(lines, {true, region, {}});
        QVERIFY2(hints.read, "the numbering module did not load");
        QCOMPARE(Summary(hints), summary);
        // Exactly the convertible lines change, each to its international form.
        const QString text = lines.join(u'\n');
        // A read of the joined text must report the same convertible indices, which means text
        // lines are numbered exactly like list entries.
        QCOMPARE(ReadTextHints(text, {true, region, {}}).hints.convertible, hints.convertible);
        // An empty list is kept as it is, because splitting an empty string on '\n' yields one
        // empty element and the size comparison below would fail.
        const QStringList written =
            lines.isEmpty() ? lines : WithInternationalForms(text, hints).split(u'\n');
        QCOMPARE(written.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(written.at(i) != lines.at(i), hints.convertible.contains(i));
        // Writing is idempotent: once the international forms are in, a second read finds nothing
        // left to convert.
        QVERIFY(ReadNumberHints(written, {true, region, {}}).convertible.isEmpty());
    }

    void offReadsNothing() {
        // false in the first field turns reading off, so even an impossible line ("067 123")
        // yields no hints.
        const TNumberHints hints = ReadNumberHints({"067 123 45 67", "067 123"}, {false, "UA", {}});
        QVERIFY(!hints.read);
        QVERIFY(hints.convertible.isEmpty() && hints.impossible.isEmpty());
        QVERIFY(hints.countries.isEmpty());
    }

    void texts() {
        // Two national numbers and one that is too short. The expected messages use the singular
        // or plural by count and show only the first example, followed by an ellipsis.
        const TNumberTextHints read =
            ReadTextHints("067 123 45 67\n050 123 45 67\n067 123 45", {true, "UA", {}});
        QCOMPARE(read.national,
                 "2 numbers are written the national way: 067 123 45 67 → +380671234567 …");
        QCOMPARE(read.writeInternational, "Write 2 numbers in international form");
        QCOMPARE(read.impossible, "1 number cannot exist: 067 123 45 (too short for Ukraine)");
        // Text that is already international gives empty national and impossible messages.
        const TNumberTextHints none = ReadTextHints("+380671234567", {true, "UA", {}});
        QVERIFY(none.national.isEmpty() && none.impossible.isEmpty());
    }

    // Reasons and counts name countries as the interface's reader knows them;
    // one the table lacks keeps its English name.
    void countryNamesOfTheInterface() {
        // The table gives UA a name of its own, used both in the reason and in the count. Poland
        // is missing from the table, so it stays in English.
        const TNumberHintsFor hintsFor{true, "UA", {{"UA", "Украина"}}};
        const TNumberHints hints =
            ReadNumberHints({"067 123 45 67", "067 123 45", "+48601234567"}, hintsFor);
        QCOMPARE(Summary(hints, hintsFor),
                 "0>+380671234567|1:too short for Украина|Poland 1 · Украина 1");
        // CountryNamesIn is keyed by a language's English name; the test expects the Russian and
        // Ukrainian tables to give the same UA name and the English table "Ukraine".
        QCOMPARE(CountryNamesIn("Russian").value("UA"), "Украина");
        QCOMPARE(CountryNamesIn("Ukrainian").value("UA"), "Украина");
        QCOMPARE(CountryNamesIn("English").value("UA"), "Ukraine");
    }

    // A book is offered only the rewrites that make no repeat of its phones.
    void bookRewrites() {
        // Rows 1 and 2 are the same number written two ways, and row 4 is the national form of row
        // 3. Rewriting any of rows 1, 2 or 4 would leave two identical phones, so only row 0 is
        // offered.
        const TBookNumberHints read = ReadBookNumberHints(
            {"067 123 45 67", "380501112233", "050 111 22 33", "+380931112233", "093 111 22 33"},
            {true, "UA", {}});
        QCOMPARE(read.rewrites.size(), 1);
        QCOMPARE(read.rewrites.first().row, 0);
        QCOMPARE(read.rewrites.first().international, "+380671234567");
        QCOMPARE(read.writeInternational, "Write 1 number in international form");
    }

    // A view's own phones read later: the worker lets them go before the
    // hints come (so the view writes them without copying them all), the
    // hints are those of a read in place, and of two requests only the
    // latest's come back.
    void bookRewritesLater() {
        const TNumberHintsFor hintsFor{true, "UA", {}};
        // Row 0 has a leading space and rows 1 and 2 are the same number, so the expected rewrites
        // are rows 0 and 3: two in all.
        QStringList phones{" 067 123 45 67", "380501112233", "050 111 22 33", "093 111 22 33"};
        QObject owner;
        TBookHintReads reads;
        // Counts the release callbacks; one is expected for each Start.
        int released = 0;
        bool letGo = false;
        QList<TBookNumberHints> done;
        // Each read lets go before its release: after the last one, none holds them.
        const auto release = [&] {
            // At the second release, isDetached is true only when no other QList shares the
            // phones' data, which means neither read still holds a copy.
            if (++released == 2)
                letGo = phones.isDetached();
        };
        const auto take = [&](TBookNumberHints read) { done.append(std::move(read)); };
        // Two requests back to back: the first is superseded, so only one take is expected, while
        // both still release.
        reads.Start(&owner, phones, hintsFor, release, take);
        reads.Start(&owner, phones, hintsFor, release, take);
        // QTRY_COMPARE runs the event loop until the condition holds, which lets queued callbacks
        // from the workers arrive.
        QTRY_COMPARE(released, 2);
        QTRY_COMPARE(done.size(), 1);
        // Waiting for the pool and then flushing queued events gives a late delivery from the
        // superseded request its chance to appear, so the count of one is final.
        LongJobPool()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(done.size(), 1);
        QVERIFY(letGo);
        // The same read done in place on this thread is the reference for the rewrites and the
        // national message.
        const TBookNumberHints inPlace = ReadBookNumberHints(phones, hintsFor);
        QCOMPARE(done.first().rewrites.size(), 2);
        QCOMPARE(done.first().rewrites.size(), inPlace.rewrites.size());
        for (qsizetype k = 0; k < inPlace.rewrites.size(); ++k) {
            QCOMPARE(done.first().rewrites.at(k).row, inPlace.rewrites.at(k).row);
            QCOMPARE(done.first().rewrites.at(k).phone, inPlace.rewrites.at(k).phone);
            QCOMPARE(done.first().rewrites.at(k).international,
                     inPlace.rewrites.at(k).international);
        }
        // A rewrite keeps the phone exactly as stored, leading space included, not a trimmed copy.
        QCOMPARE(done.first().rewrites.first().phone, " 067 123 45 67");
        QCOMPARE(done.first().national, inPlace.national);
    }
};

// Builds a QCoreApplication-based main, whose event loop the queued deliveries of
// bookRewritesLater need.
QTEST_GUILESS_MAIN(TstNumberHints)
#include "tst_numberhints.moc"
