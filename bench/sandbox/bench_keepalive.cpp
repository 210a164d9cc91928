// Keep-alive requests against the sandbox: C clients (default 8), each on one
// reused connection, for S seconds (default 5) asking for the static update
// page, then as long for getUserBalance. Prints requests per second and the
// latencies of each: an answer waiting on delayed ACKs shows as a few hundred
// per second, and requests waiting on each other as an API p99 far above the
// page's.
#include "sandboxserver.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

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

    // One phase: every client asks again and again on its own connection; the
    // latency of each answer is kept.
    struct TPhase {
        long failed = 0;
        std::vector<double> latencies; // ms
    };
    const auto phase = [&](const auto& ask, const char* expected) {
        TPhase result;
        std::mutex mutex;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&] {
                httplib::Client client("127.0.0.1", server.Port());
                client.set_keep_alive(true);
                // The client must not wait on delayed ACKs either.
                client.set_tcp_nodelay(true);
                std::vector<double> latencies;
                long failed = 0;
                for (auto now = std::chrono::steady_clock::now(); now < end;) {
                    const auto res = ask(client);
                    const auto answered = std::chrono::steady_clock::now();
                    if (res && res->status == 200 && res->body.find(expected) != std::string::npos)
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
        phase([](httplib::Client& client) { return client.Get("/newversioncheck.php?soft=sms"); },
              "VELURAVERSIONBEGIN");
    const TPhase api = phase(
        [&body](httplib::Client& client) {
            return client.Post("/sms/3.0/getUserBalance", body,
                               "application/x-www-form-urlencoded");
        },
        "balance");
    std::printf("%d keep-alive clients, %d s each:\n", clients, seconds);
    print("static page", page);
    print("getUserBalance", api);
    std::printf("  p99 of getUserBalance: %.2fx the static page's (target <= 2)\n",
                percentile(api, 0.99) / std::max(percentile(page, 0.99), 1e-9));
    return 0;
}
