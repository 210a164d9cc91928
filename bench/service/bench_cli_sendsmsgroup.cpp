// velura-sms-cli sendSmsGroup with N recipients read from a file, against a
// velura-sandbox process, timed as a whole process (wall and CPU, user + system)
// with its own peak memory; then curl posting a body of the same form and size
// to the same endpoint; RUNS times each (default 2), the first of each pair
// taking turns, after one send of that size not counted; the best of each
// counted, as the sandbox's own time varies with the load of the machine, and
// each pair's ratio, as it grows with the sandbox's database.
// Without N: 1,000,000 and 3,000,000. Past the sandbox's 256 MB limit (some 9
// million recipients) both get the refusal at the headers; the CLI prints its
// code and text.
// Usage: bench_cli_sendsmsgroup [N] [CLI] [RUNS]  (CLI: another build's
// velura-sms-cli, to compare; "" for this build's).
#include "benchkeys.h"
#include "core/endpoints.h"
#include "core/startup.h"
#include "processcpu.h"
#include "service/actions/api3_sendsmsgroup.h"
#include "service/formencoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct TRun {
    double seconds = 1e9;
    double cpu = 1e9; // user + system
    long peakMb = 0;
    int exitCode = -1;
    QByteArray out;
    double serviceCpu = 1e9; // the sandbox's, for this run's request
};

constexpr char kLaunch[] = "--launch";

// `--launch RESULT PROGRAM ARG...`: runs PROGRAM as a child of this small,
// freshly started process and writes its wall and CPU seconds, peak (KB) and
// exit code to RESULT. A child counts the peak of the process it was started
// from as its own (the kernel keeps the larger peak across exec), and the
// benchmark grows by the body it builds: its children would all report that.
int Launch(char* argv[]) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return 1;
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    FILE* result = std::fopen(argv[2], "w");
    if (result == nullptr)
        return 1;
    std::fprintf(result, "%.6f %.6f %ld %d\n",
                 double(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9,
                 seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss,
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return std::fclose(result) == 0 ? 0 : 1;
}

// Runs program to its end through the launcher: its own wall and CPU seconds
// and peak memory in MB.
TRun Run(const QString& program, const QStringList& arguments, const QStringList& environment,
         const QTemporaryDir& dir, qint64 service) {
    const double serviceBefore = ProcessCpuMs(service) / 1000;
    const QString resultPath = dir.filePath(QStringLiteral("run"));
    QFile::remove(resultPath);
    QProcess process;
    if (!environment.isEmpty())
        process.setEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList{QString::fromLatin1(kLaunch), resultPath, program} + arguments);
    process.waitForFinished(-1);
    TRun run;
    run.serviceCpu = ProcessCpuMs(service) / 1000 - serviceBefore;
    run.out = (process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
    QFile result(resultPath);
    if (!result.open(QIODevice::ReadOnly))
        return run;
    const QList<QByteArray> fields = result.readAll().simplified().split(' ');
    if (fields.size() != 4)
        return run;
    run.seconds = fields[0].toDouble();
    run.cpu = fields[1].toDouble();
    run.peakMb = fields[2].toLong() / 1024;
    run.exitCode = fields[3].toInt();
    return run;
}

// The best of two runs' wall and CPU, each on its own, and the larger peak.
void KeepBest(TRun& best, const TRun& run) {
    const double cpu = std::min(best.cpu, run.cpu);
    const double serviceCpu = std::min(best.serviceCpu, run.serviceCpu);
    const long peakMb = std::max(best.peakMb, run.peakMb);
    if (run.seconds < best.seconds)
        best = run;
    best.cpu = cpu;
    best.serviceCpu = serviceCpu;
    best.peakMb = peakMb;
}

void Measure(int count, const QString& cli, int runs, const QString& base, QTemporaryDir& dir,
             qint64 service) {
    const QString login = QStringLiteral("demo@velura.example");
    const QString password = QStringLiteral("demo1234");
    Run(QStringLiteral("curl"),
        {"-s", "-d", "", base + "/control/balance?login=" + login + "&amount=1000000000"}, {}, dir,
        service);

    // Written in pieces: the recipients are never held here as a list.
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
    // The sandbox's first send of a size grows its database's log to that
    // size: neither side pays for that.
    Run(QStringLiteral("curl"), curlArguments, {}, dir, service);
    TRun cliRun;
    TRun curlRun;
    // The sandbox's time grows with its database, a few percent a send:
    // each goes first in turn, and the pairs' own ratios are kept as well.
    QList<double> pairRatios;
    for (int run = 0; run < runs; ++run) {
        const bool cliFirst = run % 2 == 0;
        const TRun first = cliFirst ? Run(cli, cliArguments, environment, dir, service)
                                    : Run(QStringLiteral("curl"), curlArguments, {}, dir, service);
        const TRun second = cliFirst ? Run(QStringLiteral("curl"), curlArguments, {}, dir, service)
                                     : Run(cli, cliArguments, environment, dir, service);
        const TRun& cliPair = cliFirst ? first : second;
        const TRun& curlPair = cliFirst ? second : first;
        pairRatios.append(cliPair.seconds / curlPair.seconds);
        KeepBest(cliRun, cliPair);
        KeepBest(curlRun, curlPair);
    }
    QByteArray pairs;
    for (const double ratio : pairRatios)
        pairs += ' ' + QByteArray::number(ratio, 'f', 2);
    std::sort(pairRatios.begin(), pairRatios.end());
    const double median = (pairRatios[(runs - 1) / 2] + pairRatios[runs / 2]) / 2;
    const qint64 bodyBytes = body.size();
    QFile::remove(bodyPath);

    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("recipients      %d (body %.1f MB), best of %d runs\n", count, bodyBytes / 1e6,
                runs);
    std::printf("velura-sms-cli  %.2f s, CPU %.2f s, peak %ld MB, exit %d (%s)\n", cliRun.seconds,
                cliRun.cpu, cliRun.peakMb, cliRun.exitCode, cliRun.out.left(60).constData());
    std::printf("curl            %.2f s, CPU %.2f s, peak %ld MB (%s)\n", curlRun.seconds,
                curlRun.cpu, curlRun.peakMb, curlRun.out.left(60).constData());
    std::printf("ratio           wall %.2f, CPU %.2f\n", cliRun.seconds / curlRun.seconds,
                cliRun.cpu / curlRun.cpu);
    std::printf("sandbox CPU     %.2f s for the CLI's request, %.2f s for curl's\n",
                cliRun.serviceCpu, curlRun.serviceCpu);
    std::printf("pairs' walls    median %.2f:%s\n", median, pairs.constData());
    std::printf("this benchmark  peak %ld MB (the body it built for curl)\n\n",
                self.ru_maxrss / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 3 && std::strcmp(argv[1], kLaunch) == 0)
        return Launch(argv);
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
        Measure(count, cli, runs, base, dir, sandbox.processId());
    sandbox.terminate();
    sandbox.waitForFinished();
    return 0;
}
