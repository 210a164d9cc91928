// The sent message list ("ID.txt"): the input is the file as the Lite window
// finds it. Every entry read must come back the same once the list is saved and
// read again (the price is written through the money format, so it is left out).

#include "fuzzsupport.h"
#include "statistics/sentlist.h"

#include <cstdio>
#include <cstdlib>

namespace {

QString g_file;
QString g_saved;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = ScratchPath(QStringLiteral("ID.txt"));
    g_saved = ScratchPath(QStringLiteral("saved.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteScratch(g_file, data, size);
    TListSMSID list;
    if (!list.List_LoadFrom(g_file))
        return 0;
    QStringList unchecked;
    list.List_GetUncheckedID(unchecked);
    if (list.List_GetCount() > 0)
        (void)list.List_GetIndexByID(list.List_GetID(list.List_GetCount() - 1));

    if (!list.List_SaveTo(g_saved)) {
        std::fprintf(stderr, "list not saved\n");
        std::abort();
    }
    TListSMSID again;
    if (!again.List_LoadFrom(g_saved)) {
        std::fprintf(stderr, "saved list not read\n");
        std::abort();
    }
    const auto before = list.List_GetEntries(0, list.List_GetCount());
    const auto after = again.List_GetEntries(0, again.List_GetCount());
    bool same = before.size() == after.size();
    for (std::size_t i = 0; same && i < before.size(); ++i) {
        same = before[i].id == after[i].id;
        for (int f = 0; same && f < TListSMSID::FieldCount; ++f)
            same = f == TListSMSID::Price ||
                   before[i].fields[std::size_t(f)] == after[i].fields[std::size_t(f)];
        if (!same)
            std::fprintf(stderr, "entry %zu differs: \"%s\"\n", i,
                         qPrintable(before[i].id.toHtmlEscaped()));
    }
    if (!same) {
        std::fprintf(stderr, "entries %zu, read back %zu\n", before.size(), after.size());
        std::abort();
    }
    return 0;
}
