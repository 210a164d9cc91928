// The xlsx shared strings reader on the bytes of the part, no zip around them,
// followed by a fixed sheet that uses the first strings in many cells.

#include "fuzzsupport.h"
#include "sheetsink.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QByteArray sheet = [] {
        QByteArray rows = "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v>"
                          "</c><c t=\"s\"><v>2</v></c><c t=\"s\"><v>3</v></c></row><row>";
        for (int i = 0; i < 64; ++i)
            rows += "<c t=\"s\"><v>0</v></c>";
        return rows + "</row></sheetData></worksheet>";
    }();
    TFuzzSink sink;
    (void)ReadXlsxSheetXml(FuzzBytes(data, size), sheet, sink);
    return 0;
}
