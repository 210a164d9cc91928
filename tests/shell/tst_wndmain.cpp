// The Lite main window and its sending flows against the sandbox, offscreen.
#include "addressbooks/bookstore.h"
#include "addressbooks/phonebook/phonebookwindow.h"
#include "awaitcall.h"
#include "core/endpoints.h"
#include "core/secretstore.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "fakekeyring.h"
#include "filefixture.h"
#include "keyboard.h"
#include "layoutaudit.h"
#include "messaging/views/checkprice.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendsms.h"
#include "modalanswerer.h"
#include "sandbox/sandboxserver.h"
#include "service/actions/api3_checkcampaignpricegroupext.h"
#include "service/actions/api3_createaddressbook.h"
#include "service/actions/api3_deladdressbook.h"
#include "service/actions/api3_editaddressbook.h"
#include "service/decoders.h"
#include "shell/mainpro.h"
#include "shell/mainwindowfactory.h"
#include "shell/settingsdialog.h"
#include "shell/wndmain.h"
#include "statistics/reportwindow.h"
#include "statistics/sentlist.h"
#include "testhome.h"
#include "widgets/application.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridmodel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QString kLogin = QStringLiteral("demo@velura.example");

template <typename T> T* Find(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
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

// Chooses the interface in the settings dialog: 0 Pro, 1 Lite.
std::function<void(QDialog*)> ChooseInterface(int lite) {
    return [lite](QDialog* dialog) {
        auto* settings = qobject_cast<TwndSettings*>(dialog);
        if (settings == nullptr) {
            dialog->reject();
            return;
        }
        const auto radios =
            settings->findChild<QGroupBox*>("rdgInterface")->findChildren<QRadioButton*>();
        (lite ? radios.last() : radios.first())->setChecked(true);
        settings->findChild<QPushButton*>("btOk")->click();
    };
}

// Recipients of a sendSmsGroup request: phone -> personal value.
QMap<QString, QString> Recipients(const TRequest& request) {
    QMap<QString, QString> out;
    const QJsonArray rows = QJsonDocument::fromJson(request.Field("phones").toUtf8()).array();
    for (const QJsonValue& row : rows)
        out.insert(row.toArray().at(0).toString(), row.toArray().at(1).toString());
    return out;
}

} // namespace

class TstWndMain : public QObject {
    Q_OBJECT
    QMutex m_mutex;
    QList<TRequest> m_requests;
    // After the list its threads write to, so it stops before the list goes.
    TSandboxServer m_server;

    QList<TRequest> Requests(const QString& action) {
        QMutexLocker lock(&m_mutex);
        QList<TRequest> out;
        for (const TRequest& r : std::as_const(m_requests))
            if (r.action == action)
                out << r;
        return out;
    }

    static void SignIn() {
        TSettings& s = Settings();
        s.sName = kLogin;
        s.sPassword = QStringLiteral("demo1234");
        s.bConfirmed = true;
        s.iPro = 1;
        s.bAckBeforeSending = false;
        s.bAutoOpenReport = false;
        s.bMinimize2Tray = true;
    }

    // A shown window whose balance and online books have arrived.
    static std::unique_ptr<TwndMain> ReadyWindow() {
        auto window = std::make_unique<TwndMain>();
        window->show();
        auto* books = Find<QComboBox>(window.get(), "cbListBooks");
        [&] {
            QTRY_VERIFY(window->windowTitle().contains(u'['));
            QTRY_VERIFY(books->findText("Friends (Online)") >= 0);
        }();
        return window;
    }

    static void Compose(TwndMain* window, TToType mode, const QString& recipients,
                        const QString& message) {
        window->ChangeTo(mode);
        Find<QComboBox>(window, "edFrom")->setEditText("Velura");
        if (mode == ttOne)
            Find<QComboBox>(window, "edTo")->setEditText(recipients);
        else if (mode == ttGroup)
            Find<TMemo>(window, "edToGroup")->setPlainText(recipients);
        else {
            auto* books = Find<QComboBox>(window, "cbListBooks");
            books->setCurrentIndex(books->findText(recipients));
        }
        Find<TMemo>(window, "edMsg")->setPlainText(message);
    }

    // Presses Send and waits until the flow has ended.
    static void Send(TwndMain* window) {
        QTest::mouseClick(Find<QPushButton>(window, "btSend"), Qt::LeftButton);
        if (window->IsBusy()) {
            // Nothing to touch while the requests run, the links included.
            for (const char* name : {"edMsg", "btSend", "lbSettings", "lbPhoneBook", "lbBook"})
                QVERIFY2(!Find<QWidget>(window, name)->isEnabled(), name);
            QVERIFY(Find<QWidget>(window, "prbProgress")->isVisible());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsBusy(), 10000);
        QVERIFY(!Find<QWidget>(window, "prbProgress")->isVisible());
    }

    // The demo account's calls the test makes itself.
    static TServiceSession Demo() { return {kLogin, QStringLiteral("demo1234")}; }
    void RenameOnline(const QString& id, const QString& name) {
        AskAction(Demo(), EditAddressBookAction(id, name, {}));
    }

    // Opens the phone book window on `book`, lets `step` act on the loaded
    // window (once) and closes it with "To sending"; the upload question gets
    // `upload`.
    // `book`: the item's text, or its index when an "#" and a number.
    static void PickInPhoneBook(TwndMain* window, const QString& book,
                                QMessageBox::StandardButton upload,
                                const std::function<void(TfPhoneBook*)>& step = {}) {
        auto* books = Find<QComboBox>(window, "cbListBooks");
        books->setCurrentIndex(book.startsWith(u'#') ? book.mid(1).toInt() : books->findText(book));
        // No current number: the window would check its row beforehand.
        Find<QComboBox>(window, "edTo")->setEditText({});
        TModalAnswerer answerer(upload);
        answerer.onDialog = [step](QDialog* dialog) {
            auto* picker = qobject_cast<TfPhoneBook*>(dialog);
            if (picker == nullptr) {
                dialog->reject();
                return;
            }
            TCheckGridModel* rows = Find<TCheckGrid>(picker, "vstPhoneBook")->gridModel();
            // Asked again on the next tick until the book and each step are done.
            if (picker->IsBusy() || rows->recordCount() == 0 ||
                picker->property("testClosing").toBool())
                return;
            if (step && !picker->property("testStepped").toBool()) {
                picker->setProperty("testStepped", true);
                step(picker);
                return;
            }
            picker->setProperty("testClosing", true);
            // Clicked from the event loop: the upload question then gets its answer.
            QTimer::singleShot(0, Find<QPushButton>(picker, "btToSending"), &QPushButton::click);
        };
        window->OpenPhoneBook();
    }

    static int SentOnDisk(const QString& login = kLogin) {
        TListSMSID list;
        list.List_LoadFrom(SentListFilePath(login));
        return list.List_GetCount();
    }
    // "phone=text" of each entry on disk, sorted.
    static QStringList SentTexts() {
        TListSMSID list;
        list.List_LoadFrom(SentListFilePath(kLogin));
        QStringList texts;
        for (int i = 0; i < list.List_GetCount(); ++i)
            texts << list.List_GetPhone(i) + u'=' + list.List_GetText(i);
        texts.sort();
        return texts;
    }

    // The demo account's list file and the files set aside from it.
    static QFileInfoList SentFiles(const QString& pattern) {
        return QFileInfo(SentListFilePath(kLogin))
            .dir()
            .entryInfoList({pattern}, QDir::AllEntries | QDir::System | QDir::Hidden);
    }
    static void ClearSentFiles() {
        for (const char* pattern : {"ID.txt", "ID.txt.damaged-*"})
            for (const QFileInfo& entry : SentFiles(pattern))
                if (entry.isDir() ? !QDir(entry.filePath()).removeRecursively()
                                  : !QFile::remove(entry.filePath()))
                    qFatal("%s stays", qPrintable(entry.filePath()));
    }
    // A folder where the list's file was: no save gets through.
    static void BlockSentList() {
        ClearSentFiles();
        if (!MakeFileFixture(SentListFilePath(kLogin), "folder"))
            qFatal("no folder in the list's place");
    }

    // A real close ends the program's event loop: run one for it. 0 when the
    // window ended it.
    static int RunUntilClosed(const std::function<void()>& close) {
        QTimer::singleShot(0, close);
        QTimer fault;
        fault.setSingleShot(true);
        QObject::connect(&fault, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        fault.start(10000);
        return QApplication::exec();
    }

    // Changes the account in the settings dialog; the boxes shown meanwhile.
    static QStringList SignInAs(TwndMain* window, const QString& login, const QString& password) {
        TModalAnswerer answerer;
        answerer.onDialog = [&](QDialog* dialog) {
            Find<QLineEdit>(dialog, "edUname")->setText(login);
            Find<QLineEdit>(dialog, "edPwd")->setText(password);
            Find<QPushButton>(dialog, "btOk")->click();
        };
        window->OpenSettings();
        return answerer.boxes;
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
        Settings().bCheckNewVersion = false;
        QVERIFY(EnsureBookFolder(kLogin));
    }

    void init() {
        m_server.ClearFaults();
        // A local book with two values per number, written again for each
        // test: an upload moves it away.
        QVERIFY(WriteBookLines(
            BookFilePath(kLogin, "Local"),
            {"380671112233;Ann;Kyiv;", "380501112244;Bohdan;", "380931112255;Olena;"}));
        QVERIFY(WriteBookLines(BookFilePath(kLogin, "NoPhones"), {";Ann;", "-;Bohdan;"}));
        QMutexLocker lock(&m_mutex);
        m_requests.clear();
    }

    void firstStartWithoutLoginOpensSettings() {
        Settings().sName.clear();
        Settings().sPassword.clear();
        TModalAnswerer answerer;
        TwndMain window;
        window.show();
        QTRY_COMPARE(answerer.dialogs, QStringList{"TwndSettings"});
        QCOMPARE(window.windowTitle(), "Velura SMS");
        QVERIFY(!Find<QLabel>(&window, "lbReport")->isVisible());
    }

    // The balance in the title and the status line, which blinks while it is
    // below the user's threshold.
    void lowBalanceBlinks() {
        SignIn();
        Settings().bNotificationBalance = true;
        Settings().iNotificationBalance = 10;
        QVERIFY(m_server.SetBalance(kLogin, 9.99));
        auto window = ReadyWindow();
        QCOMPARE(window->windowTitle(), "Velura SMS [9.99 $]");
        auto* status = Find<QLabel>(window.get(), "lbRes");
        QCOMPARE(status->text(), "9.99 $");
        const bool bold = status->font().bold();
        QTRY_VERIFY_WITH_TIMEOUT(status->font().bold() != bold, 2500);
        QTRY_VERIFY_WITH_TIMEOUT(status->font().bold() == bold, 2500);
        Settings().bNotificationBalance = false;
        QVERIFY(m_server.SetBalance(kLogin, 100));
        // A round balance with its two decimals, as the Pro window shows it.
        window->RefreshBalance(true, true);
        QTRY_COMPARE(window->windowTitle(), "Velura SMS [100.00 $]");
        QCOMPARE(status->text(), "100.00 $");
    }

    // Each recipient mode ends in one request whose recipients and values the
    // sandbox saw, and in records on disk at once, each with the text its
    // number got; the preview showed the first of them before.
    void send_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected"); // phone=value; empty for a book campaign
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>(
            "summary"); // told after a list; none for one number or an unpriced campaign
        QTest::addColumn<QStringList>("texts"); // phone=text kept; empty: the message itself
        QTest::addColumn<QString>("preview");   // of the first recipient; empty: none
        QTest::newRow("one number") << int(ttOne) << " +380 (67) 111-22-33 "
                                    << "Hello"
                                    << "sendSmsGroup" << QStringList{"380671112233="} << 1 << ""
                                    << QStringList{} << "Hello";
        QTest::newRow("group, repeats and an invalid line")
            << int(ttGroup) << "380671112233\n+380501112244\n380671112233\n\n12"
            << "Hello"
            << "sendSmsGroup" << QStringList{"380671112233=", "380501112244="} << 2
            << "Recipients: 2\r\nLines without a valid number: 1\r\nLine 5. Wrong number "
               "\"12\".\r\nRepeated numbers dropped: 1"
            << QStringList{} << "Hello";
        QTest::newRow("local book with values")
            << int(ttBook) << "Local"
            << "Hi %2% from %3%"
            << "sendSmsGroup"
            << QStringList{"380671112233=Ann;Kyiv;;", "380501112244=Bohdan;;;",
                           "380931112255=Olena;;;"}
            << 3
            << "Recipients: 3\r\nLines without a valid number: 0\r\nRepeated numbers dropped: 0"
            << QStringList{"380501112244=Hi Bohdan from ", "380671112233=Hi Ann from Kyiv",
                           "380931112255=Hi Olena from "}
            << "Hi Ann from Kyiv";
        // Numbers no phone book names: each one's value, the name, is its own number.
        QTest::newRow("group with a placeholder")
            << int(ttGroup) << "380931112255\n380500000001"
            << "Dear %2%"
            << "sendSmsGroup"
            << QStringList{"380931112255=380931112255", "380500000001=380500000001"} << 2
            << "Recipients: 2\r\nLines without a valid number: 0\r\nRepeated numbers dropped: 0"
            << QStringList{"380500000001=Dear 380500000001", "380931112255=Dear 380931112255"}
            << "Dear 380931112255";
        QTest::newRow("online book")
            << int(ttBook) << "Friends (Online)"
            << "Hello"
            << "createCampaign" << QStringList{} << 5 << "" << QStringList{} << "";
    }
    void send() {
        QFETCH(int, mode);
        QFETCH(QString, recipients);
        QFETCH(QString, message);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        QFETCH(int, records);
        QFETCH(QString, summary);
        QFETCH(QStringList, texts);
        QFETCH(QString, preview);
        SignIn();
        QFile::remove(SentListFilePath(kLogin));
        auto window = ReadyWindow();
        TModalAnswerer answerer;
        Compose(window.get(), TToType(mode), recipients, message);
        // The live check of the group may still ask about repeats first.
        QTRY_VERIFY(!window->IsCheckingGroup());
        QTRY_COMPARE(Find<QPlainTextEdit>(window.get(), "mmPreview")->toPlainText(), preview);
        answerer.boxes.clear();
        Send(window.get());

        const QList<TRequest> sent = Requests(action);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().Field("sender"), "Velura");
        QCOMPARE(sent.first().Field("text"), message);
        if (!expected.isEmpty()) {
            QStringList got;
            const auto map = Recipients(sent.first());
            for (auto it = map.begin(); it != map.end(); ++it)
                got << it.key() + u'=' + it.value();
            expected.sort();
            QCOMPARE(got, expected);
        }
        QCOMPARE(Requests("getCampaignDeliveryStatsGroup").size(), 1);
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes.first().startsWith("Your message has been sent"),
                 qPrintable(answerer.boxes.first()));
        QCOMPARE(answerer.boxes.first().contains("Recipients:"), !summary.isEmpty());
        QVERIFY2(answerer.boxes.first().endsWith(summary), qPrintable(answerer.boxes.first()));
        // The records are on disk before the window goes.
        QCOMPARE(SentOnDisk(), records);
        if (!texts.isEmpty())
            QCOMPARE(SentTexts(), texts);
        else
            for (const QString& entry : SentTexts())
                QVERIFY2(entry.endsWith(u'=' + message), qPrintable(entry));
        QVERIFY(Find<QLabel>(window.get(), "lbReport")->isEnabled());
        QVERIFY(Find<QWidget>(window.get(), "btSend")->isEnabled());
        if (mode == ttOne)
            QCOMPARE(Find<QComboBox>(window.get(), "edTo")->itemText(0), "+380671112233");
    }

    // The group memo is checked while the user types, without blocking.
    void groupLiveCheck_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("hint");
        QTest::newRow("repeat removed")
            << "442032397742\n442032397742"
            << "442032397742"
            << "In the list were found and removed duplicates:\r\n442032397742"
            << "";
        QTest::newRow("wrong line, empty line counted") << "442032397742\n\n4420323"
                                                        << "442032397742\n\n4420323"
                                                        << ""
                                                        << "Line 3. Wrong number \"4420323\".\r\n";
        QTest::newRow("punctuation goes") << "+44 (20) 3239-7742"
                                          << "+442032397742"
                                          << ""
                                          << "";
    }
    void groupLiveCheck() {
        QFETCH(QString, typed);
        QFETCH(QString, memo);
        QFETCH(QString, box);
        QFETCH(QString, hint);
        SignIn();
        TwndMain window;
        window.show();
        window.ChangeTo(ttGroup);
        TModalAnswerer answerer;
        auto* group = Find<TMemo>(&window, "edToGroup");
        group->setPlainText(typed);
        QTRY_VERIFY(!window.IsCheckingGroup());
        QCOMPARE(group->toPlainText(), memo);
        QCOMPARE(answerer.boxes, box.isEmpty() ? QStringList{} : QStringList{box});
        QCOMPARE(group->toolTip(), hint);
    }

    // With "Confirmation request" on, the price question comes before any send
    // request reaches the service, and only Yes sends.
    void confirmation_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("summary"); // under the question and the cost
        QTest::newRow("group, Yes")
            << int(ttGroup) << "380671112233\n12\n380671112233" << int(QMessageBox::Yes)
            << "checkCampaignPriceGroupExt"
            << "sendSmsGroup"
            << "Recipients: 1\r\nLines without a valid number: 1\r\nLine 2. Wrong number "
               "\"12\".\r\nRepeated numbers dropped: 1";
        QTest::newRow("one number, No")
            << int(ttOne) << "380671112233" << int(QMessageBox::No) << "checkCampaignPriceGroupExt"
            << "sendSmsGroup"
            << "";
        QTest::newRow("group, Cancel")
            << int(ttGroup) << "380671112233\n380501112244" << int(QMessageBox::Cancel)
            << "checkCampaignPriceGroupExt"
            << "sendSmsGroup"
            << "Recipients: 2\r\nLines without a valid number: 0\r\nRepeated numbers dropped: 0";
        QTest::newRow("online book, Cancel") << int(ttBook) << "Friends (Online)"
                                             << int(QMessageBox::Cancel) << "checkCampaignPriceExt"
                                             << "createCampaign"
                                             << "Recipients: 5";
        QTest::newRow("online book, Yes")
            << int(ttBook) << "Friends (Online)" << int(QMessageBox::Yes) << "checkCampaignPriceExt"
            << "createCampaign"
            << "Recipients: 5";
    }
    void confirmation() {
        QFETCH(int, mode);
        QFETCH(QString, recipients);
        QFETCH(int, button);
        QFETCH(QString, price);
        QFETCH(QString, action);
        QFETCH(QString, summary);
        SignIn();
        Settings().bAckBeforeSending = true;
        auto window = ReadyWindow();
        TModalAnswerer answerer{QMessageBox::StandardButton(button)};
        Compose(window.get(), TToType(mode), recipients, "Hello");
        QTRY_VERIFY(!window->IsCheckingGroup());
        answerer.boxes.clear();
        int sentBeforeQuestion = -1;
        answerer.onBox = [&](QMessageBox* box) {
            if (box->text().startsWith("Confirm SMS dispatch (worth a total of "))
                sentBeforeQuestion =
                    int(Requests("sendSmsGroup").size() + Requests("createCampaign").size());
        };
        const int balanceChecks = int(Requests("getUserBalance").size());
        Send(window.get());
        QCOMPARE(Requests(price).size(), 1);
        QCOMPARE(sentBeforeQuestion, 0);
        QCOMPARE(answerer.boxes.value(0).contains("Recipients:"), !summary.isEmpty());
        QVERIFY2(answerer.boxes.value(0).endsWith(summary), qPrintable(answerer.boxes.value(0)));
        const bool accept = button == QMessageBox::Yes;
        QCOMPARE(Requests(action).size(), accept ? 1 : 0);
        if (accept) {
            QTRY_COMPARE(answerer.boxes.size(), 2);
            QVERIFY(answerer.boxes.at(1).startsWith("Your message has been sent"));
            QVERIFY(answerer.boxes.at(1).endsWith(summary));
        } else {
            QCOMPARE(Requests("sendSmsGroup").size() + Requests("createCampaign").size(), 0);
            QCOMPARE(answerer.boxes.size(), 1);
        }
        // Either way the balance is asked again and the window is usable.
        QTRY_VERIFY(Requests("getUserBalance").size() > balanceChecks);
        QVERIFY(Find<QWidget>(window.get(), "edMsg")->isEnabled());
        Settings().bAckBeforeSending = false;
    }

    // A pasted group: bad lines are counted as lines (a repeated one too, and
    // never as a repeat), the recipients told are those the service prices,
    // and the numbers it leaves out itself (one too short for its country, one
    // in the exceptions) are named as the Pro price dialog names them. Every
    // line is accounted for once, and the count is what the sandbox takes.
    void pastedGroupCounts() {
        SignIn();
        Settings().bAckBeforeSending = true;
        auto window = ReadyWindow();
        TModalAnswerer answerer{QMessageBox::Yes};
        const QStringList lines{"380671112233", "12",         "380501112244", "380671112233", "12",
                                "abc",          "380-50-123", "380991234599", "380931112255"};
        Compose(window.get(), ttGroup, lines.join(u'\n'), "Hello");
        QTRY_VERIFY(!window->IsCheckingGroup());
        answerer.boxes.clear();
        Send(window.get());
        QTRY_COMPARE(answerer.boxes.size(), 2);
        const QString summary =
            "Recipients: 3\r\nLines without a valid number: 3\r\nLine 2. Wrong number "
            "\"12\".\r\nLine 5. Wrong number \"12\".\r\nLine 6. Wrong number \"abc\".\r\n"
            "Repeated numbers dropped: 1\r\nInvalid phone numbers (1): 38050123\r\n1 number "
            "is in the exceptions and will be skipped";
        QVERIFY2(answerer.boxes.at(0).endsWith("!\r\n\r\n" + summary),
                 qPrintable(answerer.boxes.at(0)));
        QVERIFY2(answerer.boxes.at(1).endsWith(summary), qPrintable(answerer.boxes.at(1)));

        // Lines told as left out, plus what went to the service, are all the lines.
        const QList<TRequest> sent = Requests("sendSmsGroup");
        QCOMPARE(sent.size(), 1);
        const QStringList received = Recipients(sent.first()).keys();
        QCOMPARE(3 + 1 + received.size(), lines.size());
        // The recipients told are the ones the sandbox prices for that request.
        const QString quote = AskAction(
            Demo(), CheckCampaignPriceGroupExtAction("Velura", "Hello", received, {}, {}, "en"));
        const QJsonObject priced =
            QJsonDocument::fromJson(quote.toUtf8()).object().value("result").toObject();
        QCOMPARE(priced.value("count").toInt(), 3);
        QCOMPARE(received.size(), 3 + 1 + 1);
        // The number in the exceptions got nothing.
        for (const QString& entry : SentTexts())
            QVERIFY2(!entry.startsWith("380991234599"), qPrintable(entry));
        Settings().bAckBeforeSending = false;
    }

    // A whole send with the keyboard alone: each field reached with Tab,
    // Send pressed with Space, the price question and the cost message
    // answered with Enter where the focus is. Then, in every recipient mode,
    // each control the keyboard reaches has a name for screen readers.
    void sendByKeyboard() {
        SignIn();
        Settings().bAckBeforeSending = true;
        auto window = ReadyWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QStringList boxes;
        QTimer enter;
        connect(&enter, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QWidget* focus = QApplication::focusWidget();
            if (box == nullptr || focus == nullptr || !box->isAncestorOf(focus))
                return;
            boxes << box->text();
            QTest::keyClick(focus, Qt::Key_Return);
        });
        enter.start(20);
        Find<QWidget>(window.get(), "edFrom")->setFocus();
        const std::pair<const char*, const char*> typed[] = {
            {"edFrom", "Velura"},
            {"edTo", "380671112233"},
            {"edMsg", "Hello from the keyboard"},
        };
        for (const auto& [field, text] : typed) {
            QVERIFY2(TabTo(field), field);
            // Over what an earlier send left there.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), text);
        }
        QVERIFY(TabTo("btSend"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(boxes.size() == 2 && !window->IsBusy(), 10000);
        enter.stop();
        QVERIFY2(boxes.at(0).startsWith("Confirm SMS dispatch"), qPrintable(boxes.at(0)));
        QVERIFY2(boxes.at(1).startsWith("Your message has been sent"), qPrintable(boxes.at(1)));
        const QList<TRequest> sent = Requests("sendSmsGroup");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().Field("sender"), "Velura");
        QCOMPARE(sent.first().Field("text"), "Hello from the keyboard");
        QCOMPARE(Recipients(sent.first()).keys(), QStringList{"380671112233"});
        Settings().bAckBeforeSending = false;

        for (const TToType mode : {ttOne, ttGroup, ttBook}) {
            window->ChangeTo(mode);
            QCOMPARE(UnnamedControls(window.get()) + MisnamedControls(window.get()), QStringList());
        }
    }

    // Checks that stop Send before any request, in their order.
    void fieldChecks_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        QTest::newRow("no sender") << "" << int(ttOne) << ""
                                   << ""
                                   << "The sender field is blank. Please fill the sender field "
                                      "and try again.";
        QTest::newRow("no number") << "Velura" << int(ttOne) << ""
                                   << "Hi"
                                   << "The recipient field is blank. Please fill the recipient "
                                      "field and try again.";
        QTest::newRow("no message") << "Velura" << int(ttGroup) << "380671112233"
                                    << ""
                                    << "No text of message. Please enter your message and try "
                                       "again.";
        QTest::newRow("no valid number in the book")
            << "Velura" << int(ttBook) << "NoPhones"
            << "Hi"
            << "No valid phone number remains in the recipient list. Nothing was sent.\r\n"
               "Line 2 holds no valid number: \"-\"";
        QTest::newRow("no valid number in the group")
            << "Velura" << int(ttGroup) << "\n12345\n"
            << "Hi"
            << "No valid phone number remains in the recipient list. Nothing was sent.\r\n"
               "Line 2 holds no valid number: \"12345\"";
        QTest::newRow("local book gone") << "Velura" << int(ttBook) << "Gone"
                                         << "Hi"
                                         << "Failed to load the local list.";
    }
    void fieldChecks() {
        QFETCH(QString, sender);
        QFETCH(int, mode);
        QFETCH(QString, recipients);
        QFETCH(QString, message);
        QFETCH(QString, box);
        SignIn();
        QVERIFY(WriteBookLines(BookFilePath(kLogin, "Gone"), {"380671112233;"}));
        auto window = ReadyWindow();
        QFile::remove(BookFilePath(kLogin, "Gone"));
        TModalAnswerer answerer;
        Compose(window.get(), TToType(mode), recipients, message);
        Find<QComboBox>(window.get(), "edFrom")->setEditText(sender);
        QTRY_VERIFY(!window->IsCheckingGroup());
        answerer.boxes.clear();
        Send(window.get());
        QCOMPARE(answerer.boxes, QStringList{box});
        QVERIFY(Requests("sendSmsGroup").isEmpty());
        QVERIFY(Find<QWidget>(window.get(), "btSend")->isEnabled());
        QVERIFY(!Find<QWidget>(window.get(), "prbProgress")->isVisible());
    }

    // The send succeeded and only the delivery records failed: the user hears
    // that it was sent, nothing goes out again, and the records come later.
    void recordsFailAfterSend() {
        SignIn();
        QFile::remove(SentListFilePath(kLogin));
        auto window = ReadyWindow();
        TModalAnswerer answerer;
        TFault fault;
        fault.kind = TFaultKind::Error;
        fault.code = 500;
        m_server.InjectFault("getCampaignDeliveryStatsGroup", fault);
        Compose(window.get(), ttBook, "Local", "Hi %2%");
        Send(window.get());
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes.first().startsWith("Your message has been sent. The cost of "
                                                   "sending totaled "),
                 qPrintable(answerer.boxes.first()));
        QVERIFY(answerer.boxes.first().contains("Do not send the message again"));
        QCOMPARE(Requests("sendSmsGroup").size(), 1);
        QCOMPARE(SentOnDisk(), 0);
        // What is still due outlives a restart; the check timer asks again and
        // the records arrive, each with the text its number got.
        window.reset();
        QVERIFY(QFile::exists(RecordsDueFilePath(kLogin)));
        window = ReadyWindow();
        Find<QTimer>(window.get(), "tmCheck")->start(1);
        QTRY_COMPARE(SentOnDisk(), 3);
        QCOMPARE(SentTexts(), (QStringList{"380501112244=Hi Bohdan", "380671112233=Hi Ann",
                                           "380931112255=Hi Olena"}));
        QVERIFY(!QFile::exists(RecordsDueFilePath(kLogin)));
        QCOMPARE(Requests("sendSmsGroup").size(), 1);
    }

    // A double Ctrl+Enter sends once.
    void sendsOnce() {
        SignIn();
        auto window = ReadyWindow();
        TModalAnswerer answerer;
        Compose(window.get(), ttOne, "380671112233", "Hello");
        QWidget* message = Find<QWidget>(window.get(), "edMsg");
        message->setFocus();
        QTest::keyClick(message, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(message, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsBusy(), 10000);
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QCOMPARE(Requests("sendSmsGroup").size(), 1);
        QCOMPARE(Find<TMemo>(window.get(), "edMsg")->toPlainText(), "Hello");
    }

    // The same message to the same number a second time asks first, No by
    // default; only Yes sends it again.
    void repeatAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("sends");
        QTest::newRow("No") << int(QMessageBox::No) << 1;
        QTest::newRow("Yes") << int(QMessageBox::Yes) << 2;
    }
    void repeatAsksFirst() {
        QFETCH(int, answer);
        QFETCH(int, sends);
        SignIn();
        auto window = ReadyWindow();
        TModalAnswerer answerer{QMessageBox::StandardButton(answer)};
        bool noByDefault = false;
        answerer.onBox = [&](QMessageBox* box) {
            if (box->objectName() == "boxRepeat")
                noByDefault = box->defaultButton() == box->button(QMessageBox::No);
        };
        Compose(window.get(), ttOne, "380671112233", "Hello once");
        Send(window.get());
        QTRY_COMPARE(answerer.boxes.size(), 1); // the cost
        Send(window.get());
        QTRY_VERIFY(answerer.boxes.size() >= 2);
        const QRegularExpression question(
            R"(^This mailing went out at \d\d:\d\d\. Send it again\?$)");
        QVERIFY2(question.match(answerer.boxes.at(1)).hasMatch(), qPrintable(answerer.boxes.at(1)));
        QVERIFY(noByDefault);
        QTRY_COMPARE(Requests("sendSmsGroup").size(), sends);
        QTRY_COMPARE(answerer.boxes.size(), sends + 1); // the cost again after Yes
        QVERIFY(Find<QWidget>(window.get(), "btSend")->isEnabled());
    }

    // A line break typed into the message counts two characters, in the
    // counter, in the typing guard and on the wire (CR LF).
    void messageLineBreaks() {
        SignIn();
        auto window = ReadyWindow();
        TModalAnswerer answerer;
        Compose(window.get(), ttOne, "380671112233", "");
        auto* message = Find<TMemo>(window.get(), "edMsg");
        message->setFocus();
        QTest::keyClicks(message, QString(158, u'a'));
        QTest::keyClick(message, Qt::Key_Return);
        QTest::keyClick(message, Qt::Key_X);
        QCOMPARE(Find<QLabel>(window.get(), "lbCnt")->text(), "2/145");
        Send(window.get());
        QCOMPARE(Requests("sendSmsGroup").last().Field("text"), QString(158, u'a') + "\r\nx");

        // 1069 characters and a line break are the longest text.
        message->setPlainText(QString(1069, u'a'));
        message->moveCursor(QTextCursor::End);
        QTest::keyClick(message, Qt::Key_Return);
        QTest::keyClick(message, Qt::Key_X);
        QCOMPARE(message->toPlainText(), QString(1069, u'a') + u'\n');
        QCOMPARE(Find<QLabel>(window.get(), "lbCnt")->text(), "7/0");
    }

    void reportAfterSend() {
        SignIn();
        Settings().bAutoOpenReport = true;
        auto window = ReadyWindow();
        TModalAnswerer answerer;
        Compose(window.get(), ttOne, "380671112233", "Hello");
        Send(window.get());
        QTRY_COMPARE(answerer.dialogs, QStringList{"TwndReport"});
        QCOMPARE(answerer.boxes.size(), 1); // the cost came first
        Settings().bAutoOpenReport = false;
    }

    // Chosen rows of the phone book window decide the recipient mode.
    void phoneBook_data() {
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("recipients");
        QTest::newRow("none: the book") << QList<int>{} << int(ttBook) << "Local";
        QTest::newRow("one: that number") << QList<int>{1} << int(ttOne) << "380501112244";
        QTest::newRow("several: the group")
            << QList<int>{0, 2} << int(ttGroup) << "380671112233\n380931112255";
        QTest::newRow("all: the book") << QList<int>{0, 1, 2} << int(ttBook) << "Local";
    }
    void phoneBook() {
        QFETCH(QList<int>, checked);
        QFETCH(int, mode);
        QFETCH(QString, recipients);
        SignIn();
        auto window = ReadyWindow();
        // No upload of the local books.
        PickInPhoneBook(window.get(), "Local", QMessageBox::No, [checked](TfPhoneBook* book) {
            TCheckGridModel* rows = Find<TCheckGrid>(book, "vstPhoneBook")->gridModel();
            for (const int row : checked)
                if (row < rows->recordCount())
                    rows->setChecked(row, true);
        });
        QCOMPARE(int(window->Mode()), mode);
        if (mode == ttOne)
            QCOMPARE(Find<QComboBox>(window.get(), "edTo")->currentText(), recipients);
        else if (mode == ttGroup)
            QCOMPARE(Find<TMemo>(window.get(), "edToGroup")->toPlainText(), recipients);
        else
            QCOMPARE(Find<QComboBox>(window.get(), "cbListBooks")->currentText(), recipients);
    }

    // A book renamed in the phone book window stays the book sent to, under
    // its new name; the list from before the window would have offered another.
    void phoneBookRenamed() {
        SignIn();
        auto window = ReadyWindow();
        auto* books = Find<QComboBox>(window.get(), "cbListBooks");
        const QString customers = books->itemData(books->findText("Customers (Online)")).toString();
        QVERIFY(!customers.isEmpty());
        PickInPhoneBook(window.get(), "Customers (Online)", QMessageBox::No,
                        [](TfPhoneBook* book) { book->RenameBookTo("Clients"); });
        QCOMPARE(int(window->Mode()), int(ttBook));
        QCOMPARE(books->currentText(), "Clients (Online)");
        QTRY_COMPARE(books->currentData().toString(), customers);
        TModalAnswerer answerer;
        Compose(window.get(), ttBook, "Clients (Online)", "Hello");
        Send(window.get());
        QCOMPARE(Requests("createCampaign").size(), 1);
        QCOMPARE(Requests("createCampaign").first().Field("list_id"), customers);
        RenameOnline(customers, "Customers");
    }

    // The chosen local book uploaded as the window closed is sent to as the
    // new online book, once its id has come.
    void phoneBookUploaded() {
        SignIn();
        auto window = ReadyWindow();
        auto* books = Find<QComboBox>(window.get(), "cbListBooks");
        PickInPhoneBook(window.get(), "Local", QMessageBox::Yes);
        QCOMPARE(int(window->Mode()), int(ttBook));
        QCOMPARE(books->currentText(), "Local (Online)");
        TModalAnswerer answerer;
        Find<QComboBox>(window.get(), "edFrom")->setEditText("Velura");
        Find<TMemo>(window.get(), "edMsg")->setPlainText("Hello");
        // Before its id has come nothing goes out, to this book or another.
        QVERIFY(books->currentData().toString().isEmpty());
        Send(window.get());
        QCOMPARE(answerer.boxes, QStringList{"The list of address books is being updated. "
                                             "Please send again in a moment."});
        QVERIFY(Requests("createCampaign").isEmpty());
        QVERIFY(Requests("sendSmsGroup").isEmpty());
        QTRY_VERIFY(!books->currentData().toString().isEmpty());
        QCOMPARE(books->currentText(), "Local (Online)");
        Send(window.get());
        QCOMPARE(Requests("createCampaign").size(), 1);
        QCOMPARE(Requests("createCampaign").first().Field("list_id"),
                 books->currentData().toString());
    }

    // The chosen local book renamed and uploaded in the phone book window,
    // which is then left on another book and closed without a choice: the
    // book box follows the book to its new online name and id, the preview
    // shows that book (an online one's values are the service's to fill in),
    // and Send goes to it.
    void phoneBookClosedAfterRenameAndUpload() {
        SignIn();
        auto window = ReadyWindow();
        auto* books = Find<QComboBox>(window.get(), "cbListBooks");
        auto* preview = Find<QPlainTextEdit>(window.get(), "mmPreview");
        Compose(window.get(), ttBook, "Local", "Hi %2%");
        QTRY_COMPARE(preview->toPlainText(), "Hi Ann");
        {
            TModalAnswerer answerer(QMessageBox::Yes);
            answerer.onDialog = [](QDialog* dialog) {
                auto* picker = qobject_cast<TfPhoneBook*>(dialog);
                if (picker == nullptr) {
                    dialog->reject();
                    return;
                }
                auto* list = Find<QComboBox>(picker, "cbList");
                if (picker->IsBusy() || list->currentIndex() < 0 ||
                    picker->property("testClosing").toBool())
                    return;
                if (list->currentText() == "Local") {
                    picker->RenameBookTo("Lite VIP");
                } else if (list->currentText() == "Lite VIP") {
                    list->setCurrentIndex(list->findText("Friends (Online)"));
                } else {
                    picker->setProperty("testClosing", true);
                    QTimer::singleShot(0, picker, &QDialog::reject);
                }
            };
            window->OpenPhoneBook();
        }
        QCOMPARE(int(window->Mode()), int(ttBook));
        QCOMPARE(books->currentText(), "Lite VIP (Online)");
        const QString id = books->currentData().toString();
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY(preview->toPlainText().isEmpty());
        // Still so once the account's books have come again.
        QSignalSpy refilled(books->model(), &QAbstractItemModel::rowsRemoved);
        window->RefreshBooks();
        QTRY_VERIFY(refilled.count() > 0);
        QCOMPARE(books->currentText(), "Lite VIP (Online)");
        QCOMPARE(books->currentData().toString(), id);
        QVERIFY(!Find<QLabel>(window.get(), "lbRes")->text().contains("no longer there"));
        TModalAnswerer answerer;
        Send(window.get());
        QCOMPARE(Requests("createCampaign").size(), 1);
        QCOMPARE(Requests("createCampaign").first().Field("list_id"), id);
        QVERIFY2(answerer.boxes.value(0).startsWith("Your message has been sent"),
                 qPrintable(answerer.boxes.value(0)));
        AskAction(Demo(), DelAddressBookAction(id));
    }

    // A local book named like an online one stays that local book through
    // the phone book window, and sending by it reads its own file.
    void localBookNamedLikeOnline() {
        const QString path = BookFilePath(kLogin, "Friends (Online)");
        QVERIFY(WriteBookLines(path, {"380671119999;Kate;"}));
        SignIn();
        auto window = ReadyWindow();
        auto* books = Find<QComboBox>(window.get(), "cbListBooks");
        const auto localItem = [books] {
            for (int i = 0; i < books->count(); ++i)
                if (books->itemText(i) == "Friends (Online)" && books->itemData(i).isNull())
                    return i;
            return -1;
        };
        const int local = localItem();
        const QString friends = books->itemData(books->findText("Friends (Online)")).toString();
        QVERIFY(local > books->findText("Friends (Online)") && !friends.isEmpty());
        PickInPhoneBook(window.get(), QStringLiteral("#%1").arg(local), QMessageBox::No);
        QCOMPARE(int(window->Mode()), int(ttBook));
        QCOMPARE(books->currentIndex(), localItem());
        QVERIFY(books->findData(friends) >= 0); // the online book is listed still
        TModalAnswerer answerer;
        Find<QComboBox>(window.get(), "edFrom")->setEditText("Velura");
        Find<TMemo>(window.get(), "edMsg")->setPlainText("Hello");
        Send(window.get());
        QFile::remove(path);
        QVERIFY(Requests("createCampaign").isEmpty());
        QCOMPARE(Requests("sendSmsGroup").size(), 1);
        QCOMPARE(Recipients(Requests("sendSmsGroup").first()).keys(), QStringList{"380671119999"});
    }

    // The online books refreshed: the chosen book follows a rename; one that
    // is gone is told in the status line and never replaced by another.
    void bookRefresh() {
        SignIn();
        const QString id =
            ParseAddressBookID(AskAction(Demo(), CreateAddressBookAction("Temp", {}))).text;
        QVERIFY(!id.isEmpty());
        auto window = ReadyWindow();
        auto* books = Find<QComboBox>(window.get(), "cbListBooks");
        auto* status = Find<QLabel>(window.get(), "lbRes");
        QTRY_VERIFY(books->findData(id) >= 0);
        Compose(window.get(), ttBook, "Temp (Online)", "Hello");
        RenameOnline(id, "Temp renamed");
        window->RefreshBooks();
        QTRY_COMPARE(books->currentText(), "Temp renamed (Online)");
        QCOMPARE(books->currentData().toString(), id);

        AskAction(Demo(), DelAddressBookAction(id));
        window->RefreshBooks();
        QTRY_COMPARE(books->currentIndex(), -1);
        const QString gone = "The address book \"Temp renamed (Online)\" is no longer there. "
                             "Choose the book to send to.";
        QCOMPARE(status->text(), gone);
        // Going back to "by the book" picks no other book.
        window->ChangeTo(ttOne);
        QVERIFY(status->text() != gone);
        window->ChangeTo(ttBook);
        QCOMPARE(books->currentIndex(), -1);
        QCOMPARE(status->text(), gone);
        TModalAnswerer answerer;
        Send(window.get());
        QCOMPARE(answerer.boxes, QStringList{"The recipient field is blank. Please fill the "
                                             "recipient field and try again."});
        QVERIFY(Requests("createCampaign").isEmpty());
        // A book chosen again ends the notice.
        books->setCurrentIndex(books->findText("Friends (Online)"));
        QVERIFY(status->text() != gone);
    }

    // The hint that the text is too long shows only while it is.
    // Send stays under the pointer while the preview above it changes: its
    // caption from the long "nothing yet" text to one line, arrows shown or not.
    void sendStaysPut() {
        SignIn();
        auto window = ReadyWindow();
        auto* send = Find<QPushButton>(window.get(), "btSend");
        auto* preview = Find<QPlainTextEdit>(window.get(), "mmPreview");
        const auto where = [&] {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return send->mapTo(window.get(), QPoint());
        };
        window->ChangeTo(ttGroup);
        const QPoint start = where();
        Compose(window.get(), ttGroup, "380671112233\n380501112244", "Hi");
        QTRY_COMPARE(preview->toPlainText(), "Hi");
        QCOMPARE(where(), start);
        Find<TMemo>(window.get(), "edToGroup")->setPlainText("380671112233");
        QTRY_VERIFY(!Find<QWidget>(window.get(), "lblPreviewNext")->isVisible());
        QCOMPARE(where(), start);
        Find<TMemo>(window.get(), "edMsg")->clear();
        QTRY_VERIFY(preview->toPlainText().isEmpty());
        QCOMPARE(where(), start);
    }

    void messageTooLongHint() {
        SignIn();
        TwndMain window;
        auto* message = Find<TMemo>(&window, "edMsg");
        QVERIFY(message->toolTip().isEmpty());
        message->setPlainText(QString(2000, u'a'));
        QCOMPARE(message->toolTip(), "Text messages is too long!");
        message->setPlainText("Hello");
        QVERIFY(message->toolTip().isEmpty());
    }

    // F4 settings, F1 About, from any field.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("F4") << int(Qt::Key_F4) << "TwndSettings";
        QTest::newRow("F1") << int(Qt::Key_F1) << "TfAbout";
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(QString, dialog);
        SignIn();
        auto window = ReadyWindow();
        TModalAnswerer answerer;
        QTest::keyClick(Find<QWidget>(window.get(), "edMsg"), Qt::Key(key));
        QCOMPARE(answerer.dialogs, QStringList{dialog});
    }

    // Each account has its own list of sent messages.
    void accountsKeepTheirLists() {
        SignIn();
        {
            TListSMSID list;
            list.List_SetText(list.List_Add("77"), "Kept");
            QVERIFY(list.List_SaveTo(SentListFilePath(kLogin)));
        }
        auto window = ReadyWindow();
        auto* report = Find<QLabel>(window.get(), "lbReport");
        QVERIFY(report->isEnabled());
        SignInAs(window.get(), "other@velura.example", "secret");
        QVERIFY(!report->isEnabled());
        QCOMPARE(SentOnDisk(), 1);
        SignInAs(window.get(), kLogin, "demo1234");
        QVERIFY(report->isEnabled());
    }

    // A list file that cannot be read, in full or at all, is told once and set
    // aside as it was; what could be read is kept, and the next send writes a
    // new file instead of replacing the old records.
    void sentListNotRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("box");
        const QByteArray two = Utf16Bytes("A1;380671112233;SENT;\r\nB2;380501112244;SENT;\r\n");
        QTest::newRow("two records, over the reader's limit")
            << "file" << two << (qint64(1) << 31) + 1 << 0 << "could not be read. It is set aside";
        QTest::newRow("folder in its place")
            << "folder" << QByteArray() << qint64(0) << 0 << "could not be read. It is set aside";
        QTest::newRow("FIFO in its place")
            << "fifo" << QByteArray() << qint64(0) << 0 << "could not be read. It is set aside";
        QTest::newRow("zeroed block between records")
            << "file"
            << Utf16Bytes("A1;380671112233;SENT;\r\n") + QByteArray(8, '\0') +
                   Utf16Bytes("44;SENT;\r\nC3;380931112255;SENT;\r\n").mid(2)
            << qint64(0) << 2 << "is damaged: the entries that could be read are kept";
        QTest::newRow("1 GB of zeros, sparse") << "file" << QByteArray() << (qint64(1) << 30) << 0
                                               << "is damaged: the entries that could be read";
    }
    void sentListNotRead() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        QFETCH(int, kept);
        QFETCH(QString, box);
        SignIn();
        ClearSentFiles();
        const QString path = SentListFilePath(kLogin);
        QVERIFY(MakeFileFixture(path, kind, head, size));
        TModalAnswerer answerer;
        auto window = ReadyWindow();
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes.first().contains(box), qPrintable(answerer.boxes.first()));
        const QFileInfoList aside = SentFiles("ID.txt.damaged-*");
        QCOMPARE(aside.size(), 1);
        QVERIFY(answerer.boxes.first().contains(aside.first().filePath()));
        QCOMPARE(aside.first().isDir(), kind == "folder");
        // What was read is under the usual name again at once.
        QCOMPARE(SentOnDisk(), kept);
        QCOMPARE(QFileInfo::exists(path), kept > 0);
        auto* status = Find<QLabel>(window.get(), "lbRes");
        const QString notice = "The list of sent messages could not be read in full.";
        QCOMPARE(status->text(), notice);
        QCOMPARE(Find<QLabel>(window.get(), "lbReport")->isEnabled(), kept > 0);

        Compose(window.get(), ttOne, "380671112233", "Hello");
        Send(window.get());
        QTRY_COMPARE(answerer.boxes.size(), 2);
        QVERIFY(answerer.boxes.last().startsWith("Your message has been sent"));
        QCOMPARE(SentOnDisk(), kept + 1);
        QVERIFY(QFileInfo(path).size() < 4096);
        QVERIFY(status->text() != notice);
        // The file as it was stays set aside.
        const QFileInfo still(aside.first().filePath());
        QCOMPARE(still.isDir(), kind == "folder");
        if (kind == "file") {
            QCOMPARE(still.size(), std::max(size, qint64(head.size())));
            QFile moved(still.filePath());
            QVERIFY(moved.open(QIODevice::ReadOnly));
            QCOMPARE(moved.read(head.size()), head);
        }
        window.reset();
        ClearSentFiles();
    }

    // A list that cannot be saved is told once and stays in the window; the
    // balance check and the next send save it again, and closing or switching
    // to Pro asks first while it is not saved.
    void sentListNotSaved() {
        SignIn();
        ClearSentFiles();
        {
            TListSMSID list;
            list.List_Add("A1");
            list.List_Add("B2");
            QVERIFY(list.List_SaveTo(SentListFilePath(kLogin)));
        }
        auto window = ReadyWindow();
        auto* status = Find<QLabel>(window.get(), "lbRes");
        const QString notice = "The list of sent messages is not saved.";
        const QString unsaved = "could not be saved to \"" + SentListFilePath(kLogin) + "\"";
        BlockSentList();
        {
            TModalAnswerer answerer;
            Compose(window.get(), ttOne, "380671112233", "Hello");
            Send(window.get());
            QTRY_COMPARE(answerer.boxes.size(), 2);
            QVERIFY2(answerer.boxes.first().contains(unsaved), qPrintable(answerer.boxes.first()));
            QVERIFY(answerer.boxes.last().startsWith("Your message has been sent"));
            QTRY_COMPARE(status->text(), notice);
            // Told once: the next send fails alike and says only that it went.
            // (Another text: the same one again would ask first.)
            Find<TMemo>(window.get(), "edMsg")->setPlainText("Hello again");
            Send(window.get());
            QTRY_COMPARE(answerer.boxes.size(), 3);
            QVERIFY(answerer.boxes.last().startsWith("Your message has been sent"));
            QTRY_COMPARE(status->text(), notice);
        }
        QVERIFY(QFileInfo(SentListFilePath(kLogin)).isDir());
        // The balance check saves it once it can.
        ClearSentFiles();
        Find<QTimer>(window.get(), "tmCheck")->start(1);
        QTRY_COMPARE(SentOnDisk(), 4);
        QTRY_VERIFY(status->text() != notice);

        BlockSentList();
        {
            TModalAnswerer answerer(QMessageBox::No);
            answerer.onDialog = ChooseInterface(0);
            Find<TMemo>(window.get(), "edMsg")->setPlainText("Hello once more");
            Send(window.get());
            QTRY_COMPARE(answerer.boxes.size(), 2);
            QVERIFY(answerer.boxes.first().contains(unsaved));
            // Neither the switch to Pro nor a close goes without asking.
            window->OpenSettings();
            QCOMPARE(answerer.boxes.size(), 3);
            QVERIFY(answerer.boxes.last().endsWith("Close anyway? The messages sent since the "
                                                   "list was last saved will be missing from it."));
            QCOMPARE(Settings().iPro, 1u);
            QVERIFY(window->isVisible());
            window->CloseForReal();
            QCOMPARE(answerer.boxes.size(), 4);
            QVERIFY(answerer.boxes.last().contains("Close anyway?"));
            QVERIFY(window->isVisible());
        }
        ClearSentFiles();
        QCOMPARE(RunUntilClosed([&window] { window->CloseForReal(); }), 0);
        QVERIFY(!window->isVisible());
        QCOMPARE(SentOnDisk(), 5);
        window.reset();
        ClearSentFiles();
    }

    // An account left while its list cannot be saved keeps that list: saved
    // by the next save point, or back in the window when the account returns.
    void sentListNotSavedOnAccountChange() {
        SignIn();
        ClearSentFiles();
        {
            TListSMSID list;
            list.List_Add("77");
            QVERIFY(list.List_SaveTo(SentListFilePath(kLogin)));
        }
        auto window = ReadyWindow();
        auto* report = Find<QLabel>(window.get(), "lbReport");
        int sends = 0;
        const auto sendOne = [&] {
            TModalAnswerer answerer;
            // Each a mailing of its own: the same one again would ask first.
            Compose(window.get(), ttOne, "380671112233", "Hello " + QString::number(++sends));
            Send(window.get());
            QTRY_COMPARE(answerer.boxes.size(), 2);
            QVERIFY(answerer.boxes.first().contains("could not be saved"));
        };
        BlockSentList();
        sendOne();
        // Told already: the switch says nothing more about it.
        QCOMPARE(SignInAs(window.get(), "other@velura.example", "secret"), QStringList{});
        QVERIFY(!report->isEnabled());
        SignInAs(window.get(), kLogin, "demo1234");
        QVERIFY(report->isEnabled());
        ClearSentFiles();
        Find<QTimer>(window.get(), "tmCheck")->start(1);
        QTRY_COMPARE(SentOnDisk(), 2);

        BlockSentList();
        sendOne();
        SignInAs(window.get(), "other@velura.example", "secret");
        ClearSentFiles();
        Find<QTimer>(window.get(), "tmCheck")->start(1);
        QTRY_COMPARE(SentOnDisk(), 3);
        QCOMPARE(SentOnDisk("other@velura.example"), 0);
        window.reset();
        SignIn();
        ClearSentFiles();
    }

    // A language chosen in the settings applies at once.
    void languageSwitch() {
        SignIn();
        auto window = ReadyWindow();
        {
            TModalAnswerer answerer;
            answerer.onDialog = [](QDialog* dialog) {
                auto* languages = Find<QComboBox>(dialog, "cmbLanguage");
                const int russian = languages->findData("Russian");
                languages->setCurrentIndex(russian);
                Q_EMIT languages->activated(russian);
                Find<QPushButton>(dialog, "btOk")->click();
            };
            window->OpenSettings();
        }
        QCOMPARE(Find<QLabel>(window.get(), "lbOne")->text(), QString::fromUtf8("одному"));
        QCOMPARE(Find<QPushButton>(window.get(), "btSend")->text(), QString::fromUtf8("Отправить"));
        Settings().sAppLng = "English";
        SelectLanguage(Settings().sAppLng);
    }

    void switchLiteProLite() {
        SignIn();
        QPointer<TwndMain> lite = new TwndMain;
        lite->show();
        SetMainWindow(lite);
        {
            TModalAnswerer answerer;
            answerer.onDialog = ChooseInterface(0);
            lite->OpenSettings();
        }
        QCOMPARE(Settings().iPro, 0u);
        QPointer<QWidget> pro = MainWindow();
        QVERIFY(pro && pro->objectName() == "frmMainPro");
        QVERIFY(pro->isVisible());
        QTRY_VERIFY(!lite); // closed for real and gone
        {
            TModalAnswerer answerer;
            answerer.onDialog = ChooseInterface(1);
            static_cast<TfrmMainPro*>(pro.data())->OpenSettings();
        }
        QCOMPARE(Settings().iPro, 1u);
        QWidget* again = MainWindow();
        QVERIFY(again && again->objectName() == "wndMain" && again->isVisible());
        delete again;
        delete pro;
        // A later start shows the interface now chosen.
        TSettings saved;
        saved.LoadSettings();
        QCOMPARE(saved.iPro, 1u);
    }

    // One sender history whichever windows were used: a name typed in the Pro
    // send view, then one sent from the Lite window after the switch, are
    // saved once, newest first, and both windows offer them when opened again.
    void senderHistoryAcrossWindows() {
        SignIn();
        Settings().bSavePhones = true;
        {
            const auto store = OpenSettingsStore(IsPortableMode());
            QVERIFY(WriteStringList(*store, "From", "From", true, {"Older"}));
            store->Flush();
        }
        const auto senders = [](QComboBox* box) {
            QStringList names;
            for (int i = 0; i < box->count(); ++i)
                names << box->itemText(i);
            return names;
        };
        auto* pro = new TfrmMainPro;
        pro->show();
        SetMainWindow(pro);
        TfrmSendSMS* send = nullptr;
        QTRY_VERIFY((send = pro->findChild<TfrmSendSMS*>()) && send->isVisible());
        Find<QComboBox>(send, "edtSmsFrom")->setEditText("ProShop");
        {
            TModalAnswerer answerer;
            answerer.onDialog = ChooseInterface(1);
            pro->OpenSettings();
        }
        auto* lite = qobject_cast<TwndMain*>(MainWindow());
        QVERIFY(lite);
        QTRY_VERIFY(Find<QComboBox>(lite, "cbListBooks")->findText("Friends (Online)") >= 0);
        QCOMPARE(senders(Find<QComboBox>(lite, "edFrom")), QStringList({"ProShop", "Older"}));
        {
            TModalAnswerer answerer;
            Compose(lite, ttOne, "380671112233", "Hello from Lite");
            Find<QComboBox>(lite, "edFrom")->setEditText("LiteShop");
            Send(lite);
            QTRY_COMPARE(answerer.boxes.size(), 1);
        }
        // The program's end: the window handed over to goes first.
        delete lite;
        delete pro;
        {
            const auto store = OpenSettingsStore(IsPortableMode());
            QStringList stored;
            QVERIFY(ReadStringList(*store, "From", "From", stored));
            QCOMPARE(stored, QStringList({"LiteShop", "ProShop", "Older"}));
        }
        {
            TwndMain again;
            QCOMPARE(Find<QComboBox>(&again, "edFrom")->currentText(), "LiteShop");
            QCOMPARE(senders(Find<QComboBox>(&again, "edFrom")),
                     QStringList({"LiteShop", "ProShop", "Older"}));
        }
        TfrmSendSMS view;
        QCOMPARE(Find<QComboBox>(&view, "edtSmsFrom")->currentText(), "LiteShop");
        QCOMPARE(senders(Find<QComboBox>(&view, "edtSmsFrom")),
                 QStringList({"LiteShop", "ProShop", "Older"}));
    }

    // A mailing sent from the Pro send view is the same mailing in the Lite
    // window: sending it there again asks first.
    void repeatAcrossWindows() {
        SignIn();
        auto* pro = new TfrmMainPro;
        pro->show();
        SetMainWindow(pro);
        TfrmSendSMS* send = nullptr;
        QTRY_VERIFY((send = pro->findChild<TfrmSendSMS*>()) && send->isVisible());
        Find<QComboBox>(send, "edtSmsFrom")->setEditText("Velura");
        Find<TMemo>(send, "mmMessage")->setPlainText("Hello from both");
        Find<TMemo>(send, "mmManualInput")->setPlainText("+380671112233");
        QTest::mouseClick(Find<QPushButton>(send, "btnSend"), Qt::LeftButton);
        TfrmCheckPrice* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = send->findChild<TfrmCheckPrice*>()) && !dialog->IsBusy(),
                                 10000);
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>(send, "lbSent")->isVisible(), 10000);
        {
            TModalAnswerer answerer;
            answerer.onDialog = ChooseInterface(1);
            pro->OpenSettings();
        }
        auto* lite = qobject_cast<TwndMain*>(MainWindow());
        QVERIFY(lite);
        {
            TModalAnswerer answerer(QMessageBox::No);
            Compose(lite, ttOne, "380671112233", "Hello from both");
            Send(lite);
            QTRY_COMPARE(answerer.boxes.size(), 1);
            QVERIFY2(answerer.boxes.first().startsWith("This mailing went out at "),
                     qPrintable(answerer.boxes.first()));
        }
        QCOMPARE(Requests("sendSmsGroup").size(), 1); // the Pro window's
        delete lite;
        delete pro;
    }

    // A number field marked wrong and flashed still greys out like the others
    // while the window is busy.
    void markedFieldGreysOut() {
        SignIn();
        auto window = ReadyWindow();
        auto* to = Find<QComboBox>(window.get(), "edTo");
        to->setEditText("12");
        QTRY_VERIFY(!to->property("veluraFlashing").toBool());
        QCOMPARE(to->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
        const QPalette style = QApplication::palette(to);
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Base})
            QCOMPARE(to->palette().color(QPalette::Disabled, role),
                     style.color(QPalette::Disabled, role));
    }

    // A letter no sender holds, typed into the empty field, leaves it empty
    // rather than filled with a remembered name.
    void senderTyping() {
        SignIn();
        auto window = ReadyWindow();
        auto* from = Find<QComboBox>(window.get(), "edFrom");
        from->addItems({"Velura", "Info"});
        from->setEditText({});
        QTest::sendKeyEvent(QTest::Click, from->lineEdit(), Qt::Key_unknown, u"М"_qs,
                            Qt::NoModifier);
        QCOMPARE(from->currentText(), "");
    }

    // A screen of two device pixels per pixel gets the window's icon drawn for
    // twice each common size, not a smaller picture scaled up.
    void iconAtTwiceThePixels_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 24, 32, 64, 128})
            QTest::addRow("%d", size) << size;
    }
    void iconAtTwiceThePixels() {
        QFETCH(int, size);
        SignIn();
        TwndMain window;
        const QIcon icon = window.windowIcon();
        const QSize twice(2 * size, 2 * size);
        QVERIFY(icon.availableSizes().contains(twice));
        const QPixmap pixmap = icon.pixmap(QSize(size, size), 2.0);
        QCOMPARE(pixmap.size(), twice);
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
    }

    // "--tray" keeps the window out of sight; without a tray (offscreen) it
    // waits minimized, never lost.
    void trayStart_data() {
        QTest::addColumn<bool>("tray");
        QTest::newRow("--tray") << true;
        QTest::newRow("plain") << false;
    }
    void trayStart() {
        QFETCH(bool, tray);
        SignIn();
        std::unique_ptr<QWidget> window(CreateMainWindow(1, tray));
        QCOMPARE(window->objectName(), "wndMain");
        const bool inSight = window->isVisible() && !window->isMinimized();
        QCOMPARE(inSight, !tray);
        if (tray && !QSystemTrayIcon::isSystemTrayAvailable())
            QVERIFY(window->isMinimized());
    }

    // Without a tray closing ends the program; the settings and the recipient
    // history are saved.
    // Ctrl+Q quits from any field, as the Pro window does, and the exit's
    // saves run: the sender typed is the history's first entry.
    void quitKey() {
        SignIn();
        auto* window = new TwndMain;
        window->show();
        QTRY_VERIFY(window->windowTitle().contains(u'['));
        Find<QComboBox>(window, "edFrom")->setEditText("QuitShop");
        QCOMPARE(RunUntilClosed([window] {
                     QTest::keyClick(Find<QWidget>(window, "edMsg"), Qt::Key_Q,
                                     Qt::ControlModifier);
                 }),
                 0);
        QVERIFY(!window->isVisible());
        delete window;
        const auto store = OpenSettingsStore(IsPortableMode());
        QStringList stored;
        QVERIFY(ReadStringList(*store, "From", "From", stored));
        QCOMPARE(stored.value(0), "QuitShop");
    }

    void closeWithoutTray() {
        SignIn();
        Settings().iPause = 17;
        auto* window = new TwndMain;
        window->show();
        QTRY_VERIFY(window->windowTitle().contains(u'['));
        // A sender in the drop-down and in the field is kept once.
        Find<QComboBox>(window, "edFrom")->addItem("Shop");
        Find<QComboBox>(window, "edFrom")->setEditText("Shop");
        Find<QComboBox>(window, "edTo")->setEditText("380671112233");
        QCOMPARE(RunUntilClosed([window] { window->close(); }), 0);
        delete window;
        {
            const auto store = OpenSettingsStore(IsPortableMode());
            QStringList stored;
            QVERIFY(ReadStringList(*store, "From", "From", stored));
            QCOMPARE(stored.value(0), "Shop");
            QCOMPARE(stored.count("Shop"), 1);
        }
        TSettings saved;
        saved.LoadSettings();
        QCOMPARE(saved.iPause, 17);
        Settings().iPause = 3;
        TwndMain next;
        auto* senders = Find<QComboBox>(&next, "edFrom");
        QCOMPARE(senders->currentText(), "Shop");
        QStringList names;
        for (int i = 0; i < senders->count(); ++i)
            names << senders->itemText(i);
        QCOMPARE(names.count("Shop"), 1);
        QCOMPARE(names.removeDuplicates(), 0);
        QCOMPARE(Find<QComboBox>(&next, "edTo")->itemText(0), "380671112233");
    }

    // A mistyped number is neither offered nor filled in at the next start:
    // only valid numbers are remembered.
    void typosNotRemembered() {
        SignIn();
        auto* window = new TwndMain;
        window->show();
        QTRY_VERIFY(window->windowTitle().contains(u'['));
        window->ChangeTo(ttGroup);
        Find<TMemo>(window, "edToGroup")->setPlainText("380-50-12\n12ab");
        window->ChangeTo(ttOne);
        Find<QComboBox>(window, "edTo")->insertItem(0, "380671112244");
        Find<QComboBox>(window, "edTo")->setEditText("38050ABC4567");
        QCOMPARE(RunUntilClosed([window] { window->close(); }), 0);
        delete window;
        TwndMain next;
        next.ChangeTo(ttOne);
        auto* to = Find<QComboBox>(&next, "edTo");
        QStringList offered;
        for (int i = 0; i < to->count(); ++i)
            offered << to->itemText(i);
        QVERIFY(offered.contains("380671112244"));
        for (const char* typo : {"38050ABC4567", "380-50-12", "12ab"})
            QVERIFY2(!offered.contains(typo), typo);
        QCOMPARE(to->currentText(), "380671112244");
    }

    // The window paints and its events go on while a slow keyring reads the
    // password; the account is asked with that password once it is read.
    void slowKeyringPasswordAfterPaint() {
        SignIn();
        const QString password = Settings().sPassword;
        TSlowKeyring keyring;
        {
            TwndMain window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            bool ticked = false;
            QTimer::singleShot(0, &window, [&ticked] { ticked = true; });
            QTRY_VERIFY(ticked);
            QVERIFY(Requests("getUserBalance").isEmpty());
            keyring.gate.release();
            QTRY_VERIFY(window.windowTitle().contains(u'['));
            QCOMPARE(Settings().sPassword, password);
        }
    }

    // Send pressed before a slow keyring has answered waits, busy, for the
    // password and goes out with it: the service takes the mailing.
    void sendBeforeKeyringAnswers() {
        SignIn();
        QFile::remove(SentListFilePath(kLogin));
        TSlowKeyring keyring;
        {
            TwndMain window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            TModalAnswerer answerer;
            Compose(&window, ttOne, "380671112233", "Sent while the keyring reads");
            QTest::mouseClick(Find<QPushButton>(&window, "btSend"), Qt::LeftButton);
            QTest::qWait(100);
            QVERIFY(window.IsBusy());
            QVERIFY(Find<QWidget>(&window, "prbProgress")->isVisible());
            QVERIFY(answerer.boxes.isEmpty());
            QVERIFY(Requests("sendSmsGroup").isEmpty());
            keyring.gate.release();
            QTRY_VERIFY_WITH_TIMEOUT(!window.IsBusy(), 10000);
            QCOMPARE(Requests("sendSmsGroup").size(), 1);
            QTRY_COMPARE(answerer.boxes.size(), 1);
            QVERIFY2(answerer.boxes.first().startsWith("Your message has been sent"),
                     qPrintable(answerer.boxes.first()));
        }
    }
};

QTEST_MAIN(TstWndMain)
#include "tst_wndmain.moc"
