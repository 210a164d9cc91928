/*
 * Qt Test checks of the Lite messaging rules, each one a free function fed plain values and
 * compared with an exact expected result. Every data slot adds its columns and rows, and the slot
 * of the same name fetches one row at a time, calls the function under test and compares. The rows
 * pin down the order of checks, trimming, repeat handling, cut-off counts, line-break style and
 * edge cases such as empty input, zero counts or a missing value. Only the history migration
 * touches storage, and it works on a settings file in a temporary directory.
 */
#include "core/errortexts.h"
#include "core/settingsstore.h"
#include "messaging/literules.h"
#include "service/sendtypes.h"

#include <QTemporaryDir>
#include <QTest>

class TstLiteRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix the order of the checks: a missing sender is reported before a missing
    // recipient, and that before a missing message. A sender of spaces counts as missing, but a
    // message of one space counts as present.
    void fieldChecks_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("recipientEmpty");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("problem");
        using P = TLiteFieldProblem;
        QTest::newRow("all empty: sender first") << "" << true << "" << int(P::NoFrom);
        QTest::newRow("blank sender") << "  " << false << "Hi" << int(P::NoFrom);
        QTest::newRow("then recipient") << "Shop" << true << "" << int(P::NoTo);
        QTest::newRow("then message") << "Shop" << false << "" << int(P::NoMessage);
        QTest::newRow("a blank message is a message") << "Shop" << false << " " << int(P::None);
    }
    void fieldChecks() {
        QFETCH(QString, sender);
        QFETCH(bool, recipientEmpty);
        QFETCH(QString, message);
        QFETCH(int, problem);
        // The enum result is cast to int so that it can be compared with the int column.
        QCOMPARE(int(CheckLiteFields(sender, recipientEmpty, message)), problem);
    }

    // Inputs are the typed lines, the message and the address-book rows. Outputs are the kept
    // phones, the per-recipient values, the bad line texts with their line numbers, and the count
    // of dropped repeats.
    void recipients_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("book");
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QStringList>("personal");
        QTest::addColumn<QStringList>("invalid");
        QTest::addColumn<QList<qsizetype>>("invalidLines");
        QTest::addColumn<int>("repeats");
        // Outer spaces and inner spaces go, so " +44 20 3239 7742 " becomes "+442032397742" and
        // its second copy is one repeat. The empty line is dropped uncounted, and a message
        // without placeholders gets no values.
        QTest::newRow("trimmed, cleaned, repeats gone, no values")
            << QStringList{" +44 20 3239 7742 ", "", "+442032397742", "380671112233"} << "Hi"
            << QStringList{} << QStringList{"+442032397742", "380671112233"} << QStringList{}
            << QStringList{} << QList<qsizetype>{} << 1;
        // A book row "380671112233;Ann;Kyiv;" gives the value "Ann;Kyiv;", the row without its
        // phone. A number not in the book gets itself as its value.
        QTest::newRow("values from the book, own number where none")
            << QStringList{"380671112233", "380501112244"} << "Hi %1% %2%"
            << QStringList{"380671112233;Ann;Kyiv;"} << QStringList{"380671112233", "380501112244"}
            << QStringList{"Ann;Kyiv;", "380501112244"} << QStringList{} << QList<qsizetype>{} << 0;
        // Lines that are empty once cleaned, such as " " or "-", vanish without being counted as
        // bad.
        QTest::newRow("nothing left")
            << QStringList{" ", "-"} << "Hi %1%" << QStringList{} << QStringList{} << QStringList{}
            << QStringList{} << QList<qsizetype>{} << 0;
        // The phone check of the Pro send list: short numbers, letters and a
        // "+" with too few digits are left out, each line counted with its
        // number (empty lines keep theirs), a repeated bad line too, and never
        // as a repeat; values skip them.
        QTest::newRow("bad lines counted as lines, repeats of valid numbers only")
            << QStringList{"12",      "380671112233", "",         " 12 ",
                           "0671234", "38067abc1234", "+3806711", "380 67 111 22 33"}
            << "Hi %1%" << QStringList{"380671112233;Ann;"} << QStringList{"380671112233"}
            << QStringList{"Ann;"} << QStringList{"12", "12", "0671234", "38067abc1234", "+3806711"}
            << QList<qsizetype>{1, 4, 5, 6, 7} << 1;
    }
    void recipients() {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QFETCH(QStringList, book);
        QFETCH(QStringList, phones);
        QFETCH(QStringList, personal);
        QFETCH(QStringList, invalid);
        QFETCH(QList<qsizetype>, invalidLines);
        QFETCH(int, repeats);
        // phones and personal run in step, one value per kept phone when the message has
        // placeholders.
        const TLiteRecipients out = PrepareLiteRecipients(lines, message, book);
        QCOMPARE(out.phones, phones);
        QCOMPARE(out.personal, personal);
        QCOMPARE(out.left.invalid, invalid);
        QCOMPARE(out.left.invalidLines, invalidLines);
        QCOMPARE(out.left.repeats, repeats);
        // A book row's phone is its text before the first ';'. It is the whole row when there is
        // none, and empty when the row starts with ';'.
        QCOMPARE(BookRowPhones({"1;a;", "2", ";b;"}), (QStringList{"1", "2", ""}));
    }

    // The recipients told are the ones priced; every count of a list is told,
    // even a zero; a long list of bad lines is cut; the service's own
    // warnings follow as it wrote them.
    void groupSummary_data() {
        // priced is the count to show, and list says whether a left-out record is passed or null.
        QTest::addColumn<int>("priced");
        QTest::addColumn<bool>("list");
        QTest::addColumn<QStringList>("invalid");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QString>("summary");
        // The summary lines are joined with "\r\n". In list mode the bad-line count is shown even
        // at zero, and the repeats line always follows.
        QTest::newRow("nothing left out")
            << 3 << true << QStringList{} << QStringList{}
            << "Recipients: 3\r\nLines without a valid number: 0\r\nRepeated numbers dropped: 1";
        QTest::newRow("bad lines named with their numbers")
            << 3 << true << QStringList{"12", "4420323"} << QStringList{}
            << "Recipients: 3\r\nLines without a valid number: 2\r\nLine 2. Wrong number "
               "\"12\".\r\nLine 4. Wrong number \"4420323\".\r\nRepeated numbers dropped: 1";
        // With at most two bad lines named, the rest become "... and 2 more". A 50-character entry
        // is cut to 39 characters plus an ellipsis.
        QTest::newRow("the first ones named, a long one cut")
            << 3 << true << QStringList{QString(50, u'x'), "2", "3", "4"} << QStringList{}
            << "Recipients: 3\r\nLines without a valid number: 4\r\nLine 2. Wrong number \"" +
                   QString(39, u'x') +
                   "\u2026\".\r\nLine 4. Wrong number \"2\".\r\n... and 2 more\r\nRepeated "
                   "numbers dropped: 1";
        // Warnings come after the repeats line, trimmed, with blank ones dropped and any "\n"
        // inside turned into "\r\n".
        QTest::newRow("the service's warnings, a blank one skipped")
            << 2 << true << QStringList{}
            << QStringList{" Invalid phone numbers (1): 38050123 ", "",
                           "1 numbers are in the exceptions\nand will be skipped"}
            << "Recipients: 2\r\nLines without a valid number: 0\r\nRepeated numbers dropped: "
               "1\r\nInvalid phone numbers (1): 38050123\r\n1 numbers are in the "
               "exceptions\r\nand will be skipped";
        // Without a left-out record only the recipient count and the warnings appear.
        QTest::newRow("an online book: the count and the warnings")
            << 7 << false << QStringList{}
            << QStringList{"1 numbers are in the exceptions and will be skipped"}
            << "Recipients: 7\r\n1 numbers are in the exceptions and will be skipped";
    }
    void groupSummary() {
        QFETCH(int, priced);
        QFETCH(bool, list);
        QFETCH(QStringList, invalid);
        QFETCH(QStringList, warnings);
        QFETCH(QString, summary);
        TLiteLeftOut left;
        left.invalid = invalid;
        for (qsizetype i = 0; i < invalid.size(); ++i)
            left.invalidLines.append(2 * i + 2);
        left.repeats = 1;
        // The last argument is the most bad lines named before the rest are summed up as "and N
        // more".
        QCOMPARE(LiteGroupSummary(priced, list ? &left : nullptr, warnings, 2), summary);
    }

    // The count of a price answer, else of its lines, else the prepared one.
    void pricedCount_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<int>("priced");
        // A nonzero SmsCount in the answer wins over everything else.
        QTest::newRow("the answer's count") << 4 << QList<int>{2, 3} << 4;
        // With SmsCount zero, the fifth arguments of the entries are summed: 2 + 3 gives 5.
        QTest::newRow("no count: the lines") << 0 << QList<int>{2, 3} << 5;
        // With no count and no entries, the fallback passed in, 9, is returned.
        QTest::newRow("neither: the prepared count") << 0 << QList<int>{} << 9;
    }
    void pricedCount() {
        QFETCH(int, count);
        QFETCH(QList<int>, lines);
        QFETCH(int, priced);
        TOperatorsList price;
        price.SmsCount = count;
        for (qsizetype i = 0; i < lines.size(); ++i)
            price.New(QStringLiteral("UA"), {}, 1, i, lines.at(i), QStringLiteral("1"));
        QCOMPARE(LitePricedCount(price, 9), priced);
    }

    // The amount is cut toward zero at two decimals, never rounded, and keeps its decimal
    // separator. Trailing zeros are dropped. A result that cuts to zero shows as "0" without a
    // sign, and unparsable text gives ok false, an empty amount and the value -1.
    void balance_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value");
        QTest::newRow("cut, not rounded") << "12.349" << true << "12.34" << 12.34;
        QTest::newRow("comma kept") << "12,349" << true << "12,34" << 12.34;
        QTest::newRow("nines") << "9.999" << true << "9.99" << 9.99;
        QTest::newRow("whole") << "100" << true << "100" << 100.0;
        QTest::newRow("trailing zero") << "12.30" << true << "12.3" << 12.3;
        QTest::newRow("below a cent") << "0.009" << true << "0" << 0.0;
        // -1.239 cuts to -1.23, not -1.24, since the cut goes toward zero.
        QTest::newRow("negative toward zero") << "-1.239" << true << "-1.23" << -1.23;
        QTest::newRow("negative below a cent") << "-0.001" << true << "0" << 0.0;
        QTest::newRow("not a number") << "abc" << false << "" << -1.0;
    }
    void balance() {
        QFETCH(QString, amount);
        QFETCH(bool, ok);
        QFETCH(QString, shown);
        QFETCH(double, value);
        const TLiteBalance balance = CutLiteBalance(amount);
        QCOMPARE(balance.ok, ok);
        QCOMPARE(balance.amount, shown);
        // QCOMPARE on doubles is a fuzzy comparison, so 12.34 parsed and 12.34 written match.
        QCOMPARE(balance.value, value);
    }

    void statusText_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("creditsAfter");
        // Code 0 shows only the credits.
        QTest::newRow("success shows the balance") << 0 << "5 $"
                                                   << "5 $";
        // Code -1 shows the error text followed by the credits and leaves them in place. Any other
        // code shows the error text alone and clears the credits.
        QTest::newRow("shared code keeps the balance") << -1 << "Wrong login/password. 5 $"
                                                       << "5 $";
        QTest::newRow("other code drops it") << 204 << GetErrorText(204, "Busy") << "";
    }
    void statusText() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, creditsAfter);
        // credits is passed in and out; the function may empty it.
        QString credits = QStringLiteral("5 $");
        QCOMPARE(LiteStatusText(code, "Busy", credits), text);
        QCOMPARE(credits, creditsAfter);
    }

    void costText_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("amountShown");
        // The amount is shown only when the price has both a number and a currency. Otherwise the
        // sentence ends "totaled ." with nothing where the amount goes.
        QTest::newRow("price and currency") << "0.42 USD" << true;
        QTest::newRow("price without currency") << "0.42" << false;
        QTest::newRow("no price") << "" << false;
    }
    void costText() {
        QFETCH(QString, price);
        QFETCH(bool, amountShown);
        QCOMPARE(LiteCostText(price).endsWith("totaled ."), !amountShown);
    }

    // Each failure says what happened to the message.
    void failures_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("mayHaveGone");
        QTest::addColumn<QString>("says");
        using S = TLiteSendStep;
        // Each step says what became of the message. A failed price check means nothing went out.
        // A failed send is either a refusal or a lost answer that may still have delivered. A
        // failure after sending, at the records step, warns against sending again.
        QTest::newRow("price") << int(S::Price) << false << "Nothing was sent.";
        QTest::newRow("send refused") << int(S::Send) << false << "The message was not sent";
        QTest::newRow("send answer lost") << int(S::Send) << true << "may have been sent";
        QTest::newRow("records") << int(S::Records) << false << "Do not send the message again.";
    }
    void failures() {
        QFETCH(int, step);
        QFETCH(bool, mayHaveGone);
        QFETCH(QString, says);
        // The engine's text for -2 ends with a full stop of its own.
        const QString text =
            LiteSendFailureText(TLiteSendStep(step), -2, {}, "0.42 USD", mayHaveGone);
        // Every text must carry the error code in the "(Error:-2 Server error)" form whatever the
        // step.
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(text.contains("(Error:-2 Server error)"), qPrintable(text));
    }

    // What the user reads about the list of sent messages names the files and
    // what became of the entries; a "%s" inside a path is no placeholder.
    void sentListTexts_data() {
        // The texts are built in the data slot, so the test slot only checks that each expected
        // part appears.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("says");
        const QString path = "/data/a%sb/ID.txt";
        const QString aside = path + ".damaged-20240501-100000";
        // false means the list could not be read and true means it is damaged. An empty second
        // path means the file was not moved aside.
        QTest::newRow("unread, set aside")
            << LiteSentListUnreadText(false, path, aside)
            << QStringList{"\"" + path + "\" could not be read", "\"" + aside + "\"",
                           "a new list is started"};
        QTest::newRow("damaged, set aside")
            << LiteSentListUnreadText(true, path, aside)
            << QStringList{"\"" + path + "\" is damaged", "entries that could be read are kept",
                           "\"" + aside + "\""};
        QTest::newRow("not set aside")
            << LiteSentListUnreadText(true, path, {})
            << QStringList{"\"" + path + "\"", "left as it is", "kept in this window"};
        // false means saving failed, and true means the list exceeds 2 GB.
        QTest::newRow("not saved")
            << LiteSentListUnsavedText(false, path)
            << QStringList{"saved to \"" + path + "\"", "saved again with the next message"};
        QTest::newRow("too large") << LiteSentListUnsavedText(true, path)
                                   << QStringList{"\"" + path + "\"", "larger than 2 GB"};
    }
    void sentListTexts() {
        QFETCH(QString, text);
        QFETCH(QStringList, says);
        for (const QString& part : says)
            QVERIFY2(text.contains(part), qPrintable(text + " / " + part));
    }

    void firstLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("cut");
        // The first N lines are kept with their own breaks, and the rest become "... and K more".
        QTest::newRow("short") << "a\r\nb\r\n" << 2 << "a\r\nb\r\n";
        QTest::newRow("exactly, no final break") << "a\r\nb" << 2 << "a\r\nb";
        QTest::newRow("cut with breaks") << "a\r\nb\r\nc\r\nd\r\n" << 1 << "a\r\n... and 3 more";
        // A last line without a break still counts, so "c" is the one more, and "b" keeps its
        // "\r\n" before the note.
        QTest::newRow("cut without final break")
            << "a\r\nb\r\nc" << 2 << "a\r\nb\r\n... and 1 more";
        QTest::newRow("empty") << "" << 3 << "";
    }
    void firstLines() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(QString, cut);
        QCOMPARE(FirstLines(text, lines), cut);
    }

    // The change is one replaced span: where it starts, how many characters go and what text comes
    // in. Map moves a position of the old text into the new one.
    void textDifference_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("caret"); // where position 6 of before goes
        // The space at index 5 is removed, so old position 6 moves back by one to 5.
        QTest::newRow("blank inside a line") << "111\n2 22\n333"
                                             << "111\n222\n333" << 5 << 1 << "" << 5;
        // The removal is placed at the end, "\n111" from index 7, not at the first "111\n".
        // Position 6 lies before it and stays.
        QTest::newRow("repeated line at the end") << "111\n222\n111"
                                                  << "111\n222" << 7 << 4 << "" << 6;
        QTest::newRow("same text") << "111"
                                   << "111" << 3 << 0 << "" << 6;
        // All three letters are replaced. Position 6 shifts by 3 - 3 and stays 6.
        QTest::newRow("all new") << "abc"
                                 << "xyz" << 0 << 3 << "xyz" << 6;
        // The common start is matched first, so the removal begins at 2, and position 6 moves back
        // by 2 to 4.
        QTest::newRow("repeated letters") << "aaaa"
                                          << "aa" << 2 << 2 << "" << 4;
    }
    void textDifference() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, from);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(int, caret);
        const TTextEdit edit = TextDifference(before, after);
        QCOMPARE(edit.from, from);
        QCOMPARE(edit.removed, removed);
        QCOMPARE(edit.inserted, inserted);
        QString applied = before;
        // Applying the span to before must give after exactly, which proves the three fields
        // describe the whole change.
        applied.replace(edit.from, edit.removed, edit.inserted);
        QCOMPARE(applied, after);
        QCOMPARE(edit.Map(6), caret);
    }

    void oldHistory() {
        QTemporaryDir dir;
        // The settings file lives in the temporary directory and goes with it at the end of the
        // test.
        TSettingsStore store(dir.filePath("settings.ini"));
        store.WriteString(kMainSection, "From", "Shop");
        store.WriteString(kMainSection, "From0", "");
        store.WriteString(kMainSection, "From7", "Cafe");
        store.WriteString(kMainSection, "From8", "Kept");
        store.WriteString(kMainSection, "Fromage", "Kept");
        // The bare key and its numbered copies up to From7 are read, and non-empty values come
        // back in order. Every key read is removed, empty ones too. From8 and Fromage lie outside
        // that set and remain.
        QCOMPARE(TakeOldHistoryValues(store, "From"), (QStringList{"Shop", "Cafe"}));
        for (const char* gone : {"From", "From0", "From7"})
            QVERIFY(!store.ValueExists(kMainSection, gone));
        QVERIFY(store.ValueExists(kMainSection, "From8"));
        QVERIFY(store.ValueExists(kMainSection, "Fromage"));
    }

    void histories_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("dropDown");
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QStringList>("saved");
        // Numbers 380670000001 and on, by their last digits.
        const auto n = [](const QStringList& ends) {
            QStringList numbers;
            for (const QString& end : ends)
                numbers << (end.trimmed().isEmpty() ? end
                                                    : QStringLiteral("38067%1").arg(end, 7, u'0'));
            return numbers;
        };
        // The trimmed current number comes first, then the drop-down, then the group. Repeats,
        // blanks and invalid numbers are skipped, so " 380670000004 " is kept trimmed while the
        // second "2" is not.
        QTest::newRow("current first, repeats and blanks skipped")
            << "380670000001 " << n({"2", "", "1", "3"})
            << QStringList{" 380670000004 "} + n({"2", ""}) << n({"1", "2", "3", "4"});
        // At most seven entries are saved, so the eighth drop-down number and the group are never
        // reached.
        QTest::newRow("stops after seven")
            << "380670000001" << n({"2", "3", "4", "5", "6", "7", "8", "9"}) << n({"10"})
            << n({"1", "2", "3", "4", "5", "6", "7"});
        // An empty current still takes the first place, leaving six places for the group.
        QTest::newRow("group fills up")
            << "" << QStringList{} << n({"1", "2", "3", "4", "5", "6", "7", "8"})
            << QStringList{""} + n({"1", "2", "3", "4", "5", "6"});
        // Numbers with letters or too few digits are dropped, and an invalid current becomes the
        // empty first entry.
        QTest::newRow("typos are not kept") << "38050ABC" << QStringList{"12ab", "380670000002"}
                                            << QStringList{"380-50-12", "380670000003"}
                                            << QStringList{"", "380670000002", "380670000003"};
    }
    void histories() {
        QFETCH(QString, current);
        QFETCH(QStringList, dropDown);
        QFETCH(QStringList, group);
        QFETCH(QStringList, saved);
        QCOMPARE(RecipientHistoryToSave(current, dropDown, group), saved);
        // The drop-down built from the saved list, even doubled, holds each entry once and leaves
        // out an empty first one.
        QCOMPARE(RecipientDropDown(saved + saved), saved.mid(saved.first().isEmpty() ? 1 : 0));
    }

    // Each sender once, the current one first.
    void senderHistory_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("dropDown");
        QTest::addColumn<QStringList>("saved");
        const QStringList letters{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
        // The trimmed current comes first, followed by at most eight drop-down entries, nine in
        // all.
        QTest::newRow("trimmed current, then eight")
            << " x " << letters << QStringList{"x"} + letters.mid(0, 8);
        QTest::newRow("current not twice")
            << "Shop" << QStringList{"Cafe", "Shop", "Bar"} << QStringList{"Shop", "Cafe", "Bar"};
        QTest::newRow("repeats take no place")
            << "x" << QStringList{"x", "a", "a"} + letters << QStringList{"x"} + letters.mid(0, 8);
        // An empty current is kept as the first entry, while later blanks and repeats are dropped.
        QTest::newRow("empty current kept")
            << "" << QStringList{"a", "", "a"} << QStringList{"", "a"};
    }
    void senderHistory() {
        QFETCH(QString, current);
        QFETCH(QStringList, dropDown);
        QFETCH(QStringList, saved);
        QCOMPARE(SenderHistoryToSave(current, dropDown), saved);
    }

    void position_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<QPoint>("at");
        // Screen 1000x800, window 400x300: centred at 300,250.
        QTest::newRow("stored and fitting") << 10 << 20 << QPoint(10, 20);
        // Only the axis that does not fit is centred: x = 700 would end at 1100, so x goes to 300
        // while y stays 20.
        QTest::newRow("past the right edge") << 700 << 20 << QPoint(300, 20);
        QTest::newRow("past the bottom") << 10 << 600 << QPoint(10, 250);
        // A negative coordinate centres the window on both axes.
        QTest::newRow("negative") << -5 << -1 << QPoint(300, 250);
        // 600 + 400 reaches the screen's right edge exactly and 500 + 300 its bottom, and both
        // still count as fitting.
        QTest::newRow("just fits") << 600 << 500 << QPoint(600, 500);
    }
    void position() {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(QPoint, at);
        const QRect screen(0, 0, 1000, 800);
        QCOMPARE(LiteWindowPosition(screen, QSize(400, 300), left, top), at);
        // With no stored position the window is centred.
        QCOMPARE(LiteWindowPosition(screen, QSize(400, 300), std::nullopt, std::nullopt),
                 QPoint(300, 250));
    }
};

QTEST_MAIN(TstLiteRules)
#include "tst_literules.moc"
