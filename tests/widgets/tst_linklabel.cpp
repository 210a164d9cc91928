// Links open in the browser; when none opens the user is told, and a login
// link's one-time code is neither shown nor printed.
#include "testhome.h"
#include "widgets/linklabel.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

QStringList g_printed;

void Capture(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_printed << text;
}

} // namespace

class TstLinkLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    // The offscreen platform has no browser, as a desktop without one.
    void noBrowserIsSaid_data() {
        QTest::addColumn<bool>("secret");
        QTest::newRow("web page") << false;
        QTest::newRow("login link") << true;
    }
    void noBrowserIsSaid() {
        QFETCH(bool, secret);
        const QString url = "https://sms.example.com/members/login.php?code=ONE-TIME-CODE";
        TLinkLabel link("Add funds");
        link.setUrl(url, secret);
        link.show();
        QStringList shown;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                box->accept();
            }
        });
        watcher.start(20);
        g_printed.clear();
        const QtMessageHandler previous = qInstallMessageHandler(Capture);
        QTest::mouseClick(&link, Qt::LeftButton);
        qInstallMessageHandler(previous);

        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].startsWith("No web browser could be opened."));
        QCOMPARE(shown[0].contains("ONE-TIME-CODE"), !secret);
        QVERIFY(!g_printed.join(u'\n').contains("ONE-TIME-CODE"));
    }
};

QTEST_MAIN(TstLinkLabel)
#include "tst_linklabel.moc"
