// Reading N numbers (default 1,000,000) for a default country against the
// check every list gets today (CleanPhoneList: strip, validate, de-duplicate),
// on the same list: Ukrainian mobiles of every operator written as users paste
// them, one in ten in the national form ("067 123 45 67"), a few impossible.
// Then the same list through the program's hints (the numbering module, the
// per-country counts and the hint texts), as the send view reads it.
#include "messaging/phonerules.h"
#include "numbering/hints/numberhints.h"
#include "numbering/nationalnumbers.h"

#include <QCoreApplication>

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char* argv[]) {
    // The module is found beside the executable.
    const QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;
    QRandomGenerator random(42);
    const QStringList operators{"39", "50", "63", "66", "67", "68", "73", "91",
                                "92", "93", "94", "95", "96", "97", "98", "99"};
    QStringList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString subscriber =
            QStringLiteral("%1").arg(random.bounded(10'000'000), 7, 10, QLatin1Char('0'));
        const QString& op = operators.at(random.bounded(operators.size()));
        if (i % 10 == 0)
            list.append(QStringLiteral("0%1 %2 %3 %4")
                            .arg(op, subscriber.left(3), subscriber.mid(3, 2), subscriber.mid(5)));
        else if (i % 1000 == 1)
            list.append(QStringLiteral("+380 %1 %2").arg(op, subscriber.left(5)));
        else
            list.append(
                QStringLiteral(" +380 (%1) %2-%3 ").arg(op, subscriber.left(3), subscriber.mid(3)));
    }

    QStringList checked = list;
    QElapsedTimer timer;
    timer.start();
    CleanPhoneList(checked, true, true);
    const double check = timer.nsecsElapsed() / 1e9;

    timer.restart();
    TNumberReader reader(QStringLiteral("UA"));
    qsizetype convertible = 0, impossible = 0;
    for (const QString& number : list) {
        const TNumberReading reading = reader.Read(number);
        convertible += reading.form == TNumberForm::Convertible;
        impossible += reading.form == TNumberForm::Impossible;
    }
    const double read = timer.nsecsElapsed() / 1e9;

    const QString text = list.join(u'\n');
    timer.restart();
    const TNumberTextHints hints = ReadTextHints(text, {true, QStringLiteral("UA"), {}});
    const double hinted = timer.nsecsElapsed() / 1e9;
    if (!hints.hints.read) {
        std::fprintf(stderr, "the numbering module did not load\n");
        return 1;
    }
    std::printf("%d numbers: today's check %.3f s; read for UA %.3f s (%.2fx): %lld to convert, "
                "%lld impossible; the send view's hints %.3f s (%.2fx): %lld to convert\n",
                count, check, read, read / check, qint64(convertible), qint64(impossible), hinted,
                hinted / check, qint64(hints.hints.convertible.size()));
    return 0;
}
