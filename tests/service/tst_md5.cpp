#include "service/md5.h"

#include <QCryptographicHash>
#include <QTest>

#include <algorithm>

class TstMd5 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knownSums() {
        TMd5 empty;
        QCOMPARE(empty.HexResult(), "d41d8cd98f00b204e9800998ecf8427e");
        TMd5 fox;
        fox.Add("The quick brown fox jumps over the lazy dog");
        QCOMPARE(fox.HexResult(), "9e107d9d372bb6826bd81d3542a419d6");
    }

    // The same sum as QCryptographicHash's whatever the length (around the
    // 56 bytes after which the length needs a block of its own, and the
    // 64-byte blocks) and however the bytes come in pieces.
    void sameAsQt_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("piece");
        for (const int length : {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 300'001})
            for (const int piece : {1, 7, 64, 100, 1 << 16})
                QTest::addRow("%d bytes in pieces of %d", length, piece) << length << piece;
    }
    void sameAsQt() {
        QFETCH(int, length);
        QFETCH(int, piece);
        QByteArray bytes(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            bytes[i] = char(i * 131 + i / 7);
        TMd5 hash;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            hash.Add(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(piece, length - at)));
        QCOMPARE(hash.HexResult(),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
};

QTEST_GUILESS_MAIN(TstMd5)
#include "tst_md5.moc"
