// The list work of the phone list view: rows dropped in one pass, records
// renumbered between removal chunks, values set in an online phone's
// variables, a local book's lines read and written back.
#include "addressbooks/bookstore.h"
#include "addressbooks/phonelistrows.h"
#include "core/errortexts.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One flag per character: '1' becomes 1 and any other character 0, so "0100" marks only the second
// entry.
std::vector<quint8> Marks(const QString& text) {
    std::vector<quint8> marks;
    for (const QChar c : text)
        marks.push_back(c == u'1' ? 1 : 0);
    return marks;
}

} // namespace

class TstPhoneListRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dropKnown() {
        QStringList phones{"380671112233", "380501234567", "380501234567", "ABC1"};
        QStringList names{"known", "new"};
        // "ABC1" goes because of the known "abc1", so known phones match regardless of case. The
        // first phone goes too, leaving the entries at indices 1 and 2. Names had two entries for
        // four phones, so index 2 gets an empty name: the result is {"new", ""}.
        DropKnownPhones({"380671112233", "abc1"}, phones, names);
        // Repeats among the new ones stay; names are padded and kept aligned.
        QCOMPARE(phones, (QStringList{"380501234567", "380501234567"}));
        QCOMPARE(names, (QStringList{"new", ""}));
    }

    // An edited phone's repeat: another row with the same text, its own row
    // never; letter case counts only when asked not to.
    void findRepeatPhone_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<qsizetype>("except");
        QTest::addColumn<int>("cs");
        QTest::addColumn<qsizetype>("found");
        QTest::newRow("another row")
            << "380671112233" << qsizetype(0) << int(Qt::CaseSensitive) << qsizetype(3);
        QTest::newRow("its own row only")
            << "380501112244" << qsizetype(1) << int(Qt::CaseSensitive) << qsizetype(-1);
        QTest::newRow("a prefix is no repeat")
            << "38067111223" << qsizetype(-1) << int(Qt::CaseSensitive) << qsizetype(-1);
        QTest::newRow("case kept")
            << "INFO" << qsizetype(-1) << int(Qt::CaseSensitive) << qsizetype(-1);
        QTest::newRow("case ignored")
            << "INFO" << qsizetype(-1) << int(Qt::CaseInsensitive) << qsizetype(2);
        QTest::newRow("empty") << "" << qsizetype(-1) << int(Qt::CaseSensitive) << qsizetype(4);
    }
    void findRepeatPhone() {
        QFETCH(QString, phone);
        QFETCH(qsizetype, except);
        QFETCH(int, cs);
        QFETCH(qsizetype, found);
        // Indices 0 and 3 hold the same phone, 2 holds "Info" and 4 a null string. With except 0,
        // "380671112233" skips row 0 and finds 3. An except of -1 matches no row, so nothing is
        // skipped. The empty phone matches the null entry at 4, and "INFO" finds row 2 only when
        // case is ignored.
        const QStringList phones{"380671112233", "380501112244", "Info", "380671112233", QString()};
        QCOMPARE(FindRepeatPhone(phones, phone, except, Qt::CaseSensitivity(cs)), found);
    }

    // Ten entries "a".."j"; the marks may be shorter than the list.
    void dropMarked_data() {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("kept");
        QTest::newRow("none") << "0000000000"
                              << "abcdefghij";
        QTest::newRow("first") << "1"
                               << "bcdefghij";
        QTest::newRow("last") << "0000000001"
                              << "abcdefghi";
        // Marks on a, b and d leave "cefghij"; kept lists the surviving letters in order.
        QTest::newRow("front run") << "1101000000"
                                   << "cefghij";
        QTest::newRow("back run") << "0000001011"
                                  << "abcdefh";
        QTest::newRow("scattered") << "0100100010"
                                   << "acdfghj";
        QTest::newRow("all") << "1111111111"
                             << "";
        // Five marks drop only c; f to j have no mark and stay.
        QTest::newRow("marks end early") << "00100"
                                         << "abdefghij";
    }

    void dropMarked() {
        QFETCH(QString, marks);
        QFETCH(QString, kept);
        QStringList list;
        for (const QChar c : QStringLiteral("abcdefghij"))
            list.append(QString(c));
        DropMarked(list, Marks(marks));
        // Joining with an empty separator turns the list back into a letter string to compare with
        // kept.
        QCOMPARE(list.join(QString()), kept);
    }

    // Every other value goes back as the service keeps it.
    void withValue_data() {
        QTest::addColumn<QString>("variables");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Variables are fields each ended by ';'. Setting index 0 replaces "Ann" and leaves "x;"
        // as it was.
        QTest::newRow("name") << "Ann;x;" << 0 << "Bob"
                              << "Bob;x;";
        // Index 2 past a one-field string adds an empty field first, so "Ann;" becomes "Ann;;z;".
        QTest::newRow("past the end") << "Ann;" << 2 << "z"
                                      << "Ann;;z;";
        QTest::newRow("from nothing") << "" << 0 << "Ann"
                                      << "Ann;";
        // A value holding the separator is written inside double quotes.
        QTest::newRow("separator quoted") << "Ann;x;" << 1 << "a;b"
                                          << "Ann;\"a;b\";";
        // A quoted field elsewhere is copied back unchanged, quotes included.
        QTest::newRow("others kept raw") << "\"A;n\";x;" << 1 << "y"
                                         << "\"A;n\";y;";
    }

    void withValue() {
        QFETCH(QString, variables);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(WithValue(variables, index, text), result);
    }

    // A local book read into rows and further columns writes the same lines
    // back: each row keeps its width, the status counts exceptions.
    void localBookRoundTrip_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("exceptions");
        QTest::newRow("names") << QStringList{"380671000001;Ann;", "380671000002;;"} << 0 << 0;
        // The first line has two further columns, the second none, and the third three (empty,
        // empty, y). The widest row sets three columns, and one exception is expected.
        QTest::newRow("ragged further columns")
            << QStringList{"380671000001;Ann;1;x;", "380671000002;Bob;", "380671000003;;;;y;"} << 3
            << 1;
        // The quoted name holds a separator and must survive as one field.
        QTest::newRow("quoted field") << QStringList{"380671000001;\"A;n\";"} << 0 << 0;
    }

    void localBookRoundTrip() {
        QFETCH(QStringList, lines);
        QFETCH(int, columns);
        QFETCH(int, exceptions);
        QTemporaryDir dir;
        const QString path = dir.filePath("book.txt");
        // Writing and reading back first makes the final comparison run against what the store
        // returns rather than the literals.
        QVERIFY(WriteBookLines(path, lines));
        const QStringList stored = ReadBookLines(path);
        const TLoadedList list = DecodeLocalBook(path);
        // Code 0 and not unreadable together mark a clean decode.
        QCOMPARE(list.code, 0);
        QVERIFY(!list.unreadable);
        QCOMPARE(list.rows->Count(), stored.size());
        QCOMPARE(int(list.extra->size()), columns);
        QCOMPARE(list.exceptions, exceptions);
        // BookLines rebuilds lines from rows and extra columns; equality with the stored lines
        // shows each row keeps its own width.
        QCOMPARE(BookLines(*list.rows, *list.extra), stored);
    }

    void unreadableLocalBook() {
        QTemporaryDir dir;
        // A folder at the book's path makes the file unreadable.
        QVERIFY(QDir(dir.path()).mkdir("book.txt"));
        const TLoadedList list = DecodeLocalBook(dir.filePath("book.txt"));
        QCOMPARE(list.code, kFileErrorCode);
        QVERIFY(list.unreadable);
        QVERIFY(!list.text.isEmpty());
        // The row list must exist even on failure, empty, since it is dereferenced here.
        QCOMPARE(list.rows->Count(), 0);
    }

    // Typed phones keep their names whole; an import's values split into the
    // name and further columns, the rows before left empty there.
    void appendBookRows_data() {
        QTest::addColumn<bool>("values");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("further");
        QTest::newRow("names") << false << "B;x;" << QStringList{};
        QTest::newRow("values") << true << "B" << QStringList{"", "x"};
    }

    void appendBookRows() {
        QFETCH(bool, values);
        QFETCH(QString, name);
        QFETCH(QStringList, further);
        TPhoneList rows;
        // The existing row has a phone, a name and two "0" fields; the appended row must get ID
        // "0" as well.
        rows.AddRow({"380671000001", "Ann", "0", "0"});
        TBookColumns extra;
        // With values false the name "B;x;" stays whole and no column is added. With true it
        // splits into name "B" and one further column {"", "x"}, whose empty first entry pads the
        // existing row.
        AppendBookRows(rows, extra, {"380671000002"}, {"B;x;"}, values);
        QCOMPARE(rows.Count(), 2);
        QCOMPARE(rows.Phones.at(1), QString("380671000002"));
        QCOMPARE(rows.Names.at(1), name);
        QCOMPARE(rows.IDs.at(1), QString("0"));
        QCOMPARE(int(extra.size()), further.isEmpty() ? 0 : 1);
        if (!further.isEmpty())
            QCOMPARE(extra[0], further);
    }
};

QTEST_MAIN(TstPhoneListRows)
#include "tst_phonelistrows.moc"
