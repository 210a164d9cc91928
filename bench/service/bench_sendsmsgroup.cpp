// sendSmsGroup with N recipients (default 1,000,000) from the client to a
// velura-sandbox process: build, sign, encode and post, timed from the start
// operation to the handler; then curl posting the same body bytes to the same
// endpoint. Also the client's peak memory and the longest pause of the UI thread.
#include "benchkeys.h"
#include "core/endpoints.h"
#include "core/startup.h"
#include "service/actions/api3_sendsmsgroup.h"
#include "service/formencoding.h"
#include "service/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

// The request's own lines, to write the body curl posts.
long PeakRssMb() {
    // ru_maxrss is in kilobytes on Linux and holds the highest resident size the process has had
    // so far. It never drops, so later readings include every earlier peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The time covers starting curl through its exit, process start-up included. Only stdout is
// returned, which with -s is just the service's answer.
QByteArray RunCurl(const QStringList& arguments, double* seconds) {
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), arguments);
    curl.waitForFinished(-1);
    *seconds = timer.nsecsElapsed() / 1e9;
    return curl.readAllStandardOutput();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // A non-numeric argument makes toInt return 0, so the run goes ahead with no recipients.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;
    const QString login = QStringLiteral("demo@velura.example");
    const QString password = QStringLiteral("demo1234");

    QTemporaryDir dir;
    QProcess sandbox;
    const QString base = StartBenchSandbox(sandbox, dir);
    if (base.isEmpty())
        return 1;
    const QString domain = base.section(QStringLiteral("//"), 1);
    double ignored = 0;
    // Tops up the demo account's balance on the sandbox before the send. The answer and its time
    // are discarded.
    RunCurl({"-s", "-d", "", base + "/control/balance?login=" + login + "&amount=100000000"},
            &ignored);

    // The keys are fetched before anything is timed. BenchKeys prints the key status when this
    // fails.
    const std::optional<TApiKeys> keys = BenchKeys(login, password);
    if (!keys)
        return 1;

    QStringList phones;
    phones.reserve(count);
    for (int i = 0; i < count; ++i)
        phones.append(QStringLiteral("+38050%1").arg(i, 7, 10, QChar(u'0')));
    const QString text = QStringLiteral("Hello %1%,\r\nyour code is 1234");
    const QStringList personal{QStringLiteral("Ann")};
    // Read after the list is built, so this is the baseline that the client's later peak is
    // compared against.
    const long inputMb = PeakRssMb();

    // The longest time the event loop did not come round while the request ran.
    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;
    // The ticker fires every 5 ms, and each timeout records the gap since the previous one. Any
    // gap well above 5 ms means the event loop was blocked that long.
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestPause = std::max(longestPause, sinceTick.restart()); });

    QElapsedTimer clientTimer;
    QString answer;
    TMailing mailing;
    mailing.sender = QStringLiteral("Info");
    mailing.phones = phones;
    mailing.text = text;
    mailing.personal = personal;
    const TServiceSession session(login, password);
    // A zero-delay shot runs only once app.exec() is looping, so the ticker and the timer start
    // with the loop already running.
    QTimer::singleShot(0, [&] {
        sinceTick.start();
        ticker.start(5);
        clientTimer.start();
        session.Call<TCampaignTaken>(
            &app, SendSmsGroupAction(mailing), [&](const TResult<TCampaignTaken>& result) {
                answer =
                    result.ok ? "id " + result.value.id : "code " + QString::number(result.code);
                // Quitting returns from app.exec(), and clientSeconds is read only after that
                // return.
                app.quit();
            });
    });
    app.exec();
    const double clientSeconds = clientTimer.nsecsElapsed() / 1e9;
    ticker.stop();
    const long clientMb = PeakRssMb();

    QElapsedTimer buildTimer;
    buildTimer.start();
    // The same form is rebuilt outside the session and timed on its own. userapp is appended after
    // SignedLines, so it is not among the lines passed to the signing step.
    const TActionForm form = SendSmsGroupAction(mailing).form;
    TFormLines lines = SignedLines(form.name, *keys, form.params);
    lines.append({QStringLiteral("userapp"), QStringLiteral("Velura SMS ") + AppVersion, {}});
    const QByteArray bytes = FormBody(lines);
    const double buildSeconds = buildTimer.nsecsElapsed() / 1e9;
    const QString bodyPath = dir.filePath(QStringLiteral("body"));
    QFile body(bodyPath);
    body.open(QIODevice::WriteOnly);
    body.write(bytes);
    body.close();
    double curlSeconds = 0;
    const QByteArray curlAnswer =
        RunCurl({"-s", "-H", "Content-Type: application/x-www-form-urlencoded", "--data-binary",
                 "@" + bodyPath, ServiceUrl(QStringLiteral("/sms/3.0/sendSmsGroup")).toString()},
                &curlSeconds);

    // Closing the file does not affect body.size() below, which still reports the written file's
    // size.
    sandbox.terminate();
    sandbox.waitForFinished();
    std::printf("recipients            %d\n", count);
    std::printf("body                  %.1f MB\n", body.size() / 1e6);
    std::printf("client                %.2f s  (answer %s)\n", clientSeconds,
                qPrintable(answer.left(80)));
    std::printf("  of which building   %.2f s  (lines, signature, encoding)\n", buildSeconds);
    std::printf("curl, same body       %.2f s  (answer %s)\n", curlSeconds,
                curlAnswer.left(80).constData());
    // A result above 1 means the client took longer than curl posting the same bytes.
    std::printf("ratio                 %.2f\n", clientSeconds / curlSeconds);
    std::printf("peak RSS              %ld MB (%ld MB holding the input list)\n", clientMb,
                inputMb);
    std::printf("longest UI pause      %lld ms\n", static_cast<long long>(longestPause));
    return 0;
}
