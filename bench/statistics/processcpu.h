#pragma once

#include <QFile>
#include <QList>

#include <unistd.h>

// CPU time (user and system) of a process so far, from /proc/<pid>/stat:
// waiting for the machine does not count, so another process's cost of a
// step shows under load as well.
inline double ProcessCpuMs(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // utime and stime are the 12th and 13th fields after the command's
    // closing parenthesis (a command may hold blanks).
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 /
           double(sysconf(_SC_CLK_TCK));
}
