#include "filefixture.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

bool MakeFileFixture(const QString& path, const QString& kind, const QByteArray& head,
                     qint64 size) {
    if (kind == QLatin1StringView("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1StringView("folder")) {
        QFile inside(path + QStringLiteral("/kept"));
        return QDir().mkpath(path) && inside.open(QIODevice::WriteOnly);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() &&
           (size <= head.size() || file.resize(size));
}

QByteArray Utf16Bytes(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}
