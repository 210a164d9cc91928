// Keep-alive getUserBalance requests per second against the sandbox: C clients
// (default 8), each on one reused connection, for S seconds (default 5). Shows
// whether an answer waits on delayed ACKs (a few hundred per second) or not.
#include "sandboxserver.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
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

    std::atomic<long> done{0};
    std::atomic<long> failed{0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            httplib::Client client("127.0.0.1", server.Port());
            client.set_keep_alive(true);
            // The client must not wait on delayed ACKs either.
            client.set_tcp_nodelay(true);
            while (std::chrono::steady_clock::now() < end) {
                const auto res = client.Post("/sms/3.0/getUserBalance", body,
                                             "application/x-www-form-urlencoded");
                if (res && res->status == 200 && res->body.find("balance") != std::string::npos)
                    ++done;
                else
                    ++failed;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::printf("%d keep-alive clients, %d s: %.0f requests/s (%ld failed)\n", clients, seconds,
                double(done) / seconds, static_cast<long>(failed));
    return 0;
}
