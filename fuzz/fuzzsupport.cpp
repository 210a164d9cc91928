/*
 * Wraps the fuzzer's input as Qt bytes or UTF-8 text, and writes it to files in one temporary
 * folder per process, aborting when the folder or a file cannot be made or written.
 */
#include "fuzzsupport.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

QByteArray FuzzBytes(const std::uint8_t* data, std::size_t size) {
    // The array shares the fuzzer's buffer, so it is valid only during the current input's call.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString FuzzText(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString ScratchPath(const QString& name) {
    // Made on the first call; every later path lands in the same folder.
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no scratch folder: %s\n", qPrintable(dir.errorString()));
        std::abort();
    }
    return dir.filePath(name);
}

void WriteScratch(const QString& path, const std::uint8_t* data, std::size_t size) {
    // Plain POSIX calls: the file is rewritten for every input, and QSaveFile's
    // sync would slow the run down to a crawl.
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so the loop resumes at done; a result of 0 or less
    // ends it as a failure.
    while (ok && done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        ok = n > 0;
        done += ok ? std::size_t(n) : 0;
    }
    // A failed close also counts, since some write errors are reported only there.
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (!ok) {
        std::perror("scratch file");
        std::abort();
    }
}
