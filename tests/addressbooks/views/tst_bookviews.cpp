// The address book, phone list and exceptions views and the upload of local
// books, offscreen against the sandbox.
#include "addressbooks/booksource.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/views/addressbookview.h"
#include "addressbooks/views/booksync.h"
#include "addressbooks/views/exceptionsview.h"
#include "addressbooks/views/phonelistview.h"
#include "awaitcall.h"
#include "core/accountstate.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/handback.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/textfile.h"
#include "filefixture.h"
#include "fileformats/csvtext.h"
#include "fileformats/outsidetext.h"
#include "fileformats/spreadsheetwriter.h"
#include "sandbox/sandboxserver.h"
#include "sandboxfixture.h"
#include "service/actions/api3_getphonefromaddressbook.h"
#include "service/decoders.h"
#include "service/records.h"
#include "testhome.h"
#include "utczone.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <ctime>
#include <functional>

namespace {

const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");

// Acts on the next modal window (dialog or message box) once `ready` holds for it.
void OnModal(
    std::function<void(QWidget*)> act,
    std::function<bool(QWidget*)> ready = [](QWidget*) { return true; }) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ready] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !ready(modal))
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Takes the next import preview as guessed once it has counted.
void TakePreview() {
    OnModal([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); },
            [](QWidget* modal) {
                auto* preview = qobject_cast<TfrmImportPreview*>(modal);
                return preview != nullptr && !preview->IsReading();
            });
}

// Answers the next message box with `button` and keeps its text.
void AnswerBox(QString* text, QMessageBox::StandardButton button = QMessageBox::Ok) {
    OnModal(
        [text, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (text)
                *text = box->text();
            box->button(button)->click();
        },
        [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
}

// Fills the book dialog and presses Ok.
void AnswerBookDialog(const QString& name, const QString& description = {}) {
    OnModal(
        [name, description](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmAddressBookEdit*>(modal);
            dialog->edtName->setText(name);
            if (!description.isNull())
                dialog->mmDescription->setPlainText(description);
            dialog->btnOk->click();
        },
        [](QWidget* modal) { return qobject_cast<TfrmAddressBookEdit*>(modal) != nullptr; });
}

// Answers every message box that opens while it lives with `button` (Ok where
// it has none), ticking its check box when asked; keeps what the boxes showed.
class TBoxWatch : public QObject {
public:
    explicit TBoxWatch(QMessageBox::StandardButton button = QMessageBox::Ok, bool tick = false) {
        connect(&m_timer, &QTimer::timeout, this, [this, button, tick] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            texts << box->text();
            details << box->informativeText();
            defaults << box->standardButton(box->defaultButton());
            if (tick && box->checkBox())
                box->checkBox()->setChecked(true);
            QAbstractButton* answer = box->button(button);
            (answer ? answer : box->button(QMessageBox::Ok))->click();
        });
        m_timer.start(10);
    }
    QStringList texts;
    QStringList details;
    QList<QMessageBox::StandardButton> defaults;

private:
    QTimer m_timer;
};

bool Busy(QWidget* view) {
    return !view->findChild<TBusyBar*>(QStringLiteral("prbProgress"))->isHidden();
}

// The text of a view's status line; empty while it is hidden.
QString Status(QWidget* view) {
    if (view->findChild<QWidget*>(QStringLiteral("pnlError"))->isHidden())
        return {};
    return view->findChild<QLabel*>(QStringLiteral("lbHintToPhoneBook"))->text();
}

void WriteBook(const QString& name, const QStringList& lines) {
    QVERIFY(EnsureBookFolder(kLogin));
    QVERIFY(WriteBookLines(BookFilePath(kLogin, name), lines));
}

int Row(const QStringList& list, const QString& text) {
    return int(list.indexOf(text));
}

// What a grid shows for a record, column by column.
QStringList Cells(const TCheckGridModel* model, int record) {
    const int row = model->rowOf(record);
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

// An online book's phones as the service keeps them: phone ";" variables.
QStringList StoredRows(const QString& bookId) {
    QStringList lines;
    QList<qint64> ids;
    const QString answer =
        AskAction(TServiceSession(kLogin, kPassword), GetPhoneFromAddressBookAction(bookId, {}));
    if (!ParsePhoneList(answer.toUtf8(), lines, ids, false).ok)
        return {QStringLiteral("not read: %1").arg(answer)};
    return lines;
}

// Drags data over the widget and drops it there; false when the drag was refused.
bool Drop(QWidget* widget, const QMimeData& data) {
    QDragEnterEvent enter({5, 5}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    return true;
}

bool DropFile(QWidget* widget, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    return Drop(widget, data);
}

} // namespace

class TstBookViews : public QObject {
    Q_OBJECT
    TSandboxServer m_server;

    template <class View> void Prepare(View& view) {
        view.m_strLogin = kLogin;
        view.m_strPassword = kPassword;
        view.resize(800, 500);
        view.show();
    }

    // The phone list of a book (id "0" for a local one), loaded.
    void OpenBook(TfrmPhoneList& view, const QString& id, const QString& name) {
        Prepare(view);
        view.ShowBook(id, name);
        view.Start();
        QTRY_VERIFY(!view.busy());
    }

    // The phone list of the service's "Customers" book, loaded.
    void OpenCustomers(TfrmPhoneList& view) {
        const QString id = OnlineBookId("Customers");
        QVERIFY(!id.isEmpty());
        OpenBook(view, id, "Customers");
    }

    // The view's add-phones dialog takes the file through the preview; the
    // boxes shown until the view is done. An import with nothing to take
    // leaves the preview refusing, and is cancelled.
    template <class View> QStringList ImportThroughDialog(View& view, const QString& file) {
        TBoxWatch boxes;
        OnModal(
            [file](QWidget* modal) {
                auto* dialog = qobject_cast<TfrmAddPhones*>(modal);
                OnModal(
                    [](QWidget* preview) {
                        auto* box = preview->findChild<QDialogButtonBox*>("btnBox");
                        const bool take = box->button(QDialogButtonBox::Ok)->isEnabled();
                        box->button(take ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                            ->click();
                    },
                    [](QWidget* preview) {
                        auto* shown = qobject_cast<TfrmImportPreview*>(preview);
                        return shown != nullptr && !shown->IsReading();
                    });
                dialog->LoadFile(file);
                if (dialog->isVisible())
                    dialog->reject();
            },
            [](QWidget* modal) { return qobject_cast<TfrmAddPhones*>(modal) != nullptr; });
        view.OpenAddPhones();
        [&] { QTRY_VERIFY(!view.busy()); }();
        return boxes.texts;
    }

    void LoadBooks(TfrmAddressBook& view) {
        Prepare(view);
        view.Reload();
        QTRY_VERIFY(!Busy(&view));
    }

    QString OnlineBookId(const QString& name) {
        TfrmAddressBook books;
        LoadBooks(books);
        for (qsizetype i = 0; i < books.lstPnoneBook.Count(); ++i)
            if (books.lstPnoneBook.Names.at(i) == name && books.lstPnoneBook.IDs.at(i) != "0")
                return books.lstPnoneBook.IDs.at(i);
        return {};
    }

    void ClearBookFolder() {
        for (const QString& name : ListLocalBooks(kLogin))
            QVERIFY(DeleteBook(kLogin, name));
    }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SANDBOX(m_server);
        SetServiceDomainForRun(m_server.Domain());
        Settings().sName = kLogin;
        Settings().sPassword = kPassword;
    }

    void init() {
        m_server.ClearFaults();
        ClearBookFolder();
    }

    // Local books first, online ones after; add, refuse a taken name, rename,
    // change an online description, remove local and online books.
    void manageBooks() {
        WriteBook("Old", {"380671112233;Ann;"});
        TfrmAddressBook view;
        LoadBooks(view);
        const TPhoneBookList& rows = view.lstPnoneBook;
        QCOMPARE(rows.IDs.value(0), QString("0"));
        QCOMPARE(rows.Names.value(0), QString("Old"));
        QCOMPARE(rows.PhoneCount.value(0), QString("1"));
        QVERIFY(Row(rows.Names, "Friends") > 0);
        QVERIFY(Row(rows.Names, "Customers") > 0);

        AnswerBookDialog("Alpha");
        view.findChild<QPushButton*>("btnAddBook")->click();
        QVERIFY(QFile::exists(BookFilePath(kLogin, "Alpha")));
        const int alpha = Row(rows.Names, "Alpha");
        QVERIFY(alpha >= 0);
        QCOMPARE(rows.IDs.at(alpha), QString("0"));
        QCOMPARE(rows.PhoneCount.at(alpha), QString("0"));

        // An online book's name is taken too, though shown with " (online)".
        QString message;
        OnModal([&message](QWidget* modal) {
            AnswerBox(&message);
            qobject_cast<TfrmAddressBookEdit*>(modal)->edtName->setText("Friends");
            qobject_cast<TfrmAddressBookEdit*>(modal)->btnOk->click();
        });
        view.findChild<QPushButton*>("btnAddBook")->click();
        QTRY_COMPARE(message, QString("Address book with such name already exist"));
        QVERIFY(!QFile::exists(BookFilePath(kLogin, "Friends")));

        auto* grid = view.findChild<TCheckGrid*>("vstPhoneBooks");
        grid->setFocusedRecord(Row(rows.Names, "Alpha"));
        AnswerBookDialog("Beta");
        view.findChild<QAction*>("mnuChange")->trigger();
        QVERIFY(QFile::exists(BookFilePath(kLogin, "Beta")));
        QVERIFY(!QFile::exists(BookFilePath(kLogin, "Alpha")));
        QVERIFY(Row(rows.Names, "Beta") >= 0);

        grid->setFocusedRecord(Row(rows.Names, "Customers"));
        AnswerBookDialog("Customers", "Regulars");
        view.findChild<QAction*>("mnuChange")->trigger();
        QTRY_VERIFY(!Busy(&view));
        QCOMPARE(rows.Descriptions.at(Row(rows.Names, "Customers")), QString("Regulars"));

        // A failing removal keeps its row, unchecked, with the error shown.
        QObject marks;
        const TChangeMark booksChanged(TAccount::TData::Books, &marks);
        TFault fault;
        fault.kind = TFaultKind::Error;
        fault.code = 500;
        m_server.InjectFault("delAddressbook", fault);
        grid->gridModel()->setChecked(Row(rows.Names, "Beta"), true);
        grid->gridModel()->setChecked(Row(rows.Names, "Friends"), true);
        grid->gridModel()->setChecked(Row(rows.Names, "Customers"), true);
        AnswerBox(nullptr, QMessageBox::Yes);
        view.findChild<QPushButton*>("btnRemove")->click();
        QTRY_VERIFY(!Busy(&view));
        QVERIFY(!QFile::exists(BookFilePath(kLogin, "Beta")));
        QCOMPARE(Row(rows.Names, "Beta"), -1);
        // The last checked row goes first: Customers met the fault, Friends went.
        QVERIFY(Row(rows.Names, "Customers") >= 0);
        QVERIFY(!grid->gridModel()->isChecked(Row(rows.Names, "Customers")));
        QCOMPARE(Row(rows.Names, "Friends"), -1);
        QVERIFY(!view.findChild<QLabel*>("lbHintToPhoneBook")->isHidden());
        QVERIFY(booksChanged.IsSet());

        view.Reload();
        QTRY_VERIFY(!Busy(&view));
        QCOMPARE(Row(rows.Names, "Friends"), -1);
        QVERIFY(Row(rows.Names, "Customers") >= 0);
    }

    // Local books' file times are shown in the account's zone beside the
    // online books' times, and the columns of times (the books' Created, the
    // exceptions' Added) name that zone where it is not the computer's or
    // is not known.
    void bookTimesInOneZone_data() {
        QTest::addColumn<QString>("accountZone");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("addedCaption");
        QTest::newRow("account elsewhere") << "Asia/Tokyo"
                                           << "2024-01-02 12:04:05"
                                           << "Created (Tokyo, UTC+9)"
                                           << "Added (Tokyo, UTC+9)";
        QTest::newRow("account at the computer's offset") << "Africa/Abidjan"
                                                          << "2024-01-02 03:04:05"
                                                          << "Created"
                                                          << "Added";
        QTest::newRow("account's zone unknown") << "Nowhere/Unknown"
                                                << "2024-01-02 03:04:05"
                                                << "Created (UTC)"
                                                << "Added (UTC)";
    }
    void bookTimesInOneZone() {
        QFETCH(QString, accountZone);
        QFETCH(QString, created);
        QFETCH(QString, caption);
        QFETCH(QString, addedCaption);
        const TUtcComputer utc;
        TimeZones.AddRow({"Africa/Abidjan", "0", "Abidjan", {}});
        TimeZones.AddRow({"Asia/Tokyo", "32400", "Tokyo", {}});
        TimeZones.UserOffset = 0;
        TimeZones.SetUserZone(accountZone);
        WriteBook("Mine", {"380671112233;Ann;"});
        QFile book(BookFilePath(kLogin, "Mine"));
        QVERIFY(book.open(QIODevice::ReadWrite));
        QVERIFY(book.setFileTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC),
                                 QFileDevice::FileModificationTime));
        book.close();
        TfrmAddressBook view;
        Prepare(view);
        view.Start();
        QTRY_VERIFY(!Busy(&view));
        QCOMPARE(view.lstPnoneBook.Created.value(Row(view.lstPnoneBook.Names, "Mine")), created);
        QCOMPARE(view.findChild<TCheckGrid*>("vstPhoneBooks")
                     ->model()
                     ->headerData(5, Qt::Horizontal)
                     .toString(),
                 caption);

        TfrmExceptions exceptions;
        Prepare(exceptions);
        exceptions.Start();
        QTRY_VERIFY(!exceptions.busy());
        QCOMPARE(exceptions.findChild<TCheckGrid*>("vstExceptions")
                     ->model()
                     ->headerData(1, Qt::Horizontal)
                     .toString(),
                 addedCaption);
    }

    // Checked books go out as lists of ids and names.
    void sendToCheckedBooks() {
        WriteBook("Mine", {});
        TfrmAddressBook view;
        LoadBooks(view);
        QStringList ids, names;
        connect(&view, &TfrmAddressBook::sendToBooks, this,
                [&](const QStringList& i, const QStringList& n) {
                    ids = i;
                    names = n;
                });
        auto* model = view.findChild<TCheckGrid*>("vstPhoneBooks")->gridModel();
        model->setChecked(Row(view.lstPnoneBook.Names, "Mine"), true);
        model->setChecked(Row(view.lstPnoneBook.Names, "Customers"), true);
        view.findChild<TLinkLabel*>("mnuSendSms")->clicked();
        QCOMPARE(ids, QStringList({"0", OnlineBookId("Customers")}));
        QCOMPARE(names, QStringList({"Mine", "Customers"}));
    }

    // A local book's "Created" is when it was made: an edit in its phone list
    // leaves it, and the books come back in the same order.
    void createdSurvivesEdits() {
        ClearBookFolder();
        WriteBook("Second", {"380671112233;Ann;"});
        WriteBook("First", {"380671112244;Bob;"});
        for (const auto& [name, year] : {std::pair{"First", 2022}, std::pair{"Second", 2023}}) {
            QFile book(BookFilePath(kLogin, name));
            QVERIFY(book.open(QIODevice::ReadWrite));
            QVERIFY(book.setFileTime(QDateTime(QDate(year, 1, 2), QTime(3, 4, 5), Qt::UTC),
                                     QFileDevice::FileModificationTime));
        }
        TfrmAddressBook books;
        LoadBooks(books);
        const QStringList names = books.lstPnoneBook.Names.mid(0, 2);
        const QStringList created = books.lstPnoneBook.Created.mid(0, 2);
        QCOMPARE(names, (QStringList{"First", "Second"}));

        TfrmPhoneList phones;
        OpenBook(phones, "0", "First");
        phones.AddPhones("380501234567", "Cid");
        QTRY_VERIFY(!phones.busy());
        QCOMPARE(ReadBookLines(BookFilePath(kLogin, "First")).size(), 2);
        {
            // However the file system keeps the time of the edit.
            QFile book(BookFilePath(kLogin, "First"));
            QVERIFY(book.open(QIODevice::ReadWrite));
            QVERIFY(book.setFileTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC),
                                     QFileDevice::FileModificationTime));
        }
        LoadBooks(books);
        QCOMPARE(books.lstPnoneBook.Names.mid(0, 2), names);
        QCOMPARE(books.lstPnoneBook.Created.mid(0, 2), created);
        ClearBookFolder();
    }

    // Deleting asks with No as the default, so Enter alone deletes nothing:
    // books, checked phones and the focused phone.
    void deleteQuestionsDefaultToNo() {
        WriteBook("Kept", {"380671112233;Ann;"});
        TfrmAddressBook books;
        LoadBooks(books);
        books.findChild<TCheckGrid*>("vstPhoneBooks")
            ->gridModel()
            ->setChecked(Row(books.lstPnoneBook.Names, "Kept"), true);
        TfrmPhoneList phones;
        OpenBook(phones, "0", "Kept");
        TBoxWatch no(QMessageBox::No);
        books.findChild<QPushButton*>("btnRemove")->click();
        QTRY_COMPARE(no.defaults.size(), 1);
        phones.findChild<TCheckGrid*>("vstPhones")->gridModel()->setAllChecked(true);
        phones.findChild<QPushButton*>("btnRemove")->click();
        QTRY_COMPARE(no.defaults.size(), 2);
        phones.findChild<TCheckGrid*>("vstPhones")->setFocusedRecord(0);
        phones.findChild<QAction*>("mnuRemove")->trigger();
        QTRY_COMPARE(no.defaults.size(), 3);
        QCOMPARE(no.defaults, QList<QMessageBox::StandardButton>(3, QMessageBox::No));
        QCOMPARE(ReadBookLines(BookFilePath(kLogin, "Kept")), QStringList{"380671112233;Ann;"});
    }

    // The phone opens in the Edit dialog with the caret at its end: a digit
    // typed is added, not put in the number's place.
    void editDialogKeepsPhone() {
        WriteBook("Mended", {"38067111223;Ann;"});
        TfrmPhoneList view;
        OpenBook(view, "0", "Mended");
        view.findChild<TCheckGrid*>("vstPhones")->setFocusedRecord(0);
        OnModal([](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmPhoneEdit*>(modal);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
            dialog->btnOk->click();
        });
        view.findChild<QAction*>("mnuChange")->trigger();
        QTRY_VERIFY(!view.busy());
        QTRY_COMPARE(ReadBookLines(BookFilePath(kLogin, "Mended")).value(0),
                     QString("380671112233;Ann;"));
    }

    // A local book: edits keep the row's further columns; bulk add skips
    // known phones and reports how many were added.
    void localPhoneList() {
        WriteBook("Local", {"380671112233;Ann;Kyiv;", "17077098405;Bob;1"});
        TfrmPhoneList view;
        OpenBook(view, "0", "Local");
        QTRY_COMPARE(view.lstPhones.Count(), 2);
        QCOMPARE(view.findChild<QLabel*>("lblFooter")->text(), QString("Total 2, exceptions 1"));

        view.findChild<TCheckGrid*>("vstPhones")->setFocusedRecord(0);
        OnModal([](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmPhoneEdit*>(modal);
            dialog->edtName->setText("Anna");
            dialog->btnOk->click();
        });
        view.findChild<QAction*>("mnuChange")->trigger();
        QTRY_VERIFY(!view.busy());
        QCOMPARE(ReadBookLines(BookFilePath(kLogin, "Local")).value(0),
                 QString("380671112233;Anna;Kyiv;"));

        {
            // The count is told in the status line, not in a box per number.
            TBoxWatch boxes;
            view.AddPhones("380671112233\n380501234567\n380501234568", "Dup\nNew\n");
            QTRY_VERIFY(!view.busy());
            QCOMPARE(Status(&view), QString("Added phones: 2"));
            QVERIFY(boxes.texts.isEmpty());
        }
        const QStringList lines = ReadBookLines(BookFilePath(kLogin, "Local"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.value(2), QString("380501234567;New;"));

        // The search keeps digits only and narrows the rows to the matches.
        auto* search = view.findChild<QLineEdit*>("edtSearch");
        QTest::keyClicks(search, "+38-05");
        QCOMPARE(search->text(), QString("3805"));
        QCOMPARE(view.findChild<TCheckGrid*>("vstPhones")->gridModel()->rowCount(), 2);

        view.findChild<TCheckGrid*>("vstPhones")->gridModel()->setAllChecked(true);
        AnswerBox(nullptr, QMessageBox::Yes);
        view.findChild<QPushButton*>("btnRemove")->click();
        QTRY_VERIFY(!view.busy());
        // The rows left keep their order, their further columns and their status.
        QCOMPARE(view.lstPhones.Phones, QStringList({"380671112233", "17077098405"}));
        QCOMPARE(ReadBookLines(BookFilePath(kLogin, "Local")),
                 QStringList({"380671112233;Anna;Kyiv;", "17077098405;Bob;1;"}));
        QCOMPARE(view.findChild<QLabel*>("lblFooter")->text(), QString("Total 2, exceptions 1"));
    }

    // Phones written the national way are offered in international form and
    // rewritten at once through the book source, so the file and the grid
    // hold them; a phone whose international form the book has already is
    // not offered.
    void nationalPhonesRewritten() {
        const bool hintsWere = std::exchange(Settings().bNumberHints, true);
        const QString countryWas = std::exchange(Settings().sNumberCountry, "UA");
        const auto restore = qScopeGuard([&] {
            Settings().bNumberHints = hintsWere;
            Settings().sNumberCountry = countryWas;
        });
        WriteBook("Local", {"0671234567;Ann;Kyiv;", "380501112233;Bob;", "050 111 22 33;Dup;",
                            "067 765 43 21;Cid;"});
        TfrmPhoneList view;
        OpenBook(view, "0", "Local");
        auto* write = view.findChild<TLinkLabel*>("lblWriteInternational");
        QTRY_VERIFY(!write->isHidden());
        QCOMPARE(write->text(), QString("Write 2 numbers in international form"));
        Q_EMIT write->clicked();
        QTRY_COMPARE(ReadBookLines(BookFilePath(kLogin, "Local")),
                     QStringList({"+380671234567;Ann;Kyiv;", "380501112233;Bob;",
                                  "050 111 22 33;Dup;", "+380677654321;Cid;"}));
        QTRY_VERIFY(!view.busy());
        auto* model = view.findChild<TCheckGrid*>("vstPhones")->gridModel();
        QCOMPARE(model->index(3, 0).data().toString(), QString("+380677654321"));
        QVERIFY(write->isHidden());
    }

    // A local book's columns past the name are shown, edited, imported and
    // exported; a value holding ",", ";" or a quote stays whole through a load
    // and a save; a save that fails is told and leaves the file.
    void localFurtherColumns() {
        const QString path = BookFilePath(kLogin, "Local");
        WriteBook("Local", {JoinRowFields({"380671112233", "Olga, Jr.", "Kyiv; centre", "VIP"}),
                            "380671112234;Bob;"});
        TfrmPhoneList view;
        OpenBook(view, "0", "Local");
        auto* model = view.findChild<TCheckGrid*>("vstPhones")->gridModel();
        QCOMPARE(model->columnCount(), 4);
        QCOMPARE(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString("%4%"));
        QCOMPARE(model->index(0, 1).data().toString(), QString("Olga, Jr."));
        QCOMPARE(model->index(0, 2).data().toString(), QString("Kyiv; centre"));
        QVERIFY(model->setData(model->index(1, 3), "\"Gold\"", Qt::EditRole));
        const auto fields = [&path] {
            QList<QStringList> rows;
            for (const QString& row : ReadBookLines(path))
                rows.append(SplitRowFields(row));
            return rows;
        };
        QTRY_COMPARE(fields(),
                     (QList<QStringList>{{"380671112233", "Olga, Jr.", "Kyiv; centre", "VIP"},
                                         {"380671112234", "Bob", "", "\"Gold\""}}));
        QTRY_VERIFY(!view.busy());

        QTemporaryDir dir;
        const QString csv = dir.filePath("in.csv");
        QVERIFY(WriteTextLines(csv, {"Phone,Name,City", "380671110089,\"Oles, Jr.\",Sumy"}));
        QCOMPARE(ImportThroughDialog(view, csv), QStringList{"Added 1, repeats 0, invalid 0"});
        QCOMPARE(fields().value(2), (QStringList{"380671110089", "Oles, Jr.", "Sumy"}));
        QCOMPARE(model->index(2, 2).data().toString(), QString("Sumy"));

        QVERIFY(view.ExportTo(dir.filePath("out.csv"), 2));
        QFile exported(dir.filePath("out.csv"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QList<QStringList> cells = ParseCsv(DecodeText(exported.readAll()), u'\t');
        QCOMPARE(cells.value(0).mid(0, 4),
                 (QStringList{"380671112233", "Olga, Jr.", "Kyiv; centre", "VIP"}));
        QCOMPARE(cells.value(1).mid(0, 4), (QStringList{"380671112234", "Bob", "", "\"Gold\""}));

        // Nothing can be renamed over a folder: the save fails.
        QVERIFY(QFile::remove(path));
        QVERIFY(MakeFileFixture(path, "folder"));
        QVERIFY(model->setData(model->index(0, 1), "Olga", Qt::EditRole));
        QTRY_VERIFY2(Status(&view).contains("Cannot write the file"), qPrintable(Status(&view)));
        QTRY_VERIFY(!view.busy());
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QDir(path).removeRecursively());
    }

    // Checked rows near either end, or spread over the book, go; the rows left
    // keep their order, further columns and statuses, in the list and the file.
    void localRemoval_data() {
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("front") << QList<int>{0, 1} << QList<int>{2, 3, 4, 5};
        QTest::newRow("back") << QList<int>{4, 5} << QList<int>{0, 1, 2, 3};
        QTest::newRow("near the front") << QList<int>{1, 3} << QList<int>{0, 2, 4, 5};
        QTest::newRow("near the back") << QList<int>{2, 4} << QList<int>{0, 1, 3, 5};
        QTest::newRow("both ends") << QList<int>{0, 5} << QList<int>{1, 2, 3, 4};
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{};
    }

    void localRemoval() {
        QFETCH(QList<int>, checked);
        QFETCH(QList<int>, left);
        const QStringList lines{"380671110000;A;1;x;", "380671110001;B;", "380671110002;C;1;",
                                "380671110003;D;;y;",  "380671110004;E;", "380671110005;F;1;z;"};
        WriteBook("Local", lines);
        TfrmPhoneList view;
        OpenBook(view, "0", "Local");
        auto* model = view.findChild<TCheckGrid*>("vstPhones")->gridModel();
        model->setChecked(std::vector<int>(checked.cbegin(), checked.cend()), true);
        AnswerBox(nullptr, QMessageBox::Yes);
        view.findChild<QPushButton*>("btnRemove")->click();
        QTRY_VERIFY(!view.busy());
        QStringList kept;
        int exceptions = 0;
        for (const int row : left) {
            kept.append(lines.at(row));
            exceptions += int(lines.at(row).section(u';', 2, 2) == "1");
        }
        QCOMPARE(ReadBookLines(BookFilePath(kLogin, "Local")), kept);
        QStringList phones;
        for (const QString& line : kept)
            phones.append(line.section(u';', 0, 0));
        QCOMPARE(view.lstPhones.Phones, phones);
        QCOMPARE(model->rowCount(), int(left.size()));
        QCOMPARE(view.findChild<QLabel*>("lblFooter")->text(),
                 QString("Total %1").arg(left.size()) +
                     (exceptions > 0 ? QString(", exceptions %1").arg(exceptions) : QString()));
    }

    // Work handed to a worker meets a reload, a clear or a close: an edit
    // saved once a reload began does not write the emptied list over the
    // book; a reload waits for an add's write; a cleared or closed view shows
    // nothing of the add, and the book keeps it.
    void localWorkInFlight() {
        WriteBook("Local", {"380671112233;Ann;", "380671112234;Bob;"});
        const QString path = BookFilePath(kLogin, "Local");
        TfrmPhoneList view;
        OpenBook(view, "0", "Local");
        QTRY_COMPARE(view.lstPhones.Count(), 2);

        auto* model = view.findChild<TCheckGrid*>("vstPhones")->gridModel();
        model->setData(model->index(0, 1), "Edited", Qt::EditRole);
        view.Start();
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.lstPhones.Count(), 2);
        QCOMPARE(ReadBookLines(path), QStringList({"380671112233;Ann;", "380671112234;Bob;"}));

        view.AddPhones("380671112235", "Cid");
        QVERIFY(view.busy());
        view.Start();
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.lstPhones.Phones,
                 QStringList({"380671112233", "380671112234", "380671112235"}));

        view.AddPhones("380671112236", "Dan");
        view.ClearList(true);
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.lstPhones.Count(), 0);
        QCOMPARE(Status(&view), QString());
        QCOMPARE(ReadBookLines(path).value(3), QString("380671112236;Dan;"));

        auto* closing = new TfrmPhoneList;
        Prepare(*closing);
        closing->ShowBook("0", "Local");
        closing->Start();
        QTRY_VERIFY(!closing->busy());
        closing->AddPhones("380671112237", "Eve");
        delete closing;
        LongJobPool()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(ReadBookLines(path).value(4), QString("380671112237;Eve;"));
    }

    // An import's phones that the list took meanwhile count as repeats; the
    // rest go in in the file's order, told with what the preview skipped.
    void importCountsRepeatsAgainstList_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("local book") << "local";
        QTest::newRow("online book") << "online";
        QTest::newRow("exceptions") << "exceptions";
    }
    void importCountsRepeatsAgainstList() {
        QFETCH(QString, target);
        TImportContacts contacts;
        contacts.repeats = 1;
        contacts.invalid = 1;
        contacts.values = QStringList{"B", "known", "A"};
        TBoxWatch boxes;
        QStringList listed;
        if (target == "exceptions") {
            TfrmExceptions view;
            Prepare(view);
            view.Start();
            QTRY_VERIFY(!view.busy());
            contacts.rows = QStringList{"380671300002", "380991234599", "380671300001"};
            QVERIFY(view.AddContacts(contacts));
            QTRY_VERIFY(!view.busy());
            QTRY_COMPARE(boxes.texts.size(), 1);
            listed = view.lstExceptions.Phone;
        } else {
            WriteBook("Local", {"380671112233;Ann;"});
            TfrmPhoneList view;
            if (target == "local")
                OpenBook(view, "0", "Local");
            else
                OpenCustomers(view);
            contacts.rows =
                QStringList{"380671300012", view.lstPhones.Phones.first(), "380671300011"};
            QVERIFY(view.AddContacts(contacts));
            QTRY_VERIFY(!view.busy());
            QTRY_COMPARE(boxes.texts.size(), 1);
            listed = view.lstPhones.Phones;
            if (target == "local")
                QCOMPARE(ReadBookLines(BookFilePath(kLogin, "Local")),
                         QStringList({"380671112233;Ann;", "380671300012;B;", "380671300011;A;"}));
        }
        QCOMPARE(boxes.texts.value(0), QString("Added 2, repeats 2, invalid 1"));
        const qsizetype first = listed.indexOf(contacts.rows.at(0));
        QVERIFY(first >= 0);
        QVERIFY(listed.indexOf(contacts.rows.at(2)) >= 0);
        if (target == "local")
            QCOMPARE(listed.mid(first), QStringList({contacts.rows.at(0), contacts.rows.at(2)}));
    }

    // A large import into an empty local book: the contacts handed over are
    // let go while the worker drops the repeats (it once read a row through a
    // reference into the shared list its own write had just let go of).
    void largeImportIntoEmptyLocalBook() {
        WriteBook("Big", {});
        TfrmPhoneList view;
        OpenBook(view, "0", "Big");
        constexpr int kRows = 200000;
        TBoxWatch boxes;
        {
            TImportContacts contacts;
            contacts.rows.reserve(kRows);
            contacts.values.reserve(kRows);
            for (int i = 0; i < kRows; ++i) {
                contacts.rows.append(QString::number(380670000000LL + i));
                contacts.values.append(QStringLiteral("Name %1").arg(i));
            }
            QVERIFY(view.AddContacts(contacts));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!view.busy(), 120000);
        QTRY_COMPARE(boxes.texts.size(), 1);
        QCOMPARE(view.lstPhones.Count(), kRows);
        const QStringList lines = ReadBookLines(BookFilePath(kLogin, "Big"));
        QCOMPARE(lines.size(), kRows);
        QCOMPARE(lines.last(), QString("380670199999;Name 199999;"));
    }

    // A local book that could not be read shows its file error, takes no edit
    // and is never written.
    void unreadableLocalPhoneList_data() {
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("over the size limit") << true;
        QTest::newRow("no read permission") << false;
    }
    void unreadableLocalPhoneList() {
        QFETCH(bool, tooLarge);
        QVERIFY(EnsureBookFolder(kLogin));
        const QString path = BookFilePath(kLogin, "Broken");
        if (!MakeUnreadableBook(path, tooLarge ? kMaxTextFileBytes : 0)) {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QSKIP("this user reads any file");
        }
        const QString before = FileFingerprint(path);
        TfrmPhoneList view;
        OpenBook(view, "0", "Broken");
        QVERIFY2(Status(&view).startsWith("Error:-490 "), qPrintable(Status(&view)));
        QCOMPARE(AttachedErrorCode(view.findChild<QLabel*>("lbWhy")), kFileErrorCode);
        QVERIFY(!view.findChild<TCheckGrid*>("vstPhones")->isEnabled());
        QVERIFY(!view.findChild<TLinkLabel*>("lblByOnePhone")->isEnabled());
        QVERIFY(view.findChild<TLinkLabel*>("lblReturnToList")->isEnabled());
        view.AddPhones("380501234567", "New");
        QCOMPARE(view.lstPhones.Count(), 0);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(FileFingerprint(path), before);
    }

    // The service's own message comes first, also for a code that the program
    // uses for one of its own texts (3: wrong login or password).
    void serviceMessageFirst() {
        TFault fault;
        fault.kind = TFaultKind::Error;
        fault.code = 3;
        m_server.InjectFault("getAddressbook", fault);
        TfrmAddressBook view;
        LoadBooks(view);
        QCOMPARE(Status(&view), QString("Error:3 Injected error"));
        QCOMPARE(AttachedErrorCode(view.findChild<QLabel*>("lbWhy")), 3);
        QVERIFY(!view.findChild<QLabel*>("lbWhy")->isHidden());
    }

    // Leaving the books asks about uploading the local ones: No by default,
    // naming them; "don't ask again" is kept per book, and a new book is still
    // asked about, alone.
    void uploadQuestion() {
        WriteBook("Quiet", {"380671250001;Ann;"});
        TfrmAddressBook view;
        LoadBooks(view);
        {
            TBoxWatch no(QMessageBox::No, true);
            view.CheckSynchr();
            QCOMPARE(no.defaults, QList<QMessageBox::StandardButton>{QMessageBox::No});
            QCOMPARE(no.details, QStringList{"Quiet"});
        }
        {
            TBoxWatch none;
            view.CheckSynchr();
            QVERIFY(none.texts.isEmpty());
        }
        WriteBook("Fresh", {"380671250002;Bob;"});
        view.Reload();
        QTRY_VERIFY(!Busy(&view));
        {
            TBoxWatch no(QMessageBox::No);
            view.CheckSynchr();
            QCOMPARE(no.details, QStringList{"Fresh"});
        }
        QVERIFY(QFile::exists(BookFilePath(kLogin, "Quiet")));
        QVERIFY(QFile::exists(BookFilePath(kLogin, "Fresh")));
    }

    // A list file dropped on a book's phones goes through the preview into
    // that book, with the book's phones as repeats; dropped text is added as a
    // paste would be.
    void dropsOnPhoneList() {
        QTemporaryDir dir;
        const QString csv = dir.filePath("visitors.csv");
        QVERIFY(
            WriteTextLines(csv, {"Phone;Name", "380671110201;Ann", "380671112233;Bob", "bad;Cy"}));
        WriteBook("Local", {"380671112233;Ann;"});
        TfrmPhoneList view;
        OpenBook(view, "0", "Local");
        QWidget* grid = view.findChild<TCheckGrid*>("vstPhones")->viewport();
        {
            TBoxWatch boxes;
            TakePreview();
            QVERIFY(DropFile(grid, csv));
            QTRY_COMPARE(boxes.texts, QStringList{"Added 1, repeats 1, invalid 1\nInvalid "
                                                  "numbers in lines: 4 (bad)"});
        }
        QMimeData text;
        text.setText("380671110202\n380671110201\n");
        QVERIFY(Drop(grid, text));
        QTRY_VERIFY(!view.busy());
        QCOMPARE(ReadBookLines(BookFilePath(kLogin, "Local")),
                 QStringList({"380671112233;Ann;", "380671110201;Ann;", "380671110202;;"}));
    }

    // A list file dropped on the books becomes a new local book named after
    // the file, or after the time when that name is taken.
    void dropOnBooks() {
        ClearBookFolder();
        QTemporaryDir dir;
        const QString csv = dir.filePath("Fair visitors.csv");
        QVERIFY(WriteTextLines(csv, {"380671110301;Ann", "380671110302;Bob"}));
        TfrmAddressBook view;
        LoadBooks(view);
        QWidget* grid = view.findChild<TCheckGrid*>("vstPhoneBooks")->viewport();
        for (int drop = 0; drop < 2; ++drop) {
            TakePreview();
            QVERIFY(DropFile(grid, csv));
            QTRY_COMPARE(ListLocalBooks(kLogin).size(), drop + 1);
            QTRY_VERIFY(!Busy(&view));
        }
        QCOMPARE(Status(&view), "Added 2, repeats 0, invalid 0");
        const QStringList names = ListLocalBooks(kLogin);
        QCOMPARE(names.first(), "Fair visitors");
        QVERIFY(names.last() != names.first());
        for (const QString& name : names) {
            QCOMPARE(ReadBookLines(BookFilePath(kLogin, name)),
                     QStringList({"380671110301;Ann", "380671110302;Bob"}));
            const qsizetype row = view.lstPnoneBook.Names.indexOf(name);
            QVERIFY(row >= 0);
            QCOMPARE(view.lstPnoneBook.PhoneCount.at(row), "2");
        }
    }

    // The add-phones dialog: typed (filtered as typed), from an xlsx through
    // the preview (the list's own phones repeats; the dialog closes as the
    // list takes them) and from the clipboard. A busy list takes nothing and
    // the typed phone stays.
    void addPhonesDialog() {
        QStringList phones, names;
        TImportContacts contacts;
        bool busy = false;
        TfrmAddPhones dialog(nullptr, 1,
                             {[&](const QStringList& p, const QStringList& n) {
                                  if (busy)
                                      return false;
                                  phones.append(p.join('\n'));
                                  names.append(n.join('\n'));
                                  return true;
                              },
                              [&](const TImportContacts& c) {
                                  contacts = c;
                                  return true;
                              },
                              [] { return TImportTarget{{"380671000002"}}; }});
        QCOMPARE(dialog.lblName->text(), QString("Reason"));
        QTest::keyClicks(dialog.edtPhone, "+380 (50) 123-45-67x");
        QCOMPARE(dialog.edtPhone->text(), QString("380 (50) 123-45-67"));
        QVERIFY(dialog.btnAdd->isEnabled());
        dialog.edtName->setText("unsubscribed");
        dialog.btnAdd->click();
        QCOMPARE(phones, QStringList{"380 (50) 123-45-67"});
        QCOMPARE(names, QStringList{"unsubscribed"});
        QVERIFY(dialog.edtPhone->text().isEmpty());
        QVERIFY(!dialog.btnAdd->isEnabled());

        busy = true;
        QTest::keyClicks(dialog.edtPhone, "380501234568");
        QString told;
        AnswerBox(&told);
        dialog.btnAdd->click();
        QCOMPARE(told,
                 "The list is still busy with the last change. Please try again in a moment.");
        QCOMPARE(dialog.edtPhone->text(), "380501234568");
        busy = false;

        QTemporaryDir dir;
        const QString xlsx = dir.filePath("phones.xlsx");
        QVERIFY(WriteXlsxFile(xlsx, "Phones",
                              {{"'380671000001", "A"}, {"'380671000002", "B"}, {"x", "C"}}));
        dialog.show();
        TakePreview();
        dialog.LoadFile(xlsx);
        QCOMPARE(contacts.rows, QStringList{"380671000001;A"});
        QCOMPARE(contacts.repeats, 1);
        QCOMPARE(contacts.invalid, 1);
        QVERIFY(!dialog.isVisible());

        phones.clear();
        QGuiApplication::clipboard()->setText("380671000003\t380671000004\nnot a phone\n");
        dialog.btnLoadFromClipboard->click();
        QCOMPARE(phones, QStringList{"380671000003\n380671000004"});
    }

    // "From file" into an online book and into the exceptions: every column
    // goes with the phone as its variables (the reloaded book shows them), the
    // name column becomes the reason, and each result is told with what was
    // skipped.
    void importIntoLists() {
        QTemporaryDir dir;
        const QString csv = dir.filePath("customers.csv");
        QVERIFY(WriteTextLines(csv, {"Phone,Name,City,Discount", "380671110088,Iryna,Poltava,15",
                                     "380671110089,\"Oles, Jr.\",Sumy,", "bad,Nobody,,"}));
        TfrmPhoneList view;
        OpenCustomers(view);
        if (QTest::currentTestFailed())
            return;
        const QStringList boxes = ImportThroughDialog(view, csv);
        QCOMPARE(boxes, QStringList{"Added 2, repeats 0, invalid 1\nInvalid numbers in lines: 4 "
                                    "(bad)"});
        const QStringList stored = StoredRows(view.bookId());
        QVERIFY2(stored.contains("380671110088;Iryna;Poltava;15;"), qPrintable(stored.join('|')));
        QVERIFY(stored.contains("380671110089;Oles, Jr.;Sumy;;"));
        const int row = Row(view.lstPhones.Phones, "380671110088");
        QVERIFY(row >= 0);
        const TCheckGridModel* model = view.findChild<TCheckGrid*>("vstPhones")->gridModel();
        QCOMPARE(Cells(model, row).mid(1, 3), (QStringList{"Iryna", "Poltava", "15"}));
        QCOMPARE(Cells(model, Row(view.lstPhones.Phones, "380671110089")).mid(1, 3),
                 (QStringList{"Oles, Jr.", "Sumy", ""}));

        TfrmExceptions exceptions;
        Prepare(exceptions);
        exceptions.Start();
        QTRY_VERIFY(!exceptions.busy());
        QCOMPARE(ImportThroughDialog(exceptions, csv),
                 QStringList{"Added 2, repeats 0, invalid 1\nInvalid numbers in lines: 4 (bad)"});
        QCOMPARE(exceptions.lstExceptions.Comment.at(
                     Row(exceptions.lstExceptions.Phone, "380671110088")),
                 "Iryna");
        // Again: every phone is in the list by now.
        QCOMPARE(ImportThroughDialog(exceptions, csv), QStringList{});
    }

    // An online phone's variables are shown as a local book's fields, the
    // first as the name. An edit of one value, in the grid or the Edit dialog,
    // sends the others back as the service keeps them, a phone's edit the
    // variables untouched; the export gives the service's rows.
    void onlineValuesInColumns() {
        TfrmPhoneList view;
        OpenCustomers(view);
        if (QTest::currentTestFailed())
            return;
        const QString p0 = "380671200001", p1 = "380671200002", p1b = "380671200003";
        // The second as another client may have stored it: no final ";", a value left empty.
        view.AddPhoneLists({p0, p1}, {"Ann;Kyiv;", "Bob;;VIP"});
        QTRY_COMPARE(Status(&view), QString("Added phones: 2"));
        QTRY_VERIFY(!view.busy());
        TCheckGrid* grid = view.findChild<TCheckGrid*>("vstPhones");
        TCheckGridModel* model = grid->gridModel();
        const auto shown = [&](const QString& phone) {
            return Cells(model, Row(view.lstPhones.Phones, phone)).mid(0, 4);
        };
        QCOMPARE(shown(p0), (QStringList{p0, "Ann", "Kyiv", ""}));
        QCOMPARE(shown(p1), (QStringList{p1, "Bob", "", "VIP"}));

        QTemporaryDir dir;
        QVERIFY(view.ExportTo(dir.filePath("out.csv"), 2));
        QFile exported(dir.filePath("out.csv"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QList<QStringList> rows;
        for (const QStringList& cells : ParseCsv(DecodeText(exported.readAll()), u'\t'))
            if (cells.value(0) == p0 || cells.value(0) == p1)
                rows.append(cells.mid(0, 4));
        QCOMPARE(rows, (QList<QStringList>{{p0, "Ann", "Kyiv", ""}, {p1, "Bob", "", "VIP"}}));

        struct TStep {
            QString phone;
            int column;
            QString text;
            bool dialog;
            QString stored; // the variables the service then keeps
        };
        const QList<TStep> steps{
            {p0, 1, "Anna", false, "Anna;Kyiv;"},
            {p0, 1, "Annette", true, "Annette;Kyiv;"},
            {p1, 0, p1b, false, "Bob;;VIP"},
            {p1b, 3, "Gold", false, "Bob;;Gold;"},
            {p1b, 1, "Bob; Jr.", true, "\"Bob; Jr.\";;Gold;"},
        };
        for (const TStep& step : steps) {
            const int record = Row(view.lstPhones.Phones, step.phone);
            QVERIFY(record >= 0);
            if (step.dialog) {
                grid->setFocusedRecord(record);
                OnModal([step](QWidget* modal) {
                    auto* dialog = qobject_cast<TfrmPhoneEdit*>(modal);
                    (step.column == 0 ? dialog->edtPhone : dialog->edtName)->setText(step.text);
                    dialog->btnOk->click();
                });
                view.findChild<QAction*>("mnuChange")->trigger();
            } else {
                // Refused for now: the cell takes the text once the service has.
                QVERIFY(!model->setData(model->index(model->rowOf(record), step.column), step.text,
                                        Qt::EditRole));
            }
            QTRY_COMPARE(Cells(model, record).value(step.column), step.text);
            QTRY_VERIFY(!view.busy());
            QCOMPARE(Status(&view), QString());
            const QString phone = step.column == 0 ? step.text : step.phone;
            const QStringList stored = StoredRows(view.bookId());
            QVERIFY2(stored.contains(phone + ';' + step.stored), qPrintable(stored.join('|')));
        }

        // Loaded anew, the rows show what the view showed after the edits.
        const QStringList edited0 = shown(p0), edited1 = shown(p1b);
        QCOMPARE(edited1, (QStringList{p1b, "Bob; Jr.", "", "Gold"}));
        view.Start();
        QTRY_VERIFY(!view.busy());
        QCOMPARE(shown(p0), edited0);
        QCOMPARE(shown(p1b), edited1);
    }

    // An online book: bulk add and removal go in chunks of the list forms;
    // checked phones go into the exceptions, which the exceptions view shows.
    void onlinePhoneList() {
        TfrmPhoneList view;
        OpenCustomers(view);
        if (QTest::currentTestFailed())
            return;
        const qsizetype before = view.lstPhones.Count();
        QVERIFY(before > 0);

        const int chunk = std::exchange(TBookSource::s_chunk, 4);
        QStringList phones{view.lstPhones.Phones.first()};
        for (int i = 0; i < 10; ++i)
            phones.append(QString("38067900%1").arg(1000 + i));
        {
            TBoxWatch boxes;
            view.AddPhoneLists(phones, {});
            QTRY_COMPARE(Status(&view), QString("Added phones: 10"));
            QTRY_VERIFY(!view.busy());
            QVERIFY(boxes.texts.isEmpty());
        }
        QCOMPARE(view.lstPhones.Count(), before + 10);

        auto* model = view.findChild<TCheckGrid*>("vstPhones")->gridModel();
        for (int i = 0; i < 5; ++i)
            model->setChecked(Row(view.lstPhones.Phones, phones.at(1 + i)), true);
        AnswerBox(nullptr, QMessageBox::Yes);
        view.findChild<QPushButton*>("btnRemove")->click();
        QTRY_VERIFY(!view.busy());
        TBookSource::s_chunk = chunk;
        QCOMPARE(view.lstPhones.Count(), before + 5);
        QCOMPARE(Row(view.lstPhones.Phones, phones.at(1)), -1);

        QObject marks;
        const TChangeMark exceptionsChanged(TAccount::TData::Exceptions, &marks);
        model->setChecked(Row(view.lstPhones.Phones, phones.at(8)), true);
        model->setChecked(Row(view.lstPhones.Phones, phones.at(9)), true);
        view.findChild<QPushButton*>("btnAddToExceptions")->click();
        QTRY_VERIFY(!view.busy());
        QVERIFY(exceptionsChanged.IsSet());
        QCOMPARE(Status(&view), QString("Added to exceptions: 2"));

        TfrmExceptions exceptions;
        Prepare(exceptions);
        exceptions.Start();
        QTRY_VERIFY(!exceptions.busy());
        QVERIFY(Row(exceptions.lstExceptions.Phone, phones.at(8)) >= 0);
        QVERIFY(Row(exceptions.lstExceptions.Phone, phones.at(9)) >= 0);

        // After a reload the excepted phones are red and counted.
        view.Start();
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.lstPhones.Status.at(Row(view.lstPhones.Phones, phones.at(8))), QString("1"));
        QVERIFY(view.findChild<QLabel*>("lblFooter")->text().contains("exceptions"));
    }

    // An online removal in chunks of a sorted grid: each answered chunk takes
    // out exactly its rows, also once earlier chunks have renumbered the rest;
    // the rows left keep their order, sort, checks and exception count, and a
    // refused chunk leaves its rows, and the ones after it, listed and checked.
    void onlineRemovalInChunks() {
        TfrmPhoneList view;
        OpenCustomers(view);
        if (QTest::currentTestFailed())
            return;
        QStringList phones;
        for (int i = 0; i < 10; ++i)
            phones.append(QString("38067910%1").arg(1000 + i));
        view.AddPhoneLists(phones, {});
        QTRY_COMPARE(Status(&view), QString("Added phones: 10"));
        QTRY_VERIFY(!view.busy());
        auto* model = view.findChild<TCheckGrid*>("vstPhones")->gridModel();
        model->sort(0, Qt::AscendingOrder);
        QTRY_VERIFY(!model->isSorting());

        // The excepted row too, wherever the sort puts it: the first two chunks
        // of two in display order go, the refused third and the fourth stay.
        const int excepted = Row(view.lstPhones.Status, "1");
        QVERIFY(excepted >= 0);
        model->setChecked(excepted, true);
        for (const int i : {0, 1, 3, 5, 7, 9})
            model->setChecked(Row(view.lstPhones.Phones, phones.at(i)), true);
        QStringList stay;
        for (const int record : model->checkedRecords())
            stay.append(view.lstPhones.Phones.at(record));
        QStringList left = view.lstPhones.Phones;
        for (const QString& phone : stay.mid(0, 4))
            left.removeOne(phone);
        stay.remove(0, 4);
        int exceptionsLeft = 0;
        for (qsizetype i = 0; i < view.lstPhones.Count(); ++i)
            exceptionsLeft += int(view.lstPhones.Status.at(i) == "1" &&
                                  left.contains(view.lstPhones.Phones.at(i)));
        const int chunk = std::exchange(TBookSource::s_chunk, 2);
        TFault refused;
        refused.kind = TFaultKind::Error;
        refused.code = 231;
        refused.skip = 2;
        m_server.InjectFault("delPhoneFromAddressBookGroup", refused);
        AnswerBox(nullptr, QMessageBox::Yes);
        view.findChild<QPushButton*>("btnRemove")->click();
        QTRY_VERIFY(!view.busy());
        TBookSource::s_chunk = chunk;
        m_server.ClearFaults();

        QCOMPARE(Status(&view), FormatListError(231, "Injected error"));
        QCOMPARE(view.lstPhones.Phones, left);
        QCOMPARE(model->rowCount(), int(left.size()));
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown.append(view.lstPhones.Phones.at(model->recordAt(row)));
        QStringList sorted = left;
        sorted.sort();
        QCOMPARE(shown, sorted);
        QStringList checked;
        for (const int record : model->checkedRecords())
            checked.append(view.lstPhones.Phones.at(record));
        QCOMPARE(checked, stay);
        QCOMPARE(view.findChild<QLabel*>("lblFooter")->text(),
                 QString("Total %1%2, checked 3")
                     .arg(left.size())
                     .arg(exceptionsLeft > 0 ? QString(", exceptions %1").arg(exceptionsLeft)
                                             : QString()));

        // The service holds what the view shows.
        view.Start();
        QTRY_VERIFY(!view.busy());
        QStringList reloaded = view.lstPhones.Phones;
        reloaded.sort();
        left.sort();
        QCOMPARE(reloaded, left);
    }

    // An online removal leaves the grid chunk by chunk as the service answers:
    // while it runs, the rows answered are gone and counted out, the rest still
    // listed; cancelled after the first chunk, the lists keep every row not
    // removed, still checked, and the service holds the same rows.
    void onlineRemovalCancelled() {
        TfrmPhoneList view;
        OpenCustomers(view);
        if (QTest::currentTestFailed())
            return;
        QStringList phones;
        for (int i = 0; i < 6; ++i)
            phones.append(QString("38067920%1").arg(1000 + i));
        view.AddPhoneLists(phones, {});
        QTRY_COMPARE(Status(&view), QString("Added phones: 6"));
        QTRY_VERIFY(!view.busy());
        const qsizetype before = view.lstPhones.Count();
        auto* model = view.findChild<TCheckGrid*>("vstPhones")->gridModel();
        for (const QString& phone : phones)
            model->setChecked(Row(view.lstPhones.Phones, phone), true);
        auto* footer = view.findChild<QLabel*>("lblFooter");

        const int chunk = std::exchange(TBookSource::s_chunk, 2);
        const auto restore = qScopeGuard([chunk] { TBookSource::s_chunk = chunk; });
        auto* source = view.findChild<TBookSource*>();
        QStringList whileRunning;
        connect(source, &TBookSource::chunkDone, &view, [&] {
            if (!whileRunning.isEmpty())
                return;
            // The first chunk's rows are out of the grid, not yet out of the lists.
            QVERIFY(view.busy());
            QCOMPARE(view.lstPhones.Count(), before);
            QCOMPARE(model->rowCount(), int(before) - 2);
            for (int row = 0; row < model->rowCount(); ++row)
                whileRunning.append(view.lstPhones.Phones.at(model->recordAt(row)));
            QVERIFY(footer->text().startsWith(QString("Total %1").arg(before - 2)));
            QVERIFY(footer->text().endsWith("checked 4"));
            view.findChild<QPushButton*>("btnCancelBulk")->click();
        });
        AnswerBox(nullptr, QMessageBox::Yes);
        view.findChild<QPushButton*>("btnRemove")->click();
        QTRY_VERIFY(!view.busy());
        QVERIFY(!QTest::currentTestFailed());

        QStringList left = view.lstPhones.Phones;
        QCOMPARE(left.size(), before - 2);
        QCOMPARE(model->rowCount(), int(left.size()));
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown.append(view.lstPhones.Phones.at(model->recordAt(row)));
        QCOMPARE(shown, whileRunning);
        QStringList stillChecked;
        for (const QString& phone : phones)
            if (left.contains(phone))
                stillChecked.append(phone);
        QCOMPARE(stillChecked.size(), 4);
        QStringList checkedNow;
        for (const int record : model->checkedRecords())
            checkedNow.append(view.lstPhones.Phones.at(record));
        checkedNow.sort();
        QCOMPARE(checkedNow, stillChecked);
        QVERIFY(footer->text().startsWith(QString("Total %1").arg(left.size())));

        view.Start();
        QTRY_VERIFY(!view.busy());
        QStringList reloaded = view.lstPhones.Phones;
        reloaded.sort();
        left.sort();
        QCOMPARE(reloaded, left);
    }

    // Exceptions: the date in the account's zone and the reason shown; a known
    // phone sends nothing; quotes in a reason are dropped; removal.
    void exceptionsView() {
        TfrmExceptions view;
        Prepare(view);
        view.Start();
        QTRY_VERIFY(!view.busy());
        const int known = Row(view.lstExceptions.Phone, "380991234599");
        QVERIFY(known >= 0);
        QCOMPARE(view.lstExceptions.Comment.at(known), QString("Complaint"));
        QVERIFY(QDateTime::fromString(view.lstExceptions.DateAdded.at(known), "yyyy-MM-dd HH:mm:ss")
                    .isValid());
        const qsizetype before = view.lstExceptions.Count();

        view.AddPhones("380991234599", "again");
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.lstExceptions.Count(), before);
        // Nothing new: said so, not left without a word.
        QCOMPARE(Status(&view), QString("Added phones: 0"));

        TBoxWatch boxes;
        view.AddPhones("17077098405\n17077098406", "said \"stop\"");
        QTRY_COMPARE(Status(&view), QString("Added phones: 2"));
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.lstExceptions.Count(), before + 2);
        QCOMPARE(view.lstExceptions.Comment.at(Row(view.lstExceptions.Phone, "17077098405")),
                 QString("said stop"));

        // A number the service refuses is missing from the list: the status line says why.
        TFault refused;
        refused.kind = TFaultKind::Error;
        refused.code = 231;
        m_server.InjectFault("addPhoneToExceptions", refused);
        view.AddPhones("17077098407", "refused");
        QTRY_COMPARE(Status(&view), FormatListError(231, "Injected error"));
        QTRY_VERIFY(!view.busy());
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(view.lstExceptions.Count(), before + 2);

        // Removal: the first number sent (the one nearest the end) is refused and
        // stays, unchecked, with the reason told; the other goes.
        auto* model = view.findChild<TCheckGrid*>("vstExceptions")->gridModel();
        const int first = Row(view.lstExceptions.Phone, "17077098405");
        const int second = Row(view.lstExceptions.Phone, "17077098406");
        model->setChecked({first, second}, true);
        const QString kept = view.lstExceptions.Phone.at(std::max(first, second));
        const QString gone = view.lstExceptions.Phone.at(std::min(first, second));
        m_server.InjectFault("delPhoneFromExceptions", refused);
        view.findChild<QPushButton*>("btnRemove")->click();
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.lstExceptions.Count(), before + 1);
        QCOMPARE(Row(view.lstExceptions.Phone, gone), -1);
        const int left = Row(view.lstExceptions.Phone, kept);
        QVERIFY(left >= 0);
        QVERIFY(!model->isChecked(left));
        QCOMPARE(model->rowCount(), int(before + 1));
        QCOMPARE(Status(&view), FormatListError(231, "Injected error"));
        QVERIFY(view.findChild<QLabel*>("lblFooter")
                    ->text()
                    .startsWith(QString("Total %1").arg(before + 1)));

        // Cleared while the first removal is on its way (the account changed):
        // the rest is not sent and the answer finds no rows to take.
        const int other = Row(view.lstExceptions.Phone, "380991234599");
        model->setChecked({left, other}, true);
        const QString sent = view.lstExceptions.Phone.at(std::max(left, other));
        const QString notSent = view.lstExceptions.Phone.at(std::min(left, other));
        TFault slow;
        slow.kind = TFaultKind::Delay;
        slow.delayMs = 300;
        m_server.InjectFault("delPhoneFromExceptions", slow);
        view.findChild<QPushButton*>("btnRemove")->click();
        view.ClearList(true);
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.lstExceptions.Count(), 0);
        view.Load(false);
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.lstExceptions.Count(), before);
        QCOMPARE(Row(view.lstExceptions.Phone, sent), -1);
        QVERIFY(Row(view.lstExceptions.Phone, notSent) >= 0);
    }

    // Two local books, one named like an online book: both uploaded under
    // distinct names, phones and names sent, files deleted.
    void synchronize() {
        WriteBook("Customers", {"380671230001;Ann;x;", "380671230002;Bob;"});
        WriteBook("Zeta", {"380671230003;Cid;"});
        QObject marks;
        const TChangeMark booksChanged(TAccount::TData::Books, &marks);
        QVERIFY(TfrmBookSynchronization::Run(nullptr, TServiceSession(kLogin, kPassword)));
        QVERIFY(ListLocalBooks(kLogin).isEmpty());
        QVERIFY(booksChanged.IsSet());

        TfrmAddressBook books;
        LoadBooks(books);
        const TPhoneBookList& rows = books.lstPnoneBook;
        QVERIFY(Row(rows.Names, "Zeta") >= 0);
        QCOMPARE(rows.PhoneCount.at(Row(rows.Names, "Zeta")), QString("1"));
        int renamed = -1;
        for (qsizetype i = 0; i < rows.Count(); ++i)
            if (rows.Names.at(i).startsWith("Customers") && rows.Names.at(i) != "Customers")
                renamed = int(i);
        QVERIFY(renamed >= 0);
        QCOMPARE(rows.PhoneCount.at(renamed), QString("2"));
    }

    // A failed upload stops, says which book failed, lets the dialog close and
    // keeps that book's file (the failures of each step: tst_bookupload).
    void synchronizeFailure() {
        WriteBook("Good", {"380671240001;Ann;"});
        WriteBook("Bad", {"12;Bad;"});
        QObject marks;
        const TChangeMark booksChanged(TAccount::TData::Books, &marks);
        QString shown;
        OnModal(
            [&shown](QWidget* modal) {
                shown = modal->findChild<QLabel*>("lblBook")->text();
                modal->findChild<QPushButton*>("btnClose")->click();
            },
            [](QWidget* modal) {
                auto* close = modal->findChild<QPushButton*>("btnClose");
                return close != nullptr && !close->isHidden();
            });
        QVERIFY(!TfrmBookSynchronization::Run(nullptr, TServiceSession(kLogin, kPassword)));
        QVERIFY(shown.contains("\"Bad\""));
        QVERIFY(QFile::exists(BookFilePath(kLogin, "Bad")));
        QVERIFY(booksChanged.IsSet());
    }
};

QTEST_MAIN(TstBookViews)
#include "tst_bookviews.moc"
