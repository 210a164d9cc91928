// One mailing's cost, followed through every place that shows it: the price
// check, the send result, the statistics list and its export, the Lite
// report and the Lite window's price question and result. It reads the same
// everywhere: same amount, same decimals, same currency sign.
#include "awaitcall.h"
#include "core/accountstate.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "fileformats/phonelistio.h"
#include "messaging/literules.h"
#include "messaging/views/checkprice.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendsms.h"
#include "sandboxfixture.h"
#include "service/actions/api3_checkcampaignpricegroup.h"
#include "service/actions/api3_checkcampaignpricegroupext.h"
#include "service/actions/api3_getcampaigndeliverystatsgroup.h"
#include "service/decoders.h"
#include "service/money.h"
#include "service/sendtypes.h"
#include "statistics/reportwindow.h"
#include "statistics/sentlist.h"
#include "statistics/statisticsview.h"
#include "testhome.h"
#include "widgets/checkgrid.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kLogin = "demo@velura.example";
const QString kPassword = "demo1234";
// One number only, so every cost compared below is the cost of a single recipient and the same
// amount must appear in each place.
const QString kPhone = "380671234567";
// Three parts to one number: a price with three decimals.
const QString kMessage = "Cost walk " + QString(390, u'x');

// The sign-in used to question the service directly through AskAction, apart from any window, for
// the Lite report and the Lite price checks.
TServiceSession Session() {
    return {kLogin, kPassword};
}

// Stops the whole run with qFatal instead of returning null, so a renamed control fails at the
// lookup and not later on a null pointer.
template <typename T> T* Find(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

} // namespace

class TstCostWalk : public QObject {
    Q_OBJECT
    TSandboxServer m_server;
    // Holds the CSV export; the folder and its files go when the test object is destroyed.
    QTemporaryDir m_dir;
    // Made only after the demo service is started, and kept for the whole run.
    std::unique_ptr<TSendTypeListOwner> m_sendTypes;

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        QVERIFY(m_dir.isValid());
        START_DEMO_SERVICE_IN_ENGLISH(m_server);
        m_sendTypes = std::make_unique<TSendTypeListOwner>();
        Account().SetBalance(1000);
    }

    // The price read from the Pro price check is the reference every later place is compared
    // against, so the steps must run in this order: each later one needs the mailing already sent.
    void oneMailing() {
        // The price check and the send result (Pro).
        TfrmSendSMS send;
        send.m_strLogin = kLogin;
        send.m_strPassword = kPassword;
        send.show();
        send.Start();
        Find<QComboBox>(&send, "edtSmsFrom")->setEditText("Shop");
        Find<TMemo>(&send, "mmMessage")->setPlainText(kMessage);
        Find<TMemo>(&send, "mmManualInput")->setPlainText(kPhone);
        QTest::mouseClick(Find<QPushButton>(&send, "btnSend"), Qt::LeftButton);
        TfrmCheckPrice* dialog = nullptr;
        // The check dialog is created after the click, so QTRY polls until it appears, then waits
        // for its price request to finish.
        QTRY_VERIFY((dialog = send.findChild<TfrmCheckPrice*>()) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->IsBusy(), 10000);
        const QString price = Find<QLabel>(dialog, "lblPriceValue")->text();
        // The service's text carries three decimals; FormatPrice turns it into the shown form,
        // whose currency sign follows the amount.
        QCOMPARE(price, FormatPrice("0.063 USD"));
        QVERIFY(price.endsWith(" $"));
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSend"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(send.findChild<QMessageBox*>("msgSent"), 10000);
        auto* result = send.findChild<QMessageBox*>("msgSent");
        QVERIFY2(result->text().endsWith(" " + price + "."), qPrintable(result->text()));
        result->close();

        // The statistics list and its export.
        TfrmStatistics statistics;
        statistics.m_strLogin = kLogin;
        statistics.m_strPassword = kPassword;
        statistics.show();
        // The spy is made before Start so a list that loads at once is not missed.
        QSignalSpy loaded(&statistics, &TfrmStatistics::listLoaded);
        Account().Changed(TAccount::TData::Statistics);
        statistics.Start();
        QVERIFY(loaded.wait(20000));
        // The row is found by the message text, then mapped through rowOf because the grid's row
        // order need not match the list's; column 6 holds the cost.
        const int record = int(statistics.lstStatistics.Body.indexOf(kMessage));
        QVERIFY(record >= 0);
        const TCheckGridModel* model = Find<TCheckGrid>(&statistics, "vstStatistics")->gridModel();
        QCOMPARE(model->index(model->rowOf(record), 6).data().toString(), price);
        // Also made before the export starts, for the same reason.
        QSignalSpy exported(&statistics, &TfrmStatistics::exportFinished);
        const QString csv = m_dir.filePath("list.csv");
        statistics.SaveTo(TListKind::Csv, csv);
        QVERIFY(exported.wait(20000));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bool found = false;
        // Cells are split on ';', with trimmed removing any '\r'; cell 1 is the text and cell 6
        // the cost, and every matching line must carry the same price.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QStringList cells = QString::fromUtf8(line).trimmed().split(u';');
            if (cells.value(1) == kMessage) {
                QCOMPARE(cells.value(6), price);
                found = true;
            }
        }
        QVERIFY(found);

        // The Lite report of its one message.
        TLstStatistics2 records;
        // Asks the service for the delivery stats of this one campaign ID; one number sent means
        // exactly one record.
        QVERIFY(
            ParseDeliveryStats(AskAction(Session(), GetCampaignDeliveryStatsGroupAction(
                                                        {statistics.lstStatistics.ID.at(record)}))
                                   .toUtf8(),
                               records)
                .ok);
        QCOMPARE(records.Count(), 1);
        TListSMSID sent;
        const int item = sent.List_Add(records.ID.first());
        sent.List_SetStatus(item, "SENT");
        // With the list's own price set to "0", a column 5 equal to price can only come from the
        // service's reload.
        sent.List_SetPrice(item, "0");
        TwndReport report(&sent);
        report.strLogin = kLogin;
        report.strPassword = kPassword;
        report.saveList = [] { return TwndReport::TListWrite(); };
        report.show();
        // The reload runs in the background; IsRefreshing turns false once it is done.
        report.callThreadReLoadList();
        QTRY_VERIFY_WITH_TIMEOUT(!report.IsRefreshing(), 10000);
        QCOMPARE(Find<TCheckGrid>(&report, "gridState")->model()->index(0, 5).data().toString(),
                 price);

        // The Lite window's price question and result take the service's text.
        const TAnswer quote = ParseCampaignPrice(AskAction(
            Session(), CheckCampaignPriceGroupAction("Shop", kMessage, QStringList{kPhone}, {})));
        // LiteCostText puts the raw service text into the sentence the Lite window shows, which
        // must end with the same formatted price.
        QVERIFY(quote.ok);
        QCOMPARE(FormatPrice(quote.text), price);
        QVERIFY(LiteCostText(quote.text).endsWith(" " + price + "."));
        // The detailed quote gives amount and currency apart; FormatCost must join them into the
        // very same text.
        TOperatorsList detailed;
        QVERIFY(ParseCampaignPriceExt(
                    AskAction(Session(), CheckCampaignPriceGroupExtAction(
                                             "Shop", kMessage, QStringList{kPhone}, {}, {}, "en")),
                    detailed)
                    .ok);
        QCOMPARE(FormatCost(detailed.Price, detailed.Currency), price);
    }
};

// QTEST_MAIN gives the test a full application object, needed because the windows are shown.
QTEST_MAIN(TstCostWalk)
#include "tst_costwalk.moc"
