/*
 * Drives TImportJob the way the import view does. Each test starts a job tied to an owner QObject
 * and waits on its Finished signal for a TImportResult. The result's status, item count and error
 * text are then checked. A 60,000-row workbook written once in initTestCase is shared by the
 * cancel test and the owner-deletion test.
 */
#include "importjob.h"
#include "spreadsheetwriter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// Prefixes a name with the fixtures folder that the build passes in as VELURA_FIXTURES, joined to
// the slash at compile time.
QString Fixture(const QString& name) {
    return QStringLiteral(VELURA_FIXTURES "/") + name;
}

TImportResult Wait(TImportJob* job) {
    QSignalSpy finished(job, &TImportJob::Finished);
    // Thirty seconds without Finished turns into a Failed result with error "timeout", so a hung
    // job fails the comparisons instead of blocking the run.
    if (!finished.wait(30000))
        return {TReadStatus::Failed, "timeout", {}};
    // Only the first emission's first argument is used; any later emission is ignored.
    return finished.first().first().value<TImportResult>();
}

} // namespace

class TstImportJob : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_big;

private Q_SLOTS:
    void initTestCase() {
        m_big = m_dir.filePath("big.xlsx");
        // The leading apostrophe is the form BookRowsToCells gives a phone cell; m_dir keeps the
        // file until the test case ends.
        QVERIFY(WriteXlsxFile(m_big, "Big",
                              QList<QStringList>(60000, QStringList{"'380671234567", "Ann"})));
    }

    void results_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("what");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        // The xlsx gives all 10 lines of the book and the ods gives its 5 phones, the same counts
        // as kRows and kPhones in the spreadsheet test.
        QTest::newRow("xlsx rows")
            << Fixture("book-libreoffice.xlsx") << int(TListKind::Spreadsheet)
            << int(TImportWhat::Rows) << int(TReadStatus::Ok) << 10;
        QTest::newRow("ods phones")
            << Fixture("book-libreoffice.ods") << int(TListKind::Spreadsheet)
            << int(TImportWhat::Phones) << int(TReadStatus::Ok) << 5;
        QTest::newRow("damaged") << Fixture("truncated.xlsx") << int(TListKind::Spreadsheet)
                                 << int(TImportWhat::Rows) << int(TReadStatus::Failed) << 0;
        QTest::newRow("text unreadable")
            << Fixture("") << int(TListKind::Text) << int(TImportWhat::Phones)
            << int(TReadStatus::Failed) << 0;
    }
    void results() {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(int, what);
        QFETCH(int, status);
        QFETCH(int, count);
        // The owner lives on the stack and outlives the wait, so the job's result has somewhere to
        // go.
        QObject owner;
        TImportJob* job = TImportJob::Start(&owner, file, TListKind(kind), TImportWhat(what));
        QSignalSpy progress(job, &TImportJob::Progress);
        const TImportResult result = Wait(job);
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.items.size(), qsizetype(count));
        // An error text must appear exactly when the status is not Ok.
        QCOMPARE(result.error.isEmpty(), status == int(TReadStatus::Ok));
        // At least one Progress is required, failed reads included.
        QVERIFY(!progress.isEmpty());
    }

    void cancel() {
        QObject owner;
        TImportJob* job =
            TImportJob::Start(&owner, m_big, TListKind::Spreadsheet, TImportWhat::Rows);
        // Cancel comes straight after Start, yet Finished must still arrive, with status Cancelled
        // and no items.
        job->Cancel();
        const TImportResult result = Wait(job);
        QCOMPARE(int(result.status), int(TReadStatus::Cancelled));
        QVERIFY(result.items.isEmpty());
    }

    // The view closes while the worker reads: nothing reaches it, nothing leaks.
    void ownerGoneDropsResult() {
        auto* owner = new QObject;
        TImportJob::Start(owner, m_big, TListKind::Spreadsheet, TImportWhat::Phones);
        delete owner;
        // Waiting for the global pool lets the job finish; processEvents then delivers whatever it
        // queued, which must not reach the deleted owner.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TstImportJob)
#include "tst_importjob.moc"
