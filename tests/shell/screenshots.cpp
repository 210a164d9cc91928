// Renders every window and view offscreen against the built-in sandbox with its
// demo data, on a screen of 1600 x 1000 (times the scale), and checks what each
// one shows:
//   velura_screenshots [--scale N] [--english] OUTDIR
//                                           writes OUTDIR/<name>.png and
//                                           OUTDIR/<name>-ru.png (English, Russian;
//                                           with --english the English ones alone)
//   velura_screenshots --check              writes nothing; fails when a window in
//                                           English, Russian or Ukrainian cuts a text,
//                                           shows an untranslated one or has a control
//                                           without an accessible name; the Pro
//                                           window's views also at its smallest size
// A new window adds one row to kShots: its name and how to bring it up.
#include "account/registrationdialog.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/phonebook/phonebookwindow.h"
#include "addressbooks/phonebook/renamebook.h"
#include "addressbooks/views/addressbookview.h"
#include "addressbooks/views/booksync.h"
#include "addressbooks/views/exceptionsview.h"
#include "addressbooks/views/phonelistview.h"
#include "awaitcall.h"
#include "core/accountstate.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "layoutaudit.h"
#include "messaging/templatefiles.h"
#include "messaging/views/checkprice.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendsms.h"
#include "messaging/views/templates.h"
#include "sandbox/sandboxserver.h"
#include "service/actions/api3_createcampaign.h"
#include "service/actions/api3_getaddressbook.h"
#include "service/decoders.h"
#include "service/records.h"
#include "shell/about.h"
#include "shell/mainpro.h"
#include "shell/settingsdialog.h"
#include "shell/wndmain.h"
#include "statistics/reportwindow.h"
#include "statistics/sentlist.h"
#include "statistics/statisticsview.h"
#include "testhome.h"
#include "widgets/application.h"
#include "widgets/checkgrid.h"
#include "widgets/helpwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextBrowser>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Long enough for any answer of the sandbox on loopback.
constexpr int kWaitMs = 10000;

// Searches all descendants, not only direct children, and returns null when no descendant with
// that object name has type T.
template <typename T> T* Find(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// False, with a line saying so, when the window never got there.
bool WaitFor(const std::function<bool()>& ready, const char* what) {
    // qWaitFor keeps processing events and polls the condition until it holds or kWaitMs passes.
    // That lets the window's network answers and timers run while the shot waits.
    if (QTest::qWaitFor(ready, kWaitMs))
        return true;
    std::fprintf(stderr, "timed out waiting for %s\n", what);
    return false;
}

// Does nothing when no control has that name, so a wrong name only shows up later as a wait that
// times out. QTest clicks the middle of the widget.
void Click(QWidget* parent, const char* name) {
    if (auto* widget = Find<QWidget>(parent, name))
        QTest::mouseClick(widget, Qt::LeftButton);
}

// The main window of one language's run, shared by the rows that need it.
struct TShotRun {
    // Turns null by itself once the main window is deleted at the end of RunLanguage.
    QPointer<TfrmMainPro> main;
};

// One row of kShots. RunLanguage calls open for every row in turn against the same main window, so
// a row may rely on views that earlier rows opened.
struct TShot {
    const char* name;
    // Shows the window in the state worth showing and returns what to grab;
    // windows it creates are owned by the main window or deleted by the caller.
    std::function<QWidget*(TShotRun&)> open;
    // Deleted after the grab (dialogs); the main window stays.
    bool own;
    // Checked with the others but not worth a picture in the README.
    bool checkOnly = false;
};

// A small dialog of the program, shown as it opens.
template <typename Dialog>
TShot CheckedDialog(const char* name, std::function<Dialog*(QWidget*)> make) {
    // Marked own and checkOnly, so the dialog is deleted after the check and is never written as a
    // picture.
    return {name,
            [make](TShotRun& run) -> QWidget* {
                // The main window is the parent, so a dialog left over after a failure still goes
                // away with it.
                Dialog* dialog = make(run.main);
                dialog->show();
                return dialog;
            },
            true, true};
}

// Clicks the menu entry, then waits until the label named by ready has text with bold markup,
// taken as the sign that its data arrived. For example, the rates row clicks lblBilling3 and waits
// on lblTotalCost. Returns the main window, or null on a timeout.
QWidget* MainOnView(TShotRun& run, const char* entry, const char* ready) {
    Click(run.main, entry);
    const bool shown = WaitFor(
        [&] {
            auto* label = Find<QLabel>(run.main, ready);
            return label && label->text().contains(u"<b>");
        },
        ready);
    return shown ? run.main.data() : nullptr;
}

// The send view with a personal message to a checked local book (its names
// fill %2%), typed numbers and a checked online book, the preview of the first.
TfrmSendSMS* ComposedSendView(TShotRun& run) {
    // The language picks the contact names and the message; the preview wait below looks for the
    // same first name.
    const bool english = Settings().sAppLng == "English";
    // The local book Club is a file of "number;name;" lines in the login's book folder;
    // ForgetSendBook removes it again.
    EnsureBookFolder(Settings().sName);
    WriteBookLines(BookFilePath(Settings().sName, QStringLiteral("Club")),
                   english ? QStringList{"380501112233;Olena;", "380671112244;Taras;"}
                           : QStringList{"380501112233;Елена;", "380671112244;Тарас;"});
    // Reports the changed books to the account state; the wait below only passes once Club appears
    // in the send view's book list.
    Account().Changed(TAccount::TData::Books);
    Click(run.main, "lblSendSms");
    auto* view = run.main->findChild<TfrmSendSMS*>();
    auto* books = view ? Find<TCheckGrid>(view, "vstAddressBooks") : nullptr;
    // Returns the row whose first column starts with the given text, or -1. It reads books without
    // a check, so it is only called after the null test below.
    const auto listed = [books](const QString& start) {
        TCheckGridModel* model = books->gridModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString().startsWith(start))
                return row;
        return -1;
    };
    // The || stops at a null grid, so listed never runs without a grid.
    if (!books ||
        !WaitFor([&] { return listed("Club") >= 0 && listed("Friends") >= 0; }, "the books"))
        return nullptr;
    view->ClearList(false);
    Find<QComboBox>(view, "edtSmsFrom")->setEditText("VeluraShop");
    // The %2% in the message is filled per recipient from the name column of the checked local
    // book.
    Find<TMemo>(view, "mmMessage")
        ->setPlainText(english ? "Hello %2%! Spring sale: 20% off everything until Sunday."
                               : "Здравствуйте, %2%! Весенняя распродажа: скидка 20% до "
                                 "воскресенья.");
    Find<TMemo>(view, "mmManualInput")->setPlainText("77011234566");
    TCheckGridModel* model = books->gridModel();
    // Both books are ticked through the model's check-state role, as a click on their boxes would
    // do. Each row is looked up again by name.
    for (const char* book : {"Club", "Friends"})
        model->setData(model->index(listed(book), 0), Qt::Checked, Qt::CheckStateRole);
    auto* preview = Find<QPlainTextEdit>(view, "mmPreview");
    // The preview holds the first contact's name only once %2% has been filled from Club, which
    // shows that the book was read.
    if (!WaitFor(
            [&] { return preview && preview->toPlainText().contains(english ? "Olena" : "Елена"); },
            "the preview"))
        return nullptr;
    return view;
}

// Send pressed on the composed view: the price dialog, once priced (the
// send list is built off the UI thread; the dialog follows it).
bool PriceDialog(TShotRun& run, TfrmSendSMS*& view, TfrmCheckPrice*& dialog) {
    // view and dialog are out-parameters so the caller can still reach and clean them up when this
    // returns false. dialog stays null if the first wait times out.
    view = ComposedSendView(run);
    if (!view)
        return false;
    Click(view, "btnSend");
    // The && skips the second wait when no dialog appeared, so IsBusy is never called on null. The
    // assignment inside the lambda records the dialog as soon as it exists.
    return WaitFor([&] { return (dialog = view->findChild<TfrmCheckPrice*>()) != nullptr; },
                   "the price dialog") &&
           WaitFor(
               [&] { return !dialog->IsBusy() && dialog->findChild<QWidget*>("rdbRoute_UA_1"); },
               "the price");
}

// The send shots' book stays out of the other windows.
void ForgetSendBook() {
    // Deletes the Club file and reports the change again. Later rows, such as address-books, then
    // list only their own local books.
    QFile::remove(BookFilePath(Settings().sName, QStringLiteral("Club")));
    Account().Changed(TAccount::TData::Books);
}

// Two campaigns to the book "Friends", started together: one name, told
// apart by the chart. Once, for every language's pictures.
bool SendTwinCampaigns() {
    // Static, so the campaigns are created once per process and the later languages show the same
    // ones. It is set only after both calls succeed.
    static bool sent = false;
    if (sent)
        return true;
    const TServiceSession session(Settings().sName, Settings().sPassword);
    // Reads the online books from the sandbox with the demo credentials; Names and IDs are
    // parallel lists indexed by the same position.
    const TResult<TPhoneBookList> books = AwaitCall(session, GetAddressBookAction({}));
    if (!books.ok) {
        std::fprintf(stderr, "timed out waiting for the books\n");
        return false;
    }
    const qsizetype book = books.value.Names.indexOf(QStringLiteral("Friends"));
    if (book < 0)
        return false;
    const QString id = books.value.IDs.at(book);
    // Two identical requests (same sender, list and text) give two campaigns with one name.
    for (int i = 0; i < 2; ++i) {
        const TResult<TCampaignTaken> taken = AwaitCall(
            session,
            CreateCampaignAction({.sender = QStringLiteral("Shop"),
                                  .listId = id,
                                  .text = QStringLiteral("Happy holidays from our shop!")}));
        if (!taken.ok) {
            std::fprintf(stderr, "timed out waiting for the campaign\n");
            return false;
        }
    }
    sent = true;
    // Reported so the statistics view asks for the new campaigns when it opens.
    Account().Changed(TAccount::TData::Statistics);
    return true;
}

// The statistics view with its campaign list, or with one campaign opened.
QWidget* MainOnStatistics(TShotRun& run, const QString& campaign) {
    // With no campaigns on the sandbox there is nothing worth showing, so the shot fails.
    if (!SendTwinCampaigns())
        return nullptr;
    // lblMenu6 is the statistics entry of the main window's menu.
    Click(run.main, "lblMenu6");
    auto* view = Find<TfrmStatistics>(run.main, "frmStatistics");
    auto* busy = view ? Find<QWidget>(view, "prbProgress") : nullptr;
    // The progress bar must exist and be hidden, and the list must have rows. busy is tested
    // first, so view is known to be non-null when lstStatistics is read.
    if (!WaitFor([&] { return busy && !busy->isVisible() && !view->lstStatistics.IsEmpty(); },
                 "the campaign list"))
        return nullptr;
    if (campaign.isEmpty())
        return run.main;
    auto* grid = Find<TCheckGrid>(view, "vstStatistics");
    // Taskname runs parallel to the grid's records. With twin campaigns indexOf gives the first
    // one of that name.
    const int record = int(view->lstStatistics.Taskname.indexOf(campaign));
    if (record < 0)
        return nullptr;
    // Focusing the record and then emitting doubleClicked acts like a user's double click on that
    // row, which opens the campaign's numbers.
    grid->setFocusedRecord(record);
    Q_EMIT grid->doubleClicked(grid->currentIndex());
    // lstStatistics2 holds the opened campaign's numbers; the wait ends once they arrived and the
    // progress bar is hidden again.
    if (!WaitFor([&] { return !busy->isVisible() && !view->lstStatistics2.IsEmpty(); },
                 "the campaign's numbers"))
        return nullptr;
    return run.main;
}

// The order matters: phone-list uses the address-book view that address-books opened, and the
// statistics rows come after send-went-out and report.
const TShot kShots[] = {
    {"pro-main",
     [](TShotRun& run) -> QWidget* {
         // The main window counts as loaded when its title carries a bracket, both account labels
         // have text and the user's time zone is known.
         const bool loaded = WaitFor(
             [&] {
                 auto* price = Find<QLabel>(run.main, "lblAccount4_");
                 auto* left = Find<QLabel>(run.main, "lblAccount5_");
                 return run.main->windowTitle().contains(u'[') && price &&
                        !price->text().isEmpty() && left && !left->text().isEmpty() &&
                        !TimeZones.UserZone.isEmpty();
             },
             "the account panel");
         return loaded ? run.main.data() : nullptr;
     },
     false},
    {"rates", [](TShotRun& run) { return MainOnView(run, "lblBilling3", "lblTotalCost"); }, false},
    {"send",
     [](TShotRun& run) -> QWidget* { return ComposedSendView(run) ? run.main.data() : nullptr; },
     false},
    // Numbers typed the national way: the hint and its one-click rewrite.
    {"send-national-numbers",
     [](TShotRun& run) -> QWidget* {
         // std::exchange sets the number country to UA and keeps the old value, which is put back
         // below whatever happens.
         const QString country = std::exchange(Settings().sNumberCountry, "UA");
         TfrmSendSMS* view = ComposedSendView(run);
         // Null when the view did not come up; the whole block and the wait then fall through to a
         // failure.
         auto* write = view ? Find<QWidget>(view, "lblWriteInternational") : nullptr;
         if (write) {
             // Mixed number forms, one international and the rest national with spaces,
             // parentheses or dashes. The hint and the impossible-numbers label are expected to
             // show for them.
             Find<TMemo>(view, "mmManualInput")
                 ->setPlainText("+380501112233\n067 123 45 67\n050 765 43 21\n"
                                "(093) 111-22-33\n067 123 45");
             // Checking the books turned to their tab.
             Find<QTabWidget>(view, "pcRecipients")->setCurrentIndex(0);
             view->setFocus();
         }
         const bool shown =
             write && WaitFor(
                          [&] {
                              // Both hints must be visible, not merely exist, since they are
                              // hidden until the typed numbers call for them.
                              return write->isVisible() &&
                                     Find<QWidget>(view, "lblImpossibleNumbers")->isVisible();
                          },
                          "the number hints");
         // Runs on success and on failure, so neither the Club book nor the UA country leak into
         // later rows.
         ForgetSendBook();
         Settings().sNumberCountry = country;
         return shown ? run.main.data() : nullptr;
     },
     false},
    {"price-check",
     [](TShotRun& run) -> QWidget* {
         // Both pointers start null so a failed PriceDialog leaves nothing dangling to delete.
         TfrmSendSMS* view = nullptr;
         TfrmCheckPrice* dialog = nullptr;
         const bool priced = PriceDialog(run, view, dialog);
         ForgetSendBook();
         if (priced)
             return dialog;
         // Reached only on failure; deleting a null dialog does nothing.
         delete dialog;
         return nullptr;
     },
     true},
    // The mailing goes out to the sandbox: the statistics shots show it.
    {"send-went-out",
     [](TShotRun& run) -> QWidget* {
         // Clicking Send in the priced dialog sends the mailing to the sandbox. The success
         // message is a QMessageBox named msgSent under the send view.
         TfrmSendSMS* view = nullptr;
         TfrmCheckPrice* dialog = nullptr;
         const bool priced = PriceDialog(run, view, dialog);
         if (priced)
             Click(dialog, "btnSend");
         QMessageBox* sent = nullptr;
         const bool wentOut =
             priced && WaitFor([&] { return (sent = view->findChild<QMessageBox*>("msgSent")); },
                               "the cost message");
         // Closed whether or not the wait passed, so the message box does not cover later shots.
         if (sent)
             sent->close();
         ForgetSendBook();
         return wentOut ? run.main.data() : nullptr;
     },
     false},
    {"templates",
     [](TShotRun& run) -> QWidget* {
         // Two templates are written into the login's template folder before the templates view
         // opens. This row does not wait, so the view only gets the 100 ms settle of RunLanguage.
         const QString login = Settings().sName;
         EnsureTemplateFolder(login);
         WriteTemplate(TemplateFilePath(login, "Welcome"),
                       "Welcome to our shop!\nYour discount card: %1%");
         WriteTemplate(TemplateFilePath(login, "Delivery"),
                       "Your order is on its way. Track it at vlr.link/track");
         Click(run.main, "lblMenu2");
         return run.main.data();
     },
     false},
    {"statistics", [](TShotRun& run) { return MainOnStatistics(run, {}); }, false},
    {"statistics-details", [](TShotRun& run) { return MainOnStatistics(run, "Club members"); },
     false},
    {"settings",
     [](TShotRun& run) -> QWidget* {
         // Owned by the main window; own is set, so RunLanguage deletes it after the grab. The
         // click turns to the additional page.
         auto* dialog = new TwndSettings(run.main);
         dialog->show();
         Click(dialog, "lbAdditional");
         return dialog;
     },
     true},
    {"settings-first-run",
     [](TShotRun& run) -> QWidget* {
         // A first start without a service address: what the user is told.
         const QString domain = ServiceDomainForRun();
         // Copies every setting so the cleared login and password can be restored in one
         // assignment.
         const TSettings kept = Settings();
         SetServiceDomainForRun({});
         Settings().sName.clear();
         Settings().sPassword.clear();
         // The built-in sandbox is made to fail to start, so the dialog opens as on a first start
         // with no service to reach.
         SetBuiltInSandboxStarter([] { return false; });
         auto* dialog = new TwndSettings(run.main);
         dialog->show();
         // Everything is restored right after show. The grab sees the dialog's state from its
         // first showing, and later rows run against the sandbox again.
         SetBuiltInSandboxStarter({});
         Settings() = kept;
         SetServiceDomainForRun(domain);
         return dialog;
     },
     true},
    {"signup",
     [](TShotRun& run) -> QWidget* {
         // Opens in registration mode with the current language and no login.
         auto* dialog = new TfrmRegistration(TfrmRegistration::TMode::Registration,
                                             Settings().sAppLng, {}, run.main);
         dialog->show();
         auto* example = Find<QLabel>(dialog, "lblPhoneExample");
         // The example phone changes once the dialog learns the country; the wait compares with
         // the text it showed first.
         const QString before = example ? example->text() : QString();
         if (WaitFor([&] { return example && example->text() != before; }, "the phone example"))
             return dialog;
         delete dialog;
         return nullptr;
     },
     true},
    {"about",
     [](TShotRun& run) -> QWidget* {
         auto* dialog = new TfAbout(run.main);
         dialog->show();
         return dialog;
     },
     true},
    {"help",
     [](TShotRun& run) -> QWidget* {
         // Returns null when the help cannot be shown. THelpWindow is a single shared instance, so
         // own is false and it is only hidden afterwards.
         if (!ShowHelpTopic(run.main, {}))
             return nullptr;
         THelpWindow* help = THelpWindow::Instance();
         // Clears the browser history so the navigation state is the same in every language's
         // shot.
         help->Browser()->clearHistory();
         return QTest::qWaitForWindowExposed(help) ? help : nullptr;
     },
     false},
    {"exceptions",
     [](TShotRun& run) -> QWidget* {
         // lblExceptions opens the exceptions view; the shot waits until it is idle and lists at
         // least one entry.
         Click(run.main, "lblExceptions");
         auto* view = Find<TfrmExceptions>(run.main, "frmExceptions");
         const bool shown =
             view && WaitFor([&] { return !view->busy() && view->lstExceptions.Count() > 0; },
                             "the exceptions");
         return shown ? run.main.data() : nullptr;
     },
     false},
    {"address-books",
     [](TShotRun& run) -> QWidget* {
         // One local book beside the online ones.
         EnsureBookFolder(Settings().sName);
         // The local book sits beside the online ones; more than one entry in lstPnoneBook means
         // both kinds are listed.
         WriteBookLines(BookFilePath(Settings().sName, QStringLiteral("Local contacts")),
                        {QStringLiteral("380671234567;Ann;"), QStringLiteral("380501234568;Bob;")});
         Click(run.main, "lblMenu3");
         auto* view = Find<TfrmAddressBook>(run.main, "frmAddressBook");
         const bool shown = view && WaitFor(
                                        [&] {
                                            return view->lstPnoneBook.Count() > 1 &&
                                                   Find<QWidget>(view, "prbProgress")->isHidden();
                                        },
                                        "the address books");
         return shown ? run.main.data() : nullptr;
     },
     false},
    {"phone-list",
     [](TShotRun& run) -> QWidget* {
         // Uses the address-book view left open by the address-books row; without it, or without a
         // book named Friends, the shot fails.
         auto* books = Find<TfrmAddressBook>(run.main, "frmAddressBook");
         const qsizetype row = books ? books->lstPnoneBook.Names.indexOf("Friends") : -1;
         if (row < 0)
             return nullptr;
         // Emitting openPhoneList acts like opening the book from the list, with its online ID and
         // name.
         Q_EMIT books->openPhoneList(books->lstPnoneBook.IDs.at(row), QStringLiteral("Friends"));
         auto* view = Find<TfrmPhoneList>(run.main, "frmPhoneList");
         const bool shown =
             view && WaitFor([&] { return !view->busy() && view->lstPhones.Count() > 0; },
                             "the phone list");
         return shown ? run.main.data() : nullptr;
     },
     false},
    {"phone-book",
     [](TShotRun& run) -> QWidget* {
         // The Family lines have three fields (number, name, city), so a loaded book shows more
         // than two columns.
         const QString login = Settings().sName;
         EnsureBookFolder(login);
         WriteBookLines(
             BookFilePath(login, QStringLiteral("Family")),
             {QStringLiteral("380671234501;Mom;Kyiv;"), QStringLiteral("380671234502;Dad;Kyiv;")});
         auto* dialog = new TfPhoneBook({QStringLiteral("380501112244")},
                                        OnlineBookText(QStringLiteral("Friends")), run.main);
         // Credentials are set after construction and before show; the dialog reads the online
         // book with them.
         dialog->m_strLogin = login;
         dialog->m_strPassword = Settings().sPassword;
         dialog->show();
         if (WaitFor([&] { return !dialog->IsBusy() && dialog->ColumnCount() > 2; },
                     "the phone book"))
             return dialog;
         delete dialog;
         return nullptr;
     },
     true},
    {"lite-main",
     [](TShotRun&) -> QWidget* {
         // Made without a parent. It is deleted here on failure, and after the grab through own.
         auto* window = new TwndMain;
         window->show();
         auto* books = Find<QComboBox>(window, "cbListBooks");
         if (!WaitFor([&] { return window->windowTitle().contains(u'[') && books->count() > 0; },
                      "the Lite window")) {
             delete window;
             return nullptr;
         }
         // Switches the Lite window to sending to a group. Typing three numbers starts a group
         // check, and the shot waits until that check ends.
         window->ChangeTo(ttGroup);
         Find<QComboBox>(window, "edFrom")->setEditText("VeluraShop");
         Find<TMemo>(window, "edToGroup")->setPlainText("380501112233\n380671112244\n77011234566");
         Find<TMemo>(window, "edMsg")
             ->setPlainText(Settings().sAppLng == "English"
                                ? "Spring sale: 20% off everything until Sunday. See you!"
                                : "Весенняя распродажа: скидка 20% до воскресенья. Ждём вас!");
         if (WaitFor([&] { return !window->IsCheckingGroup(); }, "the group check"))
             return window;
         delete window;
         return nullptr;
     },
     true},
    {"import-preview",
     [](TShotRun& run) -> QWidget* {
         // A client list as another program exports it: a header, the phone in
         // column 2, a quoted name with the separator, a repeat and a typo.
         static QTemporaryDir dir;
         // The static directory lasts until the program ends, so every language writes to and
         // reads the same path. The file is rewritten on each call.
         const QString path = dir.filePath(QStringLiteral("clients.csv"));
         QFile file(path);
         if (!file.open(QIODevice::WriteOnly))
             return nullptr;
         file.write("Name;Phone;City;Discount\r\n"
                    "Olena Kovalenko;+380 50 111 22 33;Kyiv;10%\r\n"
                    "\"Smith; John\";+44 20 3239 7742;London;5%\r\n"
                    "Taras Shevchuk;380671112244;Lviv;\r\n"
                    "Anna Marchenko;(067) 111-22-55;Odesa;15%\r\n"
                    "Olena K.;380501112233;Kyiv;10%\r\n"
                    "Petro Bondar;12ab;Dnipro;\r\n");
         file.close();
         // Read as CSV. The preview is ready when reading has stopped and at least one contact row
         // came out.
         auto* dialog = new TfrmImportPreview(path, TListKind::Csv, run.main);
         dialog->show();
         if (WaitFor([&] { return !dialog->IsReading() && !dialog->Contacts().rows.isEmpty(); },
                     "the import preview"))
             return dialog;
         delete dialog;
         return nullptr;
     },
     true},
    {"import-preview-vcard",
     [](TShotRun& run) -> QWidget* {
         // Contacts as a phone exports them: vCard 2.1 with quoted-printable
         // names, several numbers on a card, a company card in 3.0.
         static QTemporaryDir dir;
         // This lambda has its own static directory, separate from the CSV row's one.
         const QString path = dir.filePath(QStringLiteral("contacts.vcf"));
         QFile file(path);
         if (!file.open(QIODevice::WriteOnly))
             return nullptr;
         file.write("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Kovalenko;Olena;;;\r\nFN:Olena Kovalenko\r\n"
                    "TEL;HOME:+380441112233\r\nTEL;CELL:+380501112233\r\n"
                    "TEL;CELL:+380671112244\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=A2=D0=B0=D1=80=D0=B0=D1=81=20="
                    "\r\n=D0=A8=D0=B5=D0=B2=D1=87=D0=B5=D0=BD=D0=BA=D0=BE\r\n"
                    "TEL;CELL;PREF:+380631112255\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:John Smith\r\nORG:Acme\\, Inc.;Sales\r\n"
                    "item1.TEL;type=CELL;type=pref:+44 7700 900123\r\n"
                    "TEL;type=WORK:+44 20 3239 7742\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Front desk\r\nEMAIL:desk@example.org\r\n"
                    "END:VCARD\r\n");
         file.close();
         // The card file is opened with the Text list kind; the same readiness test as the CSV
         // preview applies.
         auto* dialog = new TfrmImportPreview(path, TListKind::Text, run.main);
         dialog->show();
         if (WaitFor([&] { return !dialog->IsReading() && !dialog->Contacts().rows.isEmpty(); },
                     "the contact card preview"))
             return dialog;
         delete dialog;
         return nullptr;
     },
     true},
    {"report",
     [](TShotRun& run) -> QWidget* {
         // Messages of the demo campaigns, as the Lite window would have listed them.
         static TListSMSID sent;
         // Static because the report dialog gets only a pointer to the list. It is cleared on each
         // call so a second language does not add twelve more.
         sent.List_Clear();
         // Twelve messages, all SENT: ids 1 to 8 carry the sale text and 9 to 12 the pickup
         // reminder.
         for (int id = 1; id <= 12; ++id) {
             const int item = sent.List_Add(QString::number(id));
             sent.List_SetStatus(item, QStringLiteral("SENT"));
             sent.List_SetText(item, id <= 8 ? QStringLiteral("Spring sale: -20% on everything "
                                                              "until Sunday!")
                                             : QStringLiteral("Reminder: your order is ready "
                                                              "for pickup."));
         }
         auto* dialog = new TwndReport(&sent, run.main);
         dialog->strLogin = Settings().sName;
         dialog->strPassword = Settings().sPassword;
         // A fixed zone makes the report's times the same in every language.
         dialog->m_strUserTimeZone = QStringLiteral("GMT+02:00");
         dialog->show();
         // The reload starts after show; the shot waits until IsRefreshing turns false.
         dialog->callThreadReLoadList();
         if (WaitFor([&] { return !dialog->IsRefreshing(); }, "the report"))
             return dialog;
         delete dialog;
         return nullptr;
     },
     true},
    CheckedDialog<TfrmTemplateEdit>("template-edit",
                                    [](QWidget* owner) { return new TfrmTemplateEdit(owner); }),
    CheckedDialog<TfrmAddressBookEdit>(
        "book-edit",
        [](QWidget* owner) { return new TfrmAddressBookEdit(owner, "Friends", "People", true); }),
    CheckedDialog<TfrmPhoneEdit>(
        "phone-edit",
        [](QWidget* owner) { return new TfrmPhoneEdit(owner, "380671234567", "Ann"); }),
    CheckedDialog<TfrmAddPhones>("add-phones",
                                 [](QWidget* owner) { return new TfrmAddPhones(owner, 0, {}); }),
    CheckedDialog<TfrmBookSynchronization>("book-sync",
                                           [](QWidget* owner) {
                                               // The dialog gets a session with the demo
                                               // credentials; a session only holds what it was
                                               // built from.
                                               return new TfrmBookSynchronization(
                                                   owner, TServiceSession(Settings().sName,
                                                                          Settings().sPassword));
                                           }),
    CheckedDialog<TfRenameBook>("rename-book",
                                [](QWidget* owner) {
                                    // LangString takes a section, a key and the text used when the
                                    // language has none.
                                    return new TfRenameBook(
                                        LangString("PhoneBook", "lbRenameBook", "Rename book"),
                                        "Family", false, owner);
                                }),
    CheckedDialog<TfrmRegComplet>(
        "registration-done",
        [](QWidget* owner) { return new TfrmRegComplet("https://velura-sms.example", owner); }),
    CheckedDialog<TfrmRegistration>("confirm-phone",
                                    [](QWidget* owner) {
                                        // Confirmation mode with the current login, beside the
                                        // registration mode of the signup row.
                                        return new TfrmRegistration(
                                            TfrmRegistration::TMode::Confirmation,
                                            Settings().sAppLng, Settings().sName, owner);
                                    }),
};

// One language's run. suffix goes before the file type, so "send" with "-ru" becomes send-ru.png.
struct TRunOptions {
    QString language;
    QString suffix;
    QString outDir; // empty: check only
};

// What the window shows that it should not: cut texts, controls a screen
// reader cannot name or names wrongly, and in a translated window texts left
// in English. Each finding is printed with the shot's name.
int Audit(QWidget* window, const char* shot, const TRunOptions& options) {
    // The three checks that apply to every language, joined into one list.
    QStringList findings =
        ClippedTexts(window) + UnnamedControls(window) + MisnamedControls(window);
    // Only translated windows are checked for English texts. The language file's values are loaded
    // for each shot.
    if (options.language != QLatin1String("English")) {
        TLanguageTexts texts = LoadLanguageTexts(options.language);
        // Zone names come from the service, as book names do: captions of
        // times name the zone in them.
        for (const QString& zone : std::as_const(TimeZones.Name))
            texts.translated.insert(zone);
        findings += UntranslatedTexts(window, texts);
    }
    // Each finding becomes one line, such as "about Russian: …". The count is returned, and
    // RunLanguage turns any count above zero into one failure.
    for (const QString& finding : findings)
        std::printf("%s %s: %s\n", shot, qPrintable(options.language), qPrintable(finding));
    return int(findings.size());
}

// The Pro window made as small as it goes, as a user may leave it: its
// views still show every text whole. Its size is given back afterwards.
int AuditAtMinimum(QWidget* main, const char* shot, const TRunOptions& options) {
    // The size is kept and put back at the end, so the rows after this one see the window as
    // before.
    const QSize size = main->size();
    main->resize(main->minimumSize());
    const bool shrunk =
        WaitFor([&] { return main->size() == main->minimumSize(); }, "the smallest window");
    // The 100 ms wait gives the layouts time to settle after the resize.
    QTest::qWait(100);
    const QByteArray name = QByteArray(shot) + " at its smallest";
    // A window that never reached its minimum size counts as one finding, with the timeout line
    // already printed by WaitFor.
    const int findings = shrunk ? Audit(main, name.constData(), options) : 1;
    main->resize(size);
    WaitFor([&] { return main->size() == size; }, "the window's size");
    QTest::qWait(50);
    return findings;
}

bool Save(QWidget* window, const QString& path) {
    // grab renders the widget and its children into a pixmap; the .png suffix chooses the file
    // format.
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

// Shots that did not come up, did not save or, when checking, show findings.
int RunLanguage(const TRunOptions& options) {
    // Set before the main window is made. The shots that pick their texts by language read it too.
    Settings().sAppLng = options.language;
    TShotRun run;
    // One main window per language, deleted at the end of the run.
    run.main = new TfrmMainPro;
    run.main->show();
    int failures = 0;
    for (const TShot& shot : kShots) {
        QWidget* window = shot.open(run);
        // Let layouts settle and late answers paint.
        const bool shown =
            window != nullptr && QTest::qWaitForWindowExposed(window) && (QTest::qWait(100), true);
        if (!shown) {
            std::printf("%s %s: did not come up\n", shot.name, qPrintable(options.language));
            ++failures;
        } else if (options.outDir.isEmpty()) {
            // Each audit adds at most one failure. Shots that return the main window are also
            // audited at the minimum size, so they can add two.
            failures += Audit(window, shot.name, options) > 0 ? 1 : 0;
            if (window == run.main)
                failures += AuditAtMinimum(run.main, shot.name, options) > 0 ? 1 : 0;
        } else if (!shot.checkOnly) {
            Audit(window, shot.name, options);
            const QString path = QDir(options.outDir)
                                     .filePath(QString::fromLatin1(shot.name) + options.suffix +
                                               QStringLiteral(".png"));
            failures += Save(window, path) ? 0 : 1;
        }
        // Own windows are deleted. Others, such as the help window, are hidden so they do not stay
        // in front of the next shot, and the main window is left as it is.
        if (shot.own)
            delete window;
        else if (window != run.main && window)
            window->hide();
    }
    // Also turns run.main null through the QPointer.
    delete run.main;
    return failures;
}

// The offscreen platform tells of every window feature it lacks; nothing to
// act on here.
QtMessageHandler g_previousHandler = nullptr;

// Drops only messages starting with that text. Everything else goes to the handler that was
// installed before.
void QuietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.startsWith(QLatin1String("This plugin does not support")))
        g_previousHandler(type, context, text);
}

} // namespace

int main(int argc, char* argv[]) {
    UseScratchHome();
    g_previousHandler = qInstallMessageHandler(QuietPlatform);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // removeAll both tests and removes the flag, so after the options only OUTDIR is left in args.
    const bool check = args.removeAll(QStringLiteral("--check")) > 0;
    const bool englishOnly = args.removeAll(QStringLiteral("--english")) > 0;
    double scale = 1;
    // A missing value, or one that is not a number, gives 0, which the check below rejects. The
    // flag and its value are removed; for "--scale 2 out" the scale is 2 and args becomes ["out"].
    if (const qsizetype at = args.indexOf(QStringLiteral("--scale")); at >= 0) {
        scale = at + 1 < args.size() ? args.at(at + 1).toDouble() : 0;
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
    }
    // --check takes no directory; otherwise exactly one is needed. Bad use exits with 2, failures
    // exit with 1.
    if (scale <= 0 || args.size() != (check ? 0 : 1)) {
        std::fprintf(stderr, "usage: velura_screenshots [--scale N] [--english] OUTDIR\n"
                             "       velura_screenshots --check\n");
        return 2;
    }
    // The screen of a common laptop, so windows open at the size users see;
    // a scale keeps its logical size and multiplies its pixels.
    QTemporaryFile screen;
    if (!screen.open())
        return 1;
    // The screen is scale times 1600 x 1000 pixels, and QT_SCALE_FACTOR brings it back to a
    // logical 1600 x 1000. With scale 1.5 the pixels are 2400 x 1500.
    screen.write(QStringLiteral(R"({"screens": [{"name": "shots", "x": 0, "y": 0, "width": %1,)"
                                R"( "height": %2, "logicalDpi": 96, "dpr": 1}]})")
                     .arg(qRound(1600 * scale))
                     .arg(qRound(1000 * scale))
                     .toUtf8());
    screen.close();
    // Both variables must be set before QApplication is made, because the platform plugin is
    // chosen and configured when it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
    if (scale != 1)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    QApplication app(argc, argv);
    const QString outDir = check ? QString() : args.first();
    if (!check)
        QDir().mkpath(outDir);
    // A screenshot never waits for a browser or a message box.
    QApplication::setQuitOnLastWindowClosed(false);

    TSandboxServer server;
    TSandboxOptions options;
    // seed gives the demo data and the demo login; deliveryDemo and the empty log function shape
    // what the sandbox does during the shots.
    options.seed = true;
    options.deliveryDemo = true;
    options.log = [](const QString&) {};
    QString error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "the sandbox did not start: %s\n", qPrintable(error));
        return 1;
    }
    // Every service call of this run goes to the sandbox, signed in as its demo user. No
    // first-run, confirmation or version check gets in the way.
    SetServiceDomainForRun(server.Domain());
    TSettings& s = Settings();
    s.sName = options.demoLogin;
    s.sPassword = options.demoPassword;
    s.bNewUser = false;
    s.bConfirmed = true;
    s.bCheckNewVersion = false;

    // English always runs. Russian runs unless --english is given, and Ukrainian only with
    // --check; with both flags English and Ukrainian are checked.
    QList<TRunOptions> runs = {{QStringLiteral("English"), {}, outDir}};
    if (!englishOnly)
        runs.append({QStringLiteral("Russian"), QStringLiteral("-ru"), outDir});
    if (check)
        runs.append({QStringLiteral("Ukrainian"), {}, {}});
    int failures = 0;
    for (const TRunOptions& run : runs)
        failures += RunLanguage(run);
    // With all three languages and the 30 rows of kShots, the passed count is 90 less the
    // failures.
    if (check)
        std::printf("%d passed, %d failed\n", int(runs.size() * std::size(kShots)) - failures,
                    failures);
    // Any failure, whether a shot that did not come up, a failed save or a check with findings,
    // gives exit code 1.
    return failures == 0 ? 0 : 1;
}
