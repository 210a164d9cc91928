#include "fileformats/vcard.h"

#include <QStringEncoder>
#include <QTest>

namespace {

// Each card's columns, "|" between them.
QStringList ReadAll(const QByteArray& data, QList<qsizetype>* mobiles = nullptr) {
    QStringList cards;
    ReadVCards(data, [&](const TVCard& card) {
        cards.append(VCardFields(card).join(u'|'));
        if (mobiles)
            mobiles->append(card.Mobiles());
        return true;
    });
    return cards;
}

QByteArray Cp1251(const QString& text) {
    return QStringEncoder("windows-1251")(text);
}

} // namespace

class TstVCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Made here in the ways common phones and mail services write their exports.
    void cards_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("cards");

        // A phone's contacts export: vCard 2.1, UTF-8 names in quoted-printable
        // with a soft line break, bare TEL types, two mobile numbers.
        QTest::newRow("phone 2.1 quoted-printable")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                          "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=9F=D0=B5=D1=82=D1=80=D0="
                          "BE=D0=B2=D0=B0;=D0=9E=D0=BB=D1=8C=D0=B3=D0=B0;;;\r\n"
                          "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=9E=D0=BB=D1=8C=D0=B3=D0="
                          "B0=20=\r\n=D0=9F=D0=B5=D1=82=D1=80=D0=BE=D0=B2=D0=B0\r\n"
                          "TEL;HOME:+380441234567\r\nTEL;CELL:+380671234567\r\n"
                          "TEL;CELL;PREF:+380501234567\r\nEND:VCARD\r\n")
            << QStringList{QStringLiteral("+380501234567|Ольга Петрова||+380441234567, "
                                          "+380671234567 (mobile)")};
        // A handset's 3.0 export: grouped properties, repeated type parameters,
        // an escaped comma in the organisation; the mobile wins over "pref".
        QTest::newRow("handset 3.0 grouped")
            << QByteArray("BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Maker//Phone OS 17.0//EN\n"
                          "N:Smith;John;;;\nFN:John Smith\nORG:Acme\\, Inc.;Sales;\n"
                          "item1.TEL;type=pref:+44 20 3239 7742\n"
                          "item1.X-ABLabel:_$!<Main>!$_\n"
                          "TEL;type=CELL;type=VOICE:+44 7700 900123\nEND:VCARD\n")
            << QStringList{
                   QStringLiteral("+44 7700 900123|John Smith|Acme, Inc., Sales|+44 20 3239 "
                                  "7742")};
        // A mail service's 3.0 export: a comma in the name stays in the name,
        // folded lines are joined, N alone names a card without FN.
        QTest::newRow("mail service 3.0 folded")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Olga\\, Jr.\r\nN:Jr.;Olga;;;\r\n"
                          "TEL;TYPE=CELL:+7 916 123-45-6\r\n 7\r\nNOTE:a note folded\r\n\t over "
                          "two lines\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kowalski;Jan;Maria;Dr.;\r\n"
                          "TEL;TYPE=WORK:+48 22 123 45 67\r\nEND:VCARD\r\n")
            << QStringList{QStringLiteral("+7 916 123-45-67|Olga, Jr.||"),
                           QStringLiteral("+48 22 123 45 67|Dr. Jan Maria Kowalski||")};
        // A desktop mail client's 4.0: tel URIs with their own parameters, quoted
        // type lists, PREF as a parameter of its own.
        QTest::newRow("mail client 4.0 uri")
            << QByteArray("BEGIN:VCARD\nVERSION:4.0\nFN:Anna Nowak\n"
                          "TEL;VALUE=uri;TYPE=\"voice,home\";PREF=1:tel:+48-22-123-45-67\n"
                          "TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+48-601-234-567;ext=1\n"
                          "END:VCARD\n")
            << QStringList{QStringLiteral("+48-601-234-567|Anna Nowak||+48-22-123-45-67")};
        // An office suite's 2.1 in the computer's code page, no mobile number: the
        // first one is taken.
        QTest::newRow("office 2.1 code page")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=Windows-1251:" +
                          Cp1251(QStringLiteral("Иван Иванов")) +
                          "\r\nORG;CHARSET=Windows-1251:" + Cp1251(QStringLiteral("ТОО Ромашка")) +
                          "\r\nTEL;WORK;VOICE:8 (727) 123-45-67\r\nTEL;FAX:8 (727) 123-45-68\r\n"
                          "END:VCARD\r\n")
            << QStringList{QStringLiteral("8 (727) 123-45-67|Иван Иванов|ТОО Ромашка|8 (727) "
                                          "123-45-68")};
        // Without a charset, text that is not UTF-8 is the Cyrillic code page.
        QTest::newRow("no charset, not UTF-8")
            << QByteArray("BEGIN:VCARD\nFN:" + Cp1251(QStringLiteral("Оля")) +
                          "\nTEL:+380671234567\nEND:VCARD\n")
            << QStringList{QStringLiteral("+380671234567|Оля||")};
        // A card inside a property (an agent) is not a contact of its own; lines
        // outside cards, lower-case names, a card without a number and an
        // unfinished last card.
        QTest::newRow("nested, loose lines, no number, unfinished")
            << QByteArray("junk before\nbegin:vcard\nfn:Boss\nAGENT:\nBEGIN:VCARD\nFN:Agent\n"
                          "TEL:+1 555 0100\nEND:VCARD\ntel;type=cell:+1 555 0199\nend:vcard\n"
                          "BEGIN:VCARD\nFN:No Number\nEND:VCARD\nBEGIN:VCARD\nFN:Cut\n"
                          "TEL:+1 555 0111\n")
            << QStringList{QStringLiteral("+1 555 0199|Boss||"), QStringLiteral("|No Number||")};
        // A broken quoted-printable escape and an empty file.
        QTest::newRow("broken escape") << QByteArray("BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:A="
                                                     "ZZ=4\nTEL:1\nEND:VCARD")
                                       << QStringList{QStringLiteral("1|A=ZZ=4||")};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void cards() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, cards);
        QCOMPARE(ReadAll(data), cards);
    }

    // Card counts of several mobile numbers, the line a card starts on, a stop
    // asked for by the caller, and the UTF-16 files some programs write.
    void countsLinesAndStop() {
        const QByteArray two = "BEGIN:VCARD\nTEL;CELL:1\nTEL;TYPE=cell:2\nEND:VCARD\n"
                               "\nBEGIN:VCARD\nTEL;CELL:3\nEND:VCARD\n";
        QList<qsizetype> mobiles;
        QCOMPARE(ReadAll(two, &mobiles).size(), 2);
        QCOMPARE(mobiles, (QList<qsizetype>{2, 1}));
        QList<qint64> lines;
        QCOMPARE(ReadVCards(two,
                            [&lines](const TVCard& card) {
                                lines.append(card.line);
                                return false;
                            }),
                 1);
        QCOMPARE(lines, QList<qint64>{1});

        QByteArray utf16("\xFF\xFE");
        utf16 += QStringEncoder(QStringEncoder::Utf16LE)(
            QStringLiteral("BEGIN:VCARD\r\nFN:Олег\r\nTEL:+380671234567\r\nEND:VCARD\r\n"));
        QVERIFY(LooksLikeVCard(utf16));
        QCOMPARE(ReadAll(utf16), QStringList{QStringLiteral("+380671234567|Олег||")});
        QVERIFY(LooksLikeVCard("\xEF\xBB\xBF\r\n  begin:VCARD\r\n"));
        QVERIFY(!LooksLikeVCard("Phone;Name\n+380671234567;Olga\n"));
    }
};

QTEST_GUILESS_MAIN(TstVCard)
#include "tst_vcard.moc"
