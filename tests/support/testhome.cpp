#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

void UseScratchHome() {
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/velura-test-XXXXXX"));
    const QString root = home.path();
    const auto set = [&](const char* name, const QString& sub) {
        const QString dir = root + sub;
        QDir().mkpath(dir);
        qputenv(name, QFile::encodeName(dir));
    };
    set("HOME", QString());
    set("XDG_CONFIG_HOME", QStringLiteral("/config"));
    set("XDG_DATA_HOME", QStringLiteral("/data"));
    set("XDG_CACHE_HOME", QStringLiteral("/cache"));
    set("XDG_RUNTIME_DIR", QStringLiteral("/run"));
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("APPDATA");
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray());
}

namespace {
// Every test program links this file: the scratch home is in place before
// main() creates the application object, which already looks up paths.
const bool g_scratchHomeFromStart = (UseScratchHome(), true);
} // namespace
