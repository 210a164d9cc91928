// A book's rows loaded from its file or from the service: the same rows either
// way, an empty book as an empty list, a failure with its code, and only the
// latest load handed back. Changes written either way read back the same, and
// a failed change says why and leaves the book as it was; a bulk phone rewrite
// stops at a refusal or a cancel with the rest of the rows as they were.
#include "addressbooks/booksource.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/bookupload.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/textfile.h"
#include "filefixture.h"
#include "fileformats/outsidetext.h"
#include "sandboxfixture.h"
#include "testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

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

// What a source handed back for one change, and its end.
struct TWatch {
    explicit TWatch(TBookSource& source) {
        const auto keep = [this](const TBookChange& change) { changes.append(change); };
        const auto keepRow = [this](int, const TBookChange& change) { changes.append(change); };
        QObject::connect(&source, &TBookSource::added, &context, keep);
        QObject::connect(&source, &TBookSource::saved, &context, keep);
        QObject::connect(&source, &TBookSource::removed, &context, keep);
        QObject::connect(&source, &TBookSource::rewritten, &context, keep);
        QObject::connect(&source, &TBookSource::addedOne, &context, keepRow);
        QObject::connect(&source, &TBookSource::edited, &context, keepRow);
        QObject::connect(&source, &TBookSource::changeDone, &context, [this] { ++done; });
    }
    bool Wait() {
        return QTest::qWaitFor([this] { return done > 0; }, 20000);
    }

    QObject context;
    QList<TBookChange> changes;
    int done = 0;
};

} // namespace

Q_DECLARE_METATYPE(TLoadedList)

class TstBookSource : public QObject {
    Q_OBJECT
    TSandboxServer m_server;

    // The book `name` (a local one, or its online copy), loaded.
    std::optional<TLoadedList> Load(bool online, const QString& name, const QStringList& lines) {
        TBookSource source;
        if (!Open(source, online, name, lines))
            return std::nullopt;
        return Loaded(source);
    }

    // source on a new book `name` with lines: a local one, or its online copy.
    bool Open(TBookSource& source, bool online, const QString& name, const QStringList& lines) {
        if (!WriteBookLines(BookFilePath(kLogin, name), lines))
            return false;
        QString id = QStringLiteral("0");
        if (online) {
            id = MadeOnline(name, lines);
            if (id.isEmpty())
                return false;
        }
        source.Open(kSession, id, name);
        return true;
    }

    std::optional<TLoadedList> Loaded(TBookSource& source) {
        std::optional<TLoadedList> shown;
        QObject context;
        connect(&source, &TBookSource::loaded, &context,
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

    // An add (a repeat left out), an edit and a removal of two rows, in
    // chunks of one for an online book: the book reads back the same rows.
    void changes_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("local") << false;
        QTest::newRow("online") << true;
    }

    void changes() {
        QFETCH(bool, online);
        TBookSource source;
        QVERIFY(Open(source, online, QStringLiteral("Changes %1").arg(QTest::currentDataTag()),
                     {"380671430001;Ann;", "380671430002;Bob;"}));
        std::optional<TLoadedList> list = Loaded(source);
        QVERIFY(list.has_value());
        const int chunk = std::exchange(TBookSource::s_chunk, 1);
        const auto restore = qScopeGuard([chunk] { TBookSource::s_chunk = chunk; });

        TWatch add(source);
        source.Add({"380671430002", "380671430003", "380671430004"}, {"Bob", "Cid", "Dan"}, false,
                   *list->rows, *list->extra);
        QVERIFY(add.Wait());
        QCOMPARE(add.changes.size(), 1);
        const TBookChange added = add.changes.first();
        QCOMPARE(added.repeats, 1);
        QCOMPARE(added.added, 2);
        QVERIFY(added.taken);
        // A local book's rows come back whole; an online book's are loaded again.
        QCOMPARE(added.reload, online);
        QCOMPARE(bool(added.rows), !online);
        list = Loaded(source);
        QCOMPARE(list->rows->Phones,
                 (QStringList{"380671430001", "380671430002", "380671430003", "380671430004"}));
        QCOMPARE(list->rows->Names, (QStringList{"Ann", "Bob", "Cid", "Dan"}));

        TWatch edit(source);
        TPhoneList rows = *list->rows;
        source.Edit(1, rows.IDs.at(1), "380671430005", "Bobby;x;", rows, *list->extra);
        QVERIFY(edit.Wait());
        QVERIFY(edit.changes.first().shown);
        QCOMPARE(edit.changes.first().code, 0);
        QCOMPARE(edit.changes.first().variables, QString("Bobby;x;"));
        list = Loaded(source);
        QCOMPARE(list->rows->Phones.at(1), QString("380671430005"));
        QCOMPARE(list->rows->Names.at(1), QString("Bobby"));
        QCOMPARE(list->extra->at(0).at(1), QString("x"));

        TWatch remove(source);
        source.Remove({2, 0}, *list->rows, *list->extra);
        QVERIFY(remove.Wait());
        // One change per answered chunk, its records numbered as when the removal began.
        QCOMPARE(remove.changes.size(), online ? 2 : 1);
        std::vector<int> gone;
        for (const TBookChange& change : std::as_const(remove.changes)) {
            QVERIFY(change.taken);
            gone.insert(gone.end(), change.removed.cbegin(), change.removed.cend());
        }
        std::sort(gone.begin(), gone.end());
        QCOMPARE(gone, (std::vector<int>{0, 2}));
        list = Loaded(source);
        QCOMPARE(list->rows->Phones, (QStringList{"380671430005", "380671430004"}));
    }

    // A refused request or a file that cannot be written: the change comes
    // back with its code; the service's book keeps its rows, and a local
    // list keeps the change to write it again.
    void refusedChanges_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("add");
        QTest::newRow("local add") << false << true;
        QTest::newRow("online add") << true << true;
        QTest::newRow("local removal") << false << false;
        QTest::newRow("online removal") << true << false;
    }

    void refusedChanges() {
        QFETCH(bool, online);
        QFETCH(bool, add);
        const QString name = QStringLiteral("Refused %1").arg(QTest::currentDataTag());
        TBookSource source;
        QVERIFY(Open(source, online, name, {"380671440001;Ann;", "380671440002;Bob;"}));
        std::optional<TLoadedList> list = Loaded(source);
        QVERIFY(list.has_value());
        const QString path = BookFilePath(kLogin, name);
        if (online) {
            TFault fault;
            fault.kind = TFaultKind::Error;
            fault.code = 231;
            m_server.InjectFault(add ? "addPhoneToAddressBook" : "delPhoneFromAddressBookGroup",
                                 fault);
        } else {
            // Nothing can be renamed over a folder: the save fails.
            QVERIFY(QFile::remove(path));
            QVERIFY(MakeFileFixture(path, "folder"));
        }
        TWatch watch(source);
        if (add)
            source.Add({"380671440003"}, {"Cid"}, false, *list->rows, *list->extra);
        else
            source.Remove({0}, *list->rows, *list->extra);
        QVERIFY(watch.Wait());
        QCOMPARE(watch.changes.size(), 1);
        const TBookChange change = watch.changes.first();
        QCOMPARE(change.code, online ? 231 : kFileErrorCode);
        QVERIFY(!change.taken);
        QCOMPARE(change.shown, !online);
        QCOMPARE(change.reload, false);
        if (online) {
            m_server.ClearFaults();
            QCOMPARE(Loaded(source)->rows->Count(), 2);
        } else {
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(QDir(path).removeRecursively());
        }
    }

    // Phones rewritten in bulk: rows changed or gone since they were chosen
    // are left; a local book is written once (a failed write keeps the rows
    // in the list); an online book's edits stop at the first refused or at a
    // cancel, the rows after it as they were.
    void editPhones_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("stop");  // "", "refused" or "cancel"
        QTest::addColumn<int>("rewritten"); // leading rows the book has rewritten
        QTest::addColumn<int>("code");
        QTest::newRow("local all") << false << "" << 3 << 0;
        QTest::newRow("local write fails") << false << "refused" << 0 << kFileErrorCode;
        QTest::newRow("local cancel") << false << "cancel" << 3 << 0;
        QTest::newRow("online all") << true << "" << 3 << 0;
        QTest::newRow("online refused midway") << true << "refused" << 1 << 231;
        QTest::newRow("online cancel") << true << "cancel" << 1 << 0;
    }

    void editPhones() {
        QFETCH(bool, online);
        QFETCH(QString, stop);
        QFETCH(int, rewritten);
        QFETCH(int, code);
        const QString name = QStringLiteral("Rewrite %1").arg(QTest::currentDataTag());
        const QStringList before{"380671460001", "380671460002", "380671460003", "380671460004"};
        const QStringList after{"380671469001", "380671469002", "380671469003", "380671469004"};
        TBookSource source;
        QVERIFY(Open(source, online, name,
                     {before[0] + ";Ann;", before[1] + ";Bob;x;", before[2] + ";Cid;",
                      before[3] + ";Dan;"}));
        std::optional<TLoadedList> list = Loaded(source);
        QVERIFY(list.has_value());
        const TPhoneList& rows = *list->rows;
        std::vector<TPhoneEdit> edits;
        for (int record = 0; record < 3; ++record) {
            // The values as the service is sent them back (null: as the fields write them).
            QString variables = list->variables->value(record);
            if (online && variables.isNull()) {
                QStringList values{rows.Names.at(record)};
                for (const QStringList& column : *list->extra)
                    values.append(column.at(record));
                variables = JoinRowFields(WithoutTrailingEmpty(values));
            }
            edits.push_back(
                {record, rows.IDs.at(record), before[record], after[record], variables});
        }
        // Row 3 no longer holds the phone chosen; record 9 is gone.
        edits.push_back({3, rows.IDs.at(3), "380671460099", after[3], {}});
        edits.push_back({9, {}, before[0], after[0], {}});
        const QString path = BookFilePath(kLogin, name);
        if (stop == "refused" && online) {
            TFault fault;
            fault.kind = TFaultKind::Error;
            fault.code = 231;
            fault.skip = 1;
            m_server.InjectFault("editPhone", fault);
        } else if (stop == "refused") {
            // Nothing can be renamed over a folder: the save fails.
            QVERIFY(QFile::remove(path));
            QVERIFY(MakeFileFixture(path, "folder"));
        }
        const auto cleanup = qScopeGuard([&] {
            m_server.ClearFaults();
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
        });
        TWatch watch(source);
        QObject context;
        if (stop == "cancel")
            connect(&source, &TBookSource::edited, &context, [&source] { source.Cancel(); });
        source.EditPhones(edits, rows, *list->extra);
        if (stop == "cancel" && !online)
            source.Cancel();
        QVERIFY(watch.Wait());

        if (!online) {
            // One change with the rows whole; a failed write's rows keep the edits.
            QCOMPARE(watch.changes.size(), 1);
            const TBookChange change = watch.changes.first();
            QCOMPARE(change.code, code);
            QCOMPARE(change.taken, code == 0);
            QVERIFY(change.shown);
            QCOMPARE(change.rewritten, (std::vector<int>{0, 1, 2}));
            QCOMPARE(change.rows->Phones, (QStringList{after[0], after[1], after[2], before[3]}));
            QCOMPARE(change.rows->Names, rows.Names);
        } else {
            // One answer per request sent; the refused one says why.
            const int sent = stop.isEmpty() ? 3 : stop == "refused" ? 2 : 1;
            QCOMPARE(watch.changes.size(), sent);
            for (int i = 0; i < sent; ++i) {
                const TBookChange& change = watch.changes.at(i);
                QCOMPARE(change.taken, i < rewritten);
                QCOMPARE(change.id, rows.IDs.at(i));
                QCOMPARE(change.phone, after[i]);
                QCOMPARE(change.code, i < rewritten ? 0 : code);
            }
        }
        m_server.ClearFaults();
        if (code == kFileErrorCode)
            return;
        list = Loaded(source);
        QVERIFY(list.has_value());
        QStringList expected = before;
        for (int i = 0; i < rewritten; ++i)
            expected[i] = after[i];
        QCOMPARE(list->rows->Phones, expected);
        // The other values stay.
        QCOMPARE(list->rows->Names.at(1), QString("Bob"));
        QCOMPARE(list->extra->at(0).at(1), QString("x"));
    }

    // A change that a Drop overtook hands nothing back, and still ends.
    void droppedChange_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("local") << false;
        QTest::newRow("online") << true;
    }

    void droppedChange() {
        QFETCH(bool, online);
        TBookSource source;
        QVERIFY(Open(source, online, QStringLiteral("Dropped %1").arg(QTest::currentDataTag()),
                     {"380671450001;Ann;"}));
        const std::optional<TLoadedList> list = Loaded(source);
        QVERIFY(list.has_value());
        TWatch watch(source);
        source.Add({"380671450002"}, {"Bob"}, false, *list->rows, *list->extra);
        QVERIFY(source.changing());
        source.Drop();
        QVERIFY(watch.Wait());
        QVERIFY(!source.changing());
        QVERIFY(watch.changes.isEmpty());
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
