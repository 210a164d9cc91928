// The spreadsheets module's entry.
#include "core/plugin/pluginlang.h"
#include "fileformats/spreadsheetmodule.h"
#include "fileformats/spreadsheets/sheetparts.h"

namespace {

// Filled in declaration order, so these entries must follow the order of TSpreadsheetsPlugin's
// fields.
const TSpreadsheetsPlugin kTable = {&ReadFile, &ReadZippedBytes, &ReadXlsxParts, &ReadOdsParts,
                                    &WriteSheets};

} // namespace

extern "C" Q_DECL_EXPORT const void* VeluraPlugin(int version, const TPluginHost* host) {
    SetPluginHost(host);
    // A host asking for any other version gets nullptr and no table.
    return version == TSpreadsheetsPlugin::kVersion ? &kTable : nullptr;
}
