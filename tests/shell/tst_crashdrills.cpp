// A process killed in the middle of a save leaves the file as it was before or
// as the save meant it, never half written or empty. The test runs itself as
// the child that saves in a loop, and kills it at random moments.
#include "addressbooks/bookstore.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "fileformats/phonelistio.h"
#include "fileformats/spreadsheetreader.h"
#include "fileformats/spreadsheetwriter.h"
#include "messaging/templatefiles.h"
#include "statistics/sentlist.h"
#include "statistics/statisticsexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

constexpr char kLoopSwitch[] = "--save-loop";
constexpr int kKills = 8;

// Rows of one version of a file: large enough that a save takes a while.
QStringList Rows(int version, int count) {
    QStringList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(QStringLiteral("3806%1;Name %2 v%3;").arg(70000000 + i).arg(i).arg(version));
    return rows;
}

QList<QStringList> Cells(int version, int count) {
    QList<QStringList> cells;
    for (const QString& row : Rows(version, count))
        cells.append(row.split(u';').mid(0, 2));
    return cells;
}

// One kind of save: writes version 0 or 1 of its file at path.
struct TSaveKind {
    const char* name;
    std::function<bool(const QString& path, int version)> save;
    // How a file is compared: its bytes, or what a reader makes of it where
    // the bytes carry the time of the save.
    std::function<QByteArray(const QString& path)> content;
};

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QList<TSaveKind>& SaveKinds() {
    static const QList<TSaveKind> kinds = {
        {"settings",
         [](const QString&, int version) {
             TSettings& s = Settings();
             s.sName = QString(100000, version == 0 ? u'a' : u'b');
             s.iPause = 3 + version;
             return s.SaveSettings(TSettings::TSaveKind::UserConfirmed);
         },
         Bytes},
        {"book", [](const QString& path, int v) { return WriteBookLines(path, Rows(v, 20000)); },
         Bytes},
        {"template",
         [](const QString& path, int v) {
             return WriteTemplate(path, Rows(v, 20000).join("\r\n"));
         },
         Bytes},
        {"sent list",
         [](const QString& path, int v) {
             TListSMSID list;
             for (int i = 0; i < 8000; ++i) {
                 const int item = list.List_Add(QString::number(1000000 + i));
                 list.List_SetPhone(item, QStringLiteral("3806%1").arg(70000000 + i));
                 list.List_SetStatus(item,
                                     v == 0 ? QStringLiteral("SENT") : QStringLiteral("DELIVERED"));
                 list.List_SetText(item, QStringLiteral("Text %1").arg(i));
             }
             return list.List_SaveTo(path);
         },
         Bytes},
        {"phone list export",
         [](const QString& path, int v) { return WriteRowsToCsv(path, Rows(v, 20000), 2); }, Bytes},
        {"statistics export",
         [](const QString& path, int v) {
             const QStringList rows = Rows(v, 20000);
             TStatisticsTable table;
             table.header = {QStringLiteral("Phone"), QStringLiteral("Name")};
             table.rows = rows.size();
             table.row = [&rows](qsizetype r) { return rows.at(r).split(u';').mid(0, 2); };
             return WriteStatisticsExport(TListKind::Csv, path, table).ok;
         },
         Bytes},
        {"spreadsheet",
         [](const QString& path, int v) { return WriteXlsxFile(path, "Sheet", Cells(v, 10000)); },
         [](const QString& path) {
             TReadResult result;
             const QStringList rows = ReadRowsFromSpreadsheet(path, &result);
             return result.Ok() ? rows.join(u'\n').toUtf8() : QByteArray();
         }},
    };
    return kinds;
}

const TSaveKind& KindNamed(const QString& name) {
    for (const TSaveKind& kind : SaveKinds())
        if (name == QLatin1String(kind.name))
            return kind;
    qFatal("no save kind %s", qPrintable(name));
}

// The child: points the settings at the parent's folder, then saves the two
// versions in turn until it is killed.
int SaveLoop(const QString& kindName, const QString& path, const QString& configHome) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    const TSaveKind& kind = KindNamed(kindName);
    // Tells the parent that saving starts now, so its kill lands among the saves
    // and not in the start of the process.
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
    for (int version = 1;; version ^= 1) {
        if (!kind.save(path, version))
            return 1;
    }
}

} // namespace

class TstCrashDrills : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void killedSave_data() {
        QTest::addColumn<QString>("kind");
        for (const TSaveKind& kind : SaveKinds())
            QTest::newRow(kind.name) << QString::fromLatin1(kind.name);
    }

    void killedSave() {
        QFETCH(QString, kind);
        const TSaveKind& save = KindNamed(kind);
        const QString path =
            kind == "settings" ? SettingsFilePath(false)
                               : m_dir.filePath(kind + (kind == "spreadsheet" ? ".xlsx" : ".txt"));
        QByteArray versions[2];
        for (int v : {1, 0}) {
            QVERIFY(save.save(path, v));
            versions[v] = save.content(path);
            QVERIFY(!versions[v].isEmpty());
        }
        QVERIFY(versions[0] != versions[1]);

        QRandomGenerator random(quint32(qHash(kind)));
        int changed = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            const QByteArray before = save.content(path);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {kLoopSwitch, kind, path, qEnvironmentVariable("XDG_CONFIG_HOME")});
            QVERIFY(child.waitForReadyRead(30000));
            QTest::qWait(random.bounded(300));
            QCOMPARE(child.state(), QProcess::Running); // a failed save ends the loop
            child.kill();                               // SIGKILL
            QVERIFY(child.waitForFinished());
            const QByteArray after = save.content(path);
            QVERIFY2(
                after == versions[0] || after == versions[1],
                qPrintable(QStringLiteral("kill %1 left %2 bytes").arg(kill).arg(after.size())));
            changed += after != before;
        }
        qInfo("%s: %d of %d kills found the other version", qPrintable(kind), changed, kKills);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], kLoopSwitch) == 0)
        return SaveLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        QString::fromLocal8Bit(argv[4]));
    TstCrashDrills test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashdrills.moc"
