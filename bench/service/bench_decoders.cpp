// List decoders on a skewed answer: a getCampaignList answer of about M MB
// (default 10) whose one column (default "status") is long and the others hold
// one entry. Prints the decoding time, the rows and the peak memory.
// Usage: bench_decoders [MB] [COLUMN]
#include "decoders.h"

#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char* argv[]) {
    const qsizetype megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10;
    const QString column = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("status");
    QString answer = QStringLiteral("{\"result\":{\"total\":1,\"id\":[1],\"from\":[\"Info\"],\"") +
                     column + QStringLiteral("\":[0");
    const qsizetype size = megabytes << 20;
    answer.reserve(size + 64);
    while (answer.size() < size)
        answer += QStringLiteral(",0");
    answer += QStringLiteral("]}}");
    const long before = PeakRssMb();

    QElapsedTimer timer;
    timer.start();
    TLstStatistics list;
    int total = 0;
    const TAnswer result = ParseCampaignList(answer, list, total);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%.1f MB answer, long column \"%s\": ok %d, %lld rows in %.2f s, peak RSS %ld MB "
                "(%ld MB before decoding)\n",
                answer.size() / 1048576.0, qPrintable(column), int(result.ok),
                static_cast<long long>(list.Count()), seconds, PeakRssMb(), before);
    return 0;
}
