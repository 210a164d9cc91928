// bench_importpreview [FOLDER]: writes FOLDER/wide.csv (a 1 MB header of 95,000
// names above 10,000 contacts of two fields), FOLDER/preview.csv (1,000,000
// contacts, a header, names with the separator in quotes) and
// FOLDER/preview.xlsx (200,000 contacts with shared strings, as office suites
// store them) when missing, then prints for each: the time until the import
// preview shows its first rows (the sample alone, and the dialog opened
// offscreen until it shows them), the time of the whole import with the
// guessed choice, and the process's peak memory so far (the wide file first,
// so its figure is its own).
#include "addressbooks/importcontacts.h"
#include "addressbooks/importpreview/importpreview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <cstdio>

#include <sys/resource.h>

namespace {

bool MakeCsv(const QString& path, int rows) {
    // An existing file is kept without checking its row count.
    if (QFile::exists(path))
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Example with a comma separator: row i = 7 is `380670000007,"Name, 7",Kyiv,7\r\n`. The name
    // is quoted because it contains the separator.
    QByteArray chunk = "Phone,Name,City,Discount\r\n";
    for (int i = 0; i < rows; ++i) {
        chunk += QByteArray::number(380670000000LL + i) + ",\"Name, " + QByteArray::number(i) +
                 "\",Kyiv," + QByteArray::number(i % 97) + "\r\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return file.commit();
}

bool MakeWideCsv(const QString& path) {
    if (QFile::exists(path))
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "Phone;Name";
    // Columns 3 to 95,000 follow "Phone;Name", so the header has 95,000 names, while every data
    // row has only two fields, for example "+380671000000;Contact 0".
    for (int c = 3; c <= 95000; ++c)
        text += ";Column" + QByteArray::number(c);
    text += "\r\n";
    for (int i = 0; i < 10000; ++i)
        text += "+38067" + QByteArray::number(1000000 + i) + ";Contact " + QByteArray::number(i) +
                "\r\n";
    // The whole file is built in memory and written at once.
    file.write(text);
    return file.commit();
}

// Shared strings first in the file's order of parts, phones as numbers.
bool MakeXlsx(const QString& path, int rows) {
    if (QFile::exists(path))
        return true;
    // The script writes the package parts itself with zipfile. String indexes 0 to 3 are the
    // header words and "Kyiv", and row i's name sits at i + 4. For example, row 2 is A2 =
    // 380670000000 (a number), B2 = string 4 ("Name 0") and C2 = string 3 ("Kyiv").
    const QString script = QStringLiteral(R"py(
import sys, zipfile
path, rows = sys.argv[1], int(sys.argv[2])
M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P = "http://schemas.openxmlformats.org/package/2006/relationships"
strings = ["Phone", "Name", "City", "Kyiv"] + ["Name %d" % i for i in range(rows)]
sst = (f'<?xml version="1.0" encoding="UTF-8"?><sst xmlns="{M}" count="{len(strings)}">' +
       "".join(f"<si><t>{s}</t></si>" for s in strings) + "</sst>")
body = ['<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
        '<c r="C1" t="s"><v>2</v></c></row>']
for i in range(rows):
    r = i + 2
    body.append(f'<row r="{r}"><c r="A{r}"><v>{380670000000 + i}</v></c>'
                f'<c r="B{r}" t="s"><v>{i + 4}</v></c><c r="C{r}" t="s"><v>3</v></c></row>')
sheet = (f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{M}"><sheetData>' +
         "".join(body) + "</sheetData></worksheet>")
wb = (f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{M}" xmlns:r="{R}"><sheets>'
      '<sheet name="Book" sheetId="1" r:id="rId1"/></sheets></workbook>')
rels = (f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{P}">'
        f'<Relationship Id="rId1" Type="{R}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{R}/sharedStrings" Target="sharedStrings.xml"/>'
        "</Relationships>")
root = (f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{P}">'
        f'<Relationship Id="rId1" Type="{R}/officeDocument" Target="xl/workbook.xml"/>'
        "</Relationships>")
types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
         'package/2006/content-types"/>')
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", types)
    z.writestr("_rels/.rels", root)
    z.writestr("xl/workbook.xml", wb)
    z.writestr("xl/_rels/workbook.xml.rels", rels)
    z.writestr("xl/sharedStrings.xml", sst)
    z.writestr("xl/worksheets/sheet1.xml", sheet)
)py");
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), script, path, QString::number(rows)}) == 0;
}

// Runs the event loop until the dialog sends signal.
template <class Signal> void WaitFor(TfrmImportPreview& dialog, Signal signal) {
    QEventLoop loop;
    // The local loop only quits when the dialog emits the signal, and there is no timeout.
    QObject::connect(&dialog, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

void Measure(const QString& path, TListKind kind) {
    std::printf("%s\n", qPrintable(QFileInfo(path).fileName()));
    QElapsedTimer timer;
    timer.start();
    // Only the sample read is timed here, and the number of rows it returned is printed with it.
    const TImportSample sample = ReadImportSample(path, kind);
    std::printf("  first %lld rows read:        %7.3f s\n",
                static_cast<long long>(sample.rows.size()), double(timer.nsecsElapsed()) / 1e9);

    // The restarted timer covers building the dialog, showing it and the wait, and keeps running,
    // so the summary figure is cumulative from here.
    timer.restart();
    {
        // The dialog lives only in this block and is destroyed before the whole import is timed.
        TfrmImportPreview dialog(path, kind);
        dialog.show();
        WaitFor(dialog, &TfrmImportPreview::SampleRead);
        std::printf("  preview open, rows shown:    %7.3f s\n", double(timer.nsecsElapsed()) / 1e9);
        WaitFor(dialog, &TfrmImportPreview::Counted);
        std::printf("  preview summary shown:       %7.3f s  (%s)\n",
                    double(timer.nsecsElapsed()) / 1e9,
                    qPrintable(ImportSummaryText(dialog.Contacts())));
    }

    timer.restart();
    TImportContacts contacts;
    const TReadResult read =
        ReadImportContacts(path, kind, GuessImportLayout(sample.rows), &contacts);
    std::printf("  whole import:                %7.3f s  (%lld contacts%s)\n",
                double(timer.nsecsElapsed()) / 1e9, static_cast<long long>(contacts.rows.size()),
                read.Ok() ? "" : ", FAILED");
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's high-water mark, so this figure never falls from one file to the
    // next.
    std::printf("  peak memory so far:          %7.1f MB\n", double(usage.ru_maxrss) / 1024);
}

} // namespace

int main(int argc, char* argv[]) {
    // This must be set before QApplication is built so the dialog can show without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QString wide = folder + QStringLiteral("/wide.csv");
    const QString csv = folder + QStringLiteral("/preview.csv");
    const QString xlsx = folder + QStringLiteral("/preview.xlsx");
    // The checks short-circuit, so a failure on one file leaves the later files unwritten.
    if (!MakeWideCsv(wide) || !MakeCsv(csv, 1000000) || !MakeXlsx(xlsx, 200000)) {
        std::fprintf(stderr, "cannot write the files in %s\n", qPrintable(folder));
        return 1;
    }
    // The wide file is measured first, so its peak-memory figure is its own.
    Measure(wide, TListKind::Csv);
    Measure(csv, TListKind::Csv);
    Measure(xlsx, TListKind::Spreadsheet);
    return 0;
}
