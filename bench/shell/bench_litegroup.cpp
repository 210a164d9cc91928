// Not a test: run by hand (Release build). The Lite window's group memo with
// 100,000 pasted numbers: the longest stall of the UI event loop while the user
// types after the paste, fast (every 60 ms) and slowly (every 400 ms, so each
// keystroke gets its own check), and what one check of the whole memo costs
// when it runs on the UI thread.
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "messaging/phonerules.h"
#include "messaging/views/hintmemo.h"
#include "sandbox/sandboxserver.h"
#include "shell/wndmain.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>

namespace {

// Records the longest gap between ticks of a zero-interval timer.
struct TStallMeter {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer timer;
    TStallMeter() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
    void Reset() {
        last = clock.elapsed();
        worst = 0;
    }
};

// Types `keys` at the end of the memo, one every `spacingMs`, then waits for
// the last check; returns the longest stall meanwhile.
qint64 TypeAtEnd(TwndMain& window, TMemo* memo, const QString& keys, int spacingMs,
                 TStallMeter& meter) {
    QTextCursor end = memo->textCursor();
    end.movePosition(QTextCursor::End);
    memo->setTextCursor(end);
    meter.Reset();
    for (const QChar key : keys) {
        if (key == u'\n')
            QTest::keyClick(memo, Qt::Key_Return);
        else
            QTest::keyClicks(memo, QString(key));
        QTest::qWait(spacingMs);
    }
    if (!QTest::qWaitFor([&] { return !window.IsCheckingGroup(); }, 60000))
        return -1;
    QTest::qWait(50);
    return meter.worst;
}

} // namespace

int main(int argc, char* argv[]) {
    // The user's own settings and books stay untouched.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA"})
        qputenv(name, home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    TSandboxServer server;
    TSandboxOptions options;
    options.seed = true;
    options.log = [](const QString&) {};
    if (!server.Start(options))
        return 1;
    SetServiceDomainForRun(server.Domain());
    TSettings& s = Settings();
    s.sName = options.demoLogin;
    s.sPassword = options.demoPassword;
    s.bConfirmed = true;
    s.bCheckNewVersion = false;
    s.iPro = 1;

    TwndMain window;
    window.show();
    window.ChangeTo(ttGroup);
    QTest::qWait(300);
    auto* memo = window.findChild<TMemo*>(QStringLiteral("edToGroup"));

    QString numbers;
    numbers.reserve(qsizetype(count) * 13);
    for (int i = 0; i < count; ++i)
        numbers += QStringLiteral("38050%1\n").arg(i, 7, 10, QLatin1Char('0'));
    numbers.chop(1);

    // What one check with a rewrite of the memo costs on the UI thread.
    {
        QElapsedTimer clock;
        clock.start();
        QStringList lines = numbers.split(u'\n');
        const TPhoneListCheck check = CheckPhoneList(lines, false);
        const QString cleaned = lines.join(u'\n');
        const qint64 checked = clock.elapsed();
        TMemo scratch;
        scratch.setPlainText(cleaned);
        std::printf("one check on the UI thread: %lld ms (+ %lld ms to rewrite the memo)%s\n",
                    checked, clock.elapsed() - checked, check.ok ? "" : " [not ok]");
    }

    TStallMeter meter;
    QApplication::clipboard()->setText(numbers);
    QElapsedTimer clock;
    clock.start();
    memo->setFocus();
    memo->paste();
    if (!QTest::qWaitFor([&] { return !window.IsCheckingGroup(); }, 600000))
        return 3;
    std::printf("paste of %d numbers and its check: %lld ms, longest stall %lld ms\n", count,
                clock.elapsed(), meter.worst);

    // Numbers typed with blanks and dashes: the check removes them again.
    const qint64 fast = TypeAtEnd(window, memo, QStringLiteral("\n+380 99 123-45-67"), 60, meter);
    std::printf("typing every 60 ms:  longest stall %lld ms\n", fast);
    const qint64 slow = TypeAtEnd(window, memo, QStringLiteral("\n+380 99 765-43-21"), 400, meter);
    std::printf("typing every 400 ms: longest stall %lld ms\n", slow);
    const bool cleaned =
        memo->toPlainText().endsWith(QStringLiteral("\n+380991234567\n+380997654321"));
    std::printf("memo cleaned as typed: %s\n", cleaned ? "yes"
                                                       : qPrintable(QStringLiteral("NO, it ends ") +
                                                                    memo->toPlainText().right(40)));
    return cleaned ? 0 : 2;
}
