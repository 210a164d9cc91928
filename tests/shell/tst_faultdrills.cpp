// Every service action the windows use, against every way the service can fail:
// the view shows the failure with its code, its busy state ends within a bound,
// a second try without the fault succeeds and no local file changes.
#include "addressbooks/bookstore.h"
#include "addressbooks/phonebook/phonebookwindow.h"
#include "addressbooks/views/addressbookview.h"
#include "addressbooks/views/booksync.h"
#include "addressbooks/views/exceptionsview.h"
#include "addressbooks/views/phonelistview.h"
#include "awaitcall.h"
#include "core/accountstate.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/paths.h"
#include "core/settings.h"
#include "messaging/templatefiles.h"
#include "messaging/views/checkprice.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendsms.h"
#include "modalanswerer.h"
#include "sandboxfixture.h"
#include "service/actions/api3_addphonetoexceptions.h"
#include "service/actions/api3_createaddressbook.h"
#include "service/actions/api3_sendsmsgroup.h"
#include "service/apikeys.h"
#include "service/decoders.h"
#include "service/records.h"
#include "service/sendtypes.h"
#include "shell/mainpro.h"
#include "shell/rates.h"
#include "shell/settingsdialog.h"
#include "shell/wndmain.h"
#include "statistics/reportwindow.h"
#include "statistics/sentlist.h"
#include "statistics/statisticsview.h"
#include "testhome.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridmodel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// One account for every view, setup request and saved setting, so all traffic goes to the same
// sandbox account.
const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");
// Not one of the service's own codes that a view turns into another.
constexpr int kInjectedCode = 231;
// The text expected beside kInjectedCode when a row injects an error answer; drill looks for it
// inside the shown text, except for the key request.
constexpr char kInjectedText[] = "Injected error";
// The codes the answer decoders give an answer they cannot read.
constexpr int kFirstDecoderCode = -482;
// Both ends count: a not-JSON row passes with any shown code from -482 to -405.
constexpr int kLastDecoderCode = -405;
// Longest any drill may wait: far above the short deadline the test sets.
constexpr int kBoundMs = 15000;
// What a view shows that reports a failure without any code.
constexpr int kNoCodeShown = INT_MIN;

// Each value is one view action; drill_data pairs it with every fault kind, and Open builds the
// matching drill.
enum class TAction {
    Balance,
    BookList,
    BookPhones,
    AddPhone,
    DeleteBook,
    Exceptions,
    CampaignList,
    CampaignDetails,
    PriceCheck,
    Send,
    Report,
    Keys,
    SyncBooks,
    UploadOnClose,
    RenameBook,
    RenameInView,
    EditPhone,
    RemovePhones,
    PhoneToExceptions,
    DetailsToExceptions,
    RemoveException,
    DeleteCampaign,
    BookCampaign,
    LitePrice,
    LiteSend,
    LiteRecords,
    Rates,
    ZoneList,
    Zone,
    SetZone,
    SetCurrency,
    SendTypes,
};

// What a view shows after a request: the code its error line carries and the text.
struct TShown {
    // Zero means nothing is shown; drill waits for a nonzero code after the fault and for zero
    // after the clean retry.
    int code = 0;
    QString text;
};

// One action in its open view: starts it, tells whether the view waits, reads
// what it shows. `keep` holds the view for the drill's life.
struct TDrill {
    // The service method name handed to InjectFault for the row.
    QString endpoint;
    // Starts one try; drill calls it once with the fault in place and once after it is cleared, so
    // it must work twice on the same view.
    std::function<void()> trigger;
    // True while the view still waits; drills whose trigger returns only when the request is done
    // answer false.
    std::function<bool()> busy;
    std::function<TShown()> shown;
    // Type-erased owners of the views, dialogs, answerers and restorers; they are destroyed with
    // the drill at the end of the row.
    std::vector<std::shared_ptr<void>> keep;
    // A successful try moves the local books to the service, by design.
    bool uploadsBooks = false;
};

// Stops the whole run with qFatal when the named child is missing, so no step goes on with a null
// pointer.
template <typename T> T* Find(const QObject* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// A view without the bar, or with the bar hidden, counts as idle.
bool BarShown(const QWidget* view) {
    const auto* bar = view->findChild<QWidget*>(QStringLiteral("prbProgress"));
    return bar != nullptr && !bar->isHidden();
}

// The views' red line: the code travels with the label.
TShown ErrorLineShown(const QWidget* view) {
    // A hidden error panel reads as nothing shown, whatever code the label still carries.
    if (Find<QWidget>(view, "pnlError")->isHidden())
        return {};
    const auto* label = Find<QLabel>(view, "lbHintToPhoneBook");
    return {AttachedErrorCode(label), label->text()};
}

// A status line with a "Why?" link that carries the code.
TShown WhyShown(const QLabel* status, const QLabel* why) {
    // isVisible is false while any parent is hidden, so a link in an unshown view also reads as
    // nothing shown.
    if (!why->isVisible())
        return {};
    return {AttachedErrorCode(why), status->text()};
}

// The label of a window itself, not of a view embedded in it.
QLabel* OwnLabel(QWidget* window, const char* name) {
    // Three tests pick the window's own line: the label's grandparent is no embedded view, its
    // top-level window is this one, and its parent panel is named pnlError.
    for (QLabel* label : window->findChildren<QLabel*>(QString::fromLatin1(name)))
        if (qobject_cast<TEmbeddedView*>(label->parentWidget()->parentWidget()) == nullptr &&
            label->window() == window && label->parentWidget()->objectName() == "pnlError")
            return label;
    qFatal("no %s", name);
}

// Answers every message box that opens while it lives with Yes (or Ok) and
// keeps the text of the last; any other modal dialog goes to `fill`.
class TBoxAnswerer : public QObject {
public:
    // A timer polls for modal widgets every 10 ms, so the answer also comes from inside the nested
    // event loop a modal box runs.
    explicit TBoxAnswerer(std::function<void(QDialog*)> fill = {}) : m_fill(std::move(fill)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // activeModalWidget is the topmost modal widget, so stacked dialogs are answered
            // innermost first.
            QWidget* modal = QApplication::activeModalWidget();
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                // A dialog other than a message box is left open when there is no fill callback.
                if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && m_fill)
                    m_fill(dialog);
                return;
            }
            // Only the latest box's text is kept; the zone and currency drills clear it before
            // each try.
            last = box->text();
            QAbstractButton* button = box->button(QMessageBox::Yes);
            (button ? button : box->button(QMessageBox::Ok))->click();
        });
        m_timer.start(10);
    }

    QString last;

private:
    std::function<void(QDialog*)> m_fill;
    QTimer m_timer;
};

// "<message> (<code>:<text>)" in a message box.
TShown BoxShown(const QString& text) {
    // Anchored at the end: "Not saved (231:Injected error)" gives code 231 and text "Injected
    // error"; text without a trailing code gives the empty TShown.
    static const QRegularExpression withCode(QStringLiteral("\\((-?\\d+):(.*)\\)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = withCode.match(text);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2)};
}

// The red line of the phone book window: the code travels in the label.
TShown HintShown(const QWidget* window) {
    const auto* hint = Find<QLabel>(window, "lbHintToPhoneBook");
    const int code = AttachedErrorCode(hint);
    // A zero code reads as nothing shown, whatever text the label still has.
    if (code == 0)
        return {};
    return {code, hint->text()};
}

// The "<text> (<code>)" line of the price dialog.
TShown PriceDialogShown(const QPointer<TfrmCheckPrice>& dialog) {
    // A closed and deleted dialog leaves the QPointer null and reads as nothing shown.
    if (!dialog || Find<QWidget>(dialog.data(), "pnlError")->isHidden())
        return {};
    // "No price (500)" gives code 500 and text "No price".
    static const QRegularExpression withCode(QStringLiteral("^(.*) \\((-?\\d+)\\)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const auto match = withCode.match(Find<QLabel>(dialog.data(), "lblError")->text());
    // When the line has no such code, the captures are empty and toInt gives 0, so the result
    // still means nothing shown.
    return {match.captured(2).toInt(), match.captured(1)};
}

const QString kLocalBook = QStringLiteral("Local");
// The single line of the local book that initTestCase writes and TLocalBookBack writes back.
const QStringList kLocalBookLines = {QStringLiteral("380671240002;Ann;")};

// Writes the local book back when the drill that uploaded it ends.
struct TLocalBookBack {
    // Writes only when the file is missing, so a book still in place stays byte for byte as it
    // was.
    ~TLocalBookBack() {
        const QString path = BookFilePath(kLogin, kLocalBook);
        if (!QFileInfo::exists(path) && !WriteBookLines(path, kLocalBookLines))
            qFatal("the local book is not back");
    }
};

// Digest of every file under the data folder: the drills may write none.
QByteArray DataDigest() {
    // SHA-256 over names and contents: a new, removed, renamed or changed file changes the result.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(GetAppDataDir(), QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    // QDirIterator gives no fixed order; sorting makes two passes over the same files hash alike.
    paths.sort();
    for (const QString& path : paths) {
        QFile file(path);
        // The sent message list and the delivery records still owed: the Lite
        // window keeps them for what went out, failed or not.
        if (path.endsWith(QStringLiteral("ID.txt")) || path.endsWith(QStringLiteral("Due.json")))
            continue;
        // The path goes in even when the file cannot be opened, so the file's presence still
        // counts.
        hash.addData(path.toUtf8());
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

template <typename View> std::shared_ptr<View> ShownView() {
    // Gives the view the demo account's credentials before it is shown; the shared pointer owns
    // the view.
    auto view = std::make_shared<View>();
    view->m_strLogin = kLogin;
    view->m_strPassword = kPassword;
    view->resize(900, 600);
    view->show();
    return view;
}

QString OnlineBookId(const QString& name) {
    const auto books = ShownView<TfrmAddressBook>();
    books->Reload();
    // An empty id comes back when the list does not load within the bound or when no online book
    // has the name; entries whose id is "0" are passed over.
    if (!QTest::qWaitFor([&] { return !BarShown(books.get()); }, kBoundMs))
        return {};
    for (qsizetype i = 0; i < books->lstPnoneBook.Count(); ++i)
        if (books->lstPnoneBook.Names.at(i) == name && books->lstPnoneBook.IDs.at(i) != "0")
            return books->lstPnoneBook.IDs.at(i);
    return {};
}

// An online book made on the service for a drill of its own; its id.
QString MadeOnlineBook(const QString& name) {
    // Aborts the run when the answer carries no id, so no drill goes on without its book.
    const QString id = ParseAddressBookID(AskAction(TServiceSession(kLogin, kPassword),
                                                    CreateAddressBookAction(name, {})))
                           .text;
    if (id.isEmpty())
        qFatal("no book made");
    return id;
}

// Waits for a request started outside any view: the drills set up their
// state on the service this way.
template <class T> void Await(TServiceAction<T> action) {
    const TResult<T> result = AwaitCall(TServiceSession(kLogin, kPassword), std::move(action));
    // Only a timeout and a failed key request stop the run; any other result, an error answer
    // included, is let through.
    if (result.code == kNoAnswerInTime || result.keysFailed)
        qFatal("a setup request failed");
}

// The code a view shows for a fault: the request engine's for a failed transfer,
// the service's for its error answer; none for an unreadable answer, where each
// decoder has a code of its own.
std::optional<int> ExpectedCode(TAction action, TFaultKind kind) {
    // An answer that is no key answer is -2; a failed transfer of the key
    // request shows the engine's code like every other request.
    if (action == TAction::Keys && (kind == TFaultKind::NotJson || kind == TFaultKind::Error))
        return -2;
    // The rates view writes "error" in place of the total; the zones load
    // unseen, and a failure leaves them unknown until the next balance.
    if (action == TAction::Rates || action == TAction::ZoneList || action == TAction::Zone)
        return kNoCodeShown;
    // Examples: a send with HTTP 500 expects 500, a balance with an error answer -304, a send with
    // an error answer 231, a rates row of any kind kNoCodeShown, and a not-JSON send no fixed
    // code.
    switch (kind) {
    case TFaultKind::NotJson:
        return std::nullopt;
    case TFaultKind::Http500:
        return 500;
    case TFaultKind::Error:
        // The balance shows the service's own codes as one of the program's.
        return action == TAction::Balance ? -304 : kInjectedCode;
    default:
        // The other kinds, HTTP 404, cut, slow and huge, expect -401.
        return -401;
    }
}

} // namespace

Q_DECLARE_METATYPE(TAction)
Q_DECLARE_METATYPE(TFaultKind)

class TstFaultDrills : public QObject {
    Q_OBJECT
    TSandboxServer m_server;
    // Counts the books the drills make or rename, so each new name differs from every earlier one
    // in the run.
    int m_books = 0;
    // Numbers the phones and names; each drill adds it to a base of its own (7000000, 7100000,
    // 7200000, 7300000), so the one counter keeps numbers apart across drills.
    int m_phones = 0;

    TDrill BookListDrill() {
        auto view = ShownView<TfrmAddressBook>();
        auto* v = view.get();
        return {"getAddressbook",
                [v] { v->Reload(); },
                [v] { return BarShown(v); },
                [v] { return ErrorLineShown(v); },
                {view}};
    }

    TDrill BookPhonesDrill() {
        auto view = ShownView<TfrmPhoneList>();
        auto* v = view.get();
        // Points the view at the online book named Customers; the trigger then loads it.
        v->ShowBook(OnlineBookId("Customers"), "Customers");
        return {"getPhoneFromAddressBook",
                [v] { v->Start(); },
                [v] { return v->busy(); },
                [v] { return ErrorLineShown(v); },
                {view}};
    }

    TDrill AddPhoneDrill() {
        auto view = ShownView<TfrmPhoneList>();
        auto* v = view.get();
        v->ShowBook(OnlineBookId("Friends"), "Friends");
        // The list loads once, before the fault is set, so each try exercises only the add
        // request.
        v->Start();
        if (!QTest::qWaitFor([v] { return !v->busy(); }, kBoundMs))
            qFatal("the phone list did not load");
        // A phone the book never had for every try: the sandbox keeps what was added.
        return {"addPhoneToAddressBook",
                [this, v] {
                    // With m_phones at 0 the first try adds 380677000001 and the next
                    // 380677000002.
                    v->AddPhoneLists({QStringLiteral("38067%1").arg(7000000 + ++m_phones)}, {});
                },
                [v] { return v->busy(); },
                [v] { return ErrorLineShown(v); },
                {view}};
    }

    TDrill DeleteBookDrill() {
        auto view = ShownView<TfrmAddressBook>();
        auto* v = view.get();
        // Answers the removal question with Yes on each try.
        const auto answerer = std::make_shared<TBoxAnswerer>();
        // Each try removes a book of its own, made on the service first.
        const auto trigger = [this, v] {
            // Names run Drill 1, Drill 2 and so on, so each try removes a book that no earlier try
            // touched.
            const QString name = QStringLiteral("Drill %1").arg(++m_books);
            MadeOnlineBook(name);
            v->Reload();
            if (!QTest::qWaitFor([v] { return !BarShown(v); }, kBoundMs))
                qFatal("the book list did not load");
            TCheckGridModel* model = Find<TCheckGrid>(v, "vstPhoneBooks")->gridModel();
            // Checks only this try's book, found by name in the freshly reloaded list.
            model->setChecked(int(v->lstPnoneBook.Names.indexOf(name)), true);
            Find<QPushButton>(v, "btnRemove")->click();
        };
        return {"delAddressbook",
                trigger,
                [v] { return BarShown(v); },
                [v] { return ErrorLineShown(v); },
                {view, answerer}};
    }

    TDrill ExceptionsDrill() {
        auto view = ShownView<TfrmExceptions>();
        auto* v = view.get();
        return {"getException",
                [v] { v->Load(false); },
                [v] { return v->busy(); },
                [v] { return ErrorLineShown(v); },
                {view}};
    }

    TDrill CampaignListDrill() {
        auto view = ShownView<TfrmStatistics>();
        auto* v = view.get();
        return {"getCampaignList",
                [v] {
                    // Each try marks the account's statistics as changed before starting the view.
                    Account().Changed(TAccount::TData::Statistics);
                    v->Start();
                },
                [v] { return BarShown(v); },
                [v] { return ErrorLineShown(v); },
                {view}};
    }

    TDrill CampaignDetailsDrill() {
        auto view = ShownView<TfrmStatistics>();
        auto* v = view.get();
        Account().Changed(TAccount::TData::Statistics);
        v->Start();
        // At least one campaign must be listed before the trigger can open the details of the
        // first.
        if (!QTest::qWaitFor([v] { return !BarShown(v) && v->lstStatistics.Count() > 0; },
                             kBoundMs))
            qFatal("the campaign list did not load");
        return {"getCampaignDeliveryStatsGroup",
                [v] {
                    // A second try may find the view still in the first try's details, so it
                    // returns to the list first.
                    if (v->InDetails())
                        QTest::mouseClick(Find<QLabel>(v, "lblReturnToList"), Qt::LeftButton);
                    TCheckGrid* grid = Find<TCheckGrid>(v, "vstStatistics");
                    grid->setFocusedRecord(0);
                    // Emitting the grid's signal acts as a double click on the first row.
                    Q_EMIT grid->doubleClicked(grid->model()->index(0, 0));
                },
                [v] { return BarShown(v); },
                [v] { return ErrorLineShown(v); },
                {view}};
    }

    static std::shared_ptr<TfrmSendSMS> ComposedSendView() {
        auto view = ShownView<TfrmSendSMS>();
        view->Start();
        TCheckGridModel* books = Find<TCheckGrid>(view.get(), "vstAddressBooks")->gridModel();
        // Loading counts as done once the address book grid has a record.
        if (!QTest::qWaitFor([books] { return books->recordCount() > 0; }, kBoundMs))
            qFatal("the send view did not load");
        // Fills the sender, the text and one manual recipient, which the price and send drills
        // build on.
        Find<QComboBox>(view.get(), "edtSmsFrom")->setEditText("Velura");
        Find<TMemo>(view.get(), "mmMessage")->setPlainText("Drill");
        Find<TMemo>(view.get(), "mmManualInput")->setPlainText("380501112233");
        return view;
    }

    // The price dialog of the send view, once it has stopped waiting.
    static TfrmCheckPrice* OpenPriceDialog(TfrmSendSMS* view) {
        QTest::mouseClick(Find<QPushButton>(view, "btnSend"), Qt::LeftButton);
        TfrmCheckPrice* dialog = nullptr;
        // The assignment inside the predicate keeps the found dialog for the caller; nullptr comes
        // back when none opens within the bound.
        if (!QTest::qWaitFor([&] { return (dialog = view->findChild<TfrmCheckPrice*>()); },
                             kBoundMs))
            return nullptr;
        return dialog;
    }

    TDrill PriceCheckDrill() {
        auto view = ComposedSendView();
        auto* v = view.get();
        // A guarded pointer shared by trigger, busy and shown, so all three read the latest try's
        // dialog and a deleted one reads as null.
        const auto dialog = std::make_shared<QPointer<TfrmCheckPrice>>();
        return {
            "checkCampaignPriceGroupExt",
            [v, dialog] {
                // Closes the previous try's dialog and waits until it is gone, so the dialog found
                // next belongs to this try.
                if (*dialog)
                    (*dialog)->reject();
                if (!QTest::qWaitFor([v] { return !v->findChild<TfrmCheckPrice*>(); }, kBoundMs))
                    qFatal("the price dialog stays");
                *dialog = OpenPriceDialog(v);
            },
            [dialog] { return !*dialog || (*dialog)->IsBusy(); },
            [dialog] { return PriceDialogShown(*dialog); },
            {view}};
    }

    // Sends to what `recipients` puts in the view; a successful try empties it.
    TDrill SendDrill(const char* endpoint, const std::function<void(TfrmSendSMS*)>& recipients) {
        auto view = ComposedSendView();
        auto* v = view.get();
        return {
            endpoint,
            [v, recipients] {
                recipients(v);
                // A try whose answer was lost may have gone out: the retry is
                // asked about and sent again.
                TModalAnswerer again(QMessageBox::Yes);
                again.onDialog = [](QDialog*) {};
                TfrmCheckPrice* dialog = OpenPriceDialog(v);
                // The price must arrive before Send is clicked; without it the run stops.
                if (!dialog || !QTest::qWaitFor([dialog] { return !dialog->IsBusy(); }, kBoundMs))
                    qFatal("no price");
                QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
                if (!QTest::qWaitFor([v] { return !v->findChild<TfrmCheckPrice*>(); }, kBoundMs))
                    qFatal("the price dialog stays");
            },
            [v] { return BarShown(v); },
            [v] { return WhyShown(Find<QLabel>(v, "lbRes"), Find<QLabel>(v, "lbWhy")); },
            {view}};
    }

    TDrill BalanceDrill() {
        auto window = std::make_shared<TfrmMainPro>();
        auto* w = window.get();
        w->show();
        // A '[' in the title marks the balance as loaded.
        if (!QTest::qWaitFor([w] { return w->windowTitle().contains(u'['); }, kBoundMs))
            qFatal("no balance");
        return {"getUserBalance",
                [w] { w->GetAccountInfo(false); },
                [] { return false; },
                [w] { return WhyShown(OwnLabel(w, "lbRes"), OwnLabel(w, "lbWhy")); },
                {window}};
    }

    // The Lite delivery report refreshing one message still on its way.
    TDrill ReportDrill() {
        const auto list = std::make_shared<TListSMSID>();
        // One message with id 1, marked as sent, gives the window something to refresh.
        list->List_SetStatus(list->List_Add(QStringLiteral("1")), QStringLiteral("SENT"));
        // The window gets a raw pointer; the trigger's capture keeps the list alive, and trigger
        // is destroyed after keep, which holds the window.
        auto window = std::make_shared<TwndReport>(list.get());
        auto* w = window.get();
        w->strLogin = kLogin;
        w->strPassword = kPassword;
        w->show();
        return {"gettaskinfo",
                [w, list] {
                    // Every try asks again, whatever the last answer said.
                    list->List_SetStatus(0, QStringLiteral("SENT"));
                    w->callThreadReLoadList();
                },
                [w] { return w->IsRefreshing(); },
                [w]() -> TShown {
                    const auto* error = Find<QLabel>(w, "lbErr");
                    if (!error->isVisible())
                        return {};
                    return {AttachedErrorCode(error), error->text()};
                },
                {window}};
    }

    // The key request asked anew: the status is what the windows show.
    TDrill KeysDrill() {
        // Shared by trigger and shown: the status of the latest key request, 0 when it succeeded.
        const auto status = std::make_shared<int>(0);
        return {"GETKEYS",
                [status] {
                    // The result is returned, so the request has ended when the trigger returns
                    // and nothing remains to wait on.
                    const TKeysResult keys = AwaitKeys(kLogin, kPassword, true);
                    *status = keys.ok ? 0 : keys.status;
                },
                [] { return false; },
                [status]() -> TShown {
                    if (*status == 0)
                        return {};
                    // The text is the one GetErrorText gives for the status, so drill's text
                    // check, which uses no service text for keys, matches it.
                    return {*status, GetErrorText(*status, {})};
                },
                {}};
    }

    // Uploads the local books: a successful try takes them off this computer,
    // so the drill writes the book back when it ends.
    TDrill SyncDrill() {
        // A fresh dialog each try, held through a shared owner so trigger, busy and shown read the
        // same one.
        const auto dialog = std::make_shared<std::unique_ptr<TfrmBookSynchronization>>();
        return {"addAddressbook",
                [dialog] {
                    *dialog = std::make_unique<TfrmBookSynchronization>(
                        nullptr, TServiceSession(kLogin, kPassword));
                    (*dialog)->show();
                },
                [dialog] {
                    // Busy while the dialog is open and its Close button is still hidden.
                    return (*dialog)->isVisible() &&
                           Find<QWidget>(dialog->get(), "btnClose")->isHidden();
                },
                [dialog] { return ErrorLineShown(dialog->get()); },
                {dialog, std::make_shared<TLocalBookBack>()},
                true};
    }

    // Closing the phone book window uploads the local books when asked to.
    TDrill UploadOnCloseDrill() {
        const auto window = std::make_shared<std::unique_ptr<TfPhoneBook>>();
        const auto answerer = std::make_shared<TBoxAnswerer>();
        return {"addAddressbook",
                [window] {
                    *window = std::make_unique<TfPhoneBook>(QStringList{}, QString());
                    TfPhoneBook* w = window->get();
                    w->m_strLogin = kLogin;
                    w->m_strPassword = kPassword;
                    w->show();
                    if (!QTest::qWaitFor([w] { return !w->IsBusy(); }, kBoundMs))
                        qFatal("the phone book did not load");
                    w->done(QDialog::Accepted);
                },
                [window] { return (*window)->IsBusy(); },
                [window] { return HintShown(window->get()); },
                {window, answerer, std::make_shared<TLocalBookBack>()},
                true};
    }

    // The phone book window renames an online book of its own.
    TDrill RenameBookDrill() {
        const QString name = QStringLiteral("Drill rename");
        MadeOnlineBook(name);
        // The window opens on the book made just above, under its name with the " (Online)"
        // suffix.
        auto window = std::make_shared<TfPhoneBook>(QStringList{}, name + " (Online)");
        auto* w = window.get();
        w->m_strLogin = kLogin;
        w->m_strPassword = kPassword;
        w->show();
        // Loaded also means the book's columns are there before any rename.
        if (!QTest::qWaitFor([w] { return !w->IsBusy() && w->ColumnCount() > 0; }, kBoundMs))
            qFatal("the phone book did not load");
        return {"editAddressbook",
                [this, w] { w->RenameBookTo(QStringLiteral("Renamed %1").arg(++m_books)); },
                [w] { return w->IsBusy(); },
                [w] { return HintShown(w); },
                {window}};
    }

    // The address book view renames an online book of its own in its edit dialog.
    TDrill RenameInViewDrill() {
        const QString id = MadeOnlineBook(QStringLiteral("Drill view rename"));
        auto view = ShownView<TfrmAddressBook>();
        auto* v = view.get();
        // Types a new name into the book's edit dialog each try and confirms it; message boxes get
        // Yes.
        const auto answerer = std::make_shared<TBoxAnswerer>([this](QDialog* dialog) {
            if (dialog->objectName() != "frmAddressBookEdit")
                return;
            Find<QLineEdit>(dialog, "edtName")
                ->setText(QStringLiteral("Renamed %1").arg(++m_books));
            Find<QPushButton>(dialog, "btnOk")->click();
        });
        return {"editAddressbook",
                [v, id] {
                    v->Reload();
                    if (!QTest::qWaitFor([v] { return !BarShown(v); }, kBoundMs))
                        qFatal("the book list did not load");
                    Find<TCheckGrid>(v, "vstPhoneBooks")
                        ->setFocusedRecord(int(v->lstPnoneBook.IDs.indexOf(id)));
                    Find<QAction>(v, "mnuChange")->trigger();
                },
                [v] { return BarShown(v); },
                [v] { return ErrorLineShown(v); },
                {view, answerer}};
    }

    // A phone list of an online book, loaded.
    static std::shared_ptr<TfrmPhoneList> LoadedPhoneList(const QString& book) {
        auto view = ShownView<TfrmPhoneList>();
        view->ShowBook(OnlineBookId(book), book);
        view->Start();
        if (!QTest::qWaitFor([v = view.get()] { return !v->busy(); }, kBoundMs))
            qFatal("the phone list did not load");
        return view;
    }

    TDrill EditPhoneDrill() {
        auto view = LoadedPhoneList("Friends");
        auto* v = view.get();
        // A new name for every try, typed into the phone's edit dialog.
        const auto answerer = std::make_shared<TBoxAnswerer>([this](QDialog* dialog) {
            if (dialog->objectName() != "frmPhoneEdit")
                return;
            Find<QLineEdit>(dialog, "edtName")->setText(QStringLiteral("Drill %1").arg(++m_phones));
            Find<QPushButton>(dialog, "btnOk")->click();
        });
        return {"editPhone",
                [v] {
                    Find<TCheckGrid>(v, "vstPhones")->setFocusedRecord(0);
                    Find<QAction>(v, "mnuChange")->trigger();
                },
                [v] { return v->busy(); },
                [v] { return ErrorLineShown(v); },
                {view, answerer}};
    }

    // A button of the phone list for one phone that each try adds first, as
    // neither a removed phone nor an excepted one can serve twice.
    TDrill PhoneListDrill(const char* endpoint, const char* button) {
        auto view = LoadedPhoneList("Friends");
        auto* v = view.get();
        const auto answerer = std::make_shared<TBoxAnswerer>();
        return {
            endpoint,
            [this, v, button] {
                // With m_phones at 4 this adds 380677100005.
                const QString phone = QStringLiteral("38067%1").arg(7100000 + ++m_phones);
                v->AddPhoneLists({phone}, {});
                if (!QTest::qWaitFor(
                        [v, phone] { return !v->busy() && v->lstPhones.Phones.contains(phone); },
                        kBoundMs))
                    qFatal("no phone added");
                TCheckGridModel* model = Find<TCheckGrid>(v, "vstPhones")->gridModel();
                // Unchecks everything first, so the button acts on the added phone alone.
                model->setAllChecked(false, false);
                model->setChecked(int(v->lstPhones.Phones.indexOf(phone)), true);
                Find<QPushButton>(v, button)->click();
            },
            [v] { return v->busy(); },
            [v] { return ErrorLineShown(v); },
            {view, answerer}};
    }

    // Removes an exception that each try makes first.
    TDrill RemoveExceptionDrill() {
        auto view = ShownView<TfrmExceptions>();
        auto* v = view.get();
        return {
            "delPhoneFromExceptions",
            [this, v] {
                const QString phone = QStringLiteral("38067%1").arg(7200000 + ++m_phones);
                // The exception is made by a direct request, then the view reloads to show it.
                Await(AddPhoneToExceptionsAction({}, phone, QString()));
                v->Load(false);
                if (!QTest::qWaitFor(
                        [v, phone] { return !v->busy() && v->lstExceptions.Phone.contains(phone); },
                        kBoundMs))
                    qFatal("the exception did not load");
                TCheckGridModel* model = Find<TCheckGrid>(v, "vstExceptions")->gridModel();
                model->setAllChecked(false, false);
                model->setChecked(int(v->lstExceptions.Phone.indexOf(phone)), true);
                Find<QPushButton>(v, "btnRemove")->click();
            },
            [v] { return v->busy(); },
            [v] { return ErrorLineShown(v); },
            {view}};
    }

    // Removes a campaign that each try sends first.
    TDrill DeleteCampaignDrill() {
        auto view = ShownView<TfrmStatistics>();
        auto* v = view.get();
        return {
            "deleteCampaign",
            [v] {
                Await(SendSmsGroupAction(
                    {.sender = "Velura", .phones = QStringList{"380501112233"}, .text = "Drill"}));
                Account().Changed(TAccount::TData::Statistics);
                v->Start();
                if (!QTest::qWaitFor([v] { return !BarShown(v) && v->lstStatistics.Count() > 0; },
                                     kBoundMs))
                    qFatal("the campaign list did not load");
                Find<TCheckGrid>(v, "vstStatistics")->setFocusedRecord(0);
                // Lives only for this call, so it answers just the boxes that open while mnuRemove
                // is handled.
                TBoxAnswerer confirm; // "Remove the campaign …?"
                Find<QAction>(v, "mnuRemove")->trigger();
            },
            [v] { return BarShown(v); },
            [v] { return ErrorLineShown(v); },
            {view}};
    }

    // Adds the number of a campaign that each try sends first to the exceptions.
    TDrill DetailsToExceptionsDrill() {
        auto view = ShownView<TfrmStatistics>();
        auto* v = view.get();
        return {"addPhoneToExceptions",
                [this, v] {
                    // A new number each try, looked up again among the campaign's numbers below.
                    const QString phone = QStringLiteral("38067%1").arg(7300000 + ++m_phones);
                    Await(SendSmsGroupAction(
                        {.sender = "Velura", .phones = QStringList{phone}, .text = "Drill"}));
                    if (v->InDetails())
                        QTest::mouseClick(Find<QLabel>(v, "lblReturnToList"), Qt::LeftButton);
                    Account().Changed(TAccount::TData::Statistics);
                    v->Start();
                    if (!QTest::qWaitFor(
                            [v] { return !BarShown(v) && v->lstStatistics.Count() > 0; }, kBoundMs))
                        qFatal("the campaign list did not load");
                    TCheckGrid* grid = Find<TCheckGrid>(v, "vstStatistics");
                    grid->setFocusedRecord(0);
                    // Opens the first campaign's details, where its numbers and the button that
                    // excepts them are.
                    Q_EMIT grid->doubleClicked(grid->model()->index(0, 0));
                    if (!QTest::qWaitFor(
                            [v, phone] {
                                return !BarShown(v) && v->lstStatistics2.Phone.contains(phone);
                            },
                            kBoundMs))
                        qFatal("the campaign's numbers did not load");
                    TCheckGridModel* model = Find<TCheckGrid>(v, "vstStatistics2")->gridModel();
                    model->setAllChecked(false, false);
                    model->setChecked(int(v->lstStatistics2.Phone.indexOf(phone)), true);
                    // The button is a label, so it is pressed with a mouse click.
                    QTest::mouseClick(Find<QLabel>(v, "btnAddToExceptions"), Qt::LeftButton);
                },
                [v] { return BarShown(v); },
                [v] { return ErrorLineShown(v); },
                {view}};
    }

    // The Lite window sends one message; `askPrice` puts the price question first.
    TDrill LiteDrill(const char* endpoint, bool askPrice) {
        auto window = std::make_shared<TwndMain>();
        auto* w = window.get();
        w->show();
        if (!QTest::qWaitFor([w] { return w->windowTitle().contains(u'['); }, kBoundMs))
            qFatal("no balance");
        const auto answerer = std::make_shared<TBoxAnswerer>();
        return {endpoint,
                [w, askPrice] {
                    // init sets this back to false before the next row.
                    Settings().bAckBeforeSending = askPrice;
                    w->ChangeTo(ttOne);
                    Find<QComboBox>(w, "edFrom")->setEditText("Velura");
                    Find<QComboBox>(w, "edTo")->setEditText("380671112233");
                    Find<TMemo>(w, "edMsg")->setPlainText("Drill");
                    QTest::mouseClick(Find<QPushButton>(w, "btSend"), Qt::LeftButton);
                },
                [w] { return w->IsBusy(); },
                [w] { return WhyShown(Find<QLabel>(w, "lbRes"), Find<QLabel>(w, "lbWhy")); },
                {window, answerer}};
    }

    TDrill RatesDrill() {
        auto view = ShownView<TfrmRates>();
        auto* v = view.get();
        v->Start();
        auto* total = Find<QLabel>(v, "lblTotalCost");
        // A bold total marks that the view has its first prices.
        if (!QTest::qWaitFor([total] { return total->text().contains("<b>"); }, kBoundMs))
            qFatal("no first price");
        return {"getpricebycountrycode",
                [v] { Find<QPushButton>(v, "btnCalculate")->click(); },
                [v] { return BarShown(v); },
                [total]() -> TShown {
                    // Only the bold "error" total counts; any other text reads as nothing shown.
                    if (!total->text().contains("<b>error</b>"))
                        return {};
                    return {kNoCodeShown, total->text()};
                },
                {view}};
    }

    // A Pro window whose balance and time zones have loaded, its own.
    static std::shared_ptr<TfrmMainPro> ProWithZones() {
        // Clears the shared zone record so the wait below sees this window's own load.
        TimeZones = {};
        auto window = std::make_shared<TfrmMainPro>();
        window->show();
        if (!QTest::qWaitFor(
                [w = window.get()] {
                    // Loaded means the balance is in the title, the zone load is over, a zone list
                    // exists and the account's zone is in it.
                    return w->windowTitle().contains(u'[') && !w->LoadingTimeZones() &&
                           !TimeZones.ID.isEmpty() && TimeZones.ID.contains(TimeZones.UserZone);
                },
                kBoundMs))
            qFatal("no time zones");
        return window;
    }

    // The Pro window loads the zones unseen: a failure leaves them unknown. The
    // record is read as the load ends, before a balance answer loads them again.
    TDrill ZonesDrill(const char* endpoint) {
        auto window = ProWithZones();
        auto* w = window.get();
        const auto unknown = std::make_shared<bool>(false);
        return {endpoint,
                [w] {
                    // Emptied before each load, so what is found when it ends comes from this load
                    // alone.
                    TimeZones = {};
                    w->callTimeZones();
                },
                [w, unknown] {
                    if (w->LoadingTimeZones())
                        return true;
                    *unknown = TimeZones.ID.isEmpty() || TimeZones.UserZone == "Error";
                    return false;
                },
                [unknown]() -> TShown {
                    if (*unknown)
                        return {kNoCodeShown, {}};
                    return {};
                },
                {window}};
    }

    // A failed change must keep the zone the account had, shown and recorded.
    TDrill SetZoneDrill() {
        auto window = ProWithZones();
        const auto answerer = std::make_shared<TBoxAnswerer>();
        const auto dialog = std::make_shared<std::unique_ptr<TwndSettings>>();
        const auto before = std::make_shared<QString>();
        return {"settimezone",
                [dialog, answerer, before] {
                    // Drops the box text of an earlier try, so an old failure is not read again.
                    answerer->last.clear();
                    *before = TimeZones.UserZone;
                    *dialog = std::make_unique<TwndSettings>();
                    (*dialog)->show();
                    auto* zones = Find<QComboBox>(dialog->get(), "cmbTimeZone");
                    // Picks the zone after the account's own: with 3 zones and the account at
                    // index 2 this selects index 0; an unlisted zone gives indexOf -1 and index 0.
                    zones->setCurrentIndex(int(TimeZones.ID.indexOf(*before) + 1) % zones->count());
                    Find<QPushButton>(dialog->get(), "btOk")->click();
                },
                [dialog] { return (*dialog)->isVisible() && BarShown(dialog->get()); },
                [dialog, answerer, before]() -> TShown {
                    const TShown shown = BoxShown(answerer->last);
                    const int kept = int(TimeZones.ID.indexOf(*before));
                    // A shown failure with a changed zone or combo becomes code 1. That code
                    // matches no expected one, so the row fails with the reason as text.
                    if (shown.code != 0 &&
                        (TimeZones.UserZone != *before ||
                         Find<QComboBox>(dialog->get(), "cmbTimeZone")->currentIndex() != kept))
                        return {1, "the previous zone is lost"};
                    // The other settings are saved already: the caller must apply them.
                    if (shown.code != 0 && (*dialog)->result() != QDialog::Accepted)
                        return {1, "the saved settings are not applied"};
                    return shown;
                },
                {window, answerer, dialog}};
    }

    TDrill SetCurrencyDrill() {
        auto window = ProWithZones();
        const auto answerer = std::make_shared<TBoxAnswerer>();
        // One dialog for every try, kept open; each try is a change of its currency combo.
        auto dialog = std::make_shared<TwndSettings>();
        auto* d = dialog.get();
        d->show();
        const auto before = std::make_shared<QString>();
        return {"setNewCurrency",
                [d, answerer, before] {
                    answerer->last.clear();
                    *before = CurrencySign;
                    auto* currencies = Find<QComboBox>(d, "cmbCurrency");
                    // Toggles between the first two entries, so every try asks for a currency
                    // other than the current one.
                    currencies->setCurrentIndex(currencies->currentIndex() == 0 ? 1 : 0);
                },
                [d] { return BarShown(d); },
                [d, answerer, before]() -> TShown {
                    const TShown shown = BoxShown(answerer->last);
                    if (shown.code != 0 &&
                        (CurrencySign != *before ||
                         Find<QComboBox>(d, "cmbCurrency")->currentData().toString() != *before))
                        return {1, "the previous currency is lost"};
                    return shown;
                },
                {window, answerer, dialog}};
    }

    // The price dialog loads the routes again once they are stale.
    TDrill SendTypesDrill() {
        // Held in keep, so it lives as long as the drill.
        const auto catalogue = std::make_shared<TSendTypeListOwner>();
        auto view = ComposedSendView();
        auto* v = view.get();
        const auto dialog = std::make_shared<QPointer<TfrmCheckPrice>>();
        return {
            "getSendTypes",
            [v, dialog] {
                if (*dialog)
                    (*dialog)->reject();
                if (!QTest::qWaitFor([v] { return !v->findChild<TfrmCheckPrice*>(); }, kBoundMs))
                    qFatal("the price dialog stays");
                // Each try dates the last load one day back before opening the dialog.
                MarkSendTypeListLoaded(QDateTime::currentDateTimeUtc().addDays(-1));
                *dialog = OpenPriceDialog(v);
            },
            [dialog] { return !*dialog || (*dialog)->IsBusy(); },
            [dialog] { return PriceDialogShown(*dialog); },
            {view, catalogue}};
    }

    // Builds the drill for one action; any setup requests run here, before drill injects the
    // fault.
    TDrill Open(TAction action) {
        switch (action) {
        case TAction::Balance:
            return BalanceDrill();
        case TAction::BookList:
            return BookListDrill();
        case TAction::BookPhones:
            return BookPhonesDrill();
        case TAction::AddPhone:
            return AddPhoneDrill();
        case TAction::DeleteBook:
            return DeleteBookDrill();
        case TAction::Exceptions:
            return ExceptionsDrill();
        case TAction::CampaignList:
            return CampaignListDrill();
        case TAction::CampaignDetails:
            return CampaignDetailsDrill();
        case TAction::PriceCheck:
            return PriceCheckDrill();
        case TAction::Send:
            return SendDrill("sendSmsGroup", [](TfrmSendSMS* v) {
                Find<TMemo>(v, "mmManualInput")->setPlainText("380501112233");
            });
        case TAction::BookCampaign:
            return SendDrill("createCampaign", [](TfrmSendSMS* v) {
                Find<TMemo>(v, "mmManualInput")->clear();
                TCheckGridModel* books = Find<TCheckGrid>(v, "vstAddressBooks")->gridModel();
                books->setAllChecked(false, false);
                // As a click does, so the book's line joins the recipients.
                const auto check = [books] {
                    for (int row = 0; row < books->rowCount(); ++row)
                        if (books->index(row, 0).data().toString().startsWith("Customers"))
                            books->setData(books->index(row, 0), Qt::Checked, Qt::CheckStateRole);
                    return books->checkedCount() == 1;
                };
                if (!QTest::qWaitFor(check, kBoundMs))
                    qFatal("no online book to send to");
            });
        case TAction::SyncBooks:
            return SyncDrill();
        case TAction::UploadOnClose:
            return UploadOnCloseDrill();
        case TAction::RenameBook:
            return RenameBookDrill();
        case TAction::RenameInView:
            return RenameInViewDrill();
        case TAction::EditPhone:
            return EditPhoneDrill();
        case TAction::RemovePhones:
            return PhoneListDrill("delPhoneFromAddressBookGroup", "btnRemove");
        case TAction::PhoneToExceptions:
            return PhoneListDrill("addPhoneToExceptions", "btnAddToExceptions");
        case TAction::DetailsToExceptions:
            return DetailsToExceptionsDrill();
        case TAction::RemoveException:
            return RemoveExceptionDrill();
        case TAction::DeleteCampaign:
            return DeleteCampaignDrill();
        case TAction::LitePrice:
            return LiteDrill("checkCampaignPriceGroupExt", true);
        case TAction::LiteSend:
            return LiteDrill("sendSmsGroup", false);
        case TAction::LiteRecords:
            return LiteDrill("getCampaignDeliveryStatsGroup", false);
        case TAction::Rates:
            return RatesDrill();
        case TAction::ZoneList:
            return ZonesDrill("gettimezonelist");
        case TAction::Zone:
            return ZonesDrill("gettimezone");
        case TAction::SetZone:
            return SetZoneDrill();
        case TAction::SetCurrency:
            return SetCurrencyDrill();
        case TAction::SendTypes:
            return SendTypesDrill();
        case TAction::Report:
            return ReportDrill();
        case TAction::Keys:
            return KeysDrill();
        }
        // Reached only for a value outside the enum.
        qFatal("unknown action");
    }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SANDBOX(m_server);
        SetServiceDomainForRun(m_server.Domain());
        TSettings& s = Settings();
        s.sName = kLogin;
        s.sPassword = kPassword;
        s.bConfirmed = true;
        s.bCheckNewVersion = false;
        // Short enough for a slow answer to pass it, long enough for a loaded machine.
        s.iRequestDeadline = 2;
        // The 1 MB answer limit lies below the 3 MiB answer that drill sets for the huge fault.
        s.iMaxAnswerMB = 1;
        // Local files the drills must leave alone.
        QVERIFY(EnsureBookFolder(kLogin));
        // The local book and the template are the files DataDigest must find unchanged.
        QVERIFY(WriteBookLines(BookFilePath(kLogin, kLocalBook), kLocalBookLines));
        QVERIFY(EnsureTemplateFolder(kLogin));
        QVERIFY(WriteTemplate(TemplateFilePath(kLogin, "Greeting"), "Hello"));
    }

    void init() {
        // Clears faults left by an earlier row before the next opens its drill.
        m_server.ClearFaults();
        // Lite drills set this per try; resetting it keeps one row's setting out of the next.
        Settings().bAckBeforeSending = false;
    }

    void drill_data() {
        QTest::addColumn<TAction>("action");
        QTest::addColumn<TFaultKind>("kind");
        // 32 actions by 7 kinds make 224 rows, named like "send, HTTP 500".
        const std::pair<TAction, const char*> actions[] = {
            {TAction::Balance, "balance"},
            {TAction::BookList, "book list"},
            {TAction::BookPhones, "book phones"},
            {TAction::AddPhone, "add phone"},
            {TAction::DeleteBook, "delete book"},
            {TAction::Exceptions, "exceptions"},
            {TAction::CampaignList, "campaign list"},
            {TAction::CampaignDetails, "campaign details"},
            {TAction::PriceCheck, "price check"},
            {TAction::Send, "send"},
            {TAction::Report, "delivery report"},
            {TAction::Keys, "key request"},
            {TAction::SyncBooks, "book upload"},
            {TAction::UploadOnClose, "book upload on closing"},
            {TAction::RenameBook, "book rename"},
            {TAction::RenameInView, "book rename in the list"},
            {TAction::EditPhone, "phone edit"},
            {TAction::RemovePhones, "phone removal"},
            {TAction::PhoneToExceptions, "phone to exceptions"},
            {TAction::DetailsToExceptions, "number to exceptions"},
            {TAction::RemoveException, "exception removal"},
            {TAction::DeleteCampaign, "campaign removal"},
            {TAction::BookCampaign, "send to a book"},
            {TAction::LitePrice, "Lite price"},
            {TAction::LiteSend, "Lite send"},
            {TAction::LiteRecords, "Lite delivery records"},
            {TAction::Rates, "rates"},
            {TAction::ZoneList, "time zone list"},
            {TAction::Zone, "account time zone"},
            {TAction::SetZone, "time zone change"},
            {TAction::SetCurrency, "currency change"},
            {TAction::SendTypes, "send types"},
        };
        const std::pair<TFaultKind, const char*> kinds[] = {
            {TFaultKind::Http500, "HTTP 500"}, {TFaultKind::Http404, "HTTP 404"},
            {TFaultKind::Cut, "cut"},          {TFaultKind::Delay, "slow"},
            {TFaultKind::NotJson, "not JSON"}, {TFaultKind::Huge, "huge"},
            {TFaultKind::Error, "error code"},
        };
        for (const auto& [action, actionName] : actions)
            for (const auto& [kind, kindName] : kinds)
                QTest::addRow("%s, %s", actionName, kindName) << action << kind;
    }

    void drill() {
        QFETCH(TAction, action);
        QFETCH(TFaultKind, kind);
        // The digest is taken before Open, so files written while the drill sets up also count
        // against it.
        const QByteArray files = DataDigest();
        TDrill drill = Open(action);

        TFault fault;
        fault.kind = kind;
        fault.code = kInjectedCode;
        fault.delayMs = 4000;
        // 3 << 20 is 3 MiB, three times the 1 MB answer limit set in initTestCase.
        fault.bytes = qint64(3) << 20;
        m_server.InjectFault(drill.endpoint, fault);
        drill.trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!drill.busy(), kBoundMs);
        // The code must turn nonzero; a view that shows nothing keeps this wait running until the
        // bound fails the row.
        QTRY_VERIFY_WITH_TIMEOUT(drill.shown().code != 0, kBoundMs);
        const TShown shown = drill.shown();
        // A fixed code is compared exactly; a nullopt code, from the not-JSON rows, only has to
        // fall in the decoders' range.
        if (const std::optional<int> expected = ExpectedCode(action, kind))
            QCOMPARE(shown.code, *expected);
        else
            QVERIFY2(shown.code >= kFirstDecoderCode && shown.code <= kLastDecoderCode,
                     qPrintable(QString::number(shown.code)));
        // For an error answer the shown text must hold the service's text as GetErrorText renders
        // it; the key request uses no service text.
        const QString serviceText =
            kind == TFaultKind::Error && action != TAction::Keys ? kInjectedText : QString();
        // kNoCodeShown carries no code to look a text up by, so those rows skip the text check.
        if (shown.code != kNoCodeShown)
            QVERIFY2(shown.text.contains(GetErrorText(shown.code, serviceText)),
                     qPrintable(shown.text));
        QCOMPARE(DataDigest(), files);

        // The retry uses the same drill and view, so it also proves the view recovers from the
        // failure.
        m_server.ClearFaults();
        drill.trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!drill.busy(), kBoundMs);
        QTRY_COMPARE_WITH_TIMEOUT(drill.shown().code, 0, kBoundMs);
        // A successful upload removes the local book, so those drills skip the last digest;
        // TLocalBookBack restores the book when the drill is destroyed.
        if (!drill.uploadsBooks)
            QCOMPARE(DataDigest(), files);
    }
};

QTEST_MAIN(TstFaultDrills)
#include "tst_faultdrills.moc"
