// Not a test: run by hand (Release build), offscreen. Opens the phone list of
// an online book of 1,000,000 phones from an in-process sandbox, then filters
// it keystroke by keystroke; prints the time to the shown list, the longest
// stall of the UI thread meanwhile, each keystroke's time and peak memory.
#include "api3_getphonefromaddressbook.h"
#include "decoders.h"
#include "endpoints.h"
#include "phonelistview.h"
#include "sandboxserver.h"
#include "settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Opens the book and returns the milliseconds until it is shown.
qint64 Open(TfrmPhoneList& view, const QString& id, qint64* stallMs) {
    QEventLoop loop;
    QObject::connect(&view, &TfrmPhoneList::loaded, &loop, &QEventLoop::quit);
    // A 5 ms heartbeat: any longer gap is time the UI thread could not paint.
    QElapsedTimer beat;
    QTimer heartbeat;
    heartbeat.setInterval(5);
    *stallMs = 0;
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { *stallMs = std::max(*stallMs, beat.restart()); });
    view.m_strBookID = id;
    QElapsedTimer timer;
    timer.start();
    beat.start();
    heartbeat.start();
    view.Start();
    loop.exec();
    // The stall that ends when the rows are shown counts too.
    *stallMs = std::max(*stallMs, beat.elapsed());
    return timer.elapsed();
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QApplication app(argc, argv);
    const qint64 phones = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;

    TSandboxServer server;
    TSandboxOptions options;
    options.seed = true;
    options.log = [](const QString&) {};
    QString error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "sandbox: %s\n", qPrintable(error));
        return 1;
    }
    SetServiceDomainForRun(server.Domain());
    const qint64 small = server.SeedBook(options.demoLogin, "Small", 10);
    const qint64 big = server.SeedBook(options.demoLogin, "Big", phones);
    Settings().sName = options.demoLogin;
    Settings().sPassword = options.demoPassword;

    TfrmPhoneList view;
    view.m_strLogin = options.demoLogin;
    view.m_strPassword = options.demoPassword;
    view.m_strBookName = "Big";
    view.resize(900, 600);
    view.show();
    qint64 stall = 0;
    // The account's keys are fetched once per run: not part of the figure.
    Open(view, QString::number(small), &stall);
    const long before = PeakRssMb();
    const qint64 openMs = Open(view, QString::number(big), &stall);
    std::printf("%-40s %lld phones\n", "rows shown",
                static_cast<long long>(view.lstPhones.Count()));
    std::printf("%-40s %9lld ms\n", "open (request, decode, show)", static_cast<long long>(openMs));
    std::printf("%-40s %9lld ms\n", "longest UI stall while opening",
                static_cast<long long>(stall));
    std::printf("%-40s %9ld MB (before: %ld MB)\n", "peak memory", PeakRssMb(), before);

    // Where the time goes: the service's answer alone, then its decoding.
    QString answer;
    QElapsedTimer request;
    request.start();
    QEventLoop wait;
    int code = 0;
    CallAPI3GetPhoneFromAddressBook(
        options.demoLogin, options.demoPassword, &wait,
        [&](const QString& text) {
            answer = text;
            wait.quit();
        },
        QString::number(big), {}, code);
    wait.exec();
    std::printf("%-40s %9lld ms (%lld MB of text)\n", "answer alone (sandbox in process)",
                static_cast<long long>(request.elapsed()),
                static_cast<long long>(answer.size() / (1 << 20)));
    QElapsedTimer decode;
    decode.start();
    QStringList lines;
    QList<qint64> ids;
    (void)ParsePhoneList(answer, lines, ids, true);
    std::printf("%-40s %9lld ms\n", "decoding alone (ParsePhoneList)",
                static_cast<long long>(decode.elapsed()));

    auto* search = view.findChild<QLineEdit*>("edtSearch");
    QString typed;
    for (const char c : {'3', '8', '0', '6', '0', '0', '1', '2', '3'}) {
        typed += QLatin1Char(c);
        QElapsedTimer timer;
        timer.start();
        search->setText(typed);
        QCoreApplication::processEvents();
        std::printf("keystroke \"%-12s\" %9lld ms\n", qPrintable(typed),
                    static_cast<long long>(timer.elapsed()));
    }
    for (int i = 0; i < 3; ++i) {
        typed.chop(1);
        QElapsedTimer timer;
        timer.start();
        search->setText(typed);
        QCoreApplication::processEvents();
        std::printf("backspace \"%-12s\" %9lld ms\n", qPrintable(typed),
                    static_cast<long long>(timer.elapsed()));
    }
    return 0;
}
