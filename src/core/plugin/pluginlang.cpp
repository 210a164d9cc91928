// Built into each module, never into the program: the module's language texts
// are the program's, lent through the host table its entry received.
#include "core/plugin/pluginlang.h"

#include "core/veluralng.h"

namespace {
const TPluginHost* g_host = nullptr;
} // namespace

void SetPluginHost(const TPluginHost* host) {
    g_host = host;
}

QString LangString(const QString& section, const QString& key, const QString& def) {
    return g_host ? g_host->langString(section, key, def) : def;
}

QString LangCount(const QString& section, const QString& key, qint64 n, const QString& one,
                  const QString& many) {
    if (g_host)
        return g_host->langCount(section, key, n, one, many);
    QString text = n == 1 ? one : many;
    return text.replace(QStringLiteral("%d"), QString::number(n));
}

QString FormatLangText(const QString& pattern, const QStringList& values) {
    return g_host ? g_host->formatLangText(pattern, values) : pattern;
}

QString GetWinTitle() {
    return g_host ? g_host->winTitle() : QString();
}
