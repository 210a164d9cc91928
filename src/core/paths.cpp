#include "paths.h"

#include "textfile.h"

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

QString GetAppDataDir() {
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString dir =
        QDir::cleanPath(QDir(base).absoluteFilePath(QStringLiteral("Korvenna/Velura SMS")));
    QDir().mkpath(dir);
    return dir;
}

QString UserFolderName(const QString& login) {
    QString name = login;
    for (QChar& c : name) {
        if (c == u'@' || c == u'\\' || c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    }
    // "", "." and ".." would name the data folder itself or its parent.
    if (name.isEmpty() || name == u"." || name == u"..")
        name.prepend(u'_');
    return name;
}

QString GetUserDataDir(const QString& login) {
    const QString appDir = GetAppDataDir();
    const QString userDir = appDir + u'/' + UserFolderName(login) + u'/';
    QDir().mkpath(userDir);

    // Data of the older layout, when everything lived directly in the data folder.
    const QString oldId = appDir + QStringLiteral("/ID.txt");
    const QString newId = userDir + QStringLiteral("ID.txt");
    if (QFileInfo::exists(oldId) && !QFileInfo::exists(newId) && !QFile::rename(oldId, newId))
        MoveTextFile(oldId, newId);
    const QString oldBook = appDir + QStringLiteral("/Book");
    if (QFileInfo(oldBook).isDir()) {
        QDir().mkpath(userDir + QStringLiteral("Book"));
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
