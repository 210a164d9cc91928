// Hostile answers against the request engine, from a velura-sandbox process:
// a balance answer of B bytes (default 500 MB) and one trickled a byte a second.
// Prints what the handler got and the code it decodes to, how long it took and
// the client's peak memory.
#include "benchkeys.h"
#include "core/endpoints.h"
#include "service/actions/api3_checkbalance.h"
#include "service/decoders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void Control(const QString& url) {
    QProcess curl;
    curl.start(QStringLiteral("curl"), {"-s", "-d", "", url});
    curl.waitForFinished(-1);
}

// One balance request, decoded as the main window decodes it; the handler's
// result and the seconds it took.
QString Balance(QCoreApplication& app, const QString& publicKey, const QString& privateKey,
                double* seconds, int* decoded) {
    QString answer;
    QElapsedTimer timer;
    timer.start();
    PostActionForm(CheckBalanceAction({}).form, {publicKey, privateKey}, &app,
                   [&](const QByteArray& result) {
                       answer = QString::fromUtf8(result);
                       QString balance, currency;
                       *decoded = ParseBalance(answer, balance, currency).code;
                       app.quit();
                   });
    app.exec();
    *seconds = timer.nsecsElapsed() / 1e9;
    return answer;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const qint64 bytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500'000'000;
    const QString login = QStringLiteral("demo@velura.example");

    QTemporaryDir dir;
    QProcess sandbox;
    const QString base = StartBenchSandbox(sandbox, dir);
    if (base.isEmpty())
        return 1;
    const std::optional<TApiKeys> keys = BenchKeys(login, QStringLiteral("demo1234"));
    if (!keys)
        return 1;
    const QString publicKey = keys->publicKey;
    const QString privateKey = keys->privateKey;

    Control(base +
            "/control/fault?action=getUserBalance&kind=huge&bytes=" + QString::number(bytes));
    double seconds = 0;
    int decoded = 0;
    QString answer = Balance(app, publicKey, privateKey, &seconds, &decoded);
    std::printf("%lld byte answer    -> \"%s\", code %d after %.2f s, peak RSS %ld MB\n",
                static_cast<long long>(bytes), qPrintable(answer.left(20)), decoded, seconds,
                PeakRssMb());

    Control(base + "/control/fault?action=getUserBalance&kind=trickle&ms=1000&bytes=100000");
    answer = Balance(app, publicKey, privateKey, &seconds, &decoded);
    std::printf("trickled answer     -> \"%s\" after %.1f s\n", qPrintable(answer.left(20)),
                seconds);

    sandbox.terminate();
    sandbox.waitForFinished();
    return 0;
}
