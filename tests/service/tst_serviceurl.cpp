/*
 * Checks how ServiceUrl builds a service address from three process-wide sources: the configured
 * domain in Settings, the HostOverride text and the run domain. Each data row sets all three and a
 * TDomainUse mode, builds a fixed path and compares the whole URL string. An empty expected string
 * means the built QUrl prints as nothing. cleanup puts every source back after each row so no row
 * leaks into the next.
 */
#include "serviceurl.h"

#include "settings.h"
#include "startup.h"
#include "testhome.h"

#include <QTest>

class TstServiceUrl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first row touches Settings().
    void initTestCase() { UseScratchHome(); }

    // Runs after every row: the run domain and override are emptied, and the configured domain
    // gets the value a fresh TSettings holds.
    void cleanup() {
        SetRunDomain({});
        HostOverride.clear();
        Settings().sServiceDomain = TSettings().sServiceDomain;
    }

    // setting is the configured domain, hostFile the override text and run the run domain;
    // hostFileApplies picks the TDomainUse mode passed to ServiceUrl.
    void url_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("hostFile");
        QTest::addColumn<QString>("run");
        QTest::addColumn<bool>("hostFileApplies");
        QTest::addColumn<QString>("url");
        const QString path = "/sms/3.0/getUserBalance";
        QTest::newRow("setting") << "velura-sms.example"
                                 << ""
                                 << "" << true << "https://velura-sms.example" + path;
        // This row and the next differ only in the mode: under ConfiguredOnly the override is
        // ignored and the configured domain is used.
        QTest::newRow("host.txt where it applies") << "velura-sms.example"
                                                   << "api.test"
                                                   << "" << true << "https://api.test" + path;
        QTest::newRow("host.txt where it does not")
            << "velura-sms.example"
            << "api.test"
            << "" << false << "https://velura-sms.example" + path;
        // Even under ConfiguredOnly the run domain is taken over both others, and its numeric
        // loopback host gets http rather than https.
        QTest::newRow("run domain wins over host.txt")
            << "velura-sms.example"
            << "api.test"
            << "127.0.0.1:8765" << false << "http://127.0.0.1:8765" + path;
        // The host matches regardless of case and comes out lower-cased, with its port kept.
        QTest::newRow("localhost any case") << "LocalHost:9"
                                            << ""
                                            << "" << true << "http://localhost:9" + path;
        // A bare IPv6 loopback is put in brackets so the URL can hold it; with a port it is
        // already bracketed.
        QTest::newRow("ipv6 loopback bare") << "::1"
                                            << ""
                                            << "" << true << "http://[::1]" + path;
        QTest::newRow("ipv6 loopback with port") << "[::1]:8080"
                                                 << ""
                                                 << "" << true << "http://[::1]:8080" + path;
        // Only whole loopback hosts get http: a name that starts like a loopback address, or has
        // localhost as one label, stays https.
        QTest::newRow("other loopback-looking hosts stay https")
            << "127.0.0.1.example"
            << ""
            << "" << true << "https://127.0.0.1.example" + path;
        QTest::newRow("localhost as a sub-domain")
            << "localhost.example:80"
            << ""
            << "" << true << "https://localhost.example:80" + path;
        // A blank, a path, user info or an empty domain each give an empty URL string.
        QTest::newRow("blank in the domain") << "bad host"
                                             << ""
                                             << "" << true << "";
        QTest::newRow("path in the domain") << "example.com/x"
                                            << ""
                                            << "" << true << "";
        QTest::newRow("user in the domain") << "me@example.com"
                                            << ""
                                            << "" << true << "";
        QTest::newRow("empty domain") << ""
                                      << ""
                                      << "" << true << "";
    }
    void url() {
        QFETCH(QString, setting);
        QFETCH(QString, hostFile);
        QFETCH(QString, run);
        QFETCH(bool, hostFileApplies);
        QFETCH(QString, url);
        Settings().sServiceDomain = setting;
        HostOverride = hostFile;
        SetRunDomain(run);
        const QUrl built =
            ServiceUrl("/sms/3.0/getUserBalance",
                       hostFileApplies ? TDomainUse::HostFileApplies : TDomainUse::ConfiguredOnly);
        // The full string is compared, so the scheme, lower-casing, brackets and port all count.
        QCOMPARE(built.toString(), url);
    }
};

QTEST_GUILESS_MAIN(TstServiceUrl)
#include "tst_serviceurl.moc"
