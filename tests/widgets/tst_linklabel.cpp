// Links open in the browser; when none opens the user is told, and a login
// link's one-time code is neither shown nor printed. A link looks and sizes as
// a plain label with its font and colours, without the text document Qt gives
// a label that takes focus.
#include "testhome.h"
#include "widgets/linklabel.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

namespace {

// Every message text logged while Capture is installed; cleared before each click.
QStringList g_printed;

// Message handler that keeps texts instead of printing them, so the test can check that nothing
// logged contains the code.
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
        // Passed as setUrl's second argument; true marks a login link whose code must stay hidden.
        QTest::addColumn<bool>("secret");
        QTest::newRow("web page") << false;
        QTest::newRow("login link") << true;
    }
    void noBrowserIsSaid() {
        QFETCH(bool, secret);
        // The code in the query string is the part that must appear only when secret is false.
        const QString url = "https://sms.example.com/members/login.php?code=ONE-TIME-CODE";
        TLinkLabel link("Add funds");
        link.setUrl(url, secret);
        link.show();
        QStringList shown;
        // If the box is shown modally during the click, this timer fires every 20 ms inside the
        // box's event loop, records its text and accepts it, so the click can return.
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                box->accept();
            }
        });
        watcher.start(20);
        g_printed.clear();
        // Installed only around the click, then the previous handler is put back.
        const QtMessageHandler previous = qInstallMessageHandler(Capture);
        QTest::mouseClick(&link, Qt::LeftButton);
        qInstallMessageHandler(previous);

        // Exactly one box is expected per click.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].startsWith("No web browser could be opened."));
        // The full URL appears in the box's text only for a link that is not secret.
        QCOMPARE(shown[0].contains("ONE-TIME-CODE"), !secret);
        // Nothing printed may contain the code, whether or not the link is secret.
        QVERIFY(!g_printed.join(u'\n').contains("ONE-TIME-CODE"));
    }

    void looksAsAPlainLabel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("indent");
        QTest::addColumn<bool>("framed");
        QTest::addColumn<bool>("wrap");
        // ownText is true where TLinkLabel draws itself and must match a QLabel pixel for pixel.
        // It is false for wrapped, rich and multi-line text, where QLabel's own drawing is used.
        QTest::addColumn<bool>("ownText");
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        QTest::newRow("plain") << "Add funds" << left << 0 << -1 << false << false << true;
        QTest::newRow("right, margin") << "Clear list" << int(Qt::AlignRight | Qt::AlignBottom) << 3
                                       << -1 << false << false << true;
        QTest::newRow("centred, indent")
            << "More Info" << int(Qt::AlignCenter) << 0 << 7 << false << false << true;
        QTest::newRow("framed") << "Save chart" << left << 1 << -1 << true << false << true;
        QTest::newRow("right to left") << "שלום עולם" << left << 0 << -1 << false << false << true;
        QTest::newRow("ampersand") << "Rates & fees" << left << 0 << -1 << false << false << true;
        QTest::newRow("wrapped") << "Why is this number refused by the service today?" << left << 0
                                 << -1 << false << true << false;
        QTest::newRow("rich") << "<b>Total</b> cost" << left << 0 << -1 << false << false << false;
        QTest::newRow("two lines")
            << "Error:\nnot sent" << left << 0 << -1 << false << false << false;
    }
    void looksAsAPlainLabel() {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(int, margin);
        QFETCH(int, indent);
        QFETCH(bool, framed);
        QFETCH(bool, wrap);
        QFETCH(bool, ownText);
        TLinkLabel link(text);
        QLabel plain(text);
        // Both labels get identical alignment, margin, indent, frame and wrapping, so only their
        // drawing differs.
        for (QLabel* label : {static_cast<QLabel*>(&link), &plain}) {
            label->setAlignment(Qt::Alignment(alignment));
            label->setMargin(margin);
            label->setIndent(indent);
            label->setFrameStyle(framed ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
            label->setWordWrap(wrap);
        }
        // The plain label takes the link's font and palette, so any difference in the grab comes
        // from drawing, not from colours or font.
        plain.setFont(link.font());
        plain.setPalette(link.palette());
        // The extra 23 by 9 px gives alignment, margin and indent room to move the text; both
        // labels get the same size.
        const QSize size = link.sizeHint() + QSize(23, 9);
        link.resize(size);
        plain.resize(size);
        const QImage drawn = link.grab().toImage();
        // Only what QLabel itself draws needs the document laid out; there
        // Qt sizes a label with focus otherwise.
        const auto* document = link.findChild<QTextDocument*>();
        // A laid-out document must exist exactly for the rows QLabel draws itself.
        QCOMPARE(document && document->firstBlock().layout()->lineCount() > 0, !ownText);
        // Those rows are drawn by QLabel, so there is nothing to compare against the plain label.
        if (!ownText)
            return;
        QCOMPARE(link.sizeHint(), plain.sizeHint());
        QCOMPARE(link.minimumSizeHint(), plain.minimumSizeHint());
        // Pixel-for-pixel comparison at the same size.
        QCOMPARE(drawn, plain.grab().toImage());
    }
};

QTEST_MAIN(TstLinkLabel)
#include "tst_linklabel.moc"
