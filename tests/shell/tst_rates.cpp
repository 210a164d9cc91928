// The rates view against the sandbox service.
#include "core/countrycodes.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "sandboxfixture.h"
#include "shell/rates.h"
#include "testhome.h"
#include "widgets/linklabel.h"

#include <QAbstractItemView>
#include <QCollator>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUrlQuery>

namespace {

// Looks a control up by object name among all descendants; qFatal ends the whole test run when it
// is missing, so a renamed control stops the run at once instead of handing a null pointer to the
// checks that follow.
template <typename T> T* Find(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

// Collects the item texts in the order the box shows them, so a whole list can be compared with an
// expected QStringList in one QCOMPARE.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The target path inside a login link.
QString LinkTarget(const QString& url) {
    // Decodes the "code" query item fully, then from base64, and keeps everything from the third
    // colon-separated field on: a decoded "x:y:sms/billing?sum=10.50" gives
    // "sms/billing?sum=10.50", with any later colons included.
    const QString code = QUrlQuery(QUrl(url)).queryItemValue("code", QUrl::FullyDecoded);
    return Base64DecodeText(code).section(u':', 2);
}

// Formats an amount the way the view shows money: system locale, no group separators, fixed
// decimals, then " $". In a locale with a decimal point, Money(10.5) gives "10.50 $" and
// Money(0.021, 3) gives "0.021 $".
QString Money(double amount, int decimals = 2) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(amount, 'f', decimals) + QStringLiteral(" $");
}

} // namespace

// Each test builds its own view against the one sandbox server started in initTestCase; init
// clears injected errors and the language between tests.
class TstRates : public QObject {
    Q_OBJECT
    TSandboxServer m_server;

    // A started view with its country list built.
    std::unique_ptr<TfrmRates> StartedView() {
        // The login and password go in before Start: a view without them starts nothing, as
        // withoutAccountNothingStarts checks.
        auto view = std::make_unique<TfrmRates>();
        view->m_strLogin = "demo@velura.example";
        view->m_strPassword = "demo1234";
        view->show();
        view->Start();
        return view;
    }

private Q_SLOTS:
    // The country list read here is the one the expectations are built from; an empty one would
    // leave the list checks with nothing to compare.
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SERVICE_IN_ENGLISH(m_server);
        QVERIFY(!ReadCountryCodes().isEmpty());
    }

    // Errors injected by one test, such as the one in priceForManyOffersFunds, must not reach the
    // next; the language goes back to English because countryListByLanguage changes it.
    void init() {
        m_server.ClearFaults();
        Settings().sAppLng = "English";
    }

    // The list follows the language; the detected country (UA) is chosen and
    // the price of one message shown at once, without "Add funds".
    void countryListByLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English: English names") << "English";
        // The capital spelling is matched exactly by the collator choice below; Ukrainian shows
        // the Russian names but sorts them with Ukrainian rules.
        QTest::newRow("Russian: Russian names") << "RUSSIAN";
        QTest::newRow("Ukrainian: Russian names") << "Ukrainian";
    }
    void countryListByLanguage() {
        QFETCH(QString, language);
        Settings().sAppLng = language;
        QList<TCountryRow> rows = ReadCountryCodes();
        QStringList expected;
        QString own;
        for (const TCountryRow& row : rows) {
            // English takes the plain name; other languages take nameRu and fall back to the plain
            // name where a row has none.
            const QString name =
                language == "English" || row.nameRu.isEmpty() ? row.name : row.nameRu;
            expected << name;
            // The name the UA row shows in this language, which the view must have selected.
            if (row.code == "UA")
                own = name;
        }
        // In the order of the interface language, whatever the file's order.
        QCollator collator(QLocale(language == "English"   ? QLocale::English
                                   : language == "RUSSIAN" ? QLocale::Russian
                                                           : QLocale::Ukrainian));
        // stable_sort keeps the file order for names the collator calls equal, so ties do not make
        // the expectation vary.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const QString& a, const QString& b) { return collator(a, b); });
        // Proves the collator sorts by letters, not code points: by code point "Albania" comes
        // first since 'A' is below 'Å', while English collation reads "Åland" like "Aland" and
        // puts it ahead, 'a' preceding 'b' at the third letter.
        if (language == "English")
            QVERIFY(expected.indexOf("Åland Islands") < expected.indexOf("Albania"));

        const auto view = StartedView();
        auto* total = Find<QLabel>(view.get(), "lblTotalCost");
        // While the list loads, the progress bar shows and the calculator is disabled; the checks
        // after the price appears show both switched back.
        QVERIFY(Find<QWidget>(view.get(), "prbProgress")->isVisible());
        QVERIFY(!Find<QWidget>(view.get(), "grbCalculator")->isEnabled());
        // Waits for the price of one message, shown with three decimals.
        QTRY_COMPARE(total->text(), "Total cost: <b>" + Money(0.021, 3) + "</b>");
        QCOMPARE(Items(Find<QComboBox>(view.get(), "edtCountries")), expected);
        QCOMPARE(Find<QComboBox>(view.get(), "edtCountries")->currentText(), own);
        QVERIFY(!Find<QLabel>(view.get(), "lblReturnFunds")->isVisible());
        QVERIFY(Find<QWidget>(view.get(), "grbCalculator")->isEnabled());
        QVERIFY(!Find<QWidget>(view.get(), "prbProgress")->isVisible());

        // The list opens with 15 rows, not over the whole screen.
        auto* countries = Find<QComboBox>(view.get(), "edtCountries");
        // The popup must be open for its list to have its final height.
        countries->showPopup();
        const int rowHeight = countries->view()->sizeHintForRow(0);
        QVERIFY(countries->view()->isVisible());
        // Fifteen rows give or take the frame: anything between 14 and 16 row heights passes.
        QVERIFY2(countries->view()->height() <= 16 * rowHeight,
                 qPrintable(QString::number(countries->view()->height())));
        QVERIFY(countries->view()->height() >= 14 * rowHeight);
        countries->hidePopup();
    }

    void priceForManyOffersFunds() {
        const auto view = StartedView();
        auto* total = Find<QLabel>(view.get(), "lblTotalCost");
        // Waits for the first price so the click below starts from a finished calculation.
        QTRY_VERIFY(total->text().contains("<b>"));
        Find<QSpinBox>(view.get(), "edtSmsCount")->setValue(500);
        Find<QPushButton>(view.get(), "btnCalculate")->click();
        // The total is cleared as soon as the button is clicked, before the answer arrives.
        QCOMPARE(total->text(), "Total cost:");
        auto* funds = Find<TLinkLabel>(view.get(), "lblReturnFunds");
        QTRY_VERIFY(funds->isVisible());
        // 500 messages cost 10.5, shown with two decimals, and the funds link asks for the same
        // sum written with a point.
        QCOMPARE(total->text(), "Total cost: <b>" + Money(10.5) + "</b>");
        QCOMPARE(LinkTarget(funds->url()), "sms/billing?sum=10.50");

        // A failed calculation shows "error" and takes the offer back.
        TFault fault;
        // An injected error with code 212 on the price request: the next calculation must show
        // "error" and hide the offer again.
        fault.kind = TFaultKind::Error;
        fault.code = 212;
        m_server.InjectFault("getpricebycountrycode", fault);
        Find<QPushButton>(view.get(), "btnCalculate")->click();
        QTRY_COMPARE(total->text(), "Total cost: <b>error</b>");
        QVERIFY(!funds->isVisible());
    }

    // Opening the view again keeps the choice and does not rebuild the list.
    void startAgainKeepsChoice() {
        const auto view = StartedView();
        auto* countries = Find<QComboBox>(view.get(), "edtCountries");
        auto* total = Find<QLabel>(view.get(), "lblTotalCost");
        QTRY_VERIFY(total->text().contains("<b>"));
        // The count and Poland's index are kept to prove the second Start neither rebuilds nor
        // reselects the list.
        const int count = countries->count();
        const int poland = countries->findText("Poland");
        QVERIFY(poland >= 0);
        countries->setCurrentIndex(poland);
        Find<QSpinBox>(view.get(), "edtSmsCount")->setValue(42);
        Find<QPushButton>(view.get(), "btnCalculate")->click();
        QTRY_VERIFY(total->text().contains("<b>"));
        const QString shown = total->text();

        // Start runs again while the view is hidden, as when it is opened a second time; the
        // progress bar staying hidden shows no new load began.
        view->hide();
        view->Start();
        view->show();
        QVERIFY(!Find<QWidget>(view.get(), "prbProgress")->isVisible());
        QCOMPARE(countries->count(), count);
        QCOMPARE(countries->currentIndex(), poland);
        QCOMPARE(Find<QSpinBox>(view.get(), "edtSmsCount")->value(), 42);
        QCOMPARE(total->text(), shown);
        // The funds offer from the last calculation stays as well.
        QVERIFY(Find<QLabel>(view.get(), "lblReturnFunds")->isVisible());
    }

    void withoutAccountNothingStarts() {
        // No login or password is set, so Start must not begin loading: no progress bar and an
        // empty country list.
        TfrmRates view;
        view.show();
        view.Start();
        QVERIFY(!Find<QWidget>(&view, "prbProgress")->isVisible());
        QCOMPARE(Find<QComboBox>(&view, "edtCountries")->count(), 0);
    }
};

QTEST_MAIN(TstRates)
#include "tst_rates.moc"
