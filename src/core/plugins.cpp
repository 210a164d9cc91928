#include "core/plugins.h"

#include "core/paths.h"
#include "core/veluralng.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <mutex>

namespace {

const TPluginHost kHost = {&LangString, &LangCount, &FormatLangText, &GetWinTitle};

struct TLoaded {
    const void* table = nullptr;
    QString error;
};

QString ModulePath(const QString& file) {
    const QString exeDir = ExecutableDir();
    const QString beside = exeDir + u'/' + file;
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(exeDir + QStringLiteral("/" VELURA_PLUGIN_DIR_FROM_BIN "/") + file);
}

TLoaded Load(const QString& name, int version) {
    const QString path = ModulePath(name + QStringLiteral(".so"));
    // Leaked on purpose: tables and widgets of the module live to the end.
    auto* library = new QLibrary(path);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const auto entry = reinterpret_cast<TPluginEntry>(library->resolve("VeluraPlugin"));
    if (entry == nullptr)
        return {nullptr, library->errorString()};
    if (const void* table = entry(version, &kHost))
        return {table, {}};
    return {nullptr, QStringLiteral("%1 does not fit this version of the program")
                         .arg(QDir::toNativeSeparators(path))};
}

} // namespace

const void* LoadPlugin(const char* name, int version, QString* error) {
    static std::mutex mutex;
    static QHash<QString, TLoaded> loaded;
    const QString key = QString::fromLatin1(name) + u'/' + QString::number(version);
    std::lock_guard lock(mutex);
    auto it = loaded.find(key);
    if (it == loaded.end())
        it = loaded.insert(key, Load(QString::fromLatin1(name), version));
    if (it->table == nullptr && error != nullptr)
        *error = it->error;
    return it->table;
}

QString PluginMissingText(const QString& part, const QString& reason) {
    return FormatLangText(LangString(QStringLiteral("Program"), QStringLiteral("PluginMissing"),
                                     QStringLiteral("%s is not installed (%s).")),
                          {part, reason});
}
