/*
 * Checks the CSV text layer with table-driven Qt tests. ParseCsv turns text into records for a
 * given separator, and TCsvReader is driven one record at a time with Next, while Line,
 * UnclosedQuoteLine, Width and SetFieldLimit are read around it. DetectCsvSeparator picks a
 * separator from sample text, and JoinCells and NeutralizeFormula cover the writing side. Each
 * _data slot fills rows that QtTest feeds, one by one, to the slot of the same name without the
 * suffix through QFETCH. The round-trip test ties writer and reader together: whatever JoinCells
 * produces must parse back to the original cells for every separator.
 */
#include "fileformats/csvtext.h"

#include <QTest>

using TRecords = QList<QStringList>;

// Only the slots without a _data suffix are test functions, and QTEST_APPLESS_MAIN runs them
// without creating an application object.
class TstCsvText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        // Expected records compare as lists of string lists, so an empty QStringList stands for a
        // blank line and the count of trailing empty fields matters.
        QTest::addColumn<TRecords>("records");
        // Inside quotes the separator and a CRLF are data, so only the CRLF outside quotes ends
        // the first record.
        QTest::newRow("separator and line break in quotes")
            << "\"Smith; John\";\"a\r\nb\"\r\n1;2"
            << ";" << TRecords{{"Smith; John", "a\r\nb"}, {"1", "2"}};
        QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",x"
                                        << "," << TRecords{{"say \"hi\"", "x"}};
        QTest::newRow("blanks trimmed, inner kept")
            << "  Anna  Maria , +380 67 123 45 67 \n"
            << "," << TRecords{{"Anna  Maria", "+380 67 123 45 67"}};
        QTest::newRow("blanks around quotes") << " \"a,b\" ,c"
                                              << "," << TRecords{{"a,b", "c"}};
        QTest::newRow("quote inside unquoted is literal") << "5\" screen;x"
                                                          << ";" << TRecords{{"5\" screen", "x"}};
        // After a closing quote the reader keeps appending up to the next separator, so "a"b
        // yields ab.
        QTest::newRow("text after closing quote kept") << "\"a\"b;c"
                                                       << ";" << TRecords{{"ab", "c"}};
        // With no closing quote the field takes the rest of the text, line break and separators
        // included.
        QTest::newRow("unterminated quote runs to the end") << "1;\"open\n2;3"
                                                            << ";" << TRecords{{"1", "open\n2;3"}};
        // Traced: a;; gives three fields, the empty line gives an empty record and ;b gives two
        // fields. The final \r\r\n reads as a lone CR ending that record, then a CRLF that yields
        // one more empty record.
        QTest::newRow("blank lines and empty fields")
            << "a;;\r\n\r\n;b\r\r\n"
            << ";" << TRecords{{"a", "", ""}, {}, {"", "b"}, {}};
        // Blank trimming must not eat the tab separator, so two tabs give an empty middle field.
        QTest::newRow("tab separated, tab not trimmed away") << "1\t\t3"
                                                             << "\t" << TRecords{{"1", "", "3"}};
        QTest::newRow("cr only") << "a,b\rc,d"
                                 << "," << TRecords{{"a", "b"}, {"c", "d"}};
        // Empty input gives no records at all, not one empty record.
        QTest::newRow("empty") << ""
                               << ";" << TRecords{};
        // A line without ';' is split at the tab and comma it contains, while quotes still protect
        // a comma and a line with no separator stays one field.
        QTest::newRow("a line without the separator splits at the others")
            << "1;Ann\n2\tBob,Kyiv\n3\n\"Lee, Bo\""
            << ";" << TRecords{{"1", "Ann"}, {"2", "Bob", "Kyiv"}, {"3"}, {"Lee, Bo"}};
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(TRecords, records);
        // The separator travels as a QString column, and front() takes its single character.
        QCOMPARE(ParseCsv(text, separator.front()), records);
    }

    void lines() {
        TCsvReader reader(QStringLiteral("a\n\"b\r\nc\"\n\nd"), u';');
        QStringList fields;
        QList<qsizetype> starts;
        while (reader.Next(fields))
            starts << reader.Line();
        QCOMPARE(starts, (QList<qsizetype>{1, 2, 4, 5}));
    }

    // Where a quote that never closes opened; the record still runs to the end.
    void unclosedQuote_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("line");
        // Zero means every quote closed.
        QTest::newRow("all closed") << "a;\"b\nc\"\nd" << qsizetype(0);
        QTest::newRow("first line") << "\"open\n2;3" << qsizetype(1);
        QTest::newRow("after a quoted line break") << "\"a\nb\";1\nx;\"y\nz" << qsizetype(3);
        // The doubled quote reads as an escaped quote, so the field is still open at the end.
        QTest::newRow("doubled quote at the end") << "1;\"a\"\"" << qsizetype(1);
        QTest::newRow("quote inside a field is literal") << "5\" screen;x" << qsizetype(0);
    }
    void unclosedQuote() {
        QFETCH(QString, text);
        QFETCH(qsizetype, line);
        TCsvReader reader(text, u';');
        QStringList fields;
        // The loop only drains the reader, because UnclosedQuoteLine is checked after the last
        // record.
        while (reader.Next(fields)) {
        }
        QCOMPARE(reader.UnclosedQuoteLine(), line);
    }

    // Fields past the limit are read over: the next record starts where it
    // should, and the width counts them up to the last non-empty one.
    void fieldLimit() {
        // Traced with a limit of 2: a;b;c;d;; keeps a and b, and its width is 4 because d is the
        // last non-empty field. The quoted x;y then ;;z keeps two fields with width 3, and 1 keeps
        // one with width 1.
        TCsvReader reader(QStringLiteral("a;b;c;d;;\n\"x;y\";;z\n1"), u';');
        reader.SetFieldLimit(2);
        QStringList fields;
        QList<QStringList> records;
        QList<qsizetype> widths;
        while (reader.Next(fields)) {
            records << fields;
            widths << reader.Width();
        }
        QCOMPARE(records, (TRecords{{"a", "b"}, {"x;y", ""}, {"1"}}));
        QCOMPARE(widths, (QList<qsizetype>{4, 3, 1}));
    }

    void detect_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::newRow("semicolon") << "a;b\nc;d"
                                   << ";";
        QTest::newRow("comma with quoted semicolons") << "\"x;y\",1\n\"z;w;v\",2\nq,3"
                                                      << ",";
        // A tab on every line wins over commas that appear on only some of the lines.
        QTest::newRow("tab beats commas in some names") << "1\tSmith, John\n2\tAnn\n3\tLee, Bo"
                                                        << "\t";
        QTest::newRow("semicolon beats commas in some names") << "1;Smith, John;x\n2;Ann;y\n3;Bo;z"
                                                              << ";";
        // With no candidate character present the result falls back to ';'.
        QTest::newRow("one column") << "12345678\n87654321"
                                    << ";";
        // One comma against one semicolon is a tie, and the tie yields ';'.
        QTest::newRow("tie goes to semicolon") << "+17077098405, 442032397742;x"
                                               << ";";
        // Blank lines count for no separator.
        QTest::newRow("blank lines ignored") << "\n\n1,2\n\n3,4\n"
                                             << ",";
    }
    void detect() {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QCOMPARE(DetectCsvSeparator(text), separator.front());
    }

    // What the writer quotes, the reader reads back as it was.
    void roundTrip_data() {
        QTest::addColumn<QString>("cell");
        QTest::newRow("separator") << "a;b";
        QTest::newRow("quotes") << "say \"hi\"";
        QTest::newRow("line breaks") << "a\r\nb\nc";
        QTest::newRow("quote first") << "\"x";
        QTest::newRow("inner blanks") << "Anna  Maria";
    }
    void roundTrip() {
        QFETCH(QString, cell);
        // Each cell is written both first and last in a record, and the two records are joined
        // with CRLF. Quoting therefore has to hold at either end of a row and across the record
        // break.
        for (const QChar separator : {QChar(u';'), QChar(u'\t'), QChar(u',')})
            QCOMPARE(ParseCsv(JoinCells({cell, "x"}, separator) + "\r\n" +
                                  JoinCells({"y", cell}, separator),
                              separator),
                     (TRecords{{cell, "x"}, {"y", cell}}));
    }

    void neutralize_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        // A cell starting with =, +, - or @ is written with a leading apostrophe.
        QTest::newRow("formula") << "=HYPERLINK(\"x\")"
                                 << "'=HYPERLINK(\"x\")";
        QTest::newRow("plus formula") << "+1+cmd|' /C calc'!A0"
                                      << "'+1+cmd|' /C calc'!A0";
        QTest::newRow("minus text") << "-a"
                                    << "'-a";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        // A sign followed by a number, with '.' or ',' as the decimal mark, is left as it is.
        QTest::newRow("phone stays") << "+380671234567"
                                     << "+380671234567";
        QTest::newRow("negative number stays") << "-12.50"
                                               << "-12.50";
        QTest::newRow("comma decimal stays") << "-0,5"
                                             << "-0,5";
        // A bare sign is not a number, so it is prefixed.
        QTest::newRow("sign alone") << "-"
                                    << "'-";
        QTest::newRow("plain text") << "Ann"
                                    << "Ann";
        QTest::newRow("empty") << ""
                               << "";
        // A leading tab or CR also triggers the prefix, and the apostrophe goes before it.
        QTest::newRow("tab first") << "\t=1+1"
                                   << "'\t=1+1";
        QTest::newRow("carriage return first") << "\r@SUM(A1)"
                                               << "'\r@SUM(A1)";
    }
    void neutralize() {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(NeutralizeFormula(cell), written);
    }
};

QTEST_APPLESS_MAIN(TstCsvText)
#include "tst_csvtext.moc"
