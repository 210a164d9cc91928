// Phone lists as text: a text or CSV file imported into a book or a send list
// (the CSV reader, the import's sample and contacts), and the same text pasted
// or taken from the clipboard into the recipient fields.
// The first line doubles as a message whose %N% placeholders pick book fields.

#include "addressbooks/bookstore.h"
#include "addressbooks/clipboardphones.h"
#include "addressbooks/importcontacts.h"
#include "core/phonetext.h"
#include "core/textfile.h"
#include "fileformats/csvtext.h"
#include "fileformats/phonelistio.h"
#include "fuzzsupport.h"
#include "messaging/phonerules.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

QString g_file;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The clipboard needs a GUI application; the offscreen platform keeps it in
    // the process.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    g_file = ScratchPath(QStringLiteral("list.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteScratch(g_file, data, size);
    (void)ReadPhonesFromText(g_file);
    const QStringList rows = ReadBookLines(g_file);
    (void)CountBookLines(g_file);
    for (const QString& row : rows) {
        (void)CleanBookPhone(row);
        (void)FitColumns(row, 3);
    }

    const QString text = DecodeText(FuzzBytes(data, size));
    (void)DecodeTextHead(FuzzBytes(data, size));
    // The import: its sample, the guessed choice, every record collected.
    const QList<QStringList> records = ParseCsv(text, DetectCsvSeparator(text));
    TContactCollector collector(GuessImportLayout(records.mid(0, 20)));
    for (qsizetype i = 0; i < records.size(); ++i)
        collector.Add(records.at(i), i + 1);
    // The import of the file: records never wider than an import takes, and
    // a contact's row never ends with an empty field.
    const TImportSample sample = ReadImportSample(g_file, TListKind::Csv);
    TImportContacts contacts;
    (void)ReadImportContacts(g_file, TListKind::Csv, GuessImportLayout(sample.rows), &contacts);
    for (const QStringList& row : sample.rows)
        if (row.size() > kMaxImportColumns)
            __builtin_trap();
    for (const QString& row : contacts.rows)
        if (row.endsWith(u';'))
            __builtin_trap();
    QGuiApplication::clipboard()->setText(text);
    const QStringList pasted = ReadPhonesFromClipboard();
    const QStringList lines = SplitTextLines(text);

    QStringList group = lines;
    (void)CheckPhoneList(group, false);
    QStringList single = lines.mid(0, 1);
    (void)CheckPhoneList(single, true);
    const QStringList sendList = LiteSendList(lines);
    QStringList personal;
    FillListPersonal(sendList, personal, lines.value(0), rows);
    FillListPersonal(pasted, personal, lines.value(0), lines);
    return 0;
}
