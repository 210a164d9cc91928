// Not a test: run by hand (Release build). velura-sms-cli --list-rows,
// --list-phones and --list-contacts of a CSV file of N rows (a phone and a name
// each, lines short enough that ten million stay under the 256 MB a text file
// may have; default 1, 2, 5 and 10 million, with the growth from the first size),
// timed as a whole process with its own peak memory; its output goes to a file
// and is counted. Usage: bench_cli_listrows [N] [CLI] [spread]  (N 0: the
// default sizes; CLI: another build's velura-sms-cli, to compare; spread: the
// phones scattered over their range, as a real list's are, rather than one
// after another, so the set of phones seen cannot pack them as tightly).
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
#include <cstring>
#include <vector>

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

// The phones' range after "380": every phone a different one either way.
constexpr qint64 kRange = 500'000'000;

TSize Measure(int count, const QByteArray& cli, bool spread) {
    TSize size{count, {}};
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("list.csv"));
    QFile csv(csvPath);
    if (!csv.open(QIODevice::WriteOnly))
        return size;
    QByteArray rows;
    for (int i = 0; i < count; ++i) {
        // 48271 is prime to the range: i -> i * 48271 mod range misses none.
        const qint64 number = spread ? qint64(i) * 48271 % kRange : i;
        rows +=
            "380" + QByteArray::number(kRange + number) + ";Name " + QByteArray::number(i) + '\n';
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
    const bool spread = argc > 3 && std::strcmp(argv[3], "spread") == 0;
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::vector<TSize> sizes;
    for (const int rows : count > 0 ? std::vector<int>{count}
                                    : std::vector<int>{1'000'000, 2'000'000, 5'000'000, 10'000'000})
        sizes.push_back(Measure(rows, cli, spread));
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("per size: seconds, microseconds a row, peak MB; growth from %d rows (time, "
                "peak):\n",
                sizes.front().rows);
    for (int i = 0; i < 3; ++i)
        for (const TSize& size : sizes) {
            const TRun& run = size.runs[i];
            const TRun& first = sizes.front().runs[i];
            std::printf("%-16s %9d %7.2f s %5.2f us %4ld MB   x%.2f, x%.2f\n", kOptions[i],
                        size.rows, run.seconds, run.seconds * 1e6 / size.rows, run.peakMb,
                        run.seconds / std::max(first.seconds, 1e-9),
                        double(run.peakMb) / std::max(first.peakMb, 1L));
        }
    return 0;
}
