#include "clifiles.h"

#include "bookstore.h"
#include "clioutput.h"
#include "importcontacts.h"
#include "phonelistio.h"
#include "spreadsheetreader.h"

#include <QFileInfo>

#include <cstdio>

namespace {

constexpr int kExitError = 1;

// The text filter of the open dialog: unknown extensions read as text.
constexpr int kTextFilter = 1;

int PrintLines(const QStringList& lines, bool ok, const QString& error) {
    if (!ok) {
        PrintLine(stderr, QStringLiteral("velura-sms-cli: ") + error);
        return kExitError;
    }
    QByteArray out;
    for (const QString& line : lines) {
        out += EscapeControls(line).toUtf8();
        out += '\n';
        if (out.size() > (1 << 20)) {
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            out.clear();
        }
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitError;
}

// Anything but a regular file (a FIFO would block the spreadsheet reader) is
// refused with the message the text reader gives.
bool Exists(const QString& path, QString* error) {
    if (QFileInfo(path).isFile())
        return true;
    bool ok = false;
    ReadTextFileWhole(path, &ok, error);
    return false;
}

} // namespace

bool IsPhoneListFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("xls") ||
           suffix == QLatin1String("xlsx") || suffix == QLatin1String("ods");
}

bool ReadPhonesFromListFile(const QString& path, QStringList* phones, QString* error) {
    if (!Exists(path, error))
        return false;
    if (ChooseImportKind(path, kTextFilter) == TListKind::Spreadsheet) {
        TReadResult result;
        *phones = ReadPhonesFromSpreadsheet(path, &result);
        *error = result.error;
        return result.Ok();
    }
    bool ok = false;
    *phones = ReadPhonesFromText(path, &ok, error);
    return ok;
}

int ListPhonesCommand(const QString& path) {
    QStringList phones;
    QString error;
    const bool ok = ReadPhonesFromListFile(path, &phones, &error);
    return PrintLines(phones, ok, error);
}

int ListRowsCommand(const QString& path) {
    TReadResult result;
    if (!Exists(path, &result.error))
        return PrintLines({}, false, result.error);
    const QStringList rows = ChooseImportKind(path, kTextFilter) == TListKind::Spreadsheet
                                 ? ReadRowsFromSpreadsheet(path, &result)
                                 : ReadRowsFromCsv(path, &result);
    return PrintLines(rows, result.Ok(), result.error);
}

int ListContactsCommand(const QString& path) {
    QString error;
    if (!Exists(path, &error))
        return PrintLines({}, false, error);
    const TListKind kind = ChooseImportKind(path, kTextFilter);
    const TImportSample sample = ReadImportSample(path, kind);
    if (!sample.result.Ok())
        return PrintLines({}, false, sample.result.error);
    TImportContacts contacts;
    const TReadResult read =
        ReadImportContacts(path, kind, GuessImportLayout(sample.rows), &contacts);
    const int code = PrintLines(contacts.rows, read.Ok(), read.error);
    if (read.Ok())
        std::fprintf(stderr, "contacts %lld, repeats %lld, invalid %lld\n",
                     static_cast<long long>(contacts.rows.size()),
                     static_cast<long long>(contacts.repeats),
                     static_cast<long long>(contacts.invalid));
    return code;
}
