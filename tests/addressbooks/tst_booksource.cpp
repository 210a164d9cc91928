// A book's rows loaded from its file or from the service: the same rows either
// way, an empty book as an empty list, a failure with its code, and only the
// latest load handed back.
#include "addressbooks/booksource.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/bookupload.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/textfile.h"
#include "filefixture.h"
#include "fileformats/outsidetext.h"
#include "sandboxfixture.h"
#include "testhome.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");
const TServiceSession kSession(kLogin, kPassword);

// A local book's copy made online: its id, empty when the upload failed.
QString MadeOnline(const QString& name, const QStringList& lines) {
    const QString copy = name + QStringLiteral(" online");
    if (!WriteBookLines(BookFilePath(kLogin, copy), lines))
        return {};
    QString id;
    TBookUpload upload(kSession);
    QObject::connect(
        &upload, &TBookUpload::bookCreated,
        [&id](const QString&, const QString&, const QString& created) { id = created; });
    QSignalSpy finished(&upload, &TBookUpload::finished);
    upload.Start({copy}, {});
    if (!finished.wait(20000) || finished.first().first().value<TBookUpload::TOutcome>() !=
                                     TBookUpload::TOutcome::AllUploaded)
        return {};
    return id;
}

} // namespace

Q_DECLARE_METATYPE(TLoadedList)

class TstBookSource : public QObject {
    Q_OBJECT
    TSandboxServer m_server;

    // The book `name` (a local one, or its online copy), loaded.
    std::optional<TLoadedList> Load(bool online, const QString& name, const QStringList& lines) {
        QString id = QStringLiteral("0");
        if (online) {
            id = MadeOnline(name, lines);
            if (id.isEmpty())
                return std::nullopt;
        }
        TBookSource source;
        source.Open(kSession, id, name);
        std::optional<TLoadedList> shown;
        connect(&source, &TBookSource::loaded, this,
                [&shown](const TLoadedList& list) { shown = list; });
        source.Load();
        if (!QTest::qWaitFor([&shown] { return shown.has_value(); }, 20000))
            return std::nullopt;
        return shown;
    }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SANDBOX(m_server);
        SetServiceDomainForRun(m_server.Domain());
        QVERIFY(EnsureBookFolder(kLogin));
    }

    void init() { m_server.ClearFaults(); }

    void rows_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("columns");
        const QStringList book{"380671400001;Ann;x;", "380671400002;Bob;", "380671400003;;y;z;"};
        const QStringList names{"Ann", "Bob", ""};
        for (const bool online : {false, true}) {
            const char* kind = online ? "online" : "local";
            QTest::newRow(qPrintable(QStringLiteral("%1 rows").arg(kind)))
                << online << book << names << 2;
            // The service answers an empty book with a code of its own.
            QTest::newRow(qPrintable(QStringLiteral("%1 empty").arg(kind)))
                << online << QStringList{} << QStringList{} << 0;
        }
    }

    // The same rows and further columns from the file and from the service.
    void rows() {
        QFETCH(bool, online);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, names);
        QFETCH(int, columns);
        const QString name = QStringLiteral("Rows %1").arg(QTest::currentDataTag());
        QVERIFY(WriteBookLines(BookFilePath(kLogin, name), lines));
        const std::optional<TLoadedList> list = Load(online, name, lines);
        QVERIFY(list.has_value());
        QCOMPARE(list->code, 0);
        QVERIFY(!list->unreadable);
        QCOMPARE(list->rows->Names, names);
        QCOMPARE(int(list->extra->size()), columns);
        QStringList phones;
        for (const QString& line : lines)
            phones.append(line.section(u';', 0, 0));
        QCOMPARE(list->rows->Phones, phones);
        if (columns > 0) {
            QCOMPARE(list->extra->at(0), (QStringList{"x", "", "y"}));
            QCOMPARE(list->extra->at(1), (QStringList{"", "", "z"}));
        }
    }

    // A file that cannot be read is marked unreadable, so it is never written
    // over; a refused online load is an error only.
    void failures_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("code");
        QTest::newRow("local unreadable") << false << kFileErrorCode;
        QTest::newRow("online refused") << true << 406;
    }

    void failures() {
        QFETCH(bool, online);
        QFETCH(int, code);
        const QString name = QStringLiteral("Failing %1").arg(QTest::currentDataTag());
        QString id = QStringLiteral("0");
        if (online) {
            id = MadeOnline(name, {"380671410001;Ann;"});
            QVERIFY(!id.isEmpty());
            TFault fault;
            fault.kind = TFaultKind::Error;
            fault.code = 406;
            m_server.InjectFault("getPhoneFromAddressBook", fault);
        } else {
            QVERIFY(MakeUnreadableBook(BookFilePath(kLogin, name), kMaxTextFileBytes));
        }
        TBookSource source;
        source.Open(kSession, id, name);
        QSignalSpy loaded(&source, &TBookSource::loaded);
        source.Load();
        QVERIFY(loaded.wait(20000));
        const TLoadedList list = loaded.first().first().value<TLoadedList>();
        QCOMPARE(list.code, code);
        QCOMPARE(list.unreadable, !online);
        QCOMPARE(list.rows->Count(), 0);
        if (!online)
            QVERIFY(DeleteBook(kLogin, name));
    }

    // Two loads in a row hand back the second only; a dropped load nothing.
    void latestOnly_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("local") << false;
        QTest::newRow("online") << true;
    }

    void latestOnly() {
        QFETCH(bool, online);
        const QString first = QStringLiteral("First %1").arg(QTest::currentDataTag());
        const QString second = QStringLiteral("Second %1").arg(QTest::currentDataTag());
        QString firstId = QStringLiteral("0"), secondId = QStringLiteral("0");
        QVERIFY(WriteBookLines(BookFilePath(kLogin, first), {"380671420001;One;"}));
        QVERIFY(WriteBookLines(BookFilePath(kLogin, second), {"380671420002;Two;"}));
        if (online) {
            firstId = MadeOnline(first, {"380671420001;One;"});
            secondId = MadeOnline(second, {"380671420002;Two;"});
            QVERIFY(!firstId.isEmpty() && !secondId.isEmpty());
        }
        TBookSource source;
        QSignalSpy loaded(&source, &TBookSource::loaded);
        source.Open(kSession, firstId, first);
        source.Load();
        source.Open(kSession, secondId, second);
        source.Load();
        QVERIFY(loaded.wait(20000));
        QTest::qWait(200);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().first().value<TLoadedList>().rows->Names, QStringList{"Two"});

        source.Load();
        source.Drop();
        QTest::qWait(500);
        QCOMPARE(loaded.size(), 1);
    }
};

QTEST_MAIN(TstBookSource)
#include "tst_booksource.moc"
