// The program's icon in a process of its own: the check that no image plugin
// is loaded needs one where nothing else has drawn yet.
#include "shell/maintray.h"

#include <QFile>
#include <QIcon>
#include <QTest>

class TstProgramIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every size, also greyed, is read as PNG outright: none of it loads the
    // image plugins (each a library kept in memory).
    void sizesWithoutImagePlugins() {
        const QIcon icon = ProgramIcon();
        QCOMPARE(icon.availableSizes().size(), 8);
        for (const QSize& size : icon.availableSizes()) {
            QCOMPARE(icon.pixmap(size).size(), size);
            QCOMPARE(icon.pixmap(size, QIcon::Disabled).size(), size);
        }
        // Between two sizes: the next larger one, scaled down.
        QCOMPARE(icon.pixmap(QSize(20, 20)).size(), QSize(20, 20));
        // Past the largest: that one, never scaled up.
        QCOMPARE(icon.pixmap(QSize(512, 512)).size(), QSize(256, 256));
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("/imageformats/"));
    }
};

QTEST_MAIN(TstProgramIcon)
#include "tst_programicon.moc"
