// Modules loaded on first use: found beside the executable, loaded once, and a
// missing or mismatched one is a message, never a crash.
#include "core/keyringmodule.h"
#include "core/plugins.h"
#include "fileformats/spreadsheetmodule.h"
#include "service/transportmodule.h"
#include "statistics/chartpane.h"

#include <QTest>

#include <thread>
#include <vector>

class TstPlugins : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingModuleIsAnError() {
        QString error;
        QVERIFY(LoadPlugin("velura-absent", 1, &error) == nullptr);
        QVERIFY2(error.contains(QStringLiteral("velura-absent")), qPrintable(error));
        // Asked again, it answers the same without another try.
        QString again;
        QVERIFY(LoadPlugin("velura-absent", 1, &again) == nullptr);
        QCOMPARE(again, error);
        QCOMPARE(PluginMissingText(QStringLiteral("Chart support"), error),
                 QStringLiteral("Chart support is not installed (%1).").arg(error));
    }

    void otherVersionIsRefused() {
        QString error;
        QVERIFY(LoadPlugin(TChartsPlugin::kPlugin, TChartsPlugin::kVersion + 1, &error) == nullptr);
        QVERIFY2(error.contains(QStringLiteral("does not fit")), qPrintable(error));
    }

    // Loaded once for every thread that asks first (before any other test
    // loads this module).
    void oneTableForAllThreads() {
        std::vector<const void*> tables(4);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < tables.size(); ++i)
            threads.emplace_back([&tables, i] { tables[i] = LoadPluginTable<TChartsPlugin>(); });
        for (std::thread& thread : threads)
            thread.join();
        QVERIFY(tables.front() != nullptr);
        for (const void* table : tables)
            QCOMPARE(table, tables.front());
        QCOMPARE(static_cast<const void*>(LoadPluginTable<TChartsPlugin>()), tables.front());
    }

    // Each module is built where the program looks and offers its table: an
    // unresolved symbol or a stale copy would show here, not in a user's hands.
    void everyModuleLoads_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("version");
        QTest::newRow("charts") << QByteArray(TChartsPlugin::kPlugin) << TChartsPlugin::kVersion;
        QTest::newRow("spreadsheets")
            << QByteArray(TSpreadsheetsPlugin::kPlugin) << TSpreadsheetsPlugin::kVersion;
        QTest::newRow("keyring") << QByteArray(TKeyringPlugin::kPlugin) << TKeyringPlugin::kVersion;
        QTest::newRow("network") << QByteArray(TTransportPlugin::kPlugin)
                                 << TTransportPlugin::kVersion;
    }

    void everyModuleLoads() {
        QFETCH(QByteArray, name);
        QFETCH(int, version);
        QString error;
        QVERIFY2(LoadPlugin(name.constData(), version, &error) != nullptr, qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TstPlugins)
#include "tst_plugins.moc"
