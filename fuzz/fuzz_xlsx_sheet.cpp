// The xlsx sheet reader on the bytes of a worksheet part, no zip around them.
// Its shared strings are fixed: a phone, a string of 30000 characters (so that
// a few cells reach the row's limit), one with blanks and an empty one.

#include "fuzzsupport.h"
#include "sheetsink.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QByteArray shared = "<sst><si><t>380671234567</t></si><si><t>" +
                                     QByteArray(30000, 'x') +
                                     "</t></si><si><t> Ann </t></si><si/></sst>";
    TFuzzSink sink;
    (void)ReadXlsxSheetXml(shared, FuzzBytes(data, size), sink);
    return 0;
}
