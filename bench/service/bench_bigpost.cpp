// Not a test: run by hand (Release build). Posts a large form body (default 27 MB)
// to a loopback server, with a free event loop and with the calling thread kept
// from its event loop 50 ms in every 60 ms, computing or blocked (on a machine
// of two cores a computing thread also takes a core from the network's), and
// prints the times: an upload that waits for the calling thread's event loop
// shows up as the later times growing. Each time is taken twice: when the
// server has read the whole body, and when the answer is handed over on the
// calling thread (which waits out a busy stretch).
// Usage: bench_service_bigpost [MB] [posts]
#include "service/formpost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A loopback HTTP server on a thread of its own, so nothing it does waits for the
// event loop under test: reads every request whole and answers "{}".
class TSinkServer {
public:
    TSinkServer() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 4);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (int client; (client = accept(m_listener, nullptr, nullptr)) >= 0; close(client)) {
                std::string pending;
                while (ServeOne(client, pending)) {
                }
            }
        });
    }
    ~TSinkServer() {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
    }
    QString Domain() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // When the last body was read whole.
    std::atomic<std::chrono::steady_clock::time_point> bodyRead;

private:
    bool ServeOne(int client, std::string& pending) {
        std::vector<char> buffer(1 << 20);
        size_t headerEnd;
        while ((headerEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t got = read(client, buffer.data(), buffer.size());
            if (got <= 0)
                return false;
            pending.append(buffer.data(), size_t(got));
        }
        std::string head = pending.substr(0, headerEnd);
        std::transform(head.begin(), head.end(), head.begin(), ::tolower);
        const size_t field = head.find("content-length:");
        size_t length = field == std::string::npos ? 0 : std::stoull(head.substr(field + 15));
        const size_t have = pending.size() - headerEnd - 4;
        if (have >= length) {
            pending.erase(0, headerEnd + 4 + length);
        } else {
            pending.clear();
            for (length -= have; length > 0;) {
                const ssize_t got = read(client, buffer.data(), std::min(buffer.size(), length));
                if (got <= 0)
                    return false;
                length -= size_t(got);
            }
        }
        bodyRead = std::chrono::steady_clock::now();
        static const char answer[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                     "Content-Length: 2\r\n\r\n{}";
        return write(client, answer, sizeof answer - 1) == ssize_t(sizeof answer - 1);
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

struct TTimes {
    std::vector<double> bodyRead;
    std::vector<double> answered;
};

// Seconds from PostForm to the server having the body and to the answer, the
// event loop running meanwhile.
void TimePost(TSinkServer& server, const QUrl& url, const QByteArray& body, TTimes* times) {
    QEventLoop loop;
    const auto start = std::chrono::steady_clock::now();
    QString result;
    PostForm(url, body, TPostOptions(), [&](const TPostResult& answer) {
        result = answer.text;
        loop.quit();
    });
    loop.exec();
    if (result != QLatin1String("{}"))
        std::fprintf(stderr, "unexpected answer: %s\n", qPrintable(result.left(40)));
    const auto seconds = [start](std::chrono::steady_clock::time_point end) {
        return std::chrono::duration<double>(end - start).count();
    };
    if (times) {
        times->answered.push_back(seconds(std::chrono::steady_clock::now()));
        times->bodyRead.push_back(seconds(server.bodyRead));
    }
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 27;
    const int posts = argc > 2 ? std::atoi(argv[2]) : 3;
    TSinkServer server;
    const QUrl url(QStringLiteral("http://") + server.Domain() + QStringLiteral("/sms/3.0/x"));
    const QByteArray body = "phones=" + QByteArray(qsizetype(megabytes) << 20, 'x');
    // The connection is opened before the timing starts.
    TimePost(server, url, "a=1", nullptr);

    TTimes idle;
    for (int i = 0; i < posts; ++i)
        TimePost(server, url, body, &idle);

    // Busy 50 ms, then 10 ms for everything else the event loop has to do.
    const auto withBusyLoop = [&](bool compute) {
        bool busy = true;
        std::function<void()> work = [&] {
            if (compute) {
                QElapsedTimer spin;
                spin.start();
                while (spin.elapsed() < 50) {
                }
            } else {
                QThread::msleep(50);
            }
            if (busy)
                QTimer::singleShot(10, work);
        };
        QTimer::singleShot(0, work);
        TTimes times;
        for (int i = 0; i < posts; ++i)
            TimePost(server, url, body, &times);
        busy = false;
        // The last stretch ends before work goes.
        QCoreApplication::processEvents();
        return times;
    };
    const TTimes computing = withBusyLoop(true);
    const TTimes blocked = withBusyLoop(false);

    std::printf("body %d MB, %d posts each, median (best) seconds\n", megabytes, posts);
    std::printf("%-32s %15s %17s\n", "", "body at server", "answer handed");
    const auto line = [&](const char* name, const TTimes& times) {
        std::printf("%-32s %7.3f (%.3f) %9.3f (%.3f)   body x%.2f\n", name, Median(times.bodyRead),
                    *std::min_element(times.bodyRead.begin(), times.bodyRead.end()),
                    Median(times.answered),
                    *std::min_element(times.answered.begin(), times.answered.end()),
                    Median(times.bodyRead) / Median(idle.bodyRead));
    };
    line("free event loop", idle);
    line("computing 50 ms in every 60 ms", computing);
    line("blocked 50 ms in every 60 ms", blocked);
    ClosePostClient();
    return 0;
}
