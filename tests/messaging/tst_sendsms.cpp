// The send view and the price check dialog against the sandbox service.
#include "addressbooks/bookstore.h"
#include "addressbooks/importpreview/importpreview.h"
#include "core/accountstate.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "keyboard.h"
#include "layoutaudit.h"
#include "messaging/templatefiles.h"
#include "messaging/views/checkprice.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendsms.h"
#include "modalanswerer.h"
#include "sandbox/sandboxserver.h"
#include "service/sendtypes.h"
#include "testhome.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <memory>
#include <time.h>
#include <utility>

namespace {

const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");

template <typename T> T* Find(QObject* parent, const QString& name) {
    T* child = parent->findChild<T*>(name);
    if (child == nullptr)
        qFatal("no control %s", qPrintable(name));
    return child;
}

struct TRequest {
    QString action;
    std::map<std::string, std::string, std::less<>> fields;
    QString Field(const char* name) const {
        const auto it = fields.find(name);
        return it == fields.end() ? QString() : QString::fromStdString(it->second);
    }
};

// A price as the dialog and the cost message show it, "12.345 ..." -> 12.345.
double LeadingNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("(\\d+[.,]\\d+)"));
    const auto match = number.match(text);
    return match.hasMatch() ? QString(match.captured(1)).replace(u',', u'.').toDouble() : -1;
}

// A key as X11 delivers it: Delete, Backspace, Enter and Ctrl+letter come with
// control characters as their text.
void ClickAsX11(QWidget* widget, QKeyCombination key) {
    const int code = key.key();
    const bool control = key.keyboardModifiers().testFlag(Qt::ControlModifier);
    QString text;
    if (code == Qt::Key_Delete)
        text = QChar(0x7F);
    else if (code == Qt::Key_Backspace)
        text = QChar(0x08);
    else if (code == Qt::Key_Return)
        text = QChar(0x0D);
    else if (code >= Qt::Key_A && code <= Qt::Key_Z)
        text = control ? QChar(code - Qt::Key_A + 1) : QChar(code).toLower();
    else
        text = QChar(code);
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(code), text, key.keyboardModifiers());
}

} // namespace

class TstSendSms : public QObject {
    Q_OBJECT
    TSandboxServer m_server;
    std::unique_ptr<TSendTypeListOwner> m_sendTypes;
    QMutex m_mutex;
    QList<TRequest> m_requests;

    QList<TRequest> Requests() {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    QStringList Actions(const QString& prefix = {}) {
        QStringList actions;
        for (const TRequest& r : Requests())
            if (r.action.startsWith(prefix))
                actions << r.action;
        return actions;
    }

    // A started view with the local book "Local" and both online books listed.
    std::unique_ptr<TfrmSendSMS> StartedView() {
        auto view = std::make_unique<TfrmSendSMS>();
        view->m_strLogin = kLogin;
        view->m_strPassword = kPassword;
        view->resize(900, 600);
        view->show();
        view->Start();
        TCheckGridModel* books = Find<TCheckGrid>(view.get(), "vstAddressBooks")->gridModel();
        [&] { QTRY_COMPARE(books->recordCount(), 3); }();
        return view;
    }

    static int Row(TfrmSendSMS* view, const QString& start) {
        TCheckGrid* grid = Find<TCheckGrid>(view, "vstAddressBooks");
        for (int row = 0; row < grid->gridModel()->rowCount(); ++row)
            if (grid->gridModel()->index(row, 0).data().toString().startsWith(start))
                return grid->gridModel()->recordAt(row);
        return -1;
    }

    static void Compose(TfrmSendSMS* view, const QString& numbers, const QStringList& books) {
        Find<QComboBox>(view, "edtSmsFrom")->setEditText("Velura");
        Find<TMemo>(view, "mmMessage")->setPlainText("Hello from the test");
        Find<TMemo>(view, "mmManualInput")->setPlainText(numbers);
        TCheckGridModel* model = Find<TCheckGrid>(view, "vstAddressBooks")->gridModel();
        for (const QString& book : books)
            model->setData(model->index(model->rowOf(Row(view, book)), 0), Qt::Checked,
                           Qt::CheckStateRole);
    }

    // Presses Send and waits for the priced dialog.
    static TfrmCheckPrice* PricedDialog(TfrmSendSMS* view) {
        auto* send = Find<QPushButton>(view, "btnSend");
        if (!send->isEnabled())
            return nullptr;
        QTest::mouseClick(send, Qt::LeftButton);
        TfrmCheckPrice* dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = view->findChild<TfrmCheckPrice*>()); }, 5000))
            return nullptr;
        return QTest::qWaitFor([&] { return !dialog->IsBusy(); }, 10000) ? dialog : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        TSandboxOptions options;
        options.seed = true;
        options.log = [](const QString&) {};
        options.onAction = [this](const QString& action, const auto& fields) {
            QMutexLocker lock(&m_mutex);
            m_requests.append({action, fields});
        };
        QString error;
        QVERIFY2(m_server.Start(options, &error), qPrintable(error));
        SetServiceDomainForRun(m_server.Domain());
        QString lang = QStringLiteral("English");
        SelectLanguage(lang);
        m_sendTypes = std::make_unique<TSendTypeListOwner>();
        QVERIFY(EnsureBookFolder(kLogin));
        QVERIFY(WriteTextLines(BookFilePath(kLogin, "Local"),
                               {"380671230001;Ann;", "380671230002;Bob;", "not a phone;x;"}));
    }

    void init() {
        m_server.ClearFaults();
        Account().SetBalance(1000);
        QMutexLocker lock(&m_mutex);
        m_requests.clear();
    }

    // A character no sender holds is dropped as it is typed; the field is not
    // filled with a remembered name instead.
    void senderTyping_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("Cyrillic into an empty field") << "" << u"М"_qs << "";
        QTest::newRow("sign into an empty field") << ""
                                                  << "!"
                                                  << "";
        QTest::newRow("Cyrillic after Latin") << "Ab" << u"о"_qs << "Ab";
        QTest::newRow("Latin") << "Ab"
                               << "c"
                               << "Abc";
    }
    void senderTyping() {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        const auto view = StartedView();
        auto* from = Find<QComboBox>(view.get(), "edtSmsFrom");
        from->addItems({"Velura", "Info"});
        from->setEditText(before);
        QTest::sendKeyEvent(QTest::Click, from->lineEdit(), Qt::Key_unknown, typed, Qt::NoModifier);
        QCOMPARE(from->currentText(), after);
    }

    // Typed numbers, a local book and two online books: the books are priced
    // and sent one campaign each, then one group message for all loose
    // numbers (typed and the local book's), and the cost message adds up.
    void mailingEndToEnd() {
        const auto view = StartedView();
        QObject statisticsView;
        TChangeMark statisticsChanged(TAccount::TData::Statistics, &statisticsView);
        Compose(view.get(), "380501112233\n+38 (050) 111-22-34\nabc",
                {"Local", "Friends", "Customers"});
        auto* dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        QVERIFY(Find<QLabel>(dialog, "lblPriceValue")->isVisible());
        const QString pricedText = Find<QLabel>(dialog, "lblPriceValue")->text();
        QVERIFY(LeadingNumber(pricedText) > 0);
        // 5 + 8 book phones (one is in the exceptions) and 2 typed + 2 local.
        QCOMPARE(Find<QLabel>(dialog, "lblCountValue")->text(), "16 x 1");
        // The loose numbers by country; the online books' are the service's.
        QCOMPARE(Find<QLabel>(dialog, "lblCountriesValue")->text(), "Ukraine 4");
        // The message stands in the values' column, under the sender.
        const auto left = [dialog](const char* name) {
            return Find<QWidget>(dialog, name)->mapTo(dialog, QPoint()).x();
        };
        QCOMPARE(left("mmMessage"), left("lblFromValue"));
        QStringList priceActions = Actions("checkCampaignPrice");
        QCOMPARE(priceActions, QStringList({"checkCampaignPriceExt", "checkCampaignPriceExt",
                                            "checkCampaignPriceGroupExt"}));
        QVERIFY(Find<QPushButton>(dialog, "btnSend")->isVisible());
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QMessageBox*>("msgSent"), 10000);
        QVERIFY(!view->IsSending());
        auto* box = view->findChild<QMessageBox*>("msgSent");
        QVERIFY(box->text().startsWith("Your message has been sent"));
        // The cost reads as the price did.
        QVERIFY2(box->text().contains(pricedText), qPrintable(box->text()));
        box->close();

        QList<TRequest> sends;
        for (const TRequest& r : Requests())
            if (r.action == "createCampaign" || r.action == "sendSmsGroup")
                sends << r;
        QCOMPARE(sends.size(), 3);
        QCOMPARE(sends[0].action, "createCampaign");
        QCOMPARE(sends[1].action, "createCampaign");
        QCOMPARE(sends[2].action, "sendSmsGroup");
        QVERIFY(sends[0].Field("list_id") != sends[1].Field("list_id"));
        const QJsonDocument phones = QJsonDocument::fromJson(sends[2].Field("phones").toUtf8());
        QCOMPARE(phones.array().size(), 4);
        QCOMPARE(sends[2].Field("sender"), "Velura");
        QCOMPARE(sends[2].Field("datetime"), QString());
        QVERIFY(statisticsChanged.Take());
        // The sender went into the history.
        QCOMPARE(Find<QComboBox>(view.get(), "edtSmsFrom")->itemText(0), "Velura");
    }

    // The "Route" column of the breakdown: the route names of each line's own
    // country (other countries use the same identifiers for other routes).
    static QStringList RouteColumn(TfrmCheckPrice* dialog) {
        TCheckGridModel* model = Find<TCheckGrid>(dialog, "vstStatistics")->gridModel();
        QStringList routes;
        for (int row = 0; row < model->rowCount(); ++row)
            routes << model->index(row, 2).data().toString();
        routes.removeDuplicates();
        return routes;
    }

    // Choosing a route re-prices with it, and the mailing goes out with it.
    void routeChoice() {
        const auto view = StartedView();
        Compose(view.get(), "380501112233\n380671112200", {});
        auto* dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        const double standard = LeadingNumber(Find<QLabel>(dialog, "lblPriceValue")->text());
        auto* priority = Find<QRadioButton>(dialog, "rdbRoute_UA_2");
        auto* direct = Find<QRadioButton>(dialog, "rdbRoute_UA_3");
        QVERIFY(Find<QRadioButton>(dialog, "rdbRoute_UA_1")->isChecked());
        QCOMPARE(RouteColumn(dialog), QStringList{"Standard"});
        QVERIFY(!direct->isEnabled());
        QVERIFY(direct->text().contains("(the sender name is not registered with the operators)"));
        QTest::mouseClick(priority, Qt::LeftButton, {}, QPoint(8, priority->height() / 2));
        QTRY_VERIFY(!dialog->IsBusy());
        QVERIFY(priority->isChecked());
        QVERIFY(!Find<QRadioButton>(dialog, "rdbRoute_UA_1")->isChecked());
        QCOMPARE(RouteColumn(dialog), QStringList{"Priority"}); // not Kazakhstan's "Economy"
        // Priority costs a quarter more (shown to 3 decimals).
        QVERIFY(qAbs(LeadingNumber(Find<QLabel>(dialog, "lblPriceValue")->text()) -
                     standard * 1.25) < 0.002);
        QVERIFY(Requests().last().Field("sendOption").contains("\"UA\":\"2\""));
        // The chosen route again: priced again, the choice stays.
        const int before = int(Actions("checkCampaignPrice").size());
        QTest::mouseClick(priority, Qt::LeftButton, {}, QPoint(8, priority->height() / 2));
        QTRY_VERIFY(!dialog->IsBusy());
        QCOMPARE(Actions("checkCampaignPrice").size(), before + 1);
        QVERIFY(priority->isChecked());
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QMessageBox*>("msgSent"), 10000);
        QCOMPARE(Requests().last().action, "sendSmsGroup");
        QVERIFY(Requests().last().Field("sendOption").contains("\"UA\":\"2\""));
        SendTypeList->SetSelectedTypes("{\"UA\":\"1\"}");
    }

    // The breakdown shows its rows whole, four at most (more scroll), and
    // keeps its size when the mailing is priced again.
    void breakdownKeepsItsSize_data() {
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QStringList>("books");
        QTest::newRow("one line") << "380501112233" << QStringList{};
        QTest::newRow("many lines") << "380501112233\n380671112200\n380931112200\n77011234567"
                                    << QStringList{"Local", "Friends", "Customers"};
    }
    void breakdownKeepsItsSize() {
        QFETCH(QString, numbers);
        QFETCH(QStringList, books);
        const auto view = StartedView();
        Compose(view.get(), numbers, books);
        auto* dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        auto* table = Find<TCheckGrid>(dialog, "vstStatistics");
        const int rows = table->gridModel()->rowCount();
        QVERIFY(rows > 0);
        QTRY_VERIFY(table->isVisible());
        const int rowHeight = table->verticalHeader()->defaultSectionSize();
        QCOMPARE(table->viewport()->height(), std::min(rows, 4) * rowHeight);
        const QSize before = table->size();
        auto* route = Find<QRadioButton>(dialog, "rdbRoute_UA_1");
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(8, route->height() / 2));
        QTRY_VERIFY(!dialog->IsBusy());
        QCOMPARE(table->size(), before);
        QTest::mouseClick(Find<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
        QTRY_VERIFY(!view->findChild<TfrmCheckPrice*>());
    }

    // Missing funds and errors leave only Cancel; an error stops the pass and
    // the caller sends nothing.
    void dialogRefusals_data() {
        QTest::addColumn<double>("balance");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing funds") << 0.001 << false << "Not enough funds. You need ";
        QTest::newRow("error on the second book") << 1000.0 << true << "Injected error (215)";
    }
    void dialogRefusals() {
        QFETCH(double, balance);
        QFETCH(bool, fault);
        QFETCH(QString, error);
        Account().SetBalance(balance);
        if (fault) {
            TFault injected;
            injected.kind = TFaultKind::Error;
            injected.code = 215;
            injected.skip = 1;
            m_server.InjectFault("checkCampaignPriceExt", injected);
        }
        const auto view = StartedView();
        Compose(view.get(), "380501112233", {"Friends", "Customers"});
        auto* dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        QVERIFY(Find<QWidget>(dialog, "pnlError")->isVisible());
        QVERIFY2(Find<QLabel>(dialog, "lblError")->text().startsWith(error),
                 qPrintable(Find<QLabel>(dialog, "lblError")->text()));
        QVERIFY(!Find<QPushButton>(dialog, "btnSend")->isVisible());
        QVERIFY(Find<QPushButton>(dialog, "btnCancel")->isVisible());
        // The failed second book ends the pass: the numbers are not priced.
        if (fault)
            QCOMPARE(Actions("checkCampaignPrice"), QStringList({"checkCampaignPriceExt"}));
        QTest::mouseClick(Find<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
        QTRY_VERIFY(!view->findChild<TfrmCheckPrice*>());
        QTest::qWait(100);
        QVERIFY(Actions("createCampaign").isEmpty());
        QVERIFY(Actions("sendSmsGroup").isEmpty());
    }

    // The second campaign fails: the first stays sent, the user is told which
    // part went out (with its cost) and which did not, nothing else is sent.
    // "Send the rest" prices and sends exactly what surely did not go out; a
    // part whose answer was lost may have gone and is never sent again.
    void failureMidMailing_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QStringList>("report"); // after the error line and the cost line
        QTest::addColumn<QStringList>("restPriced");
        QTest::addColumn<QStringList>("restSent");
        QTest::newRow("refused")
            << int(TFaultKind::Error)
            << QStringList{"Not sent: Address Book \"Customers [8]\"; 1 number"}
            << QStringList{"checkCampaignPriceExt", "checkCampaignPriceGroupExt"}
            << QStringList{"createCampaign", "sendSmsGroup"};
        QTest::newRow("answer lost")
            << int(TFaultKind::Cut)
            << QStringList{"Perhaps sent: Address Book \"Customers [8]\". Look at the statistics "
                           "before you send it again.",
                           "Not sent: 1 number"}
            << QStringList{"checkCampaignPriceGroupExt"} << QStringList{"sendSmsGroup"};
    }
    void failureMidMailing() {
        QFETCH(int, fault);
        QFETCH(QStringList, report);
        QFETCH(QStringList, restPriced);
        QFETCH(QStringList, restSent);
        TFault injected;
        injected.kind = TFaultKind(fault);
        injected.code = 215;
        injected.skip = 1;
        m_server.InjectFault("createCampaign", injected);
        const auto view = StartedView();
        Compose(view.get(), "380501112233", {"Friends", "Customers"});
        auto* dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
        auto* result = Find<QLabel>(view.get(), "lbRes");
        QTRY_VERIFY_WITH_TIMEOUT(result->isVisible(), 10000);
        QVERIFY(!view->IsSending());
        const QStringList lines = result->text().split(u'\n');
        QCOMPARE(lines.size(), 2 + report.size());
        QVERIFY2(lines[0].startsWith("Error:"), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("Sent: Address Book \"Friends [5]\": "), qPrintable(lines[1]));
        QVERIFY(LeadingNumber(lines[1]) > 0);
        QCOMPARE(lines.mid(2), report);
        QVERIFY(Find<QWidget>(view.get(), "lbWhy")->isVisible());
        QVERIFY(!view->findChild<QMessageBox*>("msgSent"));
        QTest::qWait(100);
        QCOMPARE(Actions("createCampaign").size(), 1); // the failed one never reached the service
        QVERIFY(Actions("sendSmsGroup").isEmpty());
        QVERIFY(Find<QPushButton>(view.get(), "btnSend")->isEnabled());

        // The rest, priced again and sent; leaving the view keeps the offer.
        QString firstList;
        for (const TRequest& r : Requests())
            if (r.action == "createCampaign")
                firstList = r.Field("list_id");
        view->Start();
        auto* rest = Find<QLabel>(view.get(), "lblSendRest");
        QVERIFY(rest->isVisible() && result->isVisible());
        {
            QMutexLocker lock(&m_mutex);
            m_requests.clear();
        }
        QTest::mouseClick(rest, Qt::LeftButton);
        TfrmCheckPrice* restDialog = nullptr;
        QTRY_VERIFY((restDialog = view->findChild<TfrmCheckPrice*>()));
        QTRY_VERIFY_WITH_TIMEOUT(!restDialog->IsBusy(), 10000);
        QCOMPARE(Actions("check"), restPriced);
        QTest::mouseClick(Find<QPushButton>(restDialog, "btnSend"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QMessageBox*>("msgSent"), 10000);
        view->findChild<QMessageBox*>("msgSent")->close();
        QStringList sent;
        for (const TRequest& r : Requests()) {
            if (r.action == "createCampaign" || r.action == "sendSmsGroup")
                sent << r.action;
            if (r.action == "createCampaign")
                QVERIFY(r.Field("list_id") != firstList); // Friends went out once
            if (r.action == "sendSmsGroup")
                QCOMPARE(QJsonDocument::fromJson(r.Field("phones").toUtf8()).array().size(), 1);
        }
        QCOMPARE(sent, restSent);
        QVERIFY(!rest->isVisible());
    }

    // A mailing that went out is not sent again by a second Send: the view
    // tells when it went out, and Send asks first, with No as the default.
    // Another text is another mailing, priced at once.
    void repeatAsksFirst() {
        const auto view = StartedView();
        Compose(view.get(), "380501112233", {"Friends"});
        auto* dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QMessageBox*>("msgSent"), 10000);
        view->findChild<QMessageBox*>("msgSent")->close();
        auto* wentOut = Find<QLabel>(view.get(), "lbSent");
        QVERIFY(wentOut->isVisible());
        const QRegularExpressionMatch at =
            QRegularExpression(R"(^The last mailing went out at (\d\d:\d\d)\.$)")
                .match(wentOut->text());
        QVERIFY2(at.hasMatch(), qPrintable(wentOut->text()));
        {
            QMutexLocker lock(&m_mutex);
            m_requests.clear();
        }

        bool noByDefault = false;
        TModalAnswerer answerer(QMessageBox::No);
        answerer.onBox = [&](QMessageBox* box) {
            noByDefault = box->defaultButton() == box->button(QMessageBox::No);
        };
        answerer.onDialog = [](QDialog*) {}; // the price dialog is the test's
        QTest::mouseClick(Find<QPushButton>(view.get(), "btnSend"), Qt::LeftButton);
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes.first(),
                 "This mailing went out at " + at.captured(1) + ". Send it again?");
        QVERIFY(noByDefault);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(!view->findChild<TfrmCheckPrice*>());
        QVERIFY(Requests().isEmpty()); // not priced, not sent: the sandbox saw one mailing

        Find<TMemo>(view.get(), "mmMessage")->setPlainText("Hello again");
        dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        QCOMPARE(answerer.boxes.size(), 1);
        QTest::mouseClick(Find<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
        QTRY_VERIFY(!view->findChild<TfrmCheckPrice*>());
    }

    // After a failure mid-way, Send on the same mailing asks whether to send
    // the rest or everything again (Cancel by default) and prices what was chosen.
    void restOrEverything_data() {
        QTest::addColumn<QString>("answer"); // the button pressed
        QTest::addColumn<QStringList>("priced");
        QTest::newRow("Cancel") << "Cancel" << QStringList{};
        QTest::newRow("the rest") << "Send the rest"
                                  << QStringList{"checkCampaignPriceExt",
                                                 "checkCampaignPriceGroupExt"};
        QTest::newRow("everything") << "Send everything"
                                    << QStringList{"checkCampaignPriceExt", "checkCampaignPriceExt",
                                                   "checkCampaignPriceGroupExt"};
    }
    void restOrEverything() {
        QFETCH(QString, answer);
        QFETCH(QStringList, priced);
        TFault refused;
        refused.kind = TFaultKind::Error;
        refused.code = 215;
        refused.skip = 1;
        m_server.InjectFault("createCampaign", refused);
        const auto view = StartedView();
        Compose(view.get(), "380501112233", {"Friends", "Customers"});
        auto* dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>(view.get(), "lblSendRest")->isVisible(), 10000);
        m_server.ClearFaults();
        {
            QMutexLocker lock(&m_mutex);
            m_requests.clear();
        }

        QString asked;
        QString byDefault;
        QTimer answering;
        connect(&answering, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !asked.isEmpty())
                return;
            asked = box->text();
            byDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            for (QAbstractButton* button : box->buttons())
                if (button->text().remove(u'&') == answer)
                    button->click();
        });
        answering.start(10);
        QTest::mouseClick(Find<QPushButton>(view.get(), "btnSend"), Qt::LeftButton);
        QTRY_COMPARE(asked, "Part of this mailing did not go out. Send only the rest, or the "
                            "whole mailing again?");
        QCOMPARE(byDefault.remove(u'&'), "Cancel");
        if (priced.isEmpty()) {
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QVERIFY(!view->findChild<TfrmCheckPrice*>());
            QVERIFY(Requests().isEmpty());
            return;
        }
        TfrmCheckPrice* restDialog = nullptr;
        QTRY_VERIFY((restDialog = view->findChild<TfrmCheckPrice*>()));
        QTRY_VERIFY_WITH_TIMEOUT(!restDialog->IsBusy(), 10000);
        QCOMPARE(Actions("check"), priced);
        QTest::mouseClick(Find<QPushButton>(restDialog, "btnCancel"), Qt::LeftButton);
        QTRY_VERIFY(!view->findChild<TfrmCheckPrice*>());
    }

    // A start time picked in the computer's zone goes out in UTC, whatever
    // the account's zone; the dialog shows it as picked.
    void scheduleInAnotherZone_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo");
        QTest::newRow("New York") << QByteArray("America/New_York");
    }
    void scheduleInAnotherZone() {
        QFETCH(QByteArray, zone);
        const QByteArray oldZone = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        const auto view = StartedView();
        Compose(view.get(), "380501112233", {});
        Find<QRadioButton>(view.get(), "rdbSendAtTime")->click();
        const QDate day = QDate::currentDate().addDays(2);
        Find<QDateEdit>(view.get(), "edtSendAtTime")->setDate(day);
        Find<QTimeEdit>(view.get(), "edtSendAtTime2")->setTime(QTime(10, 30, 0));
        auto* dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        const QDateTime local(day, QTime(10, 30, 0));
        QCOMPARE(Find<QLabel>(dialog, "lblDateValue")->text(),
                 QLocale::system().toString(local, QLocale::ShortFormat));
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Actions("sendSmsGroup").isEmpty(), 10000);
        QTRY_VERIFY(!view->IsSending());
        const QDateTime utc(day, QTime(10, 30, 0), QTimeZone(zone));
        QCOMPARE(Requests().last().Field("datetime"), utc.toUTC().toString("yyyy-MM-dd HH:mm:ss"));
        if (oldZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldZone);
        tzset();
    }

    // Mistakes stop the send before any request.
    void userErrors() {
        const auto view = StartedView();
        Compose(view.get(), "12\nabc", {});
        // The list is checked off the UI thread; the box comes when it is done.
        QString told;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told = box->text();
                box->accept();
            }
        });
        closer.start(10);
        QTest::mouseClick(Find<QPushButton>(view.get(), "btnSend"), Qt::LeftButton);
        QTRY_COMPARE(told, "Invalid recipient list\r\nLine 1 holds no valid number: \"12\"");
        QVERIFY(!view->findChild<TfrmCheckPrice*>());
        QVERIFY(Find<QPushButton>(view.get(), "btnSend")->isEnabled());
        QVERIFY(Actions("checkCampaignPrice").isEmpty());
    }

    // Answers for a view or dialog that has gone are dropped.
    void closedWhileWaiting() {
        TFault slow;
        slow.kind = TFaultKind::Delay;
        slow.delayMs = 400;
        m_server.InjectFault("getAddressbook", slow);
        {
            auto view = std::make_unique<TfrmSendSMS>();
            view->m_strLogin = kLogin;
            view->m_strPassword = kPassword;
            view->show();
            view->Start();
        }
        QTest::qWait(600);

        const auto view = StartedView();
        Compose(view.get(), "380501112233", {});
        m_server.InjectFault("checkCampaignPriceGroupExt", slow);
        QTest::mouseClick(Find<QPushButton>(view.get(), "btnSend"), Qt::LeftButton);
        TfrmCheckPrice* dialog = nullptr;
        QTRY_VERIFY((dialog = view->findChild<TfrmCheckPrice*>()));
        QVERIFY(dialog->IsBusy());
        QTest::mouseClick(Find<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
        QTRY_VERIFY(!view->findChild<TfrmCheckPrice*>());
        QTest::qWait(600);
        QVERIFY(Actions("sendSmsGroup").isEmpty());
        QVERIFY(Find<QPushButton>(view.get(), "btnSend")->isEnabled());
    }

    // Choosing a template loads it; one that vanished leaves the list.
    void templateChoice() {
        QVERIFY(EnsureTemplateFolder(kLogin));
        QVERIFY(WriteTemplate(TemplateFilePath(kLogin, "Promo"), "Line one\nLine two\n"));
        QVERIFY(WriteTemplate(TemplateFilePath(kLogin, "Gone"), "x"));
        const auto view = StartedView();
        auto* choice = Find<QComboBox>(view.get(), "edtChooseTemplate");
        QCOMPARE(choice->count(), 2);
        Q_EMIT choice->activated(choice->findText("Promo"));
        QCOMPARE(Find<TMemo>(view.get(), "mmMessage")->toPlainText(), "Line one\nLine two");
        QCOMPARE(choice->currentIndex(), -1);
        QVERIFY(QFile::remove(TemplateFilePath(kLogin, "Gone")));
        Q_EMIT choice->activated(choice->findText("Gone"));
        QCOMPARE(choice->count(), 1);
        QCOMPARE(Find<TMemo>(view.get(), "mmMessage")->toPlainText(), "Line one\nLine two");
    }

    // A long paste goes in piece by piece; Send waits until it is all there.
    void longPaste() {
        const auto view = StartedView();
        Compose(view.get(), "", {});
        QString numbers;
        for (int i = 0; i < 50000; ++i)
            numbers += QStringLiteral("38050%1\n").arg(i, 7, 10, QLatin1Char('0'));
        QApplication::clipboard()->setText(numbers);
        auto* manual = Find<TMemo>(view.get(), "mmManualInput");
        manual->paste();
        QVERIFY(manual->isPasting());
        QVERIFY(!Find<QPushButton>(view.get(), "btnSend")->isEnabled());
        QTRY_VERIFY(!manual->isPasting());
        QVERIFY(Find<QPushButton>(view.get(), "btnSend")->isEnabled());
        QCOMPARE(manual->toPlainText(), numbers);
    }

    // A number typed the national way is offered in international form and
    // rewritten on a click, one step to undo; an impossible one is flagged
    // with its reason; with the setting off neither shows.
    void nationalNumbersOffered() {
        const bool hintsWere = std::exchange(Settings().bNumberHints, true);
        const QString countryWas = std::exchange(Settings().sNumberCountry, "UA");
        const auto restore = qScopeGuard([&] {
            Settings().bNumberHints = hintsWere;
            Settings().sNumberCountry = countryWas;
        });
        const auto view = StartedView();
        auto* manual = Find<TMemo>(view.get(), "mmManualInput");
        auto* national = Find<QLabel>(view.get(), "lblNationalNumbers");
        auto* write = Find<TLinkLabel>(view.get(), "lblWriteInternational");
        auto* impossible = Find<QLabel>(view.get(), "lblImpossibleNumbers");
        manual->setFocus();
        QTest::keyClicks(manual, "+380501112233");
        QTest::keyClick(manual, Qt::Key_Return);
        QTest::keyClicks(manual, "0671234567");
        QTRY_VERIFY(write->isVisible());
        QCOMPARE(national->text(),
                 "1 number is written the national way: 0671234567 → +380671234567");
        QCOMPARE(write->text(), "Write 1 number in international form");
        QVERIFY(!impossible->isVisible());
        QTest::mouseClick(write, Qt::LeftButton);
        QTRY_COMPARE(manual->toPlainText(), "+380501112233\n+380671234567");
        QTRY_VERIFY(!write->isVisible());
        manual->undo();
        QCOMPARE(manual->toPlainText(), "+380501112233\n0671234567");

        manual->setPlainText("+380501112233\n06712345");
        QTRY_VERIFY(impossible->isVisible());
        QCOMPARE(impossible->text(), "1 number cannot exist: 06712345 (too short for Ukraine)");
        QVERIFY(!write->isVisible());

        Settings().bNumberHints = false;
        view->Start();
        manual->setPlainText("0671234567\n06712345");
        QTest::qWait(500);
        QVERIFY(!write->isVisible() && !impossible->isVisible());
    }

    // A line break typed into the message goes out as CR LF and counts two
    // characters in the counter, in the typing guard and in the price.
    void lineBreaksCountTwo() {
        const auto view = StartedView();
        Compose(view.get(), "380501112233", {});
        auto* message = Find<TMemo>(view.get(), "mmMessage");
        message->clear();
        message->setFocus();
        QTest::keyClicks(message, QString(158, u'a'));
        QTest::keyClick(message, Qt::Key_Return);
        QTest::keyClick(message, Qt::Key_X);
        QCOMPARE(Find<QLabel>(view.get(), "lblSmsText")->text(), "SMS text (2/145):");
        auto* dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        QCOMPARE(Find<QLabel>(dialog, "lblCountValue")->text(), "1 x 2");
        QCOMPARE(Requests().last().Field("text"), QString(158, u'a') + "\r\nx");
        QTest::mouseClick(Find<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
        QTRY_VERIFY(!view->findChild<TfrmCheckPrice*>());

        // 1069 characters and a line break are the longest text: one more
        // letter overflows, and no letter goes in after that.
        message->setPlainText(QString(1069, u'a'));
        message->moveCursor(QTextCursor::End);
        QTest::keyClick(message, Qt::Key_Return);
        QVERIFY(Find<QPushButton>(view.get(), "btnSend")->isEnabled());
        QTest::keyClicks(message, "xy");
        QCOMPARE(message->toPlainText(), QString(1069, u'a') + "\nx");
        QCOMPARE(Find<QLabel>(view.get(), "lblSmsText")->text(), "SMS text (8/152):");
        QVERIFY(!Find<QPushButton>(view.get(), "btnSend")->isEnabled());
        // Red as too long, the text still greys out with the view while it sends.
        QCOMPARE(message->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
        QCOMPARE(message->palette().color(QPalette::Disabled, QPalette::Text),
                 QApplication::palette(message).color(QPalette::Disabled, QPalette::Text));
    }

    // Placeholders take the columns of the local book a number comes from (a
    // typed number has its own number for a name): the preview steps through the first
    // recipients' texts, the longest text decides the counter, and the price
    // and the send carry the same values.
    void personalValues() {
        const auto view = StartedView();
        Compose(view.get(), "380501112233", {"Local"});
        // 155 characters around the placeholder: "Ann" keeps it one part, a
        // twelve-digit number makes it two.
        const QString message = "Hi %2%! " + QString(148, u'x');
        Find<TMemo>(view.get(), "mmMessage")->setPlainText(message);
        auto* text = Find<QPlainTextEdit>(view.get(), "mmPreview");
        auto* to = Find<QLabel>(view.get(), "lblPreviewTo");
        QTRY_COMPARE(text->toPlainText(), "Hi Ann! " + QString(148, u'x'));
        QCOMPARE(to->text(), "Preview for 380671230001 (1 of 3):");
        QCOMPARE(Find<QLabel>(view.get(), "lblPreviewCount")->text(), "1/4, 156 characters");
        QCOMPARE(Find<QLabel>(view.get(), "lblSmsText")->text(), "SMS text (2/141):");
        auto* next = Find<TLinkLabel>(view.get(), "lblPreviewNext");
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(text->toPlainText(), "Hi Bob! " + QString(148, u'x'));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(to->text(), "Preview for 380501112233 (3 of 3):");
        QCOMPARE(text->toPlainText(), "Hi 380501112233! " + QString(148, u'x'));
        QVERIFY(!next->isEnabled());

        auto* dialog = PricedDialog(view.get());
        QVERIFY(dialog);
        QCOMPARE(Find<QLabel>(dialog, "lblCountValue")->text(), "3 x 2");
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QMessageBox*>("msgSent"), 10000);
        view->findChild<QMessageBox*>("msgSent")->close();
        const QJsonArray expected{QJsonArray{"380671230001", "Ann;;"},
                                  QJsonArray{"380671230002", "Bob;;"},
                                  QJsonArray{"380501112233", "380501112233"}};
        for (const TRequest& r : Requests())
            if (r.action == "checkCampaignPriceGroupExt" || r.action == "sendSmsGroup")
                QCOMPARE(QJsonDocument::fromJson(r.Field("phones").toUtf8()).array(), expected);
    }

    // The recipient memo takes digits and the editing keys; blanks and
    // letters are refused as they are typed.
    void manualInputKeys_data() {
        QTest::addColumn<QString>("keys"); // a key sequence, one to four keys
        QTest::addColumn<int>("cursor");   // where the caret starts in "123"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard"); // afterwards
        QTest::newRow("Delete") << "Del" << 0 << "23"
                                << "kept";
        QTest::newRow("Backspace") << "Backspace" << 3 << "12"
                                   << "kept";
        QTest::newRow("Enter") << "Return, 4" << 3 << "123\n4"
                               << "kept";
        QTest::newRow("Ctrl+V") << "Ctrl+V" << 3 << "123kept"
                                << "kept";
        QTest::newRow("Ctrl+A, Ctrl+X") << "Ctrl+A, Ctrl+X" << 3 << ""
                                        << "123";
        QTest::newRow("Ctrl+Z") << "4, Ctrl+Z" << 3 << "123"
                                << "kept";
        QTest::newRow("Ctrl+A, typed") << "Ctrl+A, 9" << 3 << "9"
                                       << "kept";
        QTest::newRow("letter and blank refused") << "A, Space, +" << 3 << "123+"
                                                  << "kept";
    }
    void manualInputKeys() {
        QFETCH(QString, keys);
        QFETCH(int, cursor);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        const auto view = StartedView();
        auto* memo = Find<TMemo>(view.get(), "mmManualInput");
        memo->setPlainText("123");
        QTextCursor caret = memo->textCursor();
        caret.setPosition(cursor);
        memo->setTextCursor(caret);
        memo->setFocus();
        QApplication::clipboard()->setText("kept");
        const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
        for (int i = 0; i < sequence.count(); ++i)
            ClickAsX11(memo, sequence[i]);
        QCOMPARE(memo->toPlainText(), text);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
    }

    // What a screen reader hears: each control named by its label, none by
    // its value or by another's name; the text's description only while it
    // is true; the help icons reached by Tab, showing and named by their hints.
    void screenReaderNames() {
        const auto view = StartedView();
        Compose(view.get(), "380671230001", {});
        auto* sender = Find<QComboBox>(view.get(), "edtSmsFrom");
        sender->setEditText("VeluraShop");
        for (const int page : {0, 1}) {
            Find<QTabWidget>(view.get(), "pcRecipients")->setCurrentIndex(page);
            Find<QTabWidget>(view.get(), "pcOptions")->setCurrentIndex(page);
            const QStringList found = UnnamedControls(view.get()) + MisnamedControls(view.get());
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        }
        const auto said = [](QWidget* w, QAccessible::Text text) {
            return QAccessible::queryAccessibleInterface(w)->text(text);
        };
        QCOMPARE(said(sender, QAccessible::Name), "Sender:");
        QCOMPARE(said(sender, QAccessible::Value), "VeluraShop");
        QCOMPARE(said(sender->lineEdit(), QAccessible::Name), "Sender");

        auto* message = Find<TMemo>(view.get(), "mmMessage");
        QCOMPARE(said(message, QAccessible::Description), QString());
        message->setPlainText(QString(1100, u'a'));
        QCOMPARE(said(message, QAccessible::Description), "Text messages is too long!");
        message->setPlainText("Hello");
        QCOMPARE(said(message, QAccessible::Description), QString());

        sender->setFocus();
        for (const char* icon : {"imgHelp1", "imgHelp2", "imgHelp3"}) {
            QVERIFY2(TabTo(icon), icon);
            auto* help = Find<QLabel>(view.get(), icon);
            // The Tab is let go where the focus now is.
            QTest::keyRelease(help, Qt::Key_Tab);
            QVERIFY(!help->toolTip().isEmpty());
            QCOMPARE(said(help, QAccessible::Name), help->toolTip());
            QTRY_VERIFY(QToolTip::isVisible() && QToolTip::text() == help->toolTip());
        }
    }

    // A letter typed among the digits is refused where it is typed, and the
    // user is told which and why, instead of losing it without a sign.
    void refusedKeyIsTold() {
        const auto view = StartedView();
        auto* memo = Find<TMemo>(view.get(), "mmManualInput");
        memo->clear();
        memo->setFocus();
        QTest::keyClicks(memo, "38050A");
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), "\"A\" cannot be typed here: phone numbers are typed with "
                                   "digits, \"+\", \"-\" and brackets.");
        QTest::keyClicks(memo, "BC4567");
        QCOMPARE(memo->toPlainText(), "380504567");
    }

    // The sender history holds each name once, the last used first; the
    // drop-down offers all of it, and the name in the field when the view
    // goes is saved first.
    void senderHistory() {
        const bool savePhones = std::exchange(Settings().bSavePhones, true);
        {
            const auto store = OpenSettingsStore(IsPortableMode());
            QVERIFY(store);
            QVERIFY(WriteStringList(*store, "From", "From", true,
                                    {"Shop", "Info", "Shop", "Velura", "Info"}));
            store->Flush();
        }
        const auto read = [] {
            const auto store = OpenSettingsStore(IsPortableMode());
            QStringList history;
            ReadStringList(*store, "From", "From", history);
            return history;
        };
        {
            const auto view = StartedView();
            auto* from = Find<QComboBox>(view.get(), "edtSmsFrom");
            QCOMPARE(from->currentText(), "Shop");
            QStringList items;
            for (int i = 0; i < from->count(); ++i)
                items << from->itemText(i);
            QCOMPARE(items, QStringList({"Shop", "Info", "Velura"}));
            Compose(view.get(), "380501112233", {}); // sender "Velura"
            auto* dialog = PricedDialog(view.get());
            QVERIFY(dialog);
            QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QMessageBox*>("msgSent"), 10000);
            QCOMPARE(from->itemText(0), "Velura");
            from->setEditText("Info");
        }
        QCOMPARE(read(), QStringList({"Info", "Velura", "Shop"}));
        Settings().bSavePhones = savePhones;
    }

    // "From file", or a file dropped on the numbers, takes a file's numbers
    // through the preview, with no columns to choose: those already typed are
    // repeats, the rest go after them on lines of their own, and the result is
    // told.
    void numbersFromFile_data() {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("from file") << false;
        QTest::newRow("dropped") << true;
    }
    void numbersFromFile() {
        QFETCH(bool, dropped);
        const auto view = StartedView();
        auto* manual = Find<TMemo>(view.get(), "mmManualInput");
        manual->setPlainText("380501112233");
        QTemporaryDir dir;
        const QString csv = dir.filePath("numbers.csv");
        QVERIFY(WriteTextLines(csv, {"phone;name", "+380 50 111 22 33;Ann", "380501112244;Bob",
                                     "bad;Cy", "380501112255;Dan"}));
        QString told;
        bool columnsShown = true;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(csv);
                QMetaObject::invokeMethod(
                    files, [files] { static_cast<QDialog*>(files)->accept(); },
                    Qt::QueuedConnection);
            } else if (auto* preview = qobject_cast<TfrmImportPreview*>(modal)) {
                columnsShown = preview->findChild<QListWidget*>("lstColumns")->isVisibleTo(preview);
                if (!preview->IsReading())
                    preview->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                told = box->text();
                box->accept();
            }
        });
        answer.start(10);
        if (dropped) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(csv)});
            QDragEnterEvent enter({5, 5}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(manual->viewport(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(manual->viewport(), &drop);
        } else {
            QTest::mouseClick(Find<TLinkLabel>(view.get(), "lbFromFile"), Qt::LeftButton);
        }
        QTRY_COMPARE(told, "Added 2, repeats 1, invalid 1\nInvalid numbers in lines: 4 (bad)");
        QVERIFY(!columnsShown);
        QTRY_VERIFY(!manual->isPasting());
        QCOMPARE(manual->toPlainText(), "380501112233\n380501112244\n380501112255");
    }

    // The main window's entry points preset books, a text and numbers.
    void entryPoints() {
        const auto view = StartedView();
        view->PresetBooks({"0"}, {"Local"});
        view->PresetText("From a template");
        view->PresetPhones("380501112299\n380501112298");
        view->Start();
        TCheckGridModel* books = Find<TCheckGrid>(view.get(), "vstAddressBooks")->gridModel();
        QTRY_COMPARE(books->recordCount(), 3);
        QVERIFY(books->isChecked(Row(view.get(), "Local")));
        QCOMPARE(Find<TMemo>(view.get(), "mmMessage")->toPlainText(), "From a template");
        QCOMPARE(Find<TMemo>(view.get(), "mmManualInput")->toPlainText(),
                 "Address Book \"Local [3]\"\n380501112299\n380501112298");
    }
};

QTEST_MAIN(TstSendSms)
#include "tst_sendsms.moc"
