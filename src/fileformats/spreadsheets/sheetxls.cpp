// .xls files: freexl reads them in a child process whose memory is bounded,
// and hands the cells back through a pipe.
#include "fileformats/spreadsheets/sheetcommon.h"

#include <QFile>

#include <freexl.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

namespace xls {

// Records of the pipe, each a tag byte and its fields in host order.
enum TTag : char {
    kInt = 'i',      // u16 col, i32 value
    kDouble = 'd',   // u16 col, double value
    kText = 't',     // u16 col, u32 length, UTF-8 bytes
    kRowEnd = 'r',   // u32 row
    kSheetEnd = 's', //
    kProgress = 'p', // u8 percent
    kDone = 'z',     // u8 TEnd
};
enum TEnd : char { kOk, kNotOpened, kObfuscated, kBroken, kNoMemory };

class TWriter {
public:
    explicit TWriter(int fd) : m_fd(fd) {}
    template <class T> void Put(T value) {
        const auto* bytes = reinterpret_cast<const char*>(&value);
        m_buffer.insert(m_buffer.end(), bytes, bytes + sizeof(T));
        if (m_buffer.size() >= (1 << 16))
            Flush();
    }
    void PutBytes(const char* data, std::uint32_t size) {
        Put(size);
        m_buffer.insert(m_buffer.end(), data, data + size);
        if (m_buffer.size() >= (1 << 16))
            Flush();
    }
    void Flush() {
        std::size_t done = 0;
        while (done < m_buffer.size()) {
            const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(1);
            done += std::size_t(n);
        }
        m_buffer.clear();
    }
    [[noreturn]] void Finish(TEnd end) {
        Put(kDone);
        Put(end);
        Flush();
        ::_exit(0);
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
};

// freexl keeps a cell for every position of each sheet's declared size (256
// MiB for 65536 rows by 256 columns, in one request), so a file of a few KB
// could take the machine's memory. The child may map 768 MiB beyond what it
// inherits, plus room for that largest request: a peak past the 768 MiB then
// tells that memory ran out, which freexl may report as a success without a
// workbook.
constexpr long long kChildMemory = 768LL << 20;
constexpr long long kLargestRequest = 320LL << 20;

// A size of /proc/self/status in bytes ("VmSize:", "VmPeak:"); -1 when
// unknown. Plain system calls and code only: the child calls it.
long long StatusBytes(std::string_view label) {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    const std::string_view status(text, size_t(std::max<ssize_t>(n, 0)));
    std::size_t at = status.find(label);
    if (at == std::string_view::npos)
        return -1;
    at = status.find_first_not_of(" \t", at + label.size());
    long long kb = 0;
    const auto parsed = std::from_chars(status.data() + std::min(at, status.size()),
                                        status.data() + status.size(), kb);
    return parsed.ec == std::errc() ? kb * 1024 : -1;
}

// The address space for the child; none under AddressSanitizer, whose shadow
// memory counts as address space.
long long ChildAddressSpace() {
#if defined(__SANITIZE_ADDRESS__)
    return -1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return -1;
#endif
#endif
    const long long inherited = StatusBytes("VmSize:");
    return inherited < 0 ? -1 : inherited + kChildMemory + kLargestRequest;
}

[[noreturn]] void Child(const char* path, int fd, long long addressSpace) {
    if (addressSpace > 0) {
        const rlimit limit{rlim_t(addressSpace), rlim_t(addressSpace)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    TWriter out(fd);
    const void* handle = nullptr;
    if (freexl_open(path, &handle) != FREEXL_OK || handle == nullptr)
        out.Finish(addressSpace > 0 && StatusBytes("VmPeak:") > addressSpace - kLargestRequest
                       ? kNoMemory
                       : kNotOpened);
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        out.Finish(kObfuscated);
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        out.Finish(kBroken);
    for (unsigned int s = 0; s < sheets; ++s) {
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(s)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
            out.Finish(kBroken);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                    continue;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    out.Put(kInt);
                    out.Put(std::uint16_t(c + 1));
                    out.Put(std::int32_t(cell.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    out.Put(kDouble);
                    out.Put(std::uint16_t(c + 1));
                    out.Put(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value != nullptr) {
                        out.Put(kText);
                        out.Put(std::uint16_t(c + 1));
                        out.PutBytes(cell.value.text_value,
                                     std::uint32_t(std::strlen(cell.value.text_value)));
                    }
                    break;
                default:
                    break;
                }
            }
            out.Put(kRowEnd);
            out.Put(std::uint32_t(r + 1));
            if (r % kProgressEvery == 0) {
                out.Put(kProgress);
                out.Put(std::uint8_t(100 * (s * qint64(rows) + r) / (qint64(sheets) * rows)));
                out.Flush();
            }
        }
        out.Put(kSheetEnd);
    }
    out.Finish(kOk);
}

// Reads the child's records; while it is silent the progress handler is asked
// now and then, so a read that hangs can still be cancelled.
class TReader {
public:
    TReader(int fd, const TReadProgress& progress) : m_fd(fd), m_progress(progress) {}
    template <class T> bool Get(T& value) {
        return Fill(sizeof(T)) && Take(reinterpret_cast<char*>(&value), sizeof(T));
    }
    bool GetBytes(std::uint32_t size, QByteArray& bytes) {
        bytes.resize(qsizetype(size));
        return Fill(size) && Take(bytes.data(), size);
    }
    bool Ask(int percent) {
        m_percent = percent;
        m_cancelled = m_cancelled || (m_progress && !m_progress(percent));
        return !m_cancelled;
    }
    bool Cancelled() const { return m_cancelled; }

private:
    bool Fill(std::size_t size) {
        while (m_buffer.size() - m_at < size) {
            if (m_at > 0) {
                m_buffer.erase(m_buffer.begin(), m_buffer.begin() + qsizetype(m_at));
                m_at = 0;
            }
            pollfd wait{m_fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, 250);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                if (!Ask(m_percent))
                    return false;
                continue;
            }
            const std::size_t had = m_buffer.size();
            m_buffer.resize(had + (1 << 16));
            const ssize_t n = ::read(m_fd, m_buffer.data() + had, 1 << 16);
            m_buffer.resize(had + std::size_t(std::max<ssize_t>(n, 0)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
        }
        return true;
    }
    bool Take(char* out, std::size_t size) {
        std::memcpy(out, m_buffer.data() + m_at, size);
        m_at += size;
        return true;
    }

    int m_fd;
    const TReadProgress& m_progress;
    std::vector<char> m_buffer;
    std::size_t m_at = 0;
    int m_percent = 0;
    bool m_cancelled = false;
};

// Feeds the child's cells to the sink until its last record.
TReadResult Feed(TReader& in, TSheetSink& sink, const QString& path) {
    TRowFeeder feeder(sink);
    for (;;) {
        char tag = 0;
        std::uint16_t col = 0;
        if (!in.Get(tag))
            break;
        switch (tag) {
        case kInt: {
            std::int32_t value = 0;
            if (!in.Get(col) || !in.Get(value))
                break;
            if (!feeder.Add(col, QString::number(value)))
                return TooLarge(path);
            continue;
        }
        case kDouble: {
            double value = 0;
            if (!in.Get(col) || !in.Get(value))
                break;
            if (!feeder.Add(col, FormatSheetNumber(value)))
                return TooLarge(path);
            continue;
        }
        case kText: {
            std::uint32_t size = 0;
            QByteArray bytes;
            if (!in.Get(col) || !in.Get(size))
                break;
            if (size > kMaxCellBytes)
                return TooLarge(path);
            if (!in.GetBytes(size, bytes))
                break;
            if (!feeder.Add(col, QString::fromUtf8(bytes)))
                return TooLarge(path);
            continue;
        }
        case kRowEnd: {
            std::uint32_t row = 0;
            if (!in.Get(row))
                break;
            if (!feeder.EndRow(row))
                return TooLarge(path);
            continue;
        }
        case kSheetEnd:
            feeder.EndSheet();
            continue;
        case kProgress: {
            std::uint8_t percent = 0;
            if (!in.Get(percent) || !in.Ask(percent))
                break;
            continue;
        }
        case kDone: {
            char end = kBroken;
            if (!in.Get(end))
                break;
            if (end == kOk)
                return {};
            if (end == kNotOpened && IsEncryptedPackage(path))
                return Encrypted(path);
            if (end == kNoMemory)
                return TooLarge(path);
            return end == kObfuscated ? Encrypted(path) : Damaged(path);
        }
        default:
            break;
        }
        break;
    }
    if (in.Cancelled())
        return {TReadStatus::Cancelled, {}};
    // The child died or wrote nonsense: the file made the library fail.
    return Damaged(path);
}

} // namespace xls

} // namespace

TReadResult ReadXls(const QString& path, TSheetSink& sink, const TReadProgress& progress) {
    const QByteArray native = QFile::encodeName(path);
    const long long addressSpace = xls::ChildAddressSpace();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return ReadFailed(QStringLiteral("ErrRead"), QStringLiteral("Cannot read the file %s."),
                          path);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        xls::Child(native.constData(), fds[1], addressSpace);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return ReadFailed(QStringLiteral("ErrRead"), QStringLiteral("Cannot read the file %s."),
                          path);
    }
    xls::TReader in(fds[0], progress);
    const TReadResult result = xls::Feed(in, sink, path);
    // Stopped early (limits, cancel): the child need not finish its work.
    ::kill(child, SIGKILL);
    ::close(fds[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return result;
}
