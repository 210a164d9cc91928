#include "core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Windows-1251 upper half; Qt's built-in converters do not cover it.
constexpr std::array<char16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

QString DecodeCp1251(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(b < 0x80 ? QChar(b) : QChar(kCp1251[b - 0x80]));
    }
    return out;
}

// What a text file's first bytes tell of its encoding; Undecided leaves UTF-8
// or Windows-1251 to the whole file.
enum class TEncoding { Utf8Bom, Utf16LE, Utf16BE, Undecided };

struct TEncodingGuess {
    TEncoding encoding = TEncoding::Undecided;
    qsizetype mark = 0; // bytes of the byte-order mark
};

// UTF-16 without a byte-order mark, as some editors and spreadsheet exports
// write it: digits, separators, line breaks and Latin letters have a NUL high
// byte, other characters almost never a NUL low byte, while no 8-bit text holds
// NULs at all. Counted over the first few KB.
TEncoding Utf16ByNuls(QByteArrayView bytes) {
    constexpr qsizetype kSample = 4096;
    const qsizetype pairs = std::min(bytes.size(), kSample) / 2;
    qsizetype evenNuls = 0, oddNuls = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        evenNuls += bytes[2 * i] == 0 ? 1 : 0;
        oddNuls += bytes[2 * i + 1] == 0 ? 1 : 0;
    }
    // At least one character in eight with a NUL high byte, and few NUL low
    // bytes: a binary file has NULs on both sides.
    const auto mostly = [pairs](qsizetype high, qsizetype low) {
        return high > 0 && high * 8 >= pairs && low * 8 <= high;
    };
    if (mostly(oddNuls, evenNuls))
        return TEncoding::Utf16LE;
    if (mostly(evenNuls, oddNuls))
        return TEncoding::Utf16BE;
    return TEncoding::Undecided;
}

TEncodingGuess GuessEncoding(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {TEncoding::Utf8Bom, 3};
    if (bytes.startsWith("\xFF\xFE"))
        return {TEncoding::Utf16LE, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {TEncoding::Utf16BE, 2};
    return {Utf16ByNuls(bytes), 0};
}

bool IsUtf16(const QByteArray& bytes) {
    const TEncoding encoding = GuessEncoding(bytes).encoding;
    return encoding == TEncoding::Utf16LE || encoding == TEncoding::Utf16BE;
}

} // namespace

QString DecodeText(const QByteArray& bytes) {
    const TEncodingGuess guess = GuessEncoding(bytes);
    const QByteArrayView text = QByteArrayView(bytes).sliced(guess.mark);
    switch (guess.encoding) {
    case TEncoding::Utf8Bom:
        return QString::fromUtf8(text);
    case TEncoding::Utf16LE:
        return QStringDecoder(QStringConverter::Utf16LE)(text);
    case TEncoding::Utf16BE:
        return QStringDecoder(QStringConverter::Utf16BE)(text);
    case TEncoding::Undecided:
        break;
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return decoded;
    return DecodeCp1251(bytes);
}

QByteArray TextAsUtf8(const QByteArray& bytes) {
    if (GuessEncoding(bytes).encoding == TEncoding::Undecided &&
        QByteArrayView(bytes).isValidUtf8())
        return bytes;
    return DecodeText(bytes).toUtf8();
}

QString DecodeTextHead(QByteArray head) {
    if (IsUtf16(head)) {
        head.chop(head.size() % 2);
    } else {
        const qsizetype lineEnd = head.lastIndexOf('\n');
        if (lineEnd >= 0) {
            head.truncate(lineEnd + 1);
        } else {
            // One long line: the bytes of a character cut in two go.
            for (int i = 0; i < 3 && !head.isEmpty() && (head.back() & 0x80) != 0; ++i)
                head.chop(1);
        }
    }
    return DecodeText(head);
}

QStringList SplitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool ReadUpTo(QIODevice& device, qint64 maxBytes, qint64 sizeHint, QByteArray& bytes) {
    constexpr qint64 kPiece = 1 << 16;
    bytes.clear();
    bytes.reserve(qsizetype(std::clamp<qint64>(sizeHint, 0, maxBytes) + 1));
    while (bytes.size() <= maxBytes) {
        const qsizetype at = bytes.size();
        const qint64 want = std::min<qint64>(kPiece, maxBytes + 1 - at);
        bytes.resize(at + qsizetype(want));
        const qint64 got = device.read(bytes.data() + at, want);
        bytes.resize(at + qsizetype(std::max<qint64>(got, 0)));
        if (got < 0)
            return false;
        if (got == 0)
            break;
    }
    return true;
}

TFileRead OpenRegularFile(const QString& path, QFile& file) {
    // Non-blocking, so opening a FIFO without a writer returns at once; the
    // type is then checked on the open descriptor, not on the name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? TFileRead::Missing : TFileRead::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return TFileRead::NotRegular;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return TFileRead::Failed;
    }
    return TFileRead::Ok;
}

TFileRead ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes) {
    bytes.clear();
    QFile file;
    if (const TFileRead opened = OpenRegularFile(path, file); opened != TFileRead::Ok)
        return opened;
    const qint64 size = file.size();
    if (size > maxBytes)
        return TFileRead::TooLarge;
    QByteArray read;
    if (!ReadUpTo(file, maxBytes, size, read))
        return TFileRead::Failed;
    if (read.size() > maxBytes)
        return TFileRead::TooLarge;
    bytes = std::move(read);
    return TFileRead::Ok;
}

QStringList ReadTextLines(const QString& path, bool* ok, qint64 maxBytes) {
    if (ok)
        *ok = false;
    QByteArray bytes;
    if (ReadRegularFile(path, maxBytes, bytes) != TFileRead::Ok)
        return {};
    if (ok)
        *ok = true;
    return SplitTextLines(DecodeText(bytes));
}

bool WriteTextLines(const QString& path, const QStringList& lines, TFileAccess access) {
    TSafeSaveFile file(path, access);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // NULs in the text (an imported file had them) could make it read as
    // UTF-16 again: with a mark it reads as it was written.
    if (std::any_of(lines.cbegin(), lines.cend(),
                    [](const QString& line) { return line.contains(QChar(0)); }))
        file.write("\xEF\xBB\xBF");
    for (const QString& line : lines) {
        file.write(line.toUtf8());
        file.write("\r\n");
    }
    return file.commit();
}

namespace {

std::mutex g_rootsMutex;
QStringList g_linkFreeRoots;

// The link-free root folder lies below, or empty when there is none.
QString LinkFreeRootOf(const QString& folder) {
    const std::lock_guard lock(g_rootsMutex);
    QString best;
    for (const QString& root : std::as_const(g_linkFreeRoots))
        if (root.size() > best.size() && folder.startsWith(root) &&
            (folder.size() == root.size() || folder.at(root.size()) == u'/'))
            best = root;
    return best;
}

QString SystemError(const QString& path, int error) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(error));
}

// Only the owner may list or enter a folder of the program's data.
void TightenFolder(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::fchmod(fd, S_IRWXU);
}

// A descriptor of folder for the *at calls, or -1 with the reason in error.
// Below a link-free root each folder is entered without following a link (and
// created first when create is set); above it links are followed as usual.
int OpenFolder(const QString& folder, bool create, QString& error) {
    const QString clean = QDir::cleanPath(QDir().absoluteFilePath(folder));
    const QString root = LinkFreeRootOf(clean);
    const QString top = root.isEmpty() ? clean : root;
    if (create)
        QDir().mkpath(top);
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError(top, errno);
        return -1;
    }
    if (root.isEmpty()) {
        if (create)
            TightenFolder(fd);
        return fd;
    }
    QString reached = root;
    for (const QString& part : clean.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        reached += u'/' + part;
        const QByteArray name = QFile::encodeName(part);
        if (create && ::mkdirat(fd, name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
            error = SystemError(reached, errno);
            ::close(fd);
            return -1;
        }
        const int next =
            ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int failure = errno;
            struct stat info {};
            const bool link = ::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(info.st_mode);
            error = link ? QStringLiteral("%1 is a link to another place; the program's files "
                                          "are not written through it.")
                               .arg(QDir::toNativeSeparators(reached))
                         : SystemError(reached, failure);
            ::close(fd);
            return -1;
        }
        ::close(fd);
        fd = next;
        TightenFolder(fd);
    }
    return fd;
}

// A name no program would pick, hidden, and not taken for a book or template.
QByteArray TempName() {
    return ".~velura-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
}

constexpr qsizetype kWriteBuffer = 1 << 16;

} // namespace

void AddLinkFreeRoot(const QString& root) {
    const QString clean = QDir::cleanPath(root);
    const std::lock_guard lock(g_rootsMutex);
    if (!g_linkFreeRoots.contains(clean))
        g_linkFreeRoots.append(clean);
}

bool MakePrivateFolder(const QString& folder, QString* error) {
    QString reason;
    const int fd = OpenFolder(folder, true, reason);
    if (fd < 0) {
        if (error)
            *error = reason;
        return false;
    }
    ::close(fd);
    return true;
}

TSafeSaveFile::TSafeSaveFile(const QString& path, TFileAccess access)
    : m_path(path), m_access(access) {}

TSafeSaveFile::~TSafeSaveFile() {
    Discard();
}

bool TSafeSaveFile::open(OpenMode mode) {
    const OpenMode allowed = WriteOnly | Truncate | Text | Unbuffered;
    if (isOpen() || !mode.testFlag(WriteOnly) || (mode & ~allowed).toInt() != 0) {
        setErrorString(QStringLiteral("%1: written only as a whole, never read or appended to.")
                           .arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    m_failed = false;
    const QFileInfo target(m_path);
    m_name = QFile::encodeName(target.fileName());
    QString error;
    if (m_name.isEmpty() || m_name == "." || m_name == "..")
        error = SystemError(m_path, EISDIR);
    else
        m_folder = OpenFolder(target.absolutePath(), false, error);
    if (m_folder < 0) {
        setErrorString(error);
        return false;
    }
    const mode_t createMode = m_access == TFileAccess::OwnerOnly ? S_IRUSR | S_IWUSR : 0666;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = TempName();
        m_fd = ::openat(m_folder, m_temp.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        const int failure = errno;
        m_temp.clear();
        Discard();
        setErrorString(SystemError(m_path, failure));
        return false;
    }
    // The umask may have taken more than the group's and others' bits; an
    // exported file keeps the mode of the one it replaces.
    struct stat old {};
    if (m_access == TFileAccess::OwnerOnly)
        ::fchmod(m_fd, S_IRUSR | S_IWUSR);
    else if (::fstatat(m_folder, m_name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISREG(old.st_mode))
        ::fchmod(m_fd, old.st_mode & 07777);
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 TSafeSaveFile::readData(char*, qint64) {
    return -1;
}

bool TSafeSaveFile::Fail(const QString& what, int error) {
    if (!m_failed)
        setErrorString(SystemError(what, error));
    m_failed = true;
    return false;
}

namespace {

// Writes all of data, going on after a short write or an interruption; false
// with errno set on a failure (a full disk, a file size limit, an I/O error).
bool WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size_t(std::min<qint64>(size, 1 << 30)));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

} // namespace

bool TSafeSaveFile::FlushBuffer() {
    if (m_failed)
        return false;
    const bool written = WriteAll(m_fd, m_buffer.constData(), m_buffer.size());
    const int failure = errno;
    m_buffer.clear();
    return written || Fail(m_path, failure);
}

qint64 TSafeSaveFile::writeData(const char* data, qint64 size) {
    if (m_failed)
        return -1;
    if (m_buffer.size() + size <= kWriteBuffer) {
        m_buffer.append(data, qsizetype(size));
        return size;
    }
    if (!FlushBuffer())
        return -1;
    if (size < kWriteBuffer) {
        m_buffer.append(data, qsizetype(size));
        return size;
    }
    if (WriteAll(m_fd, data, size))
        return size;
    Fail(m_path, errno);
    return -1;
}

bool TSafeSaveFile::commit() {
    if (!isOpen())
        return false;
    bool ok = FlushBuffer();
    if (ok && ::fsync(m_fd) != 0)
        ok = Fail(m_path, errno);
    // Some file systems report a failed write only here.
    if (::close(std::exchange(m_fd, -1)) != 0 && ok)
        ok = Fail(m_path, errno);
    if (ok && ::renameat(m_folder, m_temp.constData(), m_folder, m_name.constData()) != 0)
        ok = Fail(m_path, errno);
    if (ok) {
        m_temp.clear();
        // The rename itself reaches the disk with the folder.
        ::fsync(m_folder);
    }
    const QString error = errorString();
    Discard();
    QIODevice::close();
    if (!ok)
        setErrorString(error);
    return ok;
}

void TSafeSaveFile::close() {
    Discard();
    QIODevice::close();
}

void TSafeSaveFile::Discard() {
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (m_folder >= 0) {
        if (!m_temp.isEmpty())
            ::unlinkat(m_folder, m_temp.constData(), 0);
        ::close(std::exchange(m_folder, -1));
    }
    m_temp.clear();
    m_buffer.clear();
}
