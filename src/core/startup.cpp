/*
 * Sets up the process-wide start-up values and the helpers run before the program starts. The
 * "-LNG:" switch is stored through a freshly opened settings store and flushed straight away.
 * Another copy's version is found by scanning its bytes for the marker string that every build
 * embeds.
 */
#include "core/startup.h"

#include "core/paths.h"
#include "core/settingsstore.h"
#include "core/textfile.h"
#include "core/version.h"

#include <QDir>
#include <QFileInfo>

QString HostOverride;
bool UseDesktopProxy = false;
QString AppVersion = QString::asprintf("%d.%.2d", VELURA_VERSION_MAJOR, VELURA_VERSION_MINOR);

namespace {

// Lets GetFileVersionText read the version of another copy of the program.
[[gnu::used]] const char kVersionMarker[] = "VELURA_FILE_VERSION=" VELURA_FILE_VERSION;

// A longer host.txt makes the read fail, so no override is used.
constexpr qint64 kMaxHostFileSize = 64 << 10;

// Larger executables give an empty version.
constexpr qint64 kMaxExecutableScan = 512 << 20;

} // namespace

bool ParseLngSwitch(const QString& firstArgument, QString* error) {
    const QString upper = firstArgument.toUpper();
    // Matching on the upper-cased text also accepts "-lng:"; the stored name is whatever follows
    // the five switch characters.
    const qsizetype at = upper.indexOf(QStringLiteral("-LNG:"));
    if (at < 0)
        return false;
    const auto store = OpenSettingsStore(IsPortableMode());
    store->WriteString(kMainSection, QStringLiteral("Language"), upper.mid(at + 5));
    // A failed flush still returns true: the switch was handled.
    if (!store->Flush() && error)
        *error = store->ErrorString();
    return true;
}

QString ReadHostOverride(const QString& folder) {
    bool ok = false;
    const QStringList lines =
        ReadTextLines(QDir(folder).filePath(QStringLiteral("host.txt")), &ok, kMaxHostFileSize);
    return ok && !lines.isEmpty() ? lines.first() : QString();
}

QString GetFileVersionText(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).canonicalFilePath() == ExecutablePath())
        return QStringLiteral(VELURA_FILE_VERSION);
    QByteArray bytes;
    if (ReadRegularFile(path, kMaxExecutableScan, bytes) != TFileRead::Ok)
        return {};
    const QByteArray marker("VELURA_FILE_VERSION=");
    // The search text itself is in every copy too, followed by nothing.
    for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1)) {
        // A bare marker followed at once by a NUL, or a tail of 32 bytes or more, is passed over
        // and the search goes on.
        const qsizetype start = at + marker.size();
        const qsizetype end = bytes.indexOf('\0', start);
        const QByteArray version = bytes.mid(start, end < 0 ? -1 : end - start);
        if (!version.isEmpty() && version.size() < 32)
            return QString::fromLatin1(version);
    }
    return {};
}

QString GetShortVersion(const QString& version) {
    const QStringList parts = (version.isEmpty() ? GetFileVersionText() : version).split(u'.');
    const QString major = parts.value(0);
    const QString minor = parts.value(1);
    // Minor digits are padded only when the parts total two characters: "12.3" gives "123", not
    // "1203".
    return major.size() + minor.size() > 2 ? major + minor : major + u'0' + minor;
}
