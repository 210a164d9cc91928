// Workbooks imported into books and send lists. The first byte picks the form:
//   0: the file as it is (xlsx, ods, xls or anything else), read from disk;
//   1: an xlsx whose shared strings and first sheet are the rest of the input,
//      split at the first NUL byte;
//   2: an ods whose content.xml is the rest of the input.
// Forms 1 and 2 are zipped here, uncompressed, so the mutations reach the
// package's handling as well as the XML readers (which fuzz_xlsx_sheet,
// fuzz_xlsx_sharedstrings and fuzz_ods_content feed faster, without a zip).

#include "fuzzsupport.h"
#include "sheetsink.h"

#include <sanitizer/common_interface_defs.h>
#include <zip.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The reader forks a child for each .xls. A failure there is the reader's
// expected outcome (a damaged file), not a finding: the child leaves the
// fuzzer's crash handling and its reports behind and dies quietly, so no crash
// file is written for what the parent handled.
void QuietChild() {
    __sanitizer_set_death_callback(nullptr);
    for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE})
        std::signal(signal, SIG_DFL);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0)
        ::dup2(null, STDERR_FILENO);
}

QString g_file;

struct TPart {
    const char* name;
    QByteArray bytes;
};

const char kWorkbook[] =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char kWorkbookRels[] =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Target="worksheets/sheet1.xml" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"/>)"
    R"(<Relationship Id="rId2" Target="sharedStrings.xml" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"/>)"
    R"(</Relationships>)";

[[noreturn]] void ZipFailed(const char* what) {
    std::fprintf(stderr, "zip: %s\n", what);
    std::abort();
}

// An uncompressed zip of the parts, in memory.
QByteArray Zip(const std::vector<TPart>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive)
        ZipFailed("open");
    zip_source_keep(buffer);
    for (const TPart& part : parts) {
        zip_source_t* source =
            zip_source_buffer(archive, part.bytes.constData(), zip_uint64_t(part.bytes.size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, part.name, source, 0) : -1;
        if (index < 0 ||
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            ZipFailed("add");
    }
    if (zip_close(archive) != 0)
        ZipFailed("close");
    QByteArray out;
    if (zip_source_open(buffer) != 0 || zip_source_seek(buffer, 0, SEEK_END) != 0)
        ZipFailed("reopen");
    out.resize(qsizetype(zip_source_tell(buffer)));
    if (zip_source_seek(buffer, 0, SEEK_SET) != 0 ||
        zip_source_read(buffer, out.data(), zip_uint64_t(out.size())) != out.size())
        ZipFailed("read");
    zip_source_close(buffer);
    zip_source_free(buffer);
    return out;
}

void ReadInMemory(const QByteArray& zipped) {
    TFuzzSink sink;
    (void)ReadZippedSpreadsheet(zipped, QStringLiteral("input"), sink,
                                [](int percent) { return percent >= 0; });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = ScratchPath(QStringLiteral("book"));
    ::pthread_atfork(nullptr, nullptr, QuietChild);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray rest = FuzzBytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        WriteScratch(g_file, data + 1, size - 1);
        // The row and phone readers, whose limits are those of a real book, on
        // what reads as a small one.
        TFuzzSink sink;
        if (ReadSpreadsheet(g_file, sink).Ok() && sink.Cells() <= 10'000) {
            TReadResult result;
            (void)ReadRowsFromSpreadsheet(g_file, &result);
            (void)ReadPhonesFromSpreadsheet(g_file, &result);
        }
        break;
    }
    case 1: {
        const qsizetype nul = rest.indexOf('\0');
        ReadInMemory(Zip({{"[Content_Types].xml", QByteArray("<Types/>")},
                          {"xl/workbook.xml", QByteArray(kWorkbook)},
                          {"xl/_rels/workbook.xml.rels", QByteArray(kWorkbookRels)},
                          {"xl/sharedStrings.xml", nul < 0 ? QByteArray() : rest.first(nul)},
                          {"xl/worksheets/sheet1.xml", nul < 0 ? rest : rest.sliced(nul + 1)}}));
        break;
    }
    default:
        ReadInMemory(
            Zip({{"mimetype", QByteArray("application/vnd.oasis.opendocument.spreadsheet")},
                 {"content.xml", rest}}));
        break;
    }
    return 0;
}
