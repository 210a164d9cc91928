/*
 * Builds on-disk fixtures for file tests and reads back a short signature of a file; each maker
 * returns false at the first step that fails.
 */
#include "filefixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool MakeFileFixture(const QString& path, const QString& kind, const QByteArray& head,
                     qint64 size) {
    if (kind == QLatin1StringView("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1StringView("folder")) {
        QFile inside(path + QStringLiteral("/kept"));
        // mkpath runs first, since && evaluates left to right, so the inner file has a folder to
        // go in.
        return QDir().mkpath(path) && inside.open(QIODevice::WriteOnly);
    }
    QFile file(path);
    // A 3-byte head with size 1048576 writes 3 bytes, then resize extends the file.
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() &&
           (size <= head.size() || file.resize(size));
}

QByteArray Utf16Bytes(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    // Low byte first for each UTF-16 unit; a character outside the BMP comes out as its two
    // surrogates.
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

QString FileFingerprint(const QString& path) {
    const QFileInfo info(path);
    QFile file(path);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
    return QString::number(info.size()) + u' ' + info.lastModified().toString(Qt::ISODateWithMs) +
           u' ' + QString::fromLatin1(head);
}

bool MakeUnreadableBook(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("380671112233;Ann;\r\n") < 0)
        return false;
    // limit + 1 puts the file exactly one byte over.
    if (limit > 0)
        return file.resize(limit + 1);
    file.close();
    // With all permission bits cleared, only a user such as root can still open it, and then this
    // returns false.
    QFile::setPermissions(path, {});
    QFile probe(path);
    return !probe.open(QIODevice::ReadOnly);
}
