// Answers over the size limit from a loopback fake server, one case a run (peak
// memory is the process's): "announced" promises 2 GB and sends 64 KB, "streamed"
// sends 2 GB without a length. The limit in MB is the second argument (default
// 256). Prints the result, the time and the peak memory.
#include "fakeserver.h"
#include "service/formpost.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QByteArray which = argc > 1 ? QByteArray(argv[1]) : QByteArray("announced");
    TFakeServer server;
    server.answerFor = [](const TFakeServer::TRequest&) {
        return TFakeServer::TAnswer{200, QByteArray(64 << 10, 'x'), "application/json"};
    };
    server.announced = qint64(2) << 30;
    server.streamBytes = qint64(2) << 30;
    if (which == "announced")
        server.mode = TFakeServer::TMode::Announce;
    else if (which == "streamed")
        server.mode = TFakeServer::TMode::Stream;
    else {
        std::fprintf(stderr, "usage: %s announced|streamed [limit MB]\n", argv[0]);
        return 2;
    }

    // The program's defaults: 60 s deadline, 256 MB limit.
    TPostOptions options;
    options.maxAnswerBytes = qint64(argc > 2 ? QByteArray(argv[2]).toInt() : 256) << 20;
    QElapsedTimer timer;
    timer.start();
    PostForm(QUrl(QStringLiteral("http://") + server.Domain() + QStringLiteral("/sms/3.0/x")),
             "a=1", options, [&](const TPostResult& result) {
                 rusage usage{};
                 getrusage(RUSAGE_SELF, &usage);
                 std::printf("%s: \"%s\" after %.2f s, %lld MB sent, peak RSS %ld MB\n",
                             which.constData(), qPrintable(result.text.left(20)),
                             timer.nsecsElapsed() / 1e9,
                             static_cast<long long>(server.streamed >> 20), usage.ru_maxrss / 1024);
                 app.quit();
             });
    app.exec();
    ClosePostClient();
    return 0;
}
