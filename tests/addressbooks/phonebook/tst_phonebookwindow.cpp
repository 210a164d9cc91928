// The phone book window against the sandbox service.
#include "addressbooks/booksource.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/phonebook/phonebookrules.h"
#include "addressbooks/phonebook/phonebookwindow.h"
#include "addressbooks/phonelistrows.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "filefixture.h"
#include "fileformats/outsidetext.h"
#include "fileformats/spreadsheetreader.h"
#include "fileformats/spreadsheetwriter.h"
#include "sandboxfixture.h"
#include "testhome.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString kLogin = QStringLiteral("demo@velura.example");

template <typename T> T* Find(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

// Answers every message box: Yes where it asks, else OK; keeps the texts and
// the buttons a box offered as default. `tick` ticks a box's check box first;
// a file dialog gets `file` and is accepted; an import preview is taken as
// guessed once it has counted.
class TBoxAnswer : public QObject {
public:
    explicit TBoxAnswer(QMessageBox::StandardButton ask = QMessageBox::Yes, bool tick = false,
                        const QString& file = {}) {
        connect(&m_timer, &QTimer::timeout, this, [this, ask, tick, file] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
                // Queued: QFileDialog's own accept() may ask about an existing file,
                // and this timer answers only outside its own slot.
                QMetaObject::invokeMethod(
                    dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); },
                    Qt::QueuedConnection);
                return;
            }
            if (auto* preview = qobject_cast<TfrmImportPreview*>(modal)) {
                if (!preview->IsReading())
                    preview->accept();
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts << box->text();
                defaults << box->standardButton(box->defaultButton());
                if (tick && box->checkBox())
                    box->checkBox()->setChecked(true);
                QAbstractButton* button = box->button(ask);
                (button ? button : box->button(QMessageBox::Ok))->click();
            }
        });
        m_timer.start(20);
    }
    QStringList texts;
    QList<QMessageBox::StandardButton> defaults;

private:
    QTimer m_timer;
};

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QString Cell(TfPhoneBook& window, int row, int column) {
    auto* grid = Find<TCheckGrid>(&window, "vstPhoneBook");
    return grid->model()->index(row, column).data().toString();
}

void Choose(TfPhoneBook& window, const QString& book) {
    auto* list = Find<QComboBox>(&window, "cbList");
    const int index = list->findText(book);
    QVERIFY2(index >= 0, qPrintable(book));
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
    QTRY_VERIFY(!window.IsBusy());
}

} // namespace

Q_DECLARE_METATYPE(TFaultKind)

class TstPhoneBookWindow : public QObject {
    Q_OBJECT
    TSandboxServer m_server;
    QTemporaryDir m_dir;

    std::unique_ptr<TfPhoneBook> Window(const QStringList& inPhones = {}, const QString& first = {},
                                        std::optional<bool> firstOnline = {}) {
        auto window = std::make_unique<TfPhoneBook>(inPhones, first);
        window->m_firstBookOnline = firstOnline;
        window->m_strLogin = kLogin;
        window->m_strPassword = "demo1234";
        window->show();
        return window;
    }

    static QString Book(const QString& name) { return BookFilePath(kLogin, name); }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SERVICE_IN_ENGLISH(m_server);
        QVERIFY(EnsureBookFolder(kLogin));
    }

    void init() {
        m_server.ClearFaults();
        for (const QString& name : ListLocalBooks(kLogin))
            QVERIFY(DeleteBook(kLogin, name));
    }

    void phones_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("valid");
        QTest::newRow("blanks") << "+1 707 7098405" << false;
        QTest::newRow("plus") << "+17077098405" << true;
        QTest::newRow("digits") << "17077098405" << true;
        QTest::newRow("ten") << "1707709840" << true;
        QTest::newRow("nine") << "123456789" << false;
        QTest::newRow("fifteen") << "123456789012345" << false;
        QTest::newRow("plus inside") << "1707+709840" << false;
    }
    void phones() {
        QFETCH(QString, phone);
        QFETCH(bool, valid);
        QCOMPARE(IsValidBookPhone(phone), valid);
    }

    // Online books first, marked; the first book given is loaded with the
    // incoming phones checked; "To sending" hands back the checked rows.
    void listAndToSending() {
        QVERIFY(WriteBookLines(Book("Local A"), {"380671112233;Ann;", "380501112244;Bob;"}));
        auto window = Window({"380501112244"}, "Local A");
        QTRY_VERIFY(!window->IsBusy());
        auto* list = Find<QComboBox>(window.get(), "cbList");
        QCOMPARE(Items(list), QStringList({"Friends (Online)", "Customers (Online)", "Local A"}));
        QCOMPARE(list->currentText(), "Local A");
        QCOMPARE(Find<QLabel>(window.get(), "lbSend")->text(), "1/2");
        Choose(*window, "Friends (Online)");
        QCOMPARE(Find<QLabel>(window.get(), "lbSend")->text(), "0/5");
        QCOMPARE(Cell(*window, 0, 0), "380671112233");
        QCOMPARE(Cell(*window, 0, 1), "Ann");
        QCOMPARE(Cell(*window, 0, 2), "Kyiv");
        auto* grid = Find<TCheckGrid>(window.get(), "vstPhoneBook");
        grid->gridModel()->setChecked(1, true);
        grid->gridModel()->setChecked(2, true);
        {
            TBoxAnswer no(QMessageBox::No); // no upload
            Find<QPushButton>(window.get(), "btToSending")->click();
            QTRY_VERIFY(!window->isVisible());
        }
        TPhoneBookResult result;
        QVERIFY(window->GetPhoneBook(result));
        QCOMPARE(result.bookName, "Friends (Online)");
        QVERIFY(result.bookOnline);
        QCOMPARE(result.save.size(), 5);
        QCOMPARE(result.save[0], "380671112233;Ann;Kyiv;");
        QCOMPARE(result.send,
                 QStringList({"380501112244;Bohdan;Lviv;", "380931112255;Olena;Odesa;"}));
        QCOMPARE(result.books, QStringList({"Friends (Online)", "Customers (Online)", "Local A"}));
        QCOMPARE(result.booksOnline, QList<bool>({true, true, false}));
        QVERIFY(!window->GetPhoneBook(result));
    }

    // Edits of a local book: wrong and repeated phones are refused (a new row
    // with one goes), columns come and go, and choosing another book saves it
    // with every column. A phone is checked against the rows on a worker: the
    // grid takes it when the window is no longer busy.
    void localEditing() {
        QVERIFY(
            WriteBookLines(Book("Wide"), {"380671112233;Ann;a;b;c;", "380501112244;Bob;d;e;f;"}));
        auto window = Window({}, "Wide");
        QTRY_VERIFY(!window->IsBusy());
        QCOMPARE(window->ColumnCount(), 5);
        auto* grid = Find<TCheckGrid>(window.get(), "vstPhoneBook");
        QCOMPARE(grid->model()->headerData(4, Qt::Horizontal).toString(), "%5%");
        auto* model = grid->model();
        const auto editPhone = [&](int row, const QString& phone) {
            model->setData(model->index(row, 0), phone, Qt::EditRole);
            QTRY_VERIFY(!window->IsBusy());
        };
        {
            TBoxAnswer ok;
            editPhone(0, "123456789");
            editPhone(0, "380501112244");
            window->AddPhone();
            QCOMPARE(model->rowCount(), 3);
            editPhone(2, "380671112233");
            QCOMPARE(ok.texts, QStringList({"You entered the wrong number.",
                                            "This value is already present in the list and will "
                                            "not be used",
                                            "This value is already present in the list and will "
                                            "not be used"}));
        }
        QCOMPARE(Cell(*window, 0, 0), "380671112233");
        QCOMPARE(model->rowCount(), 2);
        editPhone(0, " +17077098405 ");
        QCOMPARE(Cell(*window, 0, 0), "+17077098405");
        QVERIFY(model->setData(model->index(1, 3), "E", Qt::EditRole));
        window->DeleteColumn(3);
        QCOMPARE(window->ColumnCount(), 4);
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), "%4%");
        window->AddColumn();
        QCOMPARE(window->ColumnCount(), 5);
        Choose(*window, "Friends (Online)");
        bool ok = false;
        QCOMPARE(ReadBookLines(Book("Wide"), &ok),
                 QStringList({"+17077098405;Ann;a;c;;", "380501112244;Bob;d;f;;"}));
    }

    // A local book's phones written the national way are offered in
    // international form; the click rewrites them in the grid and the file.
    void nationalPhonesRewritten() {
        const bool hintsWere = std::exchange(Settings().bNumberHints, true);
        const QString countryWas = std::exchange(Settings().sNumberCountry, "PL");
        const auto restore = qScopeGuard([&] {
            Settings().bNumberHints = hintsWere;
            Settings().sNumberCountry = countryWas;
        });
        QVERIFY(WriteBookLines(Book("Clients"), {"601 234 567;Ann;", "48601234568;Bob;"}));
        auto window = Window({}, "Clients");
        QTRY_VERIFY(!window->IsBusy());
        auto* write = Find<TLinkLabel>(window.get(), "lblWriteInternational");
        QTRY_VERIFY(write->isVisible());
        QCOMPARE(Find<QLabel>(window.get(), "lblNationalNumbers")->text(),
                 "1 number is written the national way: 601234567 → +48601234567");
        Q_EMIT write->clicked();
        QCOMPARE(Cell(*window, 0, 0), "+48601234567");
        QTRY_COMPARE(ReadBookLines(Book("Clients")),
                     QStringList({"+48601234567;Ann;", "48601234568;Bob;"}));
        QTRY_VERIFY(!window->IsBusy());
        QVERIFY(!write->isVisible());
    }

    // A value holding ",", ";" or a quote is one cell, and is saved and read
    // back whole; a save that fails is told and leaves the file.
    void wholeFieldsAndFailedSave() {
        QVERIFY(WriteBookLines(Book("Quoted"), {JoinRowFields({"380671112233", "Olga, Jr.",
                                                               "Kyiv; centre", "\"VIP\""})}));
        QVERIFY(WriteBookLines(Book("Other"), {"380501112244;Bob;"}));
        auto window = Window({}, "Quoted");
        QTRY_VERIFY(!window->IsBusy());
        QCOMPARE(window->ColumnCount(), 4);
        QCOMPARE(Cell(*window, 0, 1), "Olga, Jr.");
        QCOMPARE(Cell(*window, 0, 2), "Kyiv; centre");
        QCOMPARE(Cell(*window, 0, 3), "\"VIP\"");
        auto* model = Find<TCheckGrid>(window.get(), "vstPhoneBook")->model();
        QVERIFY(model->setData(model->index(0, 1), "Olga \"O\", Jr.", Qt::EditRole));
        Choose(*window, "Other");
        QCOMPARE(SplitRowFields(ReadBookLines(Book("Quoted")).value(0)),
                 (QStringList{"380671112233", "Olga \"O\", Jr.", "Kyiv; centre", "\"VIP\""}));

        // Nothing can be renamed over a folder: the save fails.
        QVERIFY(model->setData(model->index(0, 1), "Bohdan", Qt::EditRole));
        QVERIFY(QFile::remove(Book("Other")));
        QVERIFY(MakeFileFixture(Book("Other"), "folder"));
        {
            TBoxAnswer ok;
            Choose(*window, "Quoted");
            QTRY_COMPARE(ok.texts.size(), 1);
            QVERIFY2(ok.texts.first().startsWith("Cannot write the file"),
                     qPrintable(ok.texts.first()));
        }
        QVERIFY(QFileInfo(Book("Other")).isDir());
        QVERIFY(QDir(Book("Other")).removeRecursively());
    }

    // Import through the preview appends to the local book: the header row
    // left out, a quoted separator kept, the book's own phone a repeat, and
    // the result told with the invalid line; a workbook's phone column found
    // where it is. Export writes each kind.
    void importExport() {
        QVERIFY(WriteBookLines(Book("Imp"), {"380671112233;Ann;"}));
        const QString csv = m_dir.filePath("in.csv");
        QVERIFY(WriteTextLines(csv, {"phone,name,city", "380501112244,\"Bob, Jr.\",Lviv",
                                     "+380 67 111 22 33,Ann again,", "bad,Nobody,"}));
        const QString xlsx = m_dir.filePath("in.xlsx");
        QVERIFY(WriteXlsxFile(xlsx, "Sheet1",
                              {{"Name", "Phone", "City"}, {"Taras", "'380661112266", "Kharkiv"}}));
        auto window = Window({}, "Imp");
        QTRY_VERIFY(!window->IsBusy());
        auto* model = Find<TCheckGrid>(window.get(), "vstPhoneBook")->model();
        QVERIFY(model->setData(model->index(0, 1), "Anna", Qt::EditRole));
        {
            TBoxAnswer take;
            window->ImportFrom(csv, 1);
            QTRY_VERIFY(!window->IsBusy());
        }
        QCOMPARE(Cell(*window, 0, 1), "Anna"); // the edit stays
        QCOMPARE(Find<QLabel>(window.get(), "lbSend")->text(), "0/2");
        QCOMPARE(Cell(*window, 1, 1), "Bob, Jr.");
        QCOMPARE(Cell(*window, 1, 2), "Lviv");
        QCOMPARE(Find<QLabel>(window.get(), "lbHintToPhoneBook")->text(),
                 "Added 1, repeats 1, invalid 1\nInvalid numbers in lines: 4 (bad)");
        {
            TBoxAnswer take;
            window->ImportFrom(xlsx, 1);
            QTRY_VERIFY(!window->IsBusy());
        }
        QCOMPARE(Find<QLabel>(window.get(), "lbSend")->text(), "0/3");
        QCOMPARE(Cell(*window, 2, 0), "380661112266");
        QCOMPARE(Cell(*window, 2, 1), "Taras");
        QCOMPARE(Cell(*window, 2, 2), "Kharkiv");

        QVERIFY(window->ExportTo(m_dir.filePath("out"), 1));
        QCOMPARE(ReadTextLines(m_dir.filePath("out.txt")).value(1), "380501112244;Bob, Jr.;Lviv;");
        QVERIFY(window->ExportTo(m_dir.filePath("out.xlsx"), 4));
        QCOMPARE(ReadRowsFromSpreadsheet(m_dir.filePath("out.xlsx")).value(2),
                 "380661112266;Taras;Kharkiv");
    }

    // Rows imported into an online book carry their columns as the phones'
    // variables: the reloaded book shows them, and the result is told once
    // the reload is done.
    void importIntoOnlineBook() {
        const QString csv = m_dir.filePath("online.csv");
        QVERIFY(WriteTextLines(csv, {"Name;Phone;City;Discount", "Iryna;380671110077;Poltava;15",
                                     "Ann;380671112233;Kyiv;1"}));
        auto window = Window({}, "Friends (Online)");
        QTRY_VERIFY(!window->IsBusy());
        QCOMPARE(Find<QLabel>(window.get(), "lbSend")->text(), "0/5");
        {
            TBoxAnswer take;
            window->ImportFrom(csv, 1);
            QTRY_VERIFY(!window->IsBusy());
        }
        QCOMPARE(Find<QLabel>(window.get(), "lbSend")->text(), "0/6");
        QCOMPARE(Cell(*window, 5, 0), "380671110077");
        QCOMPARE(Cell(*window, 5, 1), "Iryna");
        QCOMPARE(Cell(*window, 5, 2), "Poltava");
        QCOMPARE(Cell(*window, 5, 3), "15");
        QCOMPARE(Find<QLabel>(window.get(), "lbHintToPhoneBook")->text(),
                 "Added 1, repeats 1, invalid 0");
        auto* grid = Find<TCheckGrid>(window.get(), "vstPhoneBook");
        grid->gridModel()->setChecked(5, true);
        TBoxAnswer yes;
        window->DeleteRows();
        QTRY_VERIFY(!window->IsBusy());
    }

    // Online books are told by their id, not by their text: a local book
    // named like an online one stays local, and the marker is translated.
    void onlineMarker() {
        QVERIFY(WriteBookLines(Book("Friends (Online)"), {"380671119999;Local Kate;"}));
        auto window = Window({}, "Friends (Online)", false);
        QTRY_VERIFY(!window->IsBusy());
        auto* list = Find<QComboBox>(window.get(), "cbList");
        QCOMPARE(Items(list),
                 QStringList({"Friends (Online)", "Customers (Online)", "Friends (Online)"}));
        QCOMPARE(list->currentIndex(), 2);
        QCOMPARE(Cell(*window, 0, 1), "Local Kate");
        // The same text, the other kind: the online book loads.
        list->setCurrentIndex(0);
        Q_EMIT list->activated(0);
        QTRY_VERIFY(!window->IsBusy());
        QCOMPARE(Cell(*window, 0, 1), "Ann");
        list->setCurrentIndex(2);
        Q_EMIT list->activated(2);
        QVERIFY(window->IsBusy()); // read on a worker, the window waiting
        QTRY_VERIFY(!window->IsBusy());
        QCOMPARE(Cell(*window, 0, 1), "Local Kate");
        {
            TBoxAnswer no(QMessageBox::No);
            Find<QPushButton>(window.get(), "btToSending")->click();
            QTRY_VERIFY(!window->isVisible());
        }
        TPhoneBookResult result;
        QVERIFY(window->GetPhoneBook(result));
        QCOMPARE(result.bookName, "Friends (Online)");
        QVERIFY(!result.bookOnline);
        QCOMPARE(result.booksOnline, QList<bool>({true, true, false}));

        QString lang = QStringLiteral("Russian");
        SelectLanguage(lang);
        auto russian = Window();
        QTRY_VERIFY(!russian->IsBusy());
        QCOMPARE(Items(Find<QComboBox>(russian.get(), "cbList")).mid(0, 2),
                 QStringList({"Friends (онлайн)", "Customers (онлайн)"}));
        lang = QStringLiteral("English");
        SelectLanguage(lang);
    }

    // New, renamed and deleted books, local and online.
    void books() {
        auto window = Window();
        QTRY_VERIFY(!window->IsBusy());
        auto* list = Find<QComboBox>(window.get(), "cbList");
        window->NewBookNamed("Fresh");
        QVERIFY(QFile::exists(Book("Fresh")));
        QCOMPARE(list->currentText(), "Fresh");
        QTRY_VERIFY(!window->IsBusy());
        {
            TBoxAnswer ok;
            window->NewBookNamed("Fresh");
            QCOMPARE(ok.texts, QStringList{"This name of the book already exists."});
        }
        window->RenameBookTo("Renamed");
        QTRY_VERIFY(!window->IsBusy());
        QVERIFY(!QFile::exists(Book("Fresh")));
        QVERIFY(QFile::exists(Book("Renamed")));
        QCOMPARE(list->currentText(), "Renamed");
        {
            TBoxAnswer yes;
            window->DeleteCurrentBook();
        }
        QVERIFY(!QFile::exists(Book("Renamed")));
        QCOMPARE(list->findText("Renamed"), -1);

        Choose(*window, "Customers (Online)");
        window->RenameBookTo("Clients");
        QTRY_VERIFY(!window->IsBusy());
        QCOMPARE(list->currentText(), "Clients (Online)");
        window->RenameBookTo("Customers");
        QTRY_VERIFY(!window->IsBusy());
        QCOMPARE(list->currentText(), "Customers (Online)");
    }

    // A failed book list names its code and a text: the service's own when it
    // sent one, the program's for a request that got no answer.
    void errorLine_data() {
        QTest::addColumn<TFaultKind>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("HTTP 500") << TFaultKind::Http500 << 500
                                  << "Error:500 " + GetErrorText(500, {});
        QTest::newRow("service error") << TFaultKind::Error << 231 << "Error:231 Injected error";
        // 3 is also the program's "wrong login": the service's words still come first.
        QTest::newRow("service code 3") << TFaultKind::Error << 3 << "Error:3 Injected error";
    }
    void errorLine() {
        QFETCH(TFaultKind, kind);
        QFETCH(int, code);
        QFETCH(QString, shown);
        TFault fault;
        fault.kind = kind;
        fault.code = code;
        m_server.InjectFault("getAddressbook", fault);
        auto window = Window();
        QTRY_VERIFY(!window->IsBusy());
        QCOMPARE(Find<QLabel>(window.get(), "lbHintToPhoneBook")->text(), shown);
        QVERIFY(Find<QLabel>(window.get(), "lbMore")->isVisible());
    }

    // A local book that could not be read is shown with its file error and
    // cannot be edited; neither leaving it nor closing writes its file.
    void unreadableBook_data() {
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("over the size limit") << true;
        QTest::newRow("no read permission") << false;
    }
    void unreadableBook() {
        QFETCH(bool, tooLarge);
        QVERIFY(WriteBookLines(Book("Other"), {"380501112244;Bob;"}));
        const QString path = Book("Broken");
        if (!MakeUnreadableBook(path, tooLarge ? kMaxTextFileBytes : 0)) {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QSKIP("this user reads any file");
        }
        const QString before = FileFingerprint(path);
        auto window = Window({}, "Broken");
        QTRY_VERIFY(!window->IsBusy());
        const auto* hint = Find<QLabel>(window.get(), "lbHintToPhoneBook");
        QVERIFY2(hint->text().startsWith("Error:-490 "), qPrintable(hint->text()));
        QCOMPARE(AttachedErrorCode(hint), kFileErrorCode);
        QVERIFY(!Find<TCheckGrid>(window.get(), "vstPhoneBook")->isEnabled());
        window->AddPhone();
        window->ImportFrom(Book("Other"), 1);
        QVERIFY(!window->IsBusy());
        QCOMPARE(Find<QLabel>(window.get(), "lbSend")->text(), "0/0");
        Choose(*window, "Other");
        QVERIFY(Find<TCheckGrid>(window.get(), "vstPhoneBook")->isEnabled());
        Choose(*window, "Broken");
        {
            TBoxAnswer no(QMessageBox::No);
            window->reject();
            QTRY_VERIFY(!window->isVisible());
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(FileFingerprint(path), before);
    }

    // Export asks once about a file that exists (the file dialog does not ask too).
    void exportAsksOnce() {
        QVERIFY(WriteBookLines(Book("Exp"), {"380671112233;Ann;"}));
        const QString target = m_dir.filePath("taken.txt");
        QVERIFY(WriteTextLines(target, {"old"}));
        auto window = Window({}, "Exp");
        QTRY_VERIFY(!window->IsBusy());
        {
            TBoxAnswer yes(QMessageBox::Yes, false, target);
            Find<QPushButton>(window.get(), "btSave")->click();
            QCOMPARE(yes.texts.size(), 1);
        }
        QCOMPARE(ReadTextLines(target).value(0), "380671112233;Ann;");
    }

    // A local book loaded by the book source makes the grid its lines make:
    // phones cleaned, short rows padded, every column of the widest row.
    void localGrid_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("plain") << QStringList{"380671112233;Ann;", "380501112244;Bob;"};
        QTest::newRow("cleaned phone") << QStringList{"+38 (067) 111-22-33;Ann;", "[3805]0111;B;"};
        QTest::newRow("quoted phone") << QStringList{JoinRowFields({"\"380;1\"", "Ann"})};
        QTest::newRow("ragged") << QStringList{"380671112233;", "380501112244;Bob;a;;b;", ""};
        QTest::newRow("quoted values")
            << QStringList{JoinRowFields({"380671112233", "Olga; Jr.", "\"VIP\""}), "1;2;3;4;"};
    }
    void localGrid() {
        QFETCH(QStringList, lines);
        QVERIFY(WriteBookLines(Book("Grid"), lines));
        const QStringList wanted{"380501112244"};
        const TBookGrid expected = MakeBookGrid(ReadBookLines(Book("Grid")), {}, wanted);
        const TBookGrid grid = MakeBookGrid(DecodeLocalBook(Book("Grid")), wanted);
        QCOMPARE(grid.cols, expected.cols);
        QCOMPARE(grid.ids, expected.ids);
        QCOMPARE(grid.checked, expected.checked);
    }

    // An online row's edit and removal go to the service and the book is
    // loaded again; a refused edit shows the book as the service keeps it, a
    // refused removal is told and leaves the phone there, shown.
    void onlineEdits() {
        auto window = Window({}, "Friends (Online)");
        QTRY_VERIFY(!window->IsBusy());
        auto* grid = Find<TCheckGrid>(window.get(), "vstPhoneBook");
        auto* model = grid->model();
        auto* line = Find<QLabel>(window.get(), "lbHintToPhoneBook");
        const auto edit = [&](const QString& name) {
            QVERIFY(model->setData(model->index(0, 1), name, Qt::EditRole));
            QCoreApplication::processEvents(); // the edit is sent once the grid holds it
            QVERIFY(window->IsBusy());
            QTRY_VERIFY(!window->IsBusy());
        };
        edit("Anna");
        QCOMPARE(Cell(*window, 0, 1), "Anna");
        TFault fault;
        fault.kind = TFaultKind::Error;
        fault.code = 231;
        m_server.InjectFault("editPhone", fault);
        edit("Annette");
        QCOMPARE(Cell(*window, 0, 1), "Anna");

        const QString lbSend = Find<QLabel>(window.get(), "lbSend")->text();
        const int rows = int(grid->gridModel()->recordCount());
        const auto remove = [&] {
            grid->gridModel()->setChecked(rows - 1, true);
            TBoxAnswer yes;
            window->DeleteRows();
            QTRY_VERIFY(!window->IsBusy());
        };
        m_server.InjectFault("delPhoneFromAddressBookGroup", fault);
        remove();
        QCOMPARE(line->text(), "Error:231 Injected error");
        // The refused row is back in the grid, without choosing the book again.
        QCOMPARE(grid->gridModel()->recordCount(), rows);
        {
            auto again = Window({}, "Friends (Online)");
            QTRY_VERIFY(!again->IsBusy());
            QCOMPARE(Find<QLabel>(again.get(), "lbSend")->text(), lbSend);
        }
        Choose(*window, "Customers (Online)");
        Choose(*window, "Friends (Online)");
        remove();
        QCOMPARE(grid->gridModel()->recordCount(), rows - 1);

        // A new row: its phone goes to the service; a refused one leaves the grid.
        const auto add = [&](const QString& phone) {
            window->AddPhone();
            QLineEdit* editor = nullptr;
            for (QLineEdit* open : grid->findChildren<QLineEdit*>())
                if (open->isVisible())
                    editor = open;
            QVERIFY(editor != nullptr);
            QSignalSpy done(window->findChild<TBookSource*>(), &TBookSource::changeDone);
            editor->setText(phone);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(done.count(), 1);
            QVERIFY(!window->IsBusy());
        };
        add("380991112200");
        QCOMPARE(grid->gridModel()->recordCount(), rows);
        QCOMPARE(line->text(), "Check desirable recipients and press \"To sending\"");
        m_server.InjectFault("addPhoneToAddressBook", fault);
        add("380991112201");
        QCOMPARE(grid->gridModel()->recordCount(), rows);
        QCOMPARE(line->text(), "Error:231 Injected error");
        auto again = Window({}, "Friends (Online)");
        QTRY_VERIFY(!again->IsBusy());
        QStringList phones;
        for (int r = 0; r < rows; ++r)
            phones << Cell(*again, r, 0);
        QVERIFY2(phones.contains("380991112200"), qPrintable(phones.join(u' ')));
        QCOMPARE(Find<QLabel>(again.get(), "lbSend")->text(), lbSend);
    }

    // An online book's "no phones" answer is told as the service gave it.
    void emptyOnlineBook() {
        TFault fault;
        fault.kind = TFaultKind::Error;
        fault.code = 224;
        m_server.InjectFault("getPhoneFromAddressBook", fault);
        auto window = Window({}, "Friends (Online)");
        QTRY_VERIFY(!window->IsBusy());
        QCOMPARE(Find<QLabel>(window.get(), "lbHintToPhoneBook")->text(),
                 "Error:224 Injected error");
    }

    // The upload question at closing defaults to No; "don't ask again" keeps a
    // book from being asked about, and the book stays on this computer.
    void uploadQuestion() {
        QVERIFY(WriteBookLines(Book("Keep"), {"380671119999;Kate;"}));
        for (int round = 0; round < 2; ++round) {
            auto window = Window();
            QTRY_VERIFY(!window->IsBusy());
            TBoxAnswer no(QMessageBox::No, true);
            window->reject();
            QTRY_VERIFY(!window->isVisible());
            if (round == 0) {
                QCOMPARE(no.defaults, QList<QMessageBox::StandardButton>{QMessageBox::No});
            } else {
                QVERIFY(no.texts.isEmpty());
            }
        }
        QVERIFY(QFile::exists(Book("Keep")));
    }

    // Closing uploads the local books; a book whose rows the service refused
    // keeps its file and is named in the closing message, the other leaves the
    // book folder.
    void uploadOnClose() {
        QVERIFY(WriteBookLines(Book("Up1"), {"380671110001;One;", "380671110002;Two;"}));
        QVERIFY(WriteBookLines(Book("Up2"), {"380671110003;Three;"}));
        QVERIFY(WriteBookLines(Book("Up3"), {}));
        auto window = Window();
        QTRY_VERIFY(!window->IsBusy());
        auto* list = Find<QComboBox>(window.get(), "cbList");
        const QStringList order = Items(list);
        const bool up1First = order.indexOf("Up1") < order.indexOf("Up2");
        TFault fault;
        fault.kind = TFaultKind::Error;
        fault.code = 406;
        m_server.InjectFault("addPhoneToAddressBook", fault);
        TBoxAnswer yes;
        window->reject();
        QTRY_VERIFY(!window->isVisible());
        QTRY_COMPARE(yes.texts.size(), 2);
        QVERIFY(yes.texts[1].startsWith("The following phones are not synchronized:"));
        const QString failed = up1First ? "Up1" : "Up2";
        const QString passed = up1First ? "Up2" : "Up1";
        QVERIFY2(yes.texts[1].contains(failed + " (406"), qPrintable(yes.texts[1]));
        QVERIFY(QFile::exists(Book(failed)));
        QVERIFY(!QFile::exists(Book(passed)));
        QVERIFY(!QFile::exists(Book("Up3")));
        for (const QString name : {"Up1", "Up2", "Up3"})
            QVERIFY(Items(list).contains(name + " (Online)"));
    }
};

QTEST_MAIN(TstPhoneBookWindow)
#include "tst_phonebookwindow.moc"
