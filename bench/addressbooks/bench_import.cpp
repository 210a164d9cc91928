// bench_addressbooks_import [ROWS] [FOLDER]: writes FOLDER/book.csv (phone;name;
// two values) and FOLDER/book.xlsx (openpyxl, the same rows) when missing, then
// times, each in a fresh process so peak memory is its own:
//   the row reader on both files, the import as the windows run it (the
//   preview's first rows and guess, then every row read with that choice),
//   Python's csv.reader and openpyxl
//   (read-only) merely reading them, and velura-sms-cli --list-phones on both
//   (seconds and peak MB of the CLI process).
#include "addressbooks/bookstore.h"
#include "addressbooks/importcontacts.h"
#include "fileformats/spreadsheetreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <sys/resource.h>

#include <cstdio>

namespace {

const char* const kPython = "/usr/bin/python3";

// Writes the CSV; the xlsx comes from openpyxl (inline strings, numeric phones).
bool MakeFiles(const QString& folder, int rows) {
    // Both files are written only when missing. An existing book.csv or book.xlsx is reused as it
    // stands, even if it was made with another ROWS, so the row counts printed later come from the
    // files on disk.
    const QString csv = folder + QStringLiteral("/book.csv");
    if (!QFile::exists(csv)) {
        // QSaveFile only replaces the target on commit(), so a run that fails midway leaves no
        // partial book.csv for the existence check to accept next time.
        QSaveFile file(csv);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QByteArray chunk;
        for (int i = 0; i < rows; ++i) {
            // Row i = 5 becomes "380670000005;Name 5;Kyiv;5\r\n". The last field cycles through
            // 0..96.
            chunk += QByteArray::number(380670000000LL + i) + ";Name " + QByteArray::number(i) +
                     ";Kyiv;" + QByteArray::number(i % 97) + "\r\n";
            // The buffer is flushed once it passes 1 MiB (1 << 20 = 1,048,576 bytes), so memory
            // stays near one megabyte for any ROWS.
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        // This writes the tail below the threshold. With ROWS = 0 it writes nothing, and an empty
        // book.csv is committed.
        file.write(chunk);
        if (!file.commit())
            return false;
    }
    const QString xlsx = folder + QStringLiteral("/book.xlsx");
    if (!QFile::exists(xlsx)) {
        const QString script =
            QStringLiteral("import sys, openpyxl\n"
                           "wb = openpyxl.Workbook(write_only=True)\n"
                           "ws = wb.create_sheet('Book')\n"
                           "for i in range(int(sys.argv[2])):\n"
                           "    ws.append([380670000000 + i, 'Name %d' % i, 'Kyiv', i % 97])\n"
                           "wb.save(sys.argv[1])\n");
        // After "-c script", the file path arrives as sys.argv[1] and the row count as
        // sys.argv[2]. Any nonzero result from QProcess::execute counts as failure, including a
        // python3 that could not be started.
        if (QProcess::execute(kPython, {"-c", script, xlsx, QString::number(rows)}) != 0)
            return false;
    }
    return true;
}

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives whole megabytes, truncated.
    // RUSAGE_SELF covers only this process, which is why every measurement runs in its own child.
    return usage.ru_maxrss / 1024;
}

// Child mode: one read, printing "seconds rows peakMB".
int ReadOnce(const QString& kind, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    qsizetype rows = 0;
    // Any kind other than "csv" takes the spreadsheet path.
    if (kind == QLatin1String("csv")) {
        rows = ReadBookLines(path).size();
    } else {
        TReadResult result;
        rows = ReadRowsFromSpreadsheet(path, &result).size();
        // Only the spreadsheet reader reports an error here. The CSV row count is printed
        // unchecked.
        if (!result.Ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            return 1;
        }
    }
    // A line such as "1.234 1000000 85" is what Run keeps as the figure's detail.
    std::printf("%.3f %lld %ld\n", timer.nsecsElapsed() / 1e9, qint64(rows), PeakRssMb());
    return 0;
}

// Child mode: one import as the windows run it, printing "seconds rows peakMB".
int ImportOnce(const QString& kind, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    const TListKind listKind =
        kind == QLatin1String("csv") ? TListKind::Csv : TListKind::Spreadsheet;
    // The file is read twice in this timing: first the sample, whose rows feed GuessImportLayout,
    // then the whole file with that guessed layout.
    const TImportSample sample = ReadImportSample(path, listKind);
    TImportContacts contacts;
    const TReadResult result =
        ReadImportContacts(path, listKind, GuessImportLayout(sample.rows), &contacts);
    if (!result.Ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%.3f %lld %ld\n", timer.nsecsElapsed() / 1e9, qint64(contacts.rows.size()),
                PeakRssMb());
    return 0;
}

struct TFigure {
    double seconds = -1;
    QString detail;
};

TFigure Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // There is no timeout. The seconds measured here include process start-up and exit, and they
    // are printed as "(process … s)" beside the child's own figures.
    process.waitForFinished(-1);
    TFigure figure;
    figure.seconds = timer.nsecsElapsed() / 1e9;
    figure.detail = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // On a nonzero exit, stderr is appended, so the printed line carries both what the child
    // measured and why it failed.
    if (process.exitCode() != 0)
        figure.detail += QStringLiteral(" FAILED: ") + process.readAllStandardError();
    return figure;
}

// Child mode: runs a program once, its output dropped, printing "seconds
// peakMB" of that program alone.
int PeakOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    // The program's stdout goes to the null device, so its listing neither fills a pipe nor adds
    // to the measured work.
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    rusage usage{};
    // RUSAGE_CHILDREN gives the largest peak among this process's finished children. Here the only
    // child is the program, so the figure is that program's alone.
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("%.3f %ld\n", timer.nsecsElapsed() / 1e9, usage.ru_maxrss / 1024);
    // The program's exit code is passed on, so Run in the parent marks a failing CLI as FAILED.
    return process.exitCode();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--read") == 0)
        return ReadOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && qstrcmp(argv[1], "--import") == 0)
        return ImportOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // For --peak-of, argv[2] is the program and app.arguments().mid(3) is everything after it,
    // passed through unchanged.
    if (argc > 2 && qstrcmp(argv[1], "--peak-of") == 0)
        return PeakOf(QString::fromLocal8Bit(argv[2]), app.arguments().mid(3));
    // Without arguments the run uses 1,000,000 rows in the temp folder. A non-numeric ROWS parses
    // to 0.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    if (!MakeFiles(folder, rows)) {
        std::fprintf(stderr, "could not write the files in %s\n", qPrintable(folder));
        return 1;
    }
    const QString csv = folder + QStringLiteral("/book.csv");
    const QString xlsx = folder + QStringLiteral("/book.xlsx");
    // Every measurement re-runs this binary in a child mode, so no step's peak memory includes an
    // earlier step's.
    const QString self = QCoreApplication::applicationFilePath();
    const QString pyCsv =
        QStringLiteral("import csv, sys, time\n"
                       "t = time.perf_counter()\n"
                       "n = 0\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                       "    for row in csv.reader(f, delimiter=';'):\n"
                       "        n += 1\n"
                       "print('%.3f %d' % (time.perf_counter() - t, n))\n");
    // Unlike the CSV script, this one also prints its own peak (ru_maxrss in kilobytes // 1024),
    // matching the "seconds rows peakMB" of the child modes.
    const QString pyXlsx =
        QStringLiteral("import openpyxl, sys, time, resource\n"
                       "t = time.perf_counter()\n"
                       "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                       "n = 0\n"
                       "for ws in wb.worksheets:\n"
                       "    for row in ws.iter_rows(values_only=True):\n"
                       "        n += 1\n"
                       "print('%.3f %d %d' % (time.perf_counter() - t, n,\n"
                       "      resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024))\n");

    std::printf("%d rows; figures: seconds rows [peak MB]\n", rows);
    const auto show = [](const char* what, const TFigure& f) {
        std::printf("  %-44s %s (process %.3f s)\n", what, qPrintable(f.detail), f.seconds);
    };
    show("CSV: ReadBookLines", Run(self, {"--read", "csv", csv}));
    show("CSV: import as the windows run it", Run(self, {"--import", "csv", csv}));
    show("CSV: python3 csv.reader loop", Run(kPython, {"-c", pyCsv, csv}));
    show("xlsx: ReadRowsFromSpreadsheet", Run(self, {"--read", "xlsx", xlsx}));
    show("xlsx: import as the windows run it", Run(self, {"--import", "xlsx", xlsx}));
    show("xlsx: openpyxl read-only", Run(kPython, {"-c", pyXlsx, xlsx}));
    for (const QString& file : {csv, xlsx})
        show(qPrintable(QStringLiteral("--list-phones ") + QFileInfo(file).fileName()),
             Run(self, {"--peak-of", VELURA_CLI_PATH, "--list-phones", file}));
    return 0;
}
