#include "addressbooks/repeatkeys.h"

#include <QList>
#include <QTest>

#include <algorithm>
#include <limits>
#include <random>
#include <set>

namespace {

using TKeys = QList<quint64>;

constexpr quint64 kMax = std::numeric_limits<quint64>::max();

// A phone's key as the import makes it: each symbol a base-12 digit from 1.
quint64 PhoneKey(qint64 phone) {
    quint64 key = 0;
    for (const QChar c : QString::number(phone))
        key = key * 12 + quint64(c.unicode() - u'0' + 1);
    return key;
}

} // namespace

class TstRepeatKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each key is new exactly when a plain set has not seen it, wherever the
    // set keeps it by then: the hash table, a run of its own or a run merged
    // from many. Small tables make runs and merges of a few keys.
    void againstASet_data() {
        QTest::addColumn<int>("recent");
        QTest::addColumn<TKeys>("keys");

        TKeys consecutive;
        for (quint64 k = 1000; k < 6000; ++k)
            consecutive << k;
        for (quint64 k = 6000; k-- > 1000;)
            consecutive << k;
        QTest::newRow("consecutive, across blocks and merges") << 16 << consecutive;
        QTest::newRow("one key a run") << 1 << consecutive.mid(0, 700) + consecutive.mid(9000);

        QTest::newRow("the smallest and largest keys")
            << 2 << TKeys{0,         kMax, 1,        kMax - 1, 0,        kMax, quint64(1) << 63,
                          kMax >> 1, 0,    2,        kMax,     kMax - 1, 1,    quint64(1) << 63,
                          kMax >> 1, 3,    kMax - 2, kMax - 2, 3,        0};

        // Gaps from one to the widest a block can hold, side by side.
        TKeys gaps;
        for (quint64 i = 0; i < 300; ++i)
            gaps << (i % 3 == 0 ? i : (i << 40) + i * i);
        gaps << gaps;
        QTest::newRow("wide and narrow gaps in one block") << 300 << gaps;
        QTest::newRow("wide and narrow gaps, runs of five") << 5 << gaps;

        // Every key is seen once more at a random later point, among as many
        // new ones.
        std::mt19937_64 random(7);
        TKeys scattered;
        for (int i = 0; i < 20'000; ++i)
            scattered << random();
        TKeys later = scattered;
        for (int i = 0; i < 20'000; ++i)
            later << random();
        std::shuffle(later.begin(), later.end(), random);
        scattered << later;
        QTest::newRow("random keys, each again later") << 64 << scattered;

        // The first phone again after 200,000 others, when it lies deep in
        // a run merged many times; the table as the import sizes it.
        TKeys phones;
        for (qint64 i = 0; i < 200'000; ++i)
            phones << PhoneKey(380'500'000'000 + i * 48271 % 500'000'000);
        phones << phones.first() << phones.at(70'000) << phones.last() << PhoneKey(380'499'999'999);
        QTest::newRow("a phone repeated long after") << (1 << 16) << phones;
        QTest::newRow("a phone repeated long after, small table") << 1000 << phones;
    }
    void againstASet() {
        QFETCH(int, recent);
        QFETCH(TKeys, keys);
        TRepeatKeys seen(recent);
        std::set<quint64> model;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const bool fresh = model.insert(keys.at(i)).second;
            if (seen.Insert(keys.at(i)) != fresh)
                QFAIL(qPrintable(QStringLiteral("key %1 (%2): %3 expected")
                                     .arg(i)
                                     .arg(keys.at(i))
                                     .arg(fresh ? "new" : "repeat")));
        }
        QCOMPARE(seen.Count(), qsizetype(model.size()));
        // Every key is still there, and its neighbours never were.
        for (const quint64 key : model) {
            QVERIFY2(!seen.Insert(key), qPrintable(QString::number(key)));
            if (key != kMax && !model.count(key + 1))
                QVERIFY2(seen.Insert(key + 1), qPrintable(QString::number(key + 1)));
        }
    }
};

QTEST_GUILESS_MAIN(TstRepeatKeys)
#include "tst_repeatkeys.moc"
