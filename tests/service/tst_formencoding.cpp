#include "formencoding.h"

#include <QJsonDocument>
#include <QTest>

class TstFormEncoding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodeValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("blank") << "a b"
                               << "a%20b";
        QTest::newRow("plus of a phone") << "+380501234567"
                                         << "%2B380501234567";
        QTest::newRow("cyrillic") << "Я"
                                  << "%D0%AF";
        QTest::newRow("emoji") << "😀"
                               << "%F0%9F%98%80";
        QTest::newRow("line break") << "a\r\nb"
                                    << "a%0D%0Ab";
        QTest::newRow("reserved ascii") << "a.b_c-d~"
                                        << "a%2Eb%5Fc%2Dd%7E";
        QTest::newRow("0x7F and 0x80 stay")
            << QString(QChar(0x7F)) + QChar(0x80) << QString(QChar(0x7F)) + QChar(0x80);
        QTest::newRow("0x81 encoded") << QString(QChar(0x81)) << "%C2%81";
        QTest::newRow("empty") << ""
                               << "";
    }
    void encodeValue() {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(EncodeParamValue(value), encoded);
    }

    void encodeLines() {
        QStringList lines{"key=pub", "text=one\ttwo", "noequals", "name=a=b"};
        EncodeParams(lines);
        QCOMPARE(lines, QStringList({"key=pub", "text=one%0D%0Atwo", "noequals", "name=a%3Db"}));
    }

    void md5() {
        QCOMPARE(MD5Sum(""), "d41d8cd98f00b204e9800998ecf8427e");
        QCOMPARE(MD5Sum("Я"), "feef0975aac3bd15d35f5279ae70d0ba"); // of the UTF-8 bytes
    }

    void phonesToJson_data() {
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("json");
        QTest::newRow("values for some")
            << QStringList{"+1", "2"} << QStringList{"x"} << "[[\"1\",\"x\"],[\"2\"]]";
        QTest::newRow("only second has a value")
            << QStringList{"1", "2"} << QStringList{"", "y"} << "[[\"1\"],[\"2\",\"y\"]]";
        QTest::newRow("only a leading plus")
            << QStringList{"++3+"} << QStringList{} << "[[\"+3+\"]]";
        QTest::newRow("escaping") << QStringList{"1"} << QStringList{"a\"b\\c\r\n"}
                                  << "[[\"1\",\"a\\\"b\\\\c\\r\\n\"]]";
        QTest::newRow("more values than phones")
            << QStringList{"1"} << QStringList{"a", "b"} << "[]";
        QTest::newRow("no phones") << QStringList{} << QStringList{} << "[]";
    }
    void phonesToJson() {
        QFETCH(QStringList, phones);
        QFETCH(QStringList, values);
        QFETCH(QString, json);
        const QString result = PhonesToJSON(phones, values);
        QCOMPARE(result, json);
        QJsonParseError error;
        QJsonDocument::fromJson(result.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }
};

QTEST_GUILESS_MAIN(TstFormEncoding)
#include "tst_formencoding.moc"
