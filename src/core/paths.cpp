#include "core/paths.h"

#include "core/textfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString ExecutablePath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ExecutableDir() {
    const QString exe = ExecutablePath();
    return exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
}

QString ResourceDir() {
    const QString exeDir = ExecutableDir();
    if (exeDir.isEmpty() || QFileInfo(exeDir + QStringLiteral("/veluralng")).isDir())
        return exeDir;
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/velura-sms"));
    return QFileInfo(installed).isDir() ? installed : exeDir;
}

namespace {

// The data folder, and whether it could be made and entered without a link.
QString AppDataDir(bool& usable) {
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString maker = QDir::cleanPath(QDir(base).absoluteFilePath(QStringLiteral("Korvenna")));
    // The data folder and everything in it is never reached through a link,
    // and no other user may look in (it holds numbers and message texts).
    AddLinkFreeRoot(maker);
    const QString dir = maker + QStringLiteral("/Velura SMS");
    usable = MakePrivateFolder(dir);
    return dir;
}

} // namespace

QString GetAppDataDir() {
    bool usable = false;
    return AppDataDir(usable);
}

namespace {

// The folder name of the older versions: several logins could share it.
QString OldUserFolderName(const QString& login) {
    QString name = login;
    for (QChar& c : name) {
        if (c == u'@' || c == u'\\' || c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    }
    if (name.isEmpty() || name == u"." || name == u"..")
        name.prepend(u'_');
    return name;
}

// Bytes a folder name may take on the usual Linux file systems.
constexpr qsizetype kMaxFolderBytes = 255;

} // namespace

QString UserFolderName(const QString& login) {
    if (login.isEmpty())
        return QStringLiteral("_");
    QString name;
    name.reserve(login.size());
    for (qsizetype i = 0; i < login.size(); ++i) {
        const QChar c = login.at(i);
        // '_' is escaped too, so no name of this kind equals an older one that
        // holds '_'; a leading '.' would hide the folder or climb out of it.
        const bool escape = c == u'%' || c == u'_' || c == u'@' || c == u'/' || c == u'\\' ||
                            c.unicode() < 0x20 || c.unicode() == 0x7F || (i == 0 && c == u'.');
        if (escape)
            name += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            name += c;
    }
    if (name.toUtf8().size() <= kMaxFolderBytes)
        return name;
    // Too long for a file name: a prefix to recognise it by and a hash of the
    // whole login to keep names apart.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(login.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    QString prefix = name.left(100);
    while (prefix.toUtf8().size() > kMaxFolderBytes - hash.size() - 1 ||
           prefix.back().isHighSurrogate())
        prefix.chop(1);
    return prefix + u'~' + hash;
}

QString GetUserDataDir(const QString& login) {
    bool usable = false;
    const QString appDir = AppDataDir(usable);
    const QString userDir = appDir + u'/' + UserFolderName(login) + u'/';
    // A data folder that is a link is not followed: nothing is moved or made
    // through it, and the writer refuses its files.
    if (!usable)
        return userDir;
    // Carry the folder of the older name over on first use; should that fail,
    // the older folder stays as it was.
    const QString oldDir = appDir + u'/' + OldUserFolderName(login);
    const QFileInfo old(oldDir);
    if (oldDir + u'/' != userDir && old.isDir() && !old.isSymLink() && !QFileInfo::exists(userDir))
        QDir().rename(oldDir, userDir);
    if (!MakePrivateFolder(userDir))
        return userDir;

    // Data of the older layout, when everything lived directly in the data folder.
    const QString oldId = appDir + QStringLiteral("/ID.txt");
    const QString newId = userDir + QStringLiteral("ID.txt");
    if (QFileInfo::exists(oldId) && !QFileInfo::exists(newId) && !QFile::rename(oldId, newId))
        MoveTextFile(oldId, newId);
    const QString oldBook = appDir + QStringLiteral("/Book");
    if (QFileInfo(oldBook).isDir()) {
        MakePrivateFolder(userDir + QStringLiteral("Book"));
        QDir().rmdir(oldBook);
    }
    return userDir;
}

void MoveTextFile(const QString& source, const QString& target) {
    if (QFileInfo::exists(source) && !QFileInfo::exists(target)) {
        bool ok = false;
        const QStringList lines = ReadTextLines(source, &ok);
        // Keep the source when the copy failed, so nothing is lost.
        if (!ok || !WriteTextLines(target, lines))
            return;
    }
    if (QFileInfo::exists(source))
        QFile::remove(source);
}
