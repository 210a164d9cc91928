// The ods reader on the bytes of content.xml, no zip around them.

#include "fuzzsupport.h"
#include "sheetsink.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzSink sink;
    (void)ReadOdsContentXml(FuzzBytes(data, size), sink);
    return 0;
}
