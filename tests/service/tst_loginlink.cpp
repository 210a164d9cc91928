/*
 * Tests the auto-login link. MD5HexASCII must hash non-ASCII characters as "?". The link must be
 * https to /members/login.php, with a Base64 "code" of login, hashed password and target joined by
 * ":". A seeded sandbox must answer the link with 200 for the demo password and 403 for a wrong
 * one.
 */
#include "core/endpoints.h"
#include "sandbox/sandboxserver.h"
#include "service/loginlink.h"
#include "testhome.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

class TstLoginLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void asciiMd5() {
        // "ä" and the emoji are one "?" each.
        QCOMPARE(MD5HexASCII("pä😀"), "2603c2244b41eff286a394e5d0fdd24a");
    }

    void linkCarriesTheCodeIntact() {
        // The link's host follows the run's service domain, so it is set before the link is built.
        SetServiceDomainForRun("sms.example.com");
        // Long enough for line breaks, with "+" and "/" in its Base64.
        const QString login = "someone+tag@example.com";
        const QString target = "sms/billing?sum=12.30&x=" + QString(60, u'~');
        const QUrl url(GetAutoLoginURL(login, "pässword", target));
        QCOMPARE(url.scheme(), "https");
        QCOMPARE(url.path(), "/members/login.php");
        // Reading the value fully decoded undoes any percent-encoding of "+", "/" or "=" in the
        // Base64. The decode below then sees the code exactly as it was built.
        const QString code = QUrlQuery(url).queryItemValue("code", QUrl::FullyDecoded);
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(code.toLatin1())),
                 login + ":" + MD5HexASCII("pässword") + ":" + target);
    }

    void sandboxOpensTheTargetLoggedIn() {
        TSandboxServer server;
        TSandboxOptions options;
        options.seed = true;
        options.log = [](const QString&) {};
        QVERIFY(server.Start(options));
        SetServiceDomainForRun(server.Domain());
        QNetworkAccessManager network;
        // Each pair is a password and the HTTP status the sandbox must answer with; the seeded
        // demo account accepts only "demo1234".
        for (const auto& [password, status] : {std::pair{"demo1234", 200}, {"wrong", 403}}) {
            QNetworkReply* reply = network.get(QNetworkRequest(
                QUrl(GetAutoLoginURL(options.demoLogin, password, "sms/billing/"))));
            QSignalSpy done(reply, &QNetworkReply::finished);
            // This waits at most 10 seconds for the reply to finish.
            QVERIFY(done.wait(10000));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
            // The reply belongs to the manager, so it is released with deleteLater rather than
            // deleted while its signals may still be pending.
            reply->deleteLater();
        }
    }
};

QTEST_GUILESS_MAIN(TstLoginLink)
#include "tst_loginlink.moc"
