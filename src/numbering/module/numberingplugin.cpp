// The numbering module's entry.
#include "core/plugin/pluginlang.h"
#include "numbering/hints/numbermodule.h"

namespace {

TNumberReader* NewReader(const QString& defaultRegion) {
    return new TNumberReader(defaultRegion);
}

// Frees a reader inside the module that allocated it with NewReader.
void DeleteReader(TNumberReader* reader) {
    delete reader;
}

TNumberReading Read(TNumberReader* reader, QStringView number) {
    return reader->Read(number);
}

const TNumberingPlugin kTable = {&NewReader, &DeleteReader, &Read, &NumberProblemText,
                                 &IsKnownRegion};

} // namespace

// Sets the host even when the version does not match; the table is returned only for version 2,
// nullptr otherwise.
extern "C" Q_DECL_EXPORT const void* VeluraPlugin(int version, const TPluginHost* host) {
    SetPluginHost(host);
    return version == TNumberingPlugin::kVersion ? &kTable : nullptr;
}
