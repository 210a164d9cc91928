// velura-sms-cli sendSmsGroup with N recipients read from a file, against a
// velura-sandbox process, timed as a whole process (wall and CPU, user + system)
// with its peak memory; then curl posting a body of the same form and size to
// the same endpoint; RUNS times each, alternating (default 2), the best of each
// counted, as the sandbox's own time varies with the load of the machine.
// Without N: 1,000,000 and 3,000,000. Past the sandbox's 256 MB limit (some 9
// million recipients) both get the refusal at the headers; the CLI prints its
// code and text.
// Usage: bench_cli_sendsmsgroup [N] [CLI] [RUNS]  (CLI: another build's
// velura-sms-cli, to compare; "" for this build's).
#include "benchkeys.h"
#include "core/endpoints.h"
#include "core/startup.h"
#include "service/actions/api3_sendsmsgroup.h"
#include "service/formencoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct TRun {
    double seconds = 1e9;
    double cpu = 1e9; // user + system
    long peakMb = 0;
    int exitCode = -1;
    QByteArray out;
};

double ChildrenCpu() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs program to its end: wall and CPU seconds, and the largest peak memory of
// the children waited for so far, in MB (a child's peak includes this
// process's memory when it started).
TRun Run(const QString& program, const QStringList& arguments, const QStringList& environment) {
    QProcess process;
    if (!environment.isEmpty())
        process.setEnvironment(environment);
    const double cpuBefore = ChildrenCpu();
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    TRun run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpu = ChildrenCpu() - cpuBefore;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    run.peakMb = usage.ru_maxrss / 1024;
    run.exitCode = process.exitCode();
    run.out = (process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
    return run;
}

// The best of two runs' wall and CPU, each on its own.
void KeepBest(TRun& best, const TRun& run) {
    const double cpu = std::min(best.cpu, run.cpu);
    if (run.seconds < best.seconds)
        best = run;
    best.cpu = cpu;
}

void Measure(int count, const QString& cli, int runs, const QString& base, QTemporaryDir& dir) {
    const QString login = QStringLiteral("demo@velura.example");
    const QString password = QStringLiteral("demo1234");
    Run(QStringLiteral("curl"),
        {"-s", "-d", "", base + "/control/balance?login=" + login + "&amount=1000000000"}, {});

    // Written straight to the file: this process stays small, since a child
    // started from it counts its memory at the start as its own peak.
    const QString phonesPath = dir.filePath(QStringLiteral("phones.txt"));
    QFile phonesFile(phonesPath);
    phonesFile.open(QIODevice::WriteOnly);
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        lines += QStringLiteral("+38050%1\n").arg(i, 7, 10, QChar(u'0')).toLatin1();
        if (lines.size() > (1 << 20)) {
            phonesFile.write(lines);
            lines.clear();
        }
    }
    phonesFile.write(lines);
    phonesFile.close();
    lines = QByteArray();
    const QString text = QStringLiteral("Hello, your code is 1234");

    QStringList environment = QProcess::systemEnvironment();
    environment.append(QStringLiteral("VELURA_PASSWORD=") + password);
    environment.append(QStringLiteral("HOME=") + dir.path());
    const QString domain = base.section(QStringLiteral("//"), 1);
    const QStringList cliArguments{
        "--host",       domain,        "--login",      login,
        "sendSmsGroup", "sender=Info", "text=" + text, "phones=@" + phonesPath};
    // The peak of the first run only: this process grows once the body is built.
    TRun cliRun = Run(cli, cliArguments, environment);
    const long cliMb = cliRun.peakMb;

    TMailing mailing;
    mailing.sender = QStringLiteral("Info");
    phonesFile.open(QIODevice::ReadOnly);
    mailing.phones = TTextList::FromLines(phonesFile.readAll());
    phonesFile.close();
    mailing.text = text;
    const TActionForm form = SendSmsGroupAction(mailing).form;
    const QString bodyPath = dir.filePath(QStringLiteral("body"));
    QFile body(bodyPath);
    body.open(QIODevice::WriteOnly);
    body.write(FormBody(
        SignedLines(form.name, BenchKeys(login, password).value_or(TApiKeys()), form.params) +
        TFormLines{{QStringLiteral("userapp"), QStringLiteral("Velura SMS ") + AppVersion}}));
    body.close();
    mailing = TMailing();
    const QStringList curlArguments{"-s",
                                    "-H",
                                    "Content-Type: application/x-www-form-urlencoded",
                                    "--data-binary",
                                    "@" + bodyPath,
                                    ServiceUrl(QStringLiteral("/sms/3.0/sendSmsGroup")).toString()};
    TRun curlRun;
    for (int run = 0; run < runs; ++run) {
        if (run > 0)
            KeepBest(cliRun, Run(cli, cliArguments, environment));
        KeepBest(curlRun, Run(QStringLiteral("curl"), curlArguments, {}));
    }
    const qint64 bodyBytes = body.size();
    QFile::remove(bodyPath);

    std::printf("recipients      %d (body %.1f MB), best of %d runs\n", count, bodyBytes / 1e6,
                runs);
    std::printf("velura-sms-cli  %.2f s, CPU %.2f s, peak %ld MB, exit %d (%s)\n", cliRun.seconds,
                cliRun.cpu, cliMb, cliRun.exitCode, cliRun.out.left(60).constData());
    std::printf("curl            %.2f s, CPU %.2f s (%s)\n", curlRun.seconds, curlRun.cpu,
                curlRun.out.left(60).constData());
    std::printf("ratio           wall %.2f, CPU %.2f\n\n", cliRun.seconds / curlRun.seconds,
                cliRun.cpu / curlRun.cpu);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QList<int> counts = argc > 1 && QByteArray(argv[1]).toInt() > 0
                                  ? QList<int>{QByteArray(argv[1]).toInt()}
                                  : QList<int>{1'000'000, 3'000'000};
    const QString cli = argc > 2 && argv[2][0] != '\0' ? QString::fromLocal8Bit(argv[2])
                                                       : QStringLiteral(VELURA_CLI_PATH);
    const int runs = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 2;

    QTemporaryDir dir;
    QProcess sandbox;
    const QString base = StartBenchSandbox(sandbox, dir);
    if (base.isEmpty())
        return 1;
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average    %.2f %.2f %.2f\n\n", load[0], load[1], load[2]);
    for (const int count : counts)
        Measure(count, cli, runs, base, dir);
    sandbox.terminate();
    sandbox.waitForFinished();
    return 0;
}
