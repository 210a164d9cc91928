/*
 * Checks the local address-book store: which book names are accepted and where their files go,
 * creating, renaming, deleting and listing books with the creation times they keep, reading book
 * files in several encodings and line-break styles, writing quoted fields and reading older
 * unquoted books, phone cleaning, moving an old recipient list out of the settings, and that a
 * save killed midway leaves one whole version. The test binary is also its own child process: main
 * looks for --write-book before QTest starts, and killDuringSaveLosesNothing starts it that way to
 * rewrite a book until it is killed. The book-folder tests share one login, and the ones that make
 * books delete them before ending.
 */
#include "addressbooks/bookstore.h"
#include "core/phonetext.h"
#include "core/settingsstore.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Shared by every book-folder test here; each test that makes books under it deletes them again,
// so the next one starts from an empty folder.
const QString kLogin = QStringLiteral("user@example.com");

// Gives an empty array when the file cannot be opened, so a missing file compares as no bytes
// instead of failing here.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two whole versions of a large book; a reader must only ever see one of them.
QStringList Version(char which) {
    // The two versions differ only in the letter appended to each of the 100,000 rows, so both
    // files have the same length and only a byte compare tells a whole version from a mixed one.
    return QStringList(100000, QStringLiteral("38067123456%1;Name;value;").arg(which));
}

// Child mode: rewrites the book with the two versions in turn until killed.
int WriteForever(const QString& path) {
    // Alternates between the a and b versions; a failed write ends the child with 1. "ready" goes
    // out only after the first full write, so when the parent sees it the file already holds a
    // whole version and the next save is under way.
    for (int i = 0;; ++i) {
        if (!WriteBookLines(path, Version(i % 2 ? 'b' : 'a')))
            return 1;
        if (i == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

} // namespace

class TstBookStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "Clients" << true;
        QTest::newRow("dots and blanks") << "Clients.2016 old" << true;
        QTest::newRow("cyrillic") << "Клієнти" << true;
        // "." and "..", and any name holding a path separator or a control character, must be
        // refused, because a book name becomes a file name inside the login's folder.
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("escape") << "../../etc/passwd" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("control") << "a\nb" << false;
        QTest::newRow("blank") << "  " << false;
        QTest::newRow("too long") << QString(252, u'ж') << false;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // An empty error text means accepted and an empty path means refused; the two checks must
        // agree, and an accepted name must resolve inside the login's book folder.
        QCOMPARE(CheckBookName(name).isEmpty(), accepted);
        QCOMPARE(!BookFilePath(kLogin, name).isEmpty(), accepted);
        if (accepted)
            QVERIFY(BookFilePath(kLogin, name).startsWith(BookFolder(kLogin)));
    }

    void sanitizeAndNewName() {
        QCOMPARE(SanitizeBookName("a\\b/c:d*e?f\"g'h<i>j|k.l m"),
                 QString("a_b_c_d_e_f_g_h_i_j_k.l m"));
        QVERIFY(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d-\\d{3}$")
                    .match(NewBookName())
                    .hasMatch());
    }

    void createRenameDelete() {
        QVERIFY(CreateBook(kLogin, "Clients.2016"));
        // Creating refuses a taken name whether its file is empty or holds rows, and it leaves the
        // existing rows as they were, as the read just below confirms.
        QVERIFY(!CreateBook(kLogin, "Clients.2016")); // taken
        QVERIFY(WriteBookLines(BookFilePath(kLogin, "Clients.2016"), {"1;a;"}));
        QVERIFY(!CreateBook(kLogin, "Clients.2016"));
        QCOMPARE(ReadBookLines(BookFilePath(kLogin, "Clients.2016")), QStringList{"1;a;"});
        QVERIFY(CreateBook(kLogin, "Other"));
        QStringList books = ListLocalBooks(kLogin);
        // Sorted so that the compare checks only which books exist; the listing order is the
        // subject of createdStaysAndOrder.
        books.sort();
        QCOMPARE(books, (QStringList{"Clients.2016", "Other"}));
        // Renaming is refused when the new name is taken, when the old book is missing, or when
        // the new name fails the name check; a valid rename carries the rows over.
        QVERIFY(!RenameBook(kLogin, "Clients.2016", "Other")); // new name taken
        QVERIFY(!RenameBook(kLogin, "Missing", "New"));
        QVERIFY(!RenameBook(kLogin, "Other", ".."));
        QVERIFY(RenameBook(kLogin, "Clients.2016", "Renamed"));
        QCOMPARE(ReadBookLines(BookFilePath(kLogin, "Renamed")), QStringList{"1;a;"});
        QVERIFY(DeleteBook(kLogin, "Renamed"));
        QVERIFY(DeleteBook(kLogin, "Other"));
        QVERIFY(!DeleteBook(kLogin, "Other"));
        QVERIFY(ListLocalBooks(kLogin).isEmpty());
    }

    // A book keeps the time it was made through edits and a rename, whatever
    // its file's time says; the books are listed oldest first, every time.
    void createdStaysAndOrder() {
        // Sets a book file's modification time. QVERIFY inside a lambda returns only from the
        // lambda, so a failure here is logged but the test goes on.
        const auto stamp = [](const QString& name, const QDateTime& at) {
            QFile file(BookFilePath(kLogin, name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(at, QFileDevice::FileModificationTime));
        };
        const QDateTime older(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const QDateTime newer(QDate(2021, 6, 7), QTime(8, 9, 10), Qt::UTC);
        // Books of an older version: known from their files' times.
        QVERIFY(EnsureBookFolder(kLogin));
        // These books are written without CreateBook, so LocalBooks takes their times from the
        // stamps set below; "b-older" is listed before "a-newer", which shows the order follows
        // that time and not the name.
        QVERIFY(WriteBookLines(BookFilePath(kLogin, "b-older"), {"380671112233;Ann;"}));
        QVERIFY(WriteBookLines(BookFilePath(kLogin, "a-newer"), {"380671112244;Bob;"}));
        stamp("b-older", older);
        stamp("a-newer", newer);
        // The checks after the edit depend on this listing having taken the times: after it, the
        // file's stamp moves on, but the book's time must not.
        const QList<TLocalBook> first = LocalBooks(kLogin);
        QCOMPARE(ListLocalBooks(kLogin), (QStringList{"b-older", "a-newer"}));
        QCOMPARE(first.value(0).created, older);

        // Edited: the file's time moves on, the book's does not.
        QVERIFY(WriteBookLines(BookFilePath(kLogin, "b-older"), {"380671112233;Anna;"}));
        stamp("b-older", QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
        QVERIFY(RenameBook(kLogin, "b-older", "c-renamed"));
        const QList<TLocalBook> later = LocalBooks(kLogin);
        // Still first, because its kept time stays older than that of a-newer even though its
        // file's stamp is now the latest.
        QCOMPARE(later.value(0).name, "c-renamed");
        QCOMPARE(later.value(0).created, older);
        QCOMPARE(later.value(1).created, newer);

        // Gone and made anew under the name: a time of its own.
        QVERIFY(DeleteBook(kLogin, "c-renamed"));
        QVERIFY(CreateBook(kLogin, "c-renamed"));
        // A book made again under a deleted name gets a new time later than the other book's, so
        // it moves to the end of the list.
        QVERIFY(LocalBooks(kLogin).value(1).created > newer);
        QCOMPARE(ListLocalBooks(kLogin), (QStringList{"a-newer", "c-renamed"}));
        QVERIFY(DeleteBook(kLogin, "c-renamed"));
        QVERIFY(DeleteBook(kLogin, "a-newer"));
    }

    void rows_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("lines");
        // Comma and tab split fields just as ";" does; the joined row has no trailing separator,
        // and CR LF is dropped.
        QTest::newRow("tab and comma split") << QByteArray("17077098405,Ann\tSmith\r\n")
                                             << QStringList{"17077098405;Ann;Smith"} << 1;
        QTest::newRow("comma in a name") << QByteArray("17077098405;Smith, John;")
                                         << QStringList{"17077098405;Smith; John;"} << 1;
        // CR LF, LF and a lone CR each end a line; the empty line between them is kept and
        // counted, which gives four lines.
        QTest::newRow("empty lines kept, mixed breaks")
            << QByteArray("1;\r\n\n2;\r3;") << QStringList{"1;", "", "2;", "3;"} << 4;
        QTest::newRow("utf8 bom cyrillic")
            << QByteArray("\xEF\xBB\xBF") + QString("1;Олена;").toUtf8() << QStringList{"1;Олена;"}
            << 1;
        // The same text as the UTF-8 row, written in that code page and without a byte-order mark.
        QTest::newRow("windows-1251")
            << QByteArray("1;\xCE\xEB\xE5\xED\xE0;\r\n") << QStringList{"1;Олена;"} << 1;
        // UTF-16LE built by hand: the FF FE byte-order mark, then the low byte of each character
        // before its high byte.
        QByteArray le("\xFF\xFE", 2);
        for (const QChar c : QString("1;Ann;\r\n2;"))
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        QTest::newRow("utf16le bom") << le << QStringList{"1;Ann;", "2;"} << 2;
        QTest::newRow("empty file") << QByteArray() << QStringList{} << 0;
    }
    void rows() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(int, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath("b.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        bool ok = false;
        QCOMPARE(ReadBookLines(path, &ok), rows);
        QVERIFY(ok);
        QCOMPARE(CountBookLines(path), qsizetype(lines));
    }

    // Whatever a field holds comes back from the book file as it was; a book
    // of plain fields is written as older versions wrote it.
    void roundTrip_data() {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QByteArray>("plainBytes"); // empty: the file is quoted
        // Plain fields are written each followed by ";", with one CR LF per row; the one-field row
        // {"1"} becomes "1;".
        QTest::newRow("plain") << QList<QStringList>{{"380671112233", "Ann", "Kyiv"}, {"1"}}
                               << QByteArray("380671112233;Ann;Kyiv;\r\n1;\r\n");
        QTest::newRow("comma in a name")
            << QList<QStringList>{{"380671112233", "Olga, Jr.", "Kyiv"}} << QByteArray();
        QTest::newRow("semicolon and tab")
            << QList<QStringList>{{"1", "a;b", "c\td", ";"}} << QByteArray();
        QTest::newRow("quotes") << QList<QStringList>{{"1", "\"Bob\"", "say \"hi\"", "\""}}
                                << QByteArray();
        QTest::newRow("line breaks")
            << QList<QStringList>{{"1", "a\r\nb", "c\nd", "e\r"}, {"2", "\n"}} << QByteArray();
        QTest::newRow("empty fields and rows")
            << QList<QStringList>{{"1", "", "x, y", ""}, {}, {""}, {"", ""}} << QByteArray();
        QTest::newRow("first line like the mark")
            << QList<QStringList>{{"#velura-book", "quoted"}, {"1", "a"}} << QByteArray();
    }
    void roundTrip() {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QByteArray, plainBytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("b.txt");
        QStringList lines;
        for (const QStringList& fields : rows)
            lines.append(JoinRowFields(fields));
        QVERIFY(WriteBookLines(path, lines));
        if (!plainBytes.isEmpty())
            QCOMPARE(FileBytes(path), plainBytes);
        bool ok = false;
        const QStringList read = ReadBookLines(path, &ok);
        QVERIFY(ok);
        QList<QStringList> back;
        for (const QString& row : read)
            back.append(SplitRowFields(row));
        QCOMPARE(back, rows);
        // Rows are counted, not physical lines: the "line breaks" case keeps breaks inside its
        // fields and still counts two rows.
        QCOMPARE(CountBookLines(path), qsizetype(rows.size()));
        // Written again as read: the same file.
        const QByteArray first = FileBytes(path);
        // Writing the lines again exactly as they were read gives the same bytes, so reading keeps
        // each row in the form it was written in.
        QVERIFY(WriteBookLines(path, read));
        QCOMPARE(FileBytes(path), first);
    }

    // Books written before quoting read as they always did: ";", "," and tab
    // separate fields and a quote is text.
    void oldBooks_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("comma and tab")
            << QByteArray("17077098405,Ann\tSmith") << QStringList{"17077098405", "Ann", "Smith"};
        // The comma splits "Smith, John", and the blank after it stays at the start of the next
        // field.
        QTest::newRow("comma in a name") << QByteArray("17077098405;Smith, John;")
                                         << QStringList{"17077098405", "Smith", " John"};
        QTest::newRow("quoted name") << QByteArray("1;\"Bob\";") << QStringList{"1", "\"Bob\""};
        QTest::newRow("quote around a separator")
            << QByteArray("1;\"a;b\";") << QStringList{"1", "\"a", "b\""};
        QTest::newRow("quoted phone") << QByteArray("\"1\",x") << QStringList{"\"1\"", "x"};
        QTest::newRow("doubled quote") << QByteArray("1;\"\";") << QStringList{"1", "\"\""};
    }
    void oldBooks() {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, fields);
        QTemporaryDir dir;
        const QString path = dir.filePath("b.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A second row follows, so a reader that took the quote as opening a field running past
        // the line break would give fewer than the two rows checked below.
        file.write(line + "\r\n2;\r\n");
        file.close();
        const QStringList rows = ReadBookLines(path);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(SplitRowFields(rows.at(0)), fields);
        QCOMPARE(CountBookLines(path), qsizetype(2));
        // Saved and read again, the fields stay as read.
        QVERIFY(WriteBookLines(path, rows));
        QCOMPARE(SplitRowFields(ReadBookLines(path).value(0)), fields);
    }

    void missingFileIsEmptyBook() {
        bool ok = false;
        // A missing file is an empty book that reads with success, not a read failure, and it
        // counts zero rows.
        QVERIFY(ReadBookLines("/nonexistent/x.txt", &ok).isEmpty());
        QVERIFY(ok);
        QCOMPARE(CountBookLines("/nonexistent/x.txt"), qsizetype(0));
    }

    void cleanPhone() {
        // Only the first field is cleaned: brackets and blanks go while "+" and hyphens stay, and
        // "A (b)" after it is left untouched.
        QCOMPARE(CleanBookPhone("(+1) 707 709-84-05;A (b);"), QString("+1707709-84-05;A (b);"));
        QCOMPARE(CleanBookPhone("'<1>'"), QString("1"));
        // A quoted phone is cleaned as a field; the rest of the row stays.
        QCOMPARE(CleanBookPhone("\"(1);2\";\"a;b\";"), QString("\"1;2\";\"a;b\";"));
    }

    void writeIsUtf8WithoutBom() {
        QTemporaryDir dir;
        const QString path = dir.filePath("b.txt");
        // The empty last line still gets its own CR LF, and the text is written as UTF-8 with no
        // byte-order mark.
        QVERIFY(WriteBookLines(path, {"1;Олена;", ""}));
        QCOMPARE(FileBytes(path), QString("1;Олена;\r\n\r\n").toUtf8());
    }

    void oldRecipientListBecomesBook() {
        QTemporaryDir dir;
        TSettingsStore store(dir.filePath("settings.ini"));
        QVERIFY(WriteStringList(store, "Phone", "Phone", true, {"+442032397742", "Олена"}));
        // Returns the new book's name. Its file starts with the UTF-16LE byte-order mark, unlike
        // the files WriteBookLines writes, yet it reads back as the same lines.
        const QString name = MigrateOldRecipientList(store, kLogin);
        QVERIFY(!name.isEmpty());
        const QString path = BookFilePath(kLogin, name);
        QVERIFY(FileBytes(path).startsWith("\xFF\xFE"));
        QCOMPARE(ReadBookLines(path), (QStringList{"+442032397742", "Олена"}));
        // The old section is removed from the settings, so a second migration finds nothing and
        // returns an empty name.
        QVERIFY(!store.SectionExists("Phone"));
        QVERIFY(MigrateOldRecipientList(store, kLogin).isEmpty()); // once
        QVERIFY(DeleteBook(kLogin, name));
    }

    // A save killed at any moment leaves the old book or the new one.
    void killDuringSaveLosesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Book.txt");
        // Each version is written once here to record its exact bytes as WriteBookLines lays them
        // out.
        QVERIFY(WriteBookLines(path, Version('a')));
        const QByteArray a = FileBytes(path);
        QVERIFY(WriteBookLines(path, Version('b')));
        const QByteArray b = FileBytes(path);
        // Delays in milliseconds after the child's ready line; the different delays put the kill
        // at different points of a save.
        for (int delay : {0, 7, 23, 61}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--write-book", path});
            QVERIFY(child.waitForReadyRead(20000));
            QTest::qWait(delay);
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            const QByteArray now = FileBytes(path);
            // The file must equal one version byte for byte; on failure, the message gives its
            // size.
            QVERIFY2(now == a || now == b, qPrintable(QString::number(now.size())));
        }
        // Leftover temporary files never show up as books.
        QCOMPARE(QDir(dir.path()).entryList({"*.txt"}, QDir::Files), QStringList{"Book.txt"});
    }
};

int main(int argc, char* argv[]) {
    // Child mode needs exactly the flag and a path, and it is handled before QCoreApplication and
    // QTest are created, so the child runs only WriteForever.
    if (argc == 3 && qstrcmp(argv[1], "--write-book") == 0)
        return WriteForever(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TstBookStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bookstore.moc"
