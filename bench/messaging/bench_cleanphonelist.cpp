// CleanPhoneList with de-duplication and trimming over N numbers (default
// 1,000,000), written as users paste them (blanks, brackets, dashes), about one
// in ten a repeat of an earlier one.
#include "messaging/phonerules.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char* argv[]) {
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;
    QRandomGenerator random(42);
    QStringList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        const quint64 n = i % 10 == 9 && i > 0 ? 380670000000ULL + random.bounded(i)
                                               : 380670000000ULL + quint64(i);
        const QString digits = QString::number(n);
        list.append(QStringLiteral(" +%1 (%2) %3-%4 ")
                        .arg(digits.left(3), digits.mid(3, 2), digits.mid(5, 3), digits.mid(8)));
    }
    QElapsedTimer timer;
    timer.start();
    CleanPhoneList(list, true, true);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("CleanPhoneList, de-dup and trim: %d numbers -> %lld kept in %.3f s\n", count,
                qint64(list.size()), seconds);
    std::printf("first: %s\n", qPrintable(list.value(0)));
    return 0;
}
