// sendSmsGroup with N recipients (default 1,000,000) against an in-process
// sandbox, K times in a row (default 8). Target: each answered in under 3 s with
// a peak resident size under 500 MB. The resident size after the series shows
// whether the memory of the sends is handed back.
#include "sandbox/sandboxserver.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Percent-encodes every byte except ASCII letters and digits as "%" plus two uppercase hex digits,
// so a space (0x20) becomes "%20" and '<' (0x3C) becomes "%3C".
std::string Encode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 2);
    for (const unsigned char c : value) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string Md5(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB; it is the peak over the whole
// process, which here holds both the client and the in-process server.
long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The second field of /proc/self/statm is resident pages, converted through the page size in KB;
// with 4096-byte pages, 25600 pages give 25600 * 4 / 1024 = 100 MB. If the file cannot be opened
// or parsed, the result is 0.
long RssMb() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

} // namespace

int main(int argc, char** argv) {
    const int phones = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // The number of sends is kept at 1 or more; the recipient count is taken as given.
    const int sends = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    QTemporaryDir dir;
    TSandboxOptions options;
    // The database lives in the temporary directory, which is removed when dir goes out of scope
    // at the end of main.
    options.dbPath = dir.filePath(QStringLiteral("bench.sqlite"));
    options.seed = true;
    // The logger drops every message, so server logging does not take part in the timings.
    options.log = [](const QString&) {};
    TSandboxServer server;
    QString error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "cannot start: %s\n", qPrintable(error));
        return 1;
    }
    server.SetBalance(options.demoLogin, 1e9);

    httplib::Client client("127.0.0.1", server.Port());
    // The timeouts are far above the 3 s target, so a slow send is measured rather than cut off.
    client.set_read_timeout(120);
    client.set_write_timeout(120);
    // The GETKEYS request carries the password base64-encoded, and the whole XML is sent
    // percent-encoded as the XML form field.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SMS>\r\n<operations>\r\n<operation>"
        "GETKEYS</operation>\r\n</operations>\r\n<authentification>\r\n<username>" +
        options.demoLogin.toStdString() + "</username>\r\n<password>" +
        options.demoPassword.toUtf8().toBase64().toStdString() +
        "</password>\r\n</authentification>\r\n</SMS>\r\n";
    const auto keys = client.Post("/members/sms/xml.php", "XML=" + Encode(xml),
                                  "application/x-www-form-urlencoded");
    const QString answer = keys ? QString::fromStdString(keys->body) : QString();
    // Returns the text between <name> and the next '<', or an empty string when there is no match
    // or no answer.
    const auto tag = [&](const char* name) {
        const auto m = QRegularExpression(QStringLiteral("<%1>([^<]*)<").arg(QLatin1String(name)))
                           .match(answer);
        return m.captured(1).toStdString();
    };
    const std::string pub = tag("PUBLICKEY");
    const std::string priv = tag("PRIVATEKEY");
    // Only the public key is checked; an empty private key still goes on into the checksum.
    if (pub.empty()) {
        std::fprintf(stderr, "no keys\n");
        return 1;
    }

    // The list is an array of one-element arrays: i = 5 gives ["380670000005"], which is 16 bytes
    // plus a comma, within the 18 reserved per phone.
    std::string json = "[";
    json.reserve(size_t(phones) * 18);
    for (int i = 0; i < phones; ++i) {
        if (i)
            json += ',';
        char phone[32];
        std::snprintf(phone, sizeof phone, "[\"38067%07d\"]", i);
        json += phone;
    }
    json += ']';
    const std::string text = "Benchmark message";
    const std::string sender = "Bench";
    // Signed in the documented order: batch, batchinterval, controlnumber, datetime
    // (all empty here), key, phones, sendOption (empty), sender, sms_lifetime, text.
    const std::string sum = Md5("sendSmsGroup" + pub + json + sender + "0" + text + "3.0" + priv);
    // Percent-encoding the list turns each bracket, quote and comma into three bytes, so a 17-byte
    // entry becomes 27 bytes, about 27 MB for a million phones.
    const std::string body = "key=" + pub + "&sum=" + sum + "&sender=" + Encode(sender) +
                             "&text=" + Encode(text) + "&phones=" + Encode(json) +
                             "&datetime=&sms_lifetime=0&batch=&batchinterval=&controlnumber="
                             "&sendOption=&userapp=bench";
    std::printf("recipients: %d, body: %.1f MB\n", phones, double(body.size()) / 1e6);

    // This is the baseline for the later readings, taken once the body is held in memory.
    std::printf("resident before the first send (the body built): %ld MB\n", RssMb());
    double slowest = 0;
    for (int i = 1; i <= sends; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // The measured time covers uploading the body and waiting for the whole answer.
        const auto res =
            client.Post("/sms/3.0/sendSmsGroup", body, "application/x-www-form-urlencoded");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A missing answer (a connection failure or timeout) ends the run with code 1 before the
        // summary is printed.
        if (!res) {
            std::fprintf(stderr, "no answer\n");
            return 1;
        }
        // Only the first answer is shown, cut to 200 characters.
        if (i == 1)
            std::printf("answer: %.200s\n", res->body.c_str());
        slowest = std::max(slowest, seconds);
        // The server tidies up after its answer has gone out.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Read after the pause, so the figure reflects memory once the server has tidied up.
        std::printf("send %d: %.2f s, resident after it %ld MB\n", i, seconds, RssMb());
    }
    std::printf("slowest send: %.2f s (target < 3 s)\n", slowest);
    std::printf("resident after the series of %d: %ld MB\n", sends, RssMb());
    std::printf("peak RSS of the process (client and server): %ld MB (target < 500 MB)\n",
                PeakRssMb());
    return 0;
}
