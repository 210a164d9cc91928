// The send list a Pro mailing is built from: checked books, typed numbers,
// personal values from local books, and why a list is refused.
#include "core/veluralng.h"
#include "messaging/mailinglist.h"

#include <QTest>

// Each row checks the mailing list BuildMailingList makes from the checked books and the typed
// numbers, or the error that refuses it. The same three books and the same reader are used in
// every row.
class TstMailingList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QString lang = QStringLiteral("English");
        // English is selected so that the error text expected in the "no valid number" row matches
        // word for word.
        SelectLanguage(lang);
    }

    void build_data() {
        QTest::addColumn<QStringList>("checkedBooks"); // display names; "Online [5]" has id 42
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("phones"); // empty with ok false: refused
        QTest::addColumn<QStringList>("personal");
        QTest::addColumn<QStringList>("bookIds");
        QTest::addColumn<QString>("error");
        // Only a line that holds a valid number is kept, and "abc" is dropped. The second line
        // comes out as "+380501112234", and the list is still accepted.
        QTest::newRow("typed numbers, the bad line left out")
            << QStringList{} << "380501112233\n+38 (050) 111-22-34\nabc"
            << "Hello" << QStringList{"380501112233", "+380501112234"} << QStringList{}
            << QStringList{} << "";
        // The checked local book's numbers come before the typed one, and the reader's "not a
        // phone" line gives no number. The typed number has no book row, so its personal value is
        // the number itself.
        QTest::newRow("local book rows give personal values")
            << QStringList{"Local [2]"} << "380501112233"
            << "Hi %2%!" << QStringList{"380671230001", "380671230002", "380501112233"}
            << QStringList{"Ann;;", "Bob;;", "380501112233"} << QStringList{} << "";
        // The online book is not read through the reader. Only its status value 42 goes into the
        // book ids, and there are no phones.
        QTest::newRow("online book alone")
            << QStringList{"Online [5]"} << ""
            << "Hello" << QStringList{} << QStringList{} << QStringList{"42"} << "";
        QTest::newRow("no valid number")
            << QStringList{} << "12\nabc"
            << "Hello" << QStringList{} << QStringList{} << QStringList{}
            << "Invalid recipient list\r\nLine 1 holds no valid number: \"12\"";
        // A book that cannot be read refuses the whole list, even though the typed number is
        // valid. The error carries the reader's own text.
        QTest::newRow("unreadable book, with good numbers")
            << QStringList{"Broken [1]"} << "380501112233"
            << "Hello" << QStringList{} << QStringList{} << QStringList{} << "cannot be read";
    }
    void build() {
        QFETCH(QStringList, checkedBooks);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, phones);
        QFETCH(QStringList, personal);
        QFETCH(QStringList, bookIds);
        QFETCH(QString, error);
        TMailingListInput input;
        input.books.BookList = {"Local [2]", "Broken [1]", "Online [5]"};
        // StatusList runs parallel to BookList. The rows expect a "0" book to be read through the
        // reader, and the other status to be sent as a book id.
        input.books.StatusList = {"0", "0", "42"};
        // checked is filled in BookList order, so entry i answers for book i.
        for (const QString& book : input.books.BookList)
            input.checked.append(checkedBooks.contains(book));
        input.typed = typed;
        input.login = "demo@velura.example";
        input.from = "Velura";
        input.message = message;
        // Only checked books are read.
        QStringList read;
        // The reader is given the name without its " [n]" count. It fails only for "Broken", and
        // otherwise returns two book rows and one line that is not a phone.
        const auto reader = [&read](const QString& name, QStringList* lines, QString* why) {
            read.append(name);
            if (name == "Broken") {
                *why = "Broken cannot be read";
                return false;
            }
            *lines = {"380671230001;Ann;", "380671230002;Bob;", "not a phone;x;"};
            return true;
        };
        const TMailingList built = BuildMailingList(input, reader);

        QCOMPARE(built.ok, error.isEmpty());
        for (const QString& name : read)
            QVERIFY(checkedBooks.contains(name + (name == "Local" ? " [2]" : " [1]")));
        if (!built.ok) {
            QVERIFY2(built.error.contains(error), qPrintable(built.error));
            return;
        }
        QCOMPARE(built.list.PhoneList, phones);
        QCOMPARE(built.list.PersonalList, personal);
        QCOMPARE(built.list.BookList, bookIds);
        // There is one transaction per online book, plus one for all phones together. The first
        // row gives 0 + 1 = 1, and the online-book row gives 1 + 0 = 1.
        QCOMPARE(built.list.TransCount, int(bookIds.size()) + (phones.isEmpty() ? 0 : 1));
        // The print must equal one built from the same login, sender, message, phones and book
        // ids.
        QCOMPARE(built.print, MailingPrint(input.login, input.from, message, phones, bookIds));
    }
};

QTEST_GUILESS_MAIN(TstMailingList)
#include "tst_mailinglist.moc"
