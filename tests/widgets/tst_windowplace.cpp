// Windows open where and as large as the user left them, on a screen that
// still shows them; otherwise a main window takes most of the screen and a
// dialog keeps its own size.
#include "core/settingsstore.h"
#include "testhome.h"
#include "widgets/windowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

class TstWindowPlace : public QObject {
    Q_OBJECT

    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    static void Store(const QString& key, const QRect& place) {
        const auto store = OpenSettingsStore(IsPortableMode());
        store->WriteInteger(kMainSection, key + "Left", place.left());
        store->WriteInteger(kMainSection, key + "Top", place.top());
        store->WriteInteger(kMainSection, key + "Width", place.width());
        store->WriteInteger(kMainSection, key + "Height", place.height());
    }

private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void firstOpening_data() {
        QTest::addColumn<double>("share");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("expected"); // empty: 70% of the screen
        QTest::newRow("main window") << 0.7 << QSize(300, 200) << QSize();
        QTest::newRow("never below its minimum") << 0.7 << QSize(700, 700) << QSize(700, 700);
        QTest::newRow("dialog keeps its size") << 0.0 << QSize(100, 100) << QSize(400, 300);
    }
    void firstOpening() {
        QFETCH(double, share);
        QFETCH(QSize, minimum);
        QFETCH(QSize, expected);
        if (!expected.isValid())
            expected = QSize(qRound(Area().width() * share), qRound(Area().height() * share));
        QWidget window;
        window.setMinimumSize(minimum);
        window.resize(400, 300);
        KeepWindowPlace(&window, QTest::currentDataTag(), share);
        QCOMPARE(window.size(), expected);
        // Centred, give or take the pixel an odd size leaves.
        if (share > 0)
            QVERIFY(
                (QRect(window.pos(), window.size()).center() - Area().center()).manhattanLength() <=
                2);
    }

    // Closing stores the place; the next opening takes it back.
    void keptAcrossOpenings() {
        const QRect place(Area().left() + 40, Area().top() + 30, 450, 320);
        {
            QWidget window;
            KeepWindowPlace(&window, "Kept", 0.7);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.resize(place.size());
            window.move(place.topLeft());
            window.close();
        }
        QWidget again;
        KeepWindowPlace(&again, "Kept", 0.7);
        QCOMPARE(QRect(again.pos(), again.size()), place);
    }

    // A place no screen shows any more (a monitor since unplugged), or one
    // of which only a sliver shows, is not taken back.
    void placeOffEveryScreen_data() {
        QTest::addColumn<QRect>("saved");
        QTest::newRow("far right") << QRect(Area().right() + 500, 100, 400, 300);
        QTest::newRow("title bar above the screen") << QRect(100, Area().top() - 400, 400, 300);
        QTest::newRow("a sliver at the edge") << QRect(Area().right() - 10, 100, 400, 300);
    }
    void placeOffEveryScreen() {
        QFETCH(QRect, saved);
        Store(QTest::currentDataTag(), saved);
        QWidget window;
        KeepWindowPlace(&window, QTest::currentDataTag(), 0.7);
        QVERIFY(Area().contains(QRect(window.pos(), window.size())));
    }
};

QTEST_MAIN(TstWindowPlace)
#include "tst_windowplace.moc"
