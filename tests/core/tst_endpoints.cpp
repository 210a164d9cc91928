/*
 * Checks the service address rules as data-driven tests: which URL a request goes to, which
 * domains count as loopback, whether an address is set at all, and how a typed domain is
 * normalized. Before each row, the URL and address tests write three inputs: the stored domain in
 * Settings, the domain for this run and HostOverride. Every row sets all three, so nothing carries
 * over from an earlier row. initTestCase calls UseScratchHome before any row writes to Settings.
 */
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/startup.h"
#include "testhome.h"

#include <QTest>

class TstEndpoints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void urls_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("forRun");
        QTest::addColumn<QString>("hostTxt");
        QTest::addColumn<bool>("applyOverride");
        QTest::addColumn<QString>("url");
        // Columns are stored domain, run domain, host.txt text, whether host.txt may apply, and
        // the expected URL; here a non-loopback host gets https.
        QTest::newRow("setting, https")
            << "sms.example.com"
            << ""
            << "" << true << "https://sms.example.com/sms/3.0/getUserBalance";
        // A run domain overrides the stored one, and as a loopback address it is reached over
        // plain http.
        QTest::newRow("run domain wins")
            << "sms.example.com"
            << "127.0.0.1:8765"
            << "" << true << "http://127.0.0.1:8765/sms/3.0/getUserBalance";
        // The host.txt value replaces the host, port included, and keeps https since it is not
        // loopback.
        QTest::newRow("host.txt replaces")
            << "sms.example.com"
            << ""
            << "other.example:444" << true << "https://other.example:444/sms/3.0/getUserBalance";
        // With applyOverride false the host.txt value is ignored and the stored domain stays.
        QTest::newRow("host.txt not applied")
            << "sms.example.com"
            << ""
            << "other.example" << false << "https://sms.example.com/sms/3.0/getUserBalance";
        QTest::newRow("localhost plain")
            << "localhost:9"
            << ""
            << "" << true << "http://localhost:9/sms/3.0/getUserBalance";
        QTest::newRow("ipv6 loopback") << "[::1]:9"
                                       << ""
                                       << "" << true << "http://[::1]:9/sms/3.0/getUserBalance";
        QTest::newRow("look-alike is not loopback")
            << "127.0.0.1.example.com"
            << ""
            << "" << true << "https://127.0.0.1.example.com/sms/3.0/getUserBalance";
    }
    // Plain HTTP goes only to this computer: every spelling of a loopback
    // address the URL parser reads as one, and nothing that merely looks alike.
    void loopback_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("loopback");
        const QList<std::pair<const char*, bool>> cases = {
            {"127.0.0.1", true},
            {"127.0.0.1:8080", true},
            {" 127.0.0.1 ", true},
            {"127.255.255.255", true},
            {"127.1", true},
            {"0x7f.1", true},
            {"0x7f000001", true},
            {"2130706433", true},
            {"0177.0.0.1", true},
            {"127.00.0.1", true},
            {"127.0.0", true},
            {"user@127.0.0.1", true},
            {"localhost", true},
            {"LOCALHOST:80", true},
            {"[::1]", true},
            {"[::1]:9", true},
            {"[0:0:0:0:0:0:0:1]", true},
            {"[::1%25lo]", true},
            {"[::ffff:127.0.0.1]", true},
            {"[::ffff:7f00:1]", true},
            {"128.0.0.1", false},
            {"126.0.0.1", false},
            {"0.0.0.0", false},
            {"127", false},
            {"127.0.0.256", false},
            {"127.0.0.1.", false},
            {"127.0.0.1%2e", false},
            {"::1", false},
            {"[::]", false},
            {"[::2]", false},
            {"[::127.0.0.1]", false},
            {"[::ffff:128.0.0.1]", false},
            {"[::ffff:0:127.0.0.1]", false},
            {"[64:ff9b::127.0.0.1]", false},
            {"[fe80::1%25lo]", false},
            {"localhost.", false},
            {"localhost.evil.com", false},
            {"127.0.0.1.example.com", false},
            {"xn--localhost", false},
            {"", false},
        };
        // Data rows need a non-empty name, so the empty domain is named "empty".
        for (const auto& [domain, loopback] : cases)
            QTest::newRow(*domain ? domain : "empty") << QString::fromUtf8(domain) << loopback;
    }
    void loopback() {
        QFETCH(QString, domain);
        QFETCH(bool, loopback);
        QCOMPARE(IsLoopbackDomain(domain), loopback);
    }

    void urls() {
        QFETCH(QString, setting);
        QFETCH(QString, forRun);
        QFETCH(QString, hostTxt);
        QFETCH(bool, applyOverride);
        QFETCH(QString, url);
        Settings().sServiceDomain = setting;
        SetServiceDomainForRun(forRun);
        HostOverride = hostTxt;
        // Only the host part of the URL varies across rows; the path is always
        // "/sms/3.0/getUserBalance".
        QCOMPARE(ServiceUrl("/sms/3.0/getUserBalance", applyOverride).toString(), url);
    }

    void addressSet_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("forRun");
        QTest::addColumn<QString>("hostTxt");
        QTest::addColumn<bool>("set");
        // The domain "velura-sms.example", in any case and with blanks around it, counts as no
        // address, like an empty setting.
        QTest::newRow("placeholder") << "velura-sms.example"
                                     << ""
                                     << "" << false;
        QTest::newRow("placeholder, other case") << " Velura-SMS.example "
                                                 << ""
                                                 << "" << false;
        QTest::newRow("empty") << ""
                               << ""
                               << "" << false;
        QTest::newRow("real domain") << "sms.example.com"
                                     << ""
                                     << "" << true;
        QTest::newRow("run domain") << "velura-sms.example"
                                    << "127.0.0.1:9"
                                    << "" << true;
        // The key request never follows "host.txt": alone it logs nobody in.
        QTest::newRow("host.txt alone") << "velura-sms.example"
                                        << ""
                                        << "sms.example.com" << false;
        // host.txt counts only once a real domain is stored.
        QTest::newRow("host.txt and a domain") << "sms.example.com"
                                               << ""
                                               << "other.example" << true;
    }
    void addressSet() {
        QFETCH(QString, setting);
        QFETCH(QString, forRun);
        QFETCH(QString, hostTxt);
        QFETCH(bool, set);
        Settings().sServiceDomain = setting;
        SetServiceDomainForRun(forRun);
        HostOverride = hostTxt;
        QCOMPARE(ServiceAddressSet(), set);
    }

    void normalize_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("domain");
        // Surrounding blanks are trimmed and a pasted https address is cut down to its host; a
        // path, a user part, an inner blank or a non-numeric port empty the result.
        QTest::newRow("plain") << " sms.example.com "
                               << "sms.example.com";
        QTest::newRow("with port") << "127.0.0.1:8765"
                                   << "127.0.0.1:8765";
        QTest::newRow("pasted address") << "https://sms.example.com/"
                                        << "sms.example.com";
        QTest::newRow("ipv6") << "[::1]:9"
                              << "[::1]:9";
        QTest::newRow("path") << "sms.example.com/sms"
                              << "";
        QTest::newRow("user part") << "me@sms.example.com"
                                   << "";
        QTest::newRow("blank inside") << "sms example.com"
                                      << "";
        QTest::newRow("bad port") << "sms.example.com:port"
                                  << "";
        QTest::newRow("empty") << "  "
                               << "";
    }
    void normalize() {
        QFETCH(QString, typed);
        QFETCH(QString, domain);
        // An empty result is how a rejected entry is reported, so the rejected rows compare
        // against "".
        QCOMPARE(NormalizeServiceDomain(typed), domain);
    }
};

QTEST_GUILESS_MAIN(TstEndpoints)
#include "tst_endpoints.moc"
