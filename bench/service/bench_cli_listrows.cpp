// Not a test: run by hand (Release build). velura-sms-cli --list-rows and
// --list-phones of a CSV file of N rows (default 1,000,000; a phone and a name
// each), timed as a whole process with its own peak memory; its output goes to
// a file and is counted. Usage: bench_cli_listrows [N] [CLI]  (CLI: another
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

} // namespace

int main(int argc, char* argv[]) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const QByteArray cli = argc > 2 ? QByteArray(argv[2]) : QByteArray(VELURA_CLI_PATH);
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("list.csv"));
    QFile csv(csvPath);
    if (!csv.open(QIODevice::WriteOnly))
        return 1;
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
    for (const char* option : {"--list-rows", "--list-phones"}) {
        const TRun run =
            Run(cli.constData(), option, QFile::encodeName(csvPath), QFile::encodeName(outPath));
        std::printf("%-14s %6.2f s, peak %4ld MB, exit %d, %lld lines out\n", option, run.seconds,
                    run.peakMb, run.exitCode, static_cast<long long>(CountLines(outPath)));
    }
    return 0;
}
