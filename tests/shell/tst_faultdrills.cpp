// Every service action the windows use, against every way the service can fail:
// the view shows the failure with its code, its busy state ends within a bound,
// a second try without the fault succeeds and no local file changes.
#include "addressbookview.h"
#include "api3_createaddressbook.h"
#include "apikeys.h"
#include "bookstore.h"
#include "checkgrid.h"
#include "checkgridmodel.h"
#include "checkprice.h"
#include "endpoints.h"
#include "errortexts.h"
#include "exceptionsview.h"
#include "hintmemo.h"
#include "mainpro.h"
#include "paths.h"
#include "phonelistview.h"
#include "reportwindow.h"
#include "sandboxfixture.h"
#include "sendsms.h"
#include "sentlist.h"
#include "settings.h"
#include "statisticsview.h"
#include "templatefiles.h"
#include "testhome.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");
// Not one of the service's own codes that a view turns into another.
constexpr int kInjectedCode = 231;
constexpr char kInjectedText[] = "Injected error";
// The codes the answer decoders give an answer they cannot read.
constexpr int kFirstDecoderCode = -482;
constexpr int kLastDecoderCode = -405;
// Longest any drill may wait: far above the short deadline the test sets.
constexpr int kBoundMs = 15000;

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
};

// What a view shows after a request: the code its error line carries and the text.
struct TShown {
    int code = 0;
    QString text;
};

// One action in its open view: starts it, tells whether the view waits, reads
// what it shows. `keep` holds the view for the drill's life.
struct TDrill {
    QString endpoint;
    std::function<void()> trigger;
    std::function<bool()> busy;
    std::function<TShown()> shown;
    std::vector<std::shared_ptr<QObject>> keep;
};

template <typename T> T* Find(const QObject* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

bool BarShown(const QWidget* view) {
    const auto* bar = view->findChild<QWidget*>(QStringLiteral("prbProgress"));
    return bar != nullptr && !bar->isHidden();
}

// The book views' red line: the code travels in the label's tag.
TShown ErrorLineShown(const QWidget* view) {
    if (Find<QWidget>(view, "pnlError")->isHidden())
        return {};
    const auto* label = Find<QLabel>(view, "lbHintToPhoneBook");
    return {label->property("tag").toInt(), label->text()};
}

// "Error:<code> <text>" in a footer.
TShown FooterShown(const QLabel* footer) {
    static const QRegularExpression error(QStringLiteral("^Error:(-?\\d+) (.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = error.match(footer->text());
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2)};
}

// A status line with a "Why?" link that carries the code.
TShown WhyShown(const QLabel* status, const QLabel* why) {
    if (!why->isVisible())
        return {};
    return {AttachedErrorCode(why), status->text()};
}

// The label of a window itself, not of a view embedded in it.
QLabel* OwnLabel(QWidget* window, const char* name) {
    for (QLabel* label : window->findChildren<QLabel*>(QString::fromLatin1(name)))
        if (qobject_cast<TEmbeddedView*>(label->parentWidget()->parentWidget()) == nullptr &&
            label->window() == window && label->parentWidget()->objectName() == "pnlError")
            return label;
    qFatal("no %s", name);
}

// Answers every message box that opens while it lives with Yes (or Ok).
class TBoxAnswerer : public QObject {
public:
    TBoxAnswerer() {
        connect(&m_timer, &QTimer::timeout, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QAbstractButton* button = box->button(QMessageBox::Yes);
            (button ? button : box->button(QMessageBox::Ok))->click();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// Digest of every file under the data folder: the drills may write none.
QByteArray DataDigest() {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(GetAppDataDir(), QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    for (const QString& path : paths) {
        QFile file(path);
        if (path.endsWith(QStringLiteral("ID.txt")))
            continue; // the sent message list, which only the Lite window writes
        hash.addData(path.toUtf8());
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

template <typename View> std::shared_ptr<View> ShownView() {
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
    if (!QTest::qWaitFor([&] { return !BarShown(books.get()); }, kBoundMs))
        return {};
    for (qsizetype i = 0; i < books->lstPnoneBook.Count(); ++i)
        if (books->lstPnoneBook.Names.at(i) == name && books->lstPnoneBook.IDs.at(i) != "0")
            return books->lstPnoneBook.IDs.at(i);
    return {};
}

// The code a view shows for a fault: the request engine's for a failed transfer,
// the service's for its error answer; none for an unreadable answer, where each
// decoder has a code of its own.
std::optional<int> ExpectedCode(TAction action, TFaultKind kind) {
    // Whatever goes wrong, the key request reports that no usable answer came.
    if (action == TAction::Keys)
        return -2;
    switch (kind) {
    case TFaultKind::NotJson:
        return std::nullopt;
    case TFaultKind::Http500:
        return 500;
    case TFaultKind::Error:
        // The balance shows the service's own codes as one of the program's.
        return action == TAction::Balance ? -304 : kInjectedCode;
    default:
        return -401;
    }
}

} // namespace

Q_DECLARE_METATYPE(TAction)
Q_DECLARE_METATYPE(TFaultKind)

class TstFaultDrills : public QObject {
    Q_OBJECT
    TSandboxServer m_server;
    int m_books = 0;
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
        v->m_strBookID = OnlineBookId("Customers");
        v->m_strBookName = "Customers";
        return {"getPhoneFromAddressBook",
                [v] { v->Start(); },
                [v] { return v->busy(); },
                [v] { return ErrorLineShown(v); },
                {view}};
    }

    TDrill AddPhoneDrill() {
        auto view = ShownView<TfrmPhoneList>();
        auto* v = view.get();
        // The count of added phones comes in a message box.
        const auto answerer = std::make_shared<TBoxAnswerer>();
        v->m_strBookID = OnlineBookId("Friends");
        v->m_strBookName = "Friends";
        v->Start();
        if (!QTest::qWaitFor([v] { return !v->busy(); }, kBoundMs))
            qFatal("the phone list did not load");
        // A phone the book never had for every try: the sandbox keeps what was added.
        return {"addPhoneToAddressBook",
                [this, v] {
                    v->AddPhoneLists({QStringLiteral("38067%1").arg(7000000 + ++m_phones)}, {});
                },
                [v] { return v->busy(); },
                [v] { return ErrorLineShown(v); },
                {view, answerer}};
    }

    TDrill DeleteBookDrill() {
        auto view = ShownView<TfrmAddressBook>();
        auto* v = view.get();
        const auto answerer = std::make_shared<TBoxAnswerer>();
        // Each try removes a book of its own, made on the service first.
        const auto trigger = [this, v] {
            const QString name = QStringLiteral("Drill %1").arg(++m_books);
            bool made = false;
            int code = 0;
            if (!CallAPI3CreateAddressBook(
                    kLogin, kPassword, v, [&made](const QString&) { made = true; }, name, {},
                    code) ||
                !QTest::qWaitFor([&made] { return made; }, kBoundMs))
                qFatal("no book made");
            v->Reload();
            if (!QTest::qWaitFor([v] { return !BarShown(v); }, kBoundMs))
                qFatal("the book list did not load");
            TCheckGridModel* model = Find<TCheckGrid>(v, "vstPhoneBooks")->gridModel();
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
                [v] { return FooterShown(Find<QLabel>(v, "lblFooter")); },
                {view}};
    }

    TDrill CampaignListDrill() {
        auto view = ShownView<TfrmStatistics>();
        auto* v = view.get();
        return {"getCampaignList",
                [v] {
                    Settings().bNeedReloadStatistics = true;
                    v->Start();
                },
                [v] { return BarShown(v); },
                [v] { return FooterShown(Find<QLabel>(v, "lblFooter")); },
                {view}};
    }

    TDrill CampaignDetailsDrill() {
        auto view = ShownView<TfrmStatistics>();
        auto* v = view.get();
        Settings().bNeedReloadStatistics = true;
        v->Start();
        if (!QTest::qWaitFor([v] { return !BarShown(v) && v->lstStatistics.Count() > 0; },
                             kBoundMs))
            qFatal("the campaign list did not load");
        return {"getCampaignDeliveryStatsGroup",
                [v] {
                    if (v->InDetails())
                        QTest::mouseClick(Find<QLabel>(v, "lblReturnToList"), Qt::LeftButton);
                    TCheckGrid* grid = Find<TCheckGrid>(v, "vstStatistics");
                    grid->setFocusedRecord(0);
                    Q_EMIT grid->doubleClicked(grid->model()->index(0, 0));
                },
                [v] { return BarShown(v); },
                [v] { return FooterShown(Find<QLabel>(v, "lblFooter")); },
                {view}};
    }

    static std::shared_ptr<TfrmSendSMS> ComposedSendView() {
        auto view = ShownView<TfrmSendSMS>();
        view->Start();
        TCheckGridModel* books = Find<TCheckGrid>(view.get(), "vstAddressBooks")->gridModel();
        if (!QTest::qWaitFor([books] { return books->recordCount() > 0; }, kBoundMs))
            qFatal("the send view did not load");
        Find<QComboBox>(view.get(), "edtSmsFrom")->setEditText("Velura");
        Find<TMemo>(view.get(), "mmMessage")->setPlainText("Drill");
        Find<TMemo>(view.get(), "mmManualInput")->setPlainText("380501112233");
        return view;
    }

    // The price dialog of the send view, once it has stopped waiting.
    static TfrmCheckPrice* OpenPriceDialog(TfrmSendSMS* view) {
        QTest::mouseClick(Find<QPushButton>(view, "btnSend"), Qt::LeftButton);
        TfrmCheckPrice* dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = view->findChild<TfrmCheckPrice*>()); },
                             kBoundMs))
            return nullptr;
        return dialog;
    }

    TDrill PriceCheckDrill() {
        auto view = ComposedSendView();
        auto* v = view.get();
        const auto dialog = std::make_shared<QPointer<TfrmCheckPrice>>();
        return {
            "checkCampaignPriceGroupExt",
            [v, dialog] {
                if (*dialog)
                    (*dialog)->reject();
                if (!QTest::qWaitFor([v] { return !v->findChild<TfrmCheckPrice*>(); }, kBoundMs))
                    qFatal("the price dialog stays");
                *dialog = OpenPriceDialog(v);
            },
            [dialog] { return !*dialog || (*dialog)->IsBusy(); },
            [dialog]() -> TShown {
                if (Find<QWidget>(dialog->data(), "pnlError")->isHidden())
                    return {};
                // "<text> (<code>)"
                static const QRegularExpression withCode(
                    QStringLiteral("^(.*) \\((-?\\d+)\\)$"),
                    QRegularExpression::DotMatchesEverythingOption);
                const auto match = withCode.match(Find<QLabel>(dialog->data(), "lblError")->text());
                return {match.captured(2).toInt(), match.captured(1)};
            },
            {view}};
    }

    TDrill SendDrill() {
        auto view = ComposedSendView();
        auto* v = view.get();
        return {
            "sendSmsGroup",
            [v] {
                TfrmCheckPrice* dialog = OpenPriceDialog(v);
                if (!dialog || !QTest::qWaitFor([dialog] { return !dialog->IsBusy(); }, kBoundMs))
                    qFatal("no price");
                QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
                if (!QTest::qWaitFor([v] { return !v->findChild<TfrmCheckPrice*>(); }, kBoundMs))
                    qFatal("the price dialog stays");
                // The numbers go when a try succeeds; the next try needs them again.
                Find<TMemo>(v, "mmManualInput")->setPlainText("380501112233");
            },
            [v] { return BarShown(v); },
            [v] { return WhyShown(Find<QLabel>(v, "lbRes"), Find<QLabel>(v, "lbWhy")); },
            {view}};
    }

    TDrill BalanceDrill() {
        auto window = std::make_shared<TfrmMainPro>();
        auto* w = window.get();
        w->show();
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
        list->List_SetStatus(list->List_Add(QStringLiteral("1")), QStringLiteral("SENT"));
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

    // The key request waits in a loop of its own: the status is what the windows show.
    TDrill KeysDrill() {
        const auto status = std::make_shared<int>(0);
        return {"GETKEYS",
                [status] {
                    QString publicKey, privateKey;
                    *status = 0;
                    GetPublicPrivateKey(kLogin, kPassword, publicKey, true, *status, privateKey);
                },
                [] { return false; },
                [status]() -> TShown {
                    if (*status == 0)
                        return {};
                    return {*status, GetErrorText(*status, {})};
                },
                {}};
    }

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
            return SendDrill();
        case TAction::Report:
            return ReportDrill();
        case TAction::Keys:
            return KeysDrill();
        }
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
        s.iMaxAnswerMB = 1;
        // Local files the drills must leave alone.
        QVERIFY(EnsureBookFolder(kLogin));
        QVERIFY(WriteBookLines(BookFilePath(kLogin, "Local"), {"380671240002;Ann;"}));
        QVERIFY(EnsureTemplateFolder(kLogin));
        QVERIFY(WriteTemplate(TemplateFilePath(kLogin, "Greeting"), "Hello"));
    }

    void init() { m_server.ClearFaults(); }

    void drill_data() {
        QTest::addColumn<TAction>("action");
        QTest::addColumn<TFaultKind>("kind");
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
        const QByteArray files = DataDigest();
        TDrill drill = Open(action);

        TFault fault;
        fault.kind = kind;
        fault.code = kInjectedCode;
        fault.delayMs = 4000;
        fault.bytes = qint64(3) << 20;
        m_server.InjectFault(drill.endpoint, fault);
        drill.trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!drill.busy(), kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(drill.shown().code != 0, kBoundMs);
        const TShown shown = drill.shown();
        if (const std::optional<int> expected = ExpectedCode(action, kind))
            QCOMPARE(shown.code, *expected);
        else
            QVERIFY2(shown.code >= kFirstDecoderCode && shown.code <= kLastDecoderCode,
                     qPrintable(QString::number(shown.code)));
        const QString serviceText =
            kind == TFaultKind::Error && action != TAction::Keys ? kInjectedText : QString();
        QVERIFY2(shown.text.contains(GetErrorText(shown.code, serviceText)),
                 qPrintable(shown.text));

        m_server.ClearFaults();
        drill.trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!drill.busy(), kBoundMs);
        QTRY_COMPARE_WITH_TIMEOUT(drill.shown().code, 0, kBoundMs);
        QCOMPARE(DataDigest(), files);
    }
};

QTEST_MAIN(TstFaultDrills)
#include "tst_faultdrills.moc"
