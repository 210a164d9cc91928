// getUserBalance through the request engine against a velura-sandbox process:
// C requests (default 8) kept in flight for S seconds (default 5) on the
// engine's reused connections; prints requests per second.
#include "benchkeys.h"
#include "core/endpoints.h"
#include "service/actions/api3_checkbalance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int inFlight = argc > 1 ? QByteArray(argv[1]).toInt() : 8;
    const int seconds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;

    QTemporaryDir dir;
    QProcess sandbox;
    if (StartBenchSandbox(sandbox, dir).isEmpty())
        return 1;
    const std::optional<TApiKeys> keys =
        BenchKeys(QStringLiteral("demo@velura.example"), QStringLiteral("demo1234"));
    if (!keys)
        return 1;
    const QString publicKey = keys->publicKey;
    const QString privateKey = keys->privateKey;

    long done = 0;
    long failed = 0;
    bool running = true;
    QElapsedTimer timer;
    // Posts one balance request whose callback counts the result and, while running, posts the
    // next, so each of the inFlight chains keeps one request outstanding.
    std::function<void()> next = [&] {
        PostActionForm(CheckBalanceAction({}).form, {publicKey, privateKey}, &app,
                       [&](const QByteArray& result) {
                           // Any result whose body contains "balance" counts as done; every other
                           // result counts as failed.
                           ++(result.contains("balance") ? done : failed);
                           if (running)
                               next();
                       });
    };
    // The chains start from inside the event loop, so the clock starts when requests can actually
    // go out.
    QTimer::singleShot(0, [&] {
        timer.start();
        for (int i = 0; i < inFlight; ++i)
            next();
    });
    long counted = 0;
    double elapsed = 0;
    // Stops new requests and snapshots done and elapsed; the extra second lets outstanding
    // requests finish without counting toward the rate.
    QTimer::singleShot(seconds * 1000, [&] {
        running = false;
        counted = done;
        elapsed = timer.nsecsElapsed() / 1e9;
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    });
    app.exec();
    // The rate is counted / elapsed; for example, 40000 requests in 5.0 s print 8000.
    std::printf("%d in flight, %d s: %.0f requests/s (%ld failed)\n", inFlight, seconds,
                double(counted) / elapsed, failed);
    sandbox.terminate();
    sandbox.waitForFinished();
    return 0;
}
