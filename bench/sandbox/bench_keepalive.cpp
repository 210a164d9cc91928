// Keep-alive requests against the sandbox: C clients (default 8), each on one
// reused connection, for S seconds (default 5) asking for the static update
// page, then as long for getUserBalance. Prints requests per second and the
// latencies of each: an answer waiting on delayed ACKs shows as a few hundred
// per second, and requests waiting on each other as an API p99 far above the
// page's.
#include "sandbox/sandboxserver.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

namespace {

std::string Md5(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

std::string Element(const std::string& xml, const std::string& tag) {
    std::smatch match;
    const std::regex pattern("<" + tag + ">([^<]*)</" + tag + ">");
    return std::regex_search(xml, match, pattern) ? match[1].str() : std::string();
}

// A keep-alive connection that sends whole requests and reads the answers by
// their Content-Length; it connects again after a failure or a "close".
class TRawClient {
public:
    explicit TRawClient(quint16 port) : m_port(port) {}
    ~TRawClient() { Close(); }
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    // True when a 200 answer containing `expected` came back.
    bool Ask(const std::string& request, const char* expected) {
        if (m_socket < 0 && !Connect())
            return false;
        if (::send(m_socket, request.data(), request.size(), MSG_NOSIGNAL) !=
            ssize_t(request.size()))
            return Fail();
        std::string answer;
        size_t headerEnd = std::string::npos;
        size_t total = 0;
        char buffer[16384];
        while (headerEnd == std::string::npos || answer.size() < total) {
            const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                return Fail();
            answer.append(buffer, size_t(n));
            if (headerEnd == std::string::npos &&
                (headerEnd = answer.find("\r\n\r\n")) != std::string::npos) {
                static const std::regex lengthPattern("\r\nContent-Length: *([0-9]+)",
                                                      std::regex::icase);
                std::smatch match;
                const std::string head = answer.substr(0, headerEnd);
                if (!std::regex_search(head, match, lengthPattern))
                    return Fail();
                total = headerEnd + 4 + std::stoul(match[1].str());
            }
        }
        if (answer.find("Connection: close") < headerEnd)
            Close();
        return answer.compare(0, 12, "HTTP/1.1 200") == 0 &&
               answer.find(expected, headerEnd) != std::string::npos;
    }

private:
    bool Connect() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The client must not wait on delayed ACKs either.
        const int one = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return true;
        Close();
        return false;
    }

    bool Fail() {
        Close();
        return false;
    }

    void Close() {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

    const quint16 m_port;
    int m_socket = -1;
};

} // namespace

int main(int argc, char* argv[]) {
    const int clients = argc > 1 ? std::atoi(argv[1]) : 8;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    TSandboxOptions options;
    options.seed = true;
    options.dbPath = dir.filePath(QStringLiteral("sandbox.sqlite"));
    options.log = [](const QString&) {};
    TSandboxServer server;
    QString error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    httplib::Client keys("127.0.0.1", server.Port());
    const std::string xml =
        "<SMS><operations><operation>GETKEYS</operation></operations><authentification>"
        "<username>" +
        options.demoLogin.toStdString() + "</username><password>" +
        options.demoPassword.toUtf8().toBase64().toStdString() +
        "</password></authentification></SMS>";
    const auto answer = keys.Post("/members/sms/xml.php", httplib::Params{{"XML", xml}});
    const std::string publicKey = answer ? Element(answer->body, "PUBLICKEY") : std::string();
    const std::string privateKey = answer ? Element(answer->body, "PRIVATEKEY") : std::string();
    if (publicKey.empty()) {
        std::fprintf(stderr, "no keys\n");
        return 1;
    }
    const std::string body = "key=" + publicKey +
                             "&sum=" + Md5("getUserBalance" + publicKey + "3.0" + privateKey) +
                             "&currency=";

    // One phase: every client sends the same request again and again on its own
    // connection, each in one write as a browser or curl does (the library's
    // client writes the headers and the body apart, and what is measured would
    // be the second wake-up); the latency of each answer is kept.
    struct TPhase {
        long failed = 0;
        std::vector<double> latencies; // ms
    };
    const auto phase = [&](const std::string& request, const char* expected) {
        TPhase result;
        std::mutex mutex;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&] {
                std::vector<double> latencies;
                long failed = 0;
                TRawClient client(server.Port());
                for (auto now = std::chrono::steady_clock::now(); now < end;) {
                    const bool ok = client.Ask(request, expected);
                    const auto answered = std::chrono::steady_clock::now();
                    if (ok)
                        latencies.push_back(
                            std::chrono::duration<double, std::milli>(answered - now).count());
                    else
                        ++failed;
                    now = answered;
                }
                std::lock_guard lock(mutex);
                result.latencies.insert(result.latencies.end(), latencies.begin(), latencies.end());
                result.failed += failed;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        std::sort(result.latencies.begin(), result.latencies.end());
        return result;
    };
    const auto percentile = [](const TPhase& p, double q) {
        return p.latencies.empty() ? 0.0 : p.latencies[size_t(q * double(p.latencies.size() - 1))];
    };
    const auto print = [&](const char* name, const TPhase& p) {
        std::printf("  %-22s %7.0f requests/s, p50 %6.2f ms, p99 %6.2f ms (%ld failed)\n", name,
                    double(p.latencies.size()) / seconds, percentile(p, 0.5), percentile(p, 0.99),
                    p.failed);
    };

    const TPhase page =
        phase("GET /newversioncheck.php?soft=sms HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
              "VELURAVERSIONBEGIN");
    const TPhase api = phase("POST /sms/3.0/getUserBalance HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body,
                             "balance");
    std::printf("%d keep-alive clients, %d s each:\n", clients, seconds);
    print("static page", page);
    print("getUserBalance", api);
    std::printf("  p99 of getUserBalance: %.2fx the static page's (target <= 2)\n",
                percentile(api, 0.99) / std::max(percentile(page, 0.99), 1e-9));
    return 0;
}
