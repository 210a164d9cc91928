// The upload of local books against the sandbox: which files leave the book
// folder and which books go online when a step is refused or its answer lost.
#include "addressbooks/bookstore.h"
#include "addressbooks/bookupload.h"
#include "awaitcall.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/textfile.h"
#include "filefixture.h"
#include "fileformats/outsidetext.h"
#include "sandboxfixture.h"
#include "service/actions/api3_getaddressbook.h"
#include "service/actions/api3_getphonefromaddressbook.h"
#include "service/decoders.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");

using TStep = TBookUpload::TStep;
using TOutcome = TBookUpload::TOutcome;

const TServiceSession kSession(kLogin, kPassword);

// The account's online books: name -> id.
QMap<QString, QString> OnlineBooks() {
    QMap<QString, QString> books;
    const TResult<TPhoneBookList> listed = AwaitCall(kSession, GetAddressBookAction({}));
    for (qsizetype i = 0; i < listed.value.Count(); ++i)
        books.insert(listed.value.Names.at(i), listed.value.IDs.at(i));
    return books;
}

// An online book's rows as the service keeps them: phone ";" variables.
QStringList StoredRows(const QString& id) {
    QStringList lines;
    QList<qint64> ids;
    // A parse failure gives the single row "not read", so a compare with the expected rows, or a
    // check for two rows, fails instead of matching an empty book.
    if (!ParsePhoneList(AskAction(kSession, GetPhoneFromAddressBookAction(id, {})).toUtf8(), lines,
                        ids, false)
             .ok)
        return {QStringLiteral("not read")};
    return lines;
}

// Fresh names per run, so books made online by earlier rows do not count.
QString Unique(const QString& name) {
    // The counter runs across the whole test run, so the names go "A 1", "B 2", "E 3", then "A 4"
    // and so on; init deletes local books only, so online books from earlier rows stay on the
    // sandbox.
    static int run = 0;
    return QStringLiteral("%1 %2").arg(name).arg(++run);
}

struct TRun {
    QList<QVariantList> failures; // name, step, code
    QStringList created;
    // Stays Stopped when finished never arrives.
    TOutcome outcome = TOutcome::Stopped;
};

TRun Upload(const QStringList& names, TBookUpload::TOptions options) {
    TRun run;
    TBookUpload upload(kSession);
    // Both handlers are connected before Start, so no signal is missed.
    QObject::connect(&upload, &TBookUpload::bookFailed,
                     [&run](const QString& name, TStep step, int code, const QString&) {
                         run.failures.append({name, int(step), code});
                     });
    QObject::connect(
        &upload, &TBookUpload::bookCreated,
        [&run](const QString& name, const QString&, const QString&) { run.created.append(name); });
    QSignalSpy finished(&upload, &TBookUpload::finished);
    upload.Start(names, options);
    // finished may already have been recorded before the wait begins, and the wait then times out;
    // only a spy that is still empty means the upload never finished.
    if (!finished.wait(20000) && finished.isEmpty())
        qWarning("the upload did not finish");
    if (!finished.isEmpty())
        run.outcome = finished.first().first().value<TOutcome>();
    return run;
}

} // namespace

// Lets TFaultKind be used as a test data column.
Q_DECLARE_METATYPE(TFaultKind)

class TstBookUpload : public QObject {
    Q_OBJECT
    TSandboxServer m_server;

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SANDBOX(m_server);
        // The sandbox domain is set before any service call of the run.
        SetServiceDomainForRun(m_server.Domain());
        QVERIFY(EnsureBookFolder(kLogin));
    }

    void init() {
        // Before each row, the faults of an earlier row are cleared and every local book is
        // deleted, so the file checks see only this row's books.
        m_server.ClearFaults();
        for (const QString& name : ListLocalBooks(kLogin))
            QVERIFY(DeleteBook(kLogin, name));
    }

    // Three books A (two rows), B (one row), E (empty), in that order; one
    // request of the upload refused or lost, as the `skip`-th of its kind.
    void failures_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<TFaultKind>("kind");
        QTest::addColumn<int>("skip");
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<QString>("uploaded"); // books whose files left, online
        QTest::addColumn<TOutcome>("outcome");
        QTest::addColumn<QString>("failed"); // book and step of the one failure
        QTest::addColumn<int>("step");

        // Steps are kept as ints, the form in which the failure records compare them.
        const int create = int(TStep::Create);
        const int rows = int(TStep::Rows);
        const int list = int(TStep::List);
        QTest::newRow("all uploaded")
            << "" << TFaultKind::Error << 0 << false << "ABE" << TOutcome::AllUploaded << "" << 0;
        // A refused book list is reported against the first book at the List step, and the upload
        // stops before any book is created.
        QTest::newRow("book list refused") << "getAddressbook" << TFaultKind::Error << 0 << false
                                           << "" << TOutcome::Stopped << "A" << list;
        QTest::newRow("first creation refused")
            << "addAddressbook" << TFaultKind::Error << 0 << false << "" << TOutcome::Stopped << "A"
            << create;
        // Even with goOnAfterFailure, a lost creation answer stops the run: A is up, B has failed,
        // and E is never tried, so it keeps its file.
        QTest::newRow("second creation lost, going on")
            << "addAddressbook" << TFaultKind::Cut << 1 << true << "A" << TOutcome::Stopped << "B"
            << create;
        QTest::newRow("second rows refused, stopping")
            << "addPhoneToAddressBook" << TFaultKind::Error << 1 << false << "A"
            << TOutcome::Stopped << "B" << rows;
        // An HTTP 500 counts as a lost answer here and gives the same outcome as a refusal.
        QTest::newRow("second rows lost, stopping")
            << "addPhoneToAddressBook" << TFaultKind::Http500 << 1 << false << "A"
            << TOutcome::Stopped << "B" << rows;
        // Going on after A's rows fail, B and E are still uploaded, so the outcome is SomeFailed
        // rather than Stopped.
        QTest::newRow("first rows refused, going on")
            << "addPhoneToAddressBook" << TFaultKind::Error << 0 << true << "BE"
            << TOutcome::SomeFailed << "A" << rows;
        // With skip 1 the fault must land on B, so A's two rows have to go in one request; E has
        // no rows and is still uploaded.
        QTest::newRow("second rows lost, going on")
            << "addPhoneToAddressBook" << TFaultKind::Cut << 1 << true << "AE"
            << TOutcome::SomeFailed << "B" << rows;
    }

    void failures() {
        QFETCH(QString, endpoint);
        QFETCH(TFaultKind, kind);
        QFETCH(int, skip);
        QFETCH(bool, goOn);
        QFETCH(QString, uploaded);
        QFETCH(TOutcome, outcome);
        QFETCH(QString, failed);
        QFETCH(int, step);

        const QMap<QString, QString> names{
            {"A", Unique("A")}, {"B", Unique("B")}, {"E", Unique("E")}};
        QVERIFY(WriteBookLines(BookFilePath(kLogin, names["A"]),
                               {"380671300001;Ann;", "380671300002;Bob;"}));
        QVERIFY(WriteBookLines(BookFilePath(kLogin, names["B"]), {"380671300003;Cid;"}));
        QVERIFY(WriteBookLines(BookFilePath(kLogin, names["E"]), {}));
        if (!endpoint.isEmpty()) {
            TFault fault;
            fault.kind = kind;
            // The code that a refused request answers with; each failure is checked against it
            // below.
            fault.code = 406;
            fault.skip = skip;
            m_server.InjectFault(endpoint, fault);
        }
        const TRun run = Upload({names["A"], names["B"], names["E"]},
                                {.avoidOnlineNames = true, .goOnAfterFailure = goOn});
        // Cleared at once, so a fault whose skip count was not used up cannot hit the service
        // calls the checks make.
        m_server.ClearFaults();

        QCOMPARE(run.outcome, outcome);
        QList<QVariantList> failures;
        if (!failed.isEmpty())
            failures.append({names[failed], step});
        QList<QVariantList> shown;
        for (const QVariantList& failure : run.failures) {
            // Only name and step are compared here; the code is checked separately because a lost
            // answer's code is not fixed.
            shown.append(failure.mid(0, 2));
            // A refusal shows the service's code; a lost answer one of the engine's.
            const int code = failure[2].toInt();
            QVERIFY2(kind == TFaultKind::Error ? code == 406 : code != 0,
                     qPrintable(QString::number(code)));
        }
        QCOMPARE(shown, failures);
        const QMap<QString, QString> online = OnlineBooks();
        for (const QString key : {"A", "B", "E"}) {
            const bool up = uploaded.contains(key);
            // A book's file is gone exactly when the row lists that book as uploaded.
            QVERIFY2(QFile::exists(BookFilePath(kLogin, names[key])) != up, qPrintable(key));
            // A book is online once created, even when its rows then failed.
            QCOMPARE(online.contains(names[key]), run.created.contains(names[key]));
        }
        if (uploaded.contains(u'A'))
            QCOMPARE(StoredRows(online[names["A"]]).size(), 2);
    }

    // Rows go as the service keeps them ("+" dropped, every further column),
    // under a name no online book has yet.
    void rowsUnderFreeName() {
        // Online, the leading "+" must be dropped and the third column kept.
        QVERIFY(WriteBookLines(BookFilePath(kLogin, "Customers"),
                               {"+380671310001;Ann;x;", "380671310002;Bob;"}));
        QStringList onlineNames;
        TBookUpload upload(kSession);
        connect(&upload, &TBookUpload::bookCreated, this,
                [&onlineNames](const QString&, const QString& onlineName, const QString&) {
                    onlineNames.append(onlineName);
                });
        QSignalSpy finished(&upload, &TBookUpload::finished);
        upload.Start({"Customers"}, {.avoidOnlineNames = true});
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().value<TOutcome>(), TOutcome::AllUploaded);
        QCOMPARE(onlineNames.size(), 1);
        // The online name must start with the local name but differ from it.
        QVERIFY(onlineNames[0].startsWith("Customers") && onlineNames[0] != "Customers");
        QCOMPARE(StoredRows(OnlineBooks().value(onlineNames[0])),
                 QStringList({"380671310001;Ann;x;", "380671310002;Bob;"}));
        // After a full upload, the local file is gone.
        QVERIFY(ListLocalBooks(kLogin).isEmpty());
    }

    // A book that cannot be read gets no online twin and keeps its file; a
    // file that can be neither moved aside nor removed is told, not taken as
    // uploaded.
    void fileFailures() {
        const QString unreadable = Unique("Huge");
        const QString stuck = Unique("Stuck");
        const QString good = Unique("Good");
        // A book file made so that reading it fails: it is reported at the Read step, keeps its
        // file, and gets no online book.
        QVERIFY(MakeUnreadableBook(BookFilePath(kLogin, unreadable), kMaxTextFileBytes));
        QVERIFY(WriteBookLines(BookFilePath(kLogin, stuck), {"380671320001;Ann;"}));
        QVERIFY(WriteBookLines(BookFilePath(kLogin, good), {"380671320002;Bob;"}));

        // Once the stuck book is online its file turns into a folder, and the
        // temporary folder is gone: it can be neither moved nor removed.
        QTemporaryDir scratch;
        // Saved so that TMPDIR, which QDir::tempPath reads on Unix, can be restored after the run.
        const QByteArray oldTemp = qgetenv("TMPDIR");
        TBookUpload upload(kSession);
        QList<QVariantList> failures;
        connect(&upload, &TBookUpload::bookCreated, this,
                [&](const QString& name, const QString&, const QString&) {
                    const QString path = BookFilePath(kLogin, name);
                    // Runs when a book has been created online and before its file is moved: the
                    // stuck book's file becomes a folder and the temporary folder points at a
                    // missing path, while any other book gets the old TMPDIR back so its move can
                    // work.
                    if (name == stuck) {
                        QFile::remove(path);
                        MakeFileFixture(path, "folder");
                        qputenv("TMPDIR", QFile::encodeName(scratch.filePath("gone")));
                    } else {
                        qputenv("TMPDIR", oldTemp);
                    }
                });
        connect(&upload, &TBookUpload::bookFailed, this,
                [&failures](const QString& name, TStep step, int code, const QString&) {
                    failures.append({name, int(step), code});
                });
        QSignalSpy finished(&upload, &TBookUpload::finished);
        // The unreadable book comes first, fails at Read and is never created online, so TMPDIR
        // changes only once the stuck book is created.
        upload.Start({unreadable, stuck, good}, {.goOnAfterFailure = true});
        QVERIFY(finished.wait(20000));
        // Restored again, since the run may have ended while TMPDIR still pointed at the missing
        // folder.
        qputenv("TMPDIR", oldTemp);

        QCOMPARE(finished.first().first().value<TOutcome>(), TOutcome::SomeFailed);
        // Both failures carry kFileErrorCode; the stuck book is online even though its move
        // failed.
        QCOMPARE(failures, (QList<QVariantList>{{unreadable, int(TStep::Read), kFileErrorCode},
                                                {stuck, int(TStep::Move), kFileErrorCode}}));
        const QMap<QString, QString> online = OnlineBooks();
        QVERIFY(!online.contains(unreadable));
        QVERIFY(online.contains(stuck));
        QVERIFY(online.contains(good));
        QVERIFY(QFile::exists(BookFilePath(kLogin, unreadable)));
        QVERIFY(!QFile::exists(BookFilePath(kLogin, good)));
        // The stuck path is now a folder, so it is removed here together with what it holds.
        QVERIFY(QDir(BookFilePath(kLogin, stuck)).removeRecursively());
    }
};

QTEST_MAIN(TstBookUpload)
#include "tst_bookupload.moc"
