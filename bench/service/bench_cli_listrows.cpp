// Not a test: run by hand (Release build). velura-sms-cli --list-rows,
// --list-phones and --list-contacts of a CSV file of N rows (a phone and a name
// each; default 1,000,000 and 2,000,000, with the growth from one to the
// other), timed as a whole process with its own peak memory; its output goes
// to a file and is counted. Usage: bench_cli_listrows [N] [CLI]  (CLI: another
// build's velura-sms-cli, to compare).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

struct TRun {
    double seconds = 0;
    long peakMb = 0;
    int exitCode = -1;
};

// Runs cli with option and file, its output into out: the time and this
// child's own peak memory.
TRun Run(const char* cli, const char* option, const QByteArray& file, const QByteArray& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* const argv[] = {const_cast<char*>(cli), const_cast<char*>(option),
                          const_cast<char*>(file.constData()), nullptr};
    TRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, cli, &actions, nullptr, argv, environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMb = usage.ru_maxrss / 1024;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

qint64 CountLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    while (!file.atEnd())
        lines += file.read(1 << 20).count('\n');
    return lines;
}

struct TSize {
    int rows = 0;
    TRun runs[3];
};

constexpr const char* kOptions[] = {"--list-rows", "--list-phones", "--list-contacts"};

TSize Measure(int count, const QByteArray& cli) {
    TSize size{count, {}};
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("list.csv"));
    QFile csv(csvPath);
    if (!csv.open(QIODevice::WriteOnly))
        return size;
    QByteArray rows;
    for (int i = 0; i < count; ++i) {
        rows +=
            "380" + QByteArray::number(500000000 + i) + ";Name " + QByteArray::number(i) + "\r\n";
        if (rows.size() > (1 << 20)) {
            csv.write(rows);
            rows.clear();
        }
    }
    csv.write(rows);
    std::printf("rows %d, file %.1f MB\n", count, csv.size() / 1e6);
    csv.close();
    const QString outPath = dir.filePath(QStringLiteral("out"));
    for (int i = 0; i < 3; ++i) {
        const TRun run = Run(cli.constData(), kOptions[i], QFile::encodeName(csvPath),
                             QFile::encodeName(outPath));
        std::printf("%-16s %6.2f s, peak %4ld MB, exit %d, %lld lines out\n", kOptions[i],
                    run.seconds, run.peakMb, run.exitCode,
                    static_cast<long long>(CountLines(outPath)));
        std::fflush(stdout);
        size.runs[i] = run;
    }
    return size;
}

} // namespace

int main(int argc, char* argv[]) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 0;
    const QByteArray cli =
        argc > 2 && argv[2][0] != '\0' ? QByteArray(argv[2]) : QByteArray(VELURA_CLI_PATH);
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    if (count > 0) {
        Measure(count, cli);
        return 0;
    }
    const TSize one = Measure(1'000'000, cli);
    const TSize two = Measure(2'000'000, cli);
    std::printf("growth from 1M to 2M rows:\n");
    for (int i = 0; i < 3; ++i)
        std::printf("%-16s time x%.2f, peak x%.2f\n", kOptions[i],
                    two.runs[i].seconds / std::max(one.runs[i].seconds, 1e-9),
                    double(two.runs[i].peakMb) / std::max(one.runs[i].peakMb, 1L));
    return 0;
}
