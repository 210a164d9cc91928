// The language file reader: the input is a language file chosen by the user.

#include "core/veluralng.h"
#include "fuzzsupport.h"

namespace {

QString g_file;
QString g_empty;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = ScratchPath(QStringLiteral("input.vlng"));
    g_empty = ScratchPath(QStringLiteral("empty.vlng"));
    WriteScratch(g_empty, nullptr, 0);
    SetLangDuplicateReporter([](const QString& key) { (void)key.size(); });
    SetLangRefusedReporter([](const QString& path) { (void)path.size(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteScratch(g_file, data, size);
    LangFileName = g_file;
    (void)LangString(QStringLiteral("main"), QStringLiteral("WinTitle"), QStringLiteral("x"));
    (void)LangString(QStringLiteral("Errors"), QStringLiteral("E-401"), QString());
    (void)GetWinTitle();
    // An empty language leaves no texts behind for the next input.
    LangFileName = g_empty;
    (void)LangString(QStringLiteral("main"), QStringLiteral("WinTitle"), QString());
    return 0;
}
