/*
 * Loads optional modules on demand and gives each one the program's language functions. LoadPlugin
 * builds a name/version key and, under one mutex, either returns the cached result or runs Load.
 * Load finds the shared object, resolves its VeluraPlugin entry and calls it with kHost. Successes
 * and failures alike stay cached for the life of the process. PluginMissingText words a failure
 * for the user, and ReportPluginMissing passes it to the reporter last set, or to the log.
 */
#include "core/plugins.h"

#include "core/paths.h"
#include "core/veluralng.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <memory>
#include <mutex>

namespace {

// One table serves every module. It holds plain function addresses, so each module calls back into
// the program's own language state.
const TPluginHost kHost = {&LangString, &LangCount, &FormatLangText, &GetWinTitle};

struct TLoaded {
    const void* table = nullptr;
    QString error;
    // Kept, never unloaded: tables and widgets of the module live to the end.
    std::shared_ptr<QLibrary> library;
};

QString ModulePath(const QString& file) {
    const QString exeDir = ExecutableDir();
    const QString beside = exeDir + u'/' + file;
    if (QFileInfo::exists(beside))
        return beside;
    // No copy beside the executable, so the path is the install's plugin folder relative to the
    // executable, with cleanPath folding any relative steps.
    return QDir::cleanPath(exeDir + QStringLiteral("/" VELURA_PLUGIN_DIR_FROM_BIN "/") + file);
}

TLoaded Load(const QString& name, int version) {
    const QString path = ModulePath(name + QStringLiteral(".so"));
    auto library = std::make_shared<QLibrary>(path);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const auto entry = reinterpret_cast<TPluginEntry>(library->resolve("VeluraPlugin"));
    if (entry == nullptr)
        return {nullptr, library->errorString(), library};
    // A null table means the module loaded but has no table of this version. The library is kept
    // all the same.
    if (const void* table = entry(version, &kHost))
        return {table, {}, library};
    return {nullptr,
            QStringLiteral("%1 does not fit this version of the program")
                .arg(QDir::toNativeSeparators(path)),
            library};
}

} // namespace

const void* LoadPlugin(const char* name, int version, QString* error) {
    static std::mutex mutex;
    // Never destroyed: nothing of a module is let go while the process runs,
    // nor at its exit, after Qt's own library records are gone.
    static auto* loaded = new QHash<QString, TLoaded>;
    // Each name and version pair is cached on its own.
    const QString key = QString::fromLatin1(name) + u'/' + QString::number(version);
    std::lock_guard lock(mutex);
    auto it = loaded->find(key);
    if (it == loaded->end())
        it = loaded->insert(key, Load(QString::fromLatin1(name), version));
    if (it->table == nullptr && error != nullptr)
        *error = it->error;
    return it->table;
}

QString PluginMissingText(const QString& part, const QString& reason) {
    return FormatLangText(LangString(QStringLiteral("Program"), QStringLiteral("PluginMissing"),
                                     QStringLiteral("%s is not installed (%s).")),
                          {part, reason});
}

namespace {

std::mutex g_reporterMutex;
std::function<void(const QString&)> g_missingReporter;

} // namespace

void SetPluginMissingReporter(std::function<void(const QString& text)> report) {
    std::lock_guard lock(g_reporterMutex);
    g_missingReporter = std::move(report);
}

void ReportPluginMissing(const QString& text) {
    std::function<void(const QString&)> report;
    {
        std::lock_guard lock(g_reporterMutex);
        // The reporter is copied under the lock and called outside it, so a reporter that takes a
        // while, or installs another reporter, does not block or deadlock other threads.
        report = g_missingReporter;
    }
    if (report)
        report(text);
    else
        qWarning("%s", qPrintable(text));
}
