// Hostile clients against a velura-sandbox process, one case a run (the peak
// memory is the sandbox's own):
//   slow [N] [S]  N clients (default 600) send a header byte every S seconds
//                 (default 1); how long another client then waits for a page,
//                 five times a second apart (each given up after 60 s)
//   bodies        8 clients post 250 MB bodies at once; what each gets
// Prints the times, the answers and the sandbox's peak memory. VELURA_SANDBOX
// names another velura-sandbox to run (an older build, to compare).
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

int Connect(int port, int waitSeconds) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const timeval wait{waitSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The first line of the answer, or what ended the wait for it.
std::string AnswerLine(int fd) {
    std::string answer;
    char buffer[1024];
    while (answer.find("\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return answer.empty() ? (n == 0 ? "closed without an answer" : std::strerror(errno))
                                  : answer;
        answer.append(buffer, size_t(n));
    }
    return answer.substr(0, answer.find("\r\n"));
}

// Reads VmHWM from /proc/<pid>/status, which is the kernel's peak resident size in kB, and turns
// it into whole MB: a line "VmHWM:   204800 kB" gives 200, since atol skips the blanks and stops
// at " kB". The result is -1 when the file or the line is not there.
long PeakRssMb(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

// While the slow clients are held open, times how long a fresh client waits for a complete answer.
// The trickle thread, the connecting loop and the counting rounds all share the slow list, so they
// take the mutex to use it.
void Slow(int port, int count, int gapSeconds) {
    std::mutex mutex;
    std::vector<int> slow;
    std::atomic<bool> done = false;
    // Each gets its next byte gapSeconds after the last, from its first on.
    std::thread trickle([&] {
        for (int tick = 0; !done; ++tick) {
            // Ticks come every 100 ms, so a gap of S seconds means every S*10 ticks. With S = 1,
            // bytes go out at ticks 0, 10, 20 and so on. A client connected between ticks gets its
            // first trickled byte at the next such tick.
            if (tick % (gapSeconds * 10) == 0) {
                std::lock_guard lock(mutex);
                for (const int fd : slow)
                    SendAll(fd, "a", 1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const auto connecting = TClock::now();
    for (int i = 0; i < count; ++i) {
        const int fd = Connect(port, 5);
        // The head stops inside an open X-Slow header line, and each trickled "a" only makes that
        // line longer. The server never sees the blank line that would end the headers.
        const std::string head = "POST /sms/3.0/getUserBalance HTTP/1.1\r\nX-Slow: ";
        SendAll(fd, head.data(), head.size());
        std::lock_guard lock(mutex);
        slow.push_back(fd);
    }
    std::printf("%d slow clients connected in %.2f s\n", count, SecondsSince(connecting));
    // Time for the server to take in every one of them.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const std::string get = "GET /newversioncheck.php?soft=sms HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Connection: close\r\n\r\n";
    double worst = 0;
    for (int round = 0; round < 5; ++round) {
        const auto start = TClock::now();
        const int other = Connect(port, 60);
        SendAll(other, get.data(), get.size());
        const std::string answer = AnswerLine(other);
        const double wait = SecondsSince(start);
        worst = std::max(worst, wait);
        ::close(other);
        int cut = 0;
        {
            std::lock_guard lock(mutex);
            for (const int fd : slow) {
                char byte = 0;
                // The non-blocking recv tells which slow clients are still open. A result of 0
                // (the server closed) or any data counts as cut, and so does an error other than
                // would-block, such as a reset. errno is read only when n is negative, because of
                // the short-circuit.
                const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
                cut += n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            }
        }
        std::printf("other client, %d slow ones connected: \"%s\" after %.3f s; %d slow ones "
                    "cut by then\n",
                    count, answer.c_str(), wait, cut);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::printf("longest wait of the other client: %.3f s\n", worst);
    // Stopping and joining the trickle thread before closing the slow sockets keeps it from
    // sending on descriptors that were already closed.
    done = true;
    trickle.join();
    for (const int fd : slow)
        ::close(fd);
}

void Bodies(int port) {
    // 250 << 20 is 262,144,000 bytes. All eight threads read this one string and never write to
    // it.
    const std::string body(size_t(250) << 20, 'x');
    const std::string head = "POST /sms/3.0/getUserBalance HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    std::vector<std::string> answers(8);
    std::vector<std::thread> clients;
    const auto start = TClock::now();
    for (std::string& answer : answers)
        clients.emplace_back([&] {
            const int fd = Connect(port, 120);
            const bool sent =
                SendAll(fd, head.data(), head.size()) && SendAll(fd, body.data(), body.size());
            // A failed send still reads for an answer, so the line shows what the server said, or
            // how the wait ended, after it stopped taking the body.
            answer = AnswerLine(fd) + (sent ? "" : " (body not sent whole)");
            ::close(fd);
        });
    for (std::thread& client : clients)
        client.join();
    std::printf("8 bodies of 250 MB at once, after %.2f s:\n", SecondsSince(start));
    for (const std::string& answer : answers)
        std::printf("  %s\n", answer.c_str());
}

} // namespace

int main(int argc, char* argv[]) {
    const QByteArray which = argc > 1 ? QByteArray(argv[1]) : QByteArray("slow");
    const int count = argc > 2 ? std::atoi(argv[2]) : 600;
    const int gap = argc > 3 ? std::atoi(argv[3]) : 1;
    // The count and gap are checked even for "bodies", which does not use them.
    if ((which != "slow" && which != "bodies") || count < 1 || gap < 1) {
        std::fprintf(stderr, "usage: %s slow [CLIENTS] [SECONDS] | bodies\n", argv[0]);
        return 2;
    }
    const QString path = qEnvironmentVariableIsSet("VELURA_SANDBOX")
                             ? qEnvironmentVariable("VELURA_SANDBOX")
                             : QStringLiteral(VELURA_SANDBOX_PATH);
    QTemporaryDir dir;
    QProcess sandbox;
    // Port 0 lets the sandbox choose a free port. The database sits in the temporary directory,
    // which is removed on exit.
    sandbox.start(path, {"--port", "0", "--db", dir.filePath(QStringLiteral("sandbox.sqlite"))});
    if (!sandbox.waitForReadyRead(30'000)) {
        std::fprintf(stderr, "sandbox did not start\n");
        return 1;
    }
    // The port is taken from the sandbox's first line of output as the text after its last colon.
    // For example, "...:45123" gives 45123. A line with no number gives 0.
    const int port = QString::fromUtf8(sandbox.readLine()).trimmed().section(u':', -1).toInt();
    if (which == "slow")
        Slow(port, count, gap);
    else
        Bodies(port);
    // The peak is read before terminate, while the sandbox's /proc entry still exists.
    std::printf("sandbox peak RSS %ld MB\n", PeakRssMb(sandbox.processId()));
    sandbox.terminate();
    sandbox.waitForFinished();
    return 0;
}
