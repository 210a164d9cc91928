// velura-sms-cli sendSmsGroup with N recipients (default 1,000,000) read from a
// file, against a velura-sandbox process, timed as a whole process with its
// peak memory; then curl posting a body of the same form and size to the same
// endpoint; RUNS times each, alternating (default 2), the best time of each
// counted, as the sandbox's own time varies with the load of the machine.
// Usage: bench_cli_sendsmsgroup [N] [CLI] [RUNS]  (CLI: another build's
// velura-sms-cli, to compare).
#include "core/endpoints.h"
#include "core/startup.h"
#include "service/actions/api3_sendsmsgroup.h"
#include "service/apikeys.h"
#include "service/formencoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// Runs program to its end; wall seconds and the largest peak memory of the
// children waited for so far, in MB (a child's peak includes this process's
// memory when it started).
int Run(const QString& program, const QStringList& arguments, const QStringList& environment,
        double* seconds, long* peakMb, QByteArray* out) {
    QProcess process;
    if (!environment.isEmpty())
        process.setEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    *seconds = timer.nsecsElapsed() / 1e9;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    *peakMb = usage.ru_maxrss / 1024;
    *out = process.readAllStandardOutput() + process.readAllStandardError();
    return process.exitCode();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;
    const QString cli =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VELURA_CLI_PATH);
    const int runs = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 2;
    const QString login = QStringLiteral("demo@velura.example");
    const QString password = QStringLiteral("demo1234");

    QTemporaryDir dir;
    QProcess sandbox;
    sandbox.start(QStringLiteral(VELURA_SANDBOX_PATH),
                  {"--port", "0", "--seed", "--db", dir.filePath("sandbox.sqlite")});
    if (!sandbox.waitForReadyRead(30'000)) {
        std::fprintf(stderr, "sandbox did not start\n");
        return 1;
    }
    const QString base = QString::fromUtf8(sandbox.readLine()).trimmed();
    const QString domain = base.section(QStringLiteral("//"), 1);
    SetServiceDomainForRun(domain);
    double seconds = 0;
    long peakMb = 0;
    QByteArray out;
    Run(QStringLiteral("curl"),
        {"-s", "-d", "", base + "/control/balance?login=" + login + "&amount=100000000"}, {},
        &seconds, &peakMb, &out);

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
    const QStringList cliArguments{
        "--host",       domain,        "--login",      login,
        "sendSmsGroup", "sender=Info", "text=" + text, "phones=@" + phonesPath};
    // The peak of the first run only: this process grows once the body is built.
    const int exit = Run(cli, cliArguments, environment, &seconds, &peakMb, &out);
    double cliSeconds = seconds;
    const long cliMb = peakMb;
    const QByteArray cliAnswer = out.trimmed();

    QString publicKey, privateKey;
    int status = 0;
    if (!GetPublicPrivateKey(login, password, publicKey, false, status, privateKey)) {
        std::fprintf(stderr, "no keys: %d\n", status);
        return 1;
    }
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
        SignedLines(form.name, {publicKey, privateKey}, form.params) +
        TFormLines{{QStringLiteral("userapp"), QStringLiteral("Velura SMS ") + AppVersion}}));
    body.close();
    const QStringList curlArguments{"-s",
                                    "-H",
                                    "Content-Type: application/x-www-form-urlencoded",
                                    "--data-binary",
                                    "@" + bodyPath,
                                    ServiceUrl(QStringLiteral("/sms/3.0/sendSmsGroup")).toString()};
    double curlSeconds = 1e9;
    for (int run = 0; run < runs; ++run) {
        if (run > 0) {
            Run(cli, cliArguments, environment, &seconds, &peakMb, &out);
            cliSeconds = std::min(cliSeconds, seconds);
        }
        Run(QStringLiteral("curl"), curlArguments, {}, &seconds, &peakMb, &out);
        curlSeconds = std::min(curlSeconds, seconds);
    }

    sandbox.terminate();
    sandbox.waitForFinished();
    std::printf("recipients      %d (body %.1f MB), best of %d runs\n", count, body.size() / 1e6,
                runs);
    std::printf("velura-sms-cli  %.2f s, peak %ld MB, exit %d (%s)\n", cliSeconds, cliMb, exit,
                cliAnswer.left(60).constData());
    std::printf("curl            %.2f s  (%s)\n", curlSeconds, out.left(60).constData());
    std::printf("ratio           %.2f\n", cliSeconds / curlSeconds);
    return 0;
}
