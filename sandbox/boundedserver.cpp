#include "sandbox/boundedserver.h"

#include "sandbox/formcodec.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Connections served at once; one more waits for a thread to come free.
constexpr size_t kMaxWorkers = 512;
// How long a thread beyond the few kept waits for a connection before it ends.
constexpr std::chrono::seconds kIdleLinger{5};
// A request that moved this much or took this long likely left much memory
// freed, which the allocator keeps unless told to hand it back.
constexpr size_t kTrimAfterBytes = 1 << 20;
constexpr milliseconds kTrimAfterTime{100};
// Blocks from this size on are mapped of their own and returned when freed.
constexpr int kMmapThreshold = 512 << 10;
// Once its headers are in, a body gets a second more for every this many bytes.
constexpr size_t kBodyBytesPerSecond = 64 << 10;
// A body of unknown length takes the budget in steps of this as it comes.
constexpr size_t kBudgetStep = 64 << 10;
// A connection closed with part of a body unread is first drained this long, so
// the client reads the refusal instead of a reset.
constexpr milliseconds kLinger{1000};
constexpr size_t kDrainStep = 1 << 20;
// What a connection reads from its socket at a time.
constexpr size_t kReadStep = 16 << 10;
// How long a worker waits for the next request on its connection before it
// leaves the connection to the header gate: a client that sends it at once
// is served on without a hand-over.
constexpr milliseconds kNextRequestWait{10};
// Connections waiting for headers, at most; past it the one waiting longest
// goes. Half the descriptors the process may open, so a flood of slow clients
// never leaves none for a new connection.
constexpr size_t kMaxWaitingCap = 4096;
constexpr size_t kMinWaitingCap = 16;

milliseconds Millis(time_t seconds, time_t microseconds) {
    return milliseconds(seconds * 1000 + microseconds / 1000);
}

// Finds the end of a request's headers as its bytes come: the first empty line
// (CR LF) after the request line, where the library ends them too.
class THeaderScan {
public:
    enum class TState { More, Complete, TooLarge };

    // Looks at the bytes not seen yet.
    TState Feed(std::string_view bytes, const TServerLimits& limits) {
        for (; m_scanned < bytes.size() && m_end == 0; ++m_scanned) {
            if (bytes[m_scanned] != '\n')
                continue;
            ++m_lines;
            if (m_lines > 1 && m_scanned == m_lineStart + 1 && bytes[m_lineStart] == '\r')
                m_end = m_scanned + 1;
            m_lineStart = m_scanned + 1;
        }
        // The request line and, once complete, the empty line are no header.
        const size_t headers = m_lines - std::min<size_t>(m_lines, m_end != 0 ? 2 : 1);
        const size_t size = m_end != 0 ? m_end : bytes.size();
        if (size > limits.maxHeaderBytes || headers > limits.maxHeaderLines)
            return TState::TooLarge;
        return m_end != 0 ? TState::Complete : TState::More;
    }

private:
    size_t m_scanned = 0;
    size_t m_lineStart = 0;
    size_t m_lines = 0;
    size_t m_end = 0; // just past the empty line, once found
};

// A Content-Length as RFC 9110 writes it: digits only, within 64 bits.
bool IsLength(const std::string& value) {
    uint64_t length = 0;
    const char* end = value.data() + value.size();
    const auto [rest, error] = std::from_chars(value.data(), end, length);
    return !value.empty() && error == std::errc() && rest == end &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the body's framing can be read only one way: at most one length or
// one transfer coding, never both, the coding chunked alone (the library
// knows no other), a length of digits. Anything else a proxy in front may
// have read otherwise, and what follows the body with it.
bool IsPlainFraming(const httplib::Request& req) {
    const size_t codings = req.get_header_value_count("Transfer-Encoding");
    const size_t lengths = req.get_header_value_count("Content-Length");
    if (codings + lengths > 1)
        return false;
    if (codings == 1)
        return strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
    return lengths == 0 || IsLength(req.get_header_value("Content-Length"));
}

// Runs each task at once on the listening thread: a new connection is only
// handed to the header gate there.
class TInlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// A thread for each connection being served, made when no thread is free and
// kept for the next, so slow clients hold threads of their own, not the ones
// others need. Past a few per core, a thread left idle for a while ends.
class TGrowingPool : public httplib::TaskQueue {
public:
    explicit TGrowingPool(int kept)
        : m_kept(kept >= 0 ? size_t(kept) : std::max(2u, std::thread::hardware_concurrency())) {}

    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(m_mutex);
        JoinEnded();
        m_jobs.push_back(std::move(fn));
        if (m_jobs.size() > m_idle && m_threads.size() < kMaxWorkers) {
            // The thread cannot look at its entry before the lock is let go.
            const auto self = m_threads.emplace(m_threads.end());
            try {
                *self = std::thread([this, self] { Work(self); });
                return;
            } catch (const std::system_error&) {
                // No thread to be had: the job waits for one of the others.
                m_threads.erase(self);
            }
        }
        m_wake.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        // No thread leaves the list once stopping.
        for (std::thread& thread : m_threads)
            thread.join();
        JoinEnded();
    }

private:
    using TThreads = std::list<std::thread>;

    void Work(TThreads::iterator self) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            const bool woken = m_wake.wait_for(lock, kIdleLinger,
                                               [this] { return !m_jobs.empty() || m_stopping; });
            --m_idle;
            if (!woken) {
                if (m_threads.size() <= m_kept)
                    continue;
                m_ended.splice(m_ended.end(), m_threads, self);
                return;
            }
            if (m_jobs.empty())
                return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    // Threads that left the pool; they end without the lock, so joining them
    // under it is safe.
    void JoinEnded() {
        for (std::thread& thread : m_ended)
            thread.join();
        m_ended.clear();
    }

    const size_t m_kept;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    TThreads m_threads;
    TThreads m_ended;
    size_t m_idle = 0;
    bool m_stopping = false;
};

// Follows the framing of a chunked body as it is read. The library takes a body
// that ends early or whose chunk is longer than its size line says for a whole
// one; this tells them apart. Trailer fields are not supported (nor read by the
// library).
class TChunkFraming {
public:
    // False once the bytes break the framing.
    bool Take(const char* data, size_t size) {
        for (size_t i = 0; i < size && m_state != TState::Broken; ++i) {
            if (m_state == TState::Data) {
                const size_t part = size_t(std::min<uint64_t>(m_left, size - i));
                m_left -= part;
                i += part - 1;
                if (m_left == 0)
                    m_state = TState::DataCr;
            } else {
                Step(data[i]);
            }
        }
        return m_state != TState::Broken;
    }
    bool Complete() const { return m_state == TState::Done; }

private:
    enum class TState {
        Size,
        Extension,
        SizeLf,
        Data,
        DataCr,
        DataLf,
        LastCr,
        LastLf,
        Done,
        Broken
    };

    void EndSizeLine() {
        m_state = !m_digits ? TState::Broken : m_left == 0 ? TState::LastCr : TState::Data;
        m_digits = false;
    }

    void Step(char c) {
        const auto expect = [&](char wanted, TState next) {
            m_state = c == wanted ? next : TState::Broken;
        };
        switch (m_state) {
        case TState::Size:
            if (const int value = HexValue(c); value >= 0) {
                if (m_left > (UINT64_MAX >> 4)) {
                    m_state = TState::Broken;
                    return;
                }
                m_left = m_left << 4 | uint64_t(value);
                m_digits = true;
                return;
            }
            if (c == ';' || c == ' ' || c == '\t')
                m_state = TState::Extension;
            else if (c == '\r')
                m_state = TState::SizeLf;
            else if (c == '\n')
                EndSizeLine();
            else
                m_state = TState::Broken;
            return;
        case TState::Extension:
            if (c == '\r')
                m_state = TState::SizeLf;
            else if (c == '\n')
                EndSizeLine();
            return;
        case TState::SizeLf:
            if (c == '\n')
                EndSizeLine();
            else
                m_state = TState::Broken;
            return;
        case TState::DataCr:
            return expect('\r', TState::DataLf);
        case TState::DataLf:
            return expect('\n', TState::Size);
        case TState::LastCr:
            return expect('\r', TState::LastLf);
        case TState::LastLf:
            return expect('\n', TState::Done);
        case TState::Data:
        case TState::Done:
        case TState::Broken:
            m_state = TState::Broken;
            return;
        }
    }

    TState m_state = TState::Size;
    bool m_digits = false;
    uint64_t m_left = 0;
};

// One client connection as the library's stream: reads are buffered and end at
// the deadline of the request's headers or body as well as at the silence
// time-out; the body is counted against the budget and its framing checked.
class TConnection : public httplib::Stream {
public:
    struct TTimes {
        milliseconds read;
        milliseconds write;
        milliseconds header;
    };

    // `arrived`: what was read of the connection before, its next request first.
    TConnection(socket_t socket, std::string arrived, int stopEvent, const TTimes& times,
                TBodyBudget& budget, size_t maxBody)
        : m_socket(socket), m_stopEvent(stopEvent), m_times(times), m_budget(budget),
          m_maxBody(maxBody), m_buffer(std::move(arrived)) {
        m_end = m_buffer.size();
        m_buffer.resize(std::max(m_buffer.size(), kReadStep));
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    ~TConnection() override {
        if (m_socket == INVALID_SOCKET)
            return;
        if (m_lingering) {
            ::shutdown(m_socket, SHUT_WR);
            const TClock::time_point until = TClock::now() + kLinger;
            // Discarded in the kernel, in large steps: a client may be sending
            // hundreds of megabytes.
            while (Wait(POLLIN, kLinger, until) &&
                   ::recv(m_socket, nullptr, kDrainStep, MSG_TRUNC) > 0) {
            }
        }
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
    }

    void BeginRequest() { m_requestStart = TClock::now(); }

    // What has been read of the next request.
    std::string_view Arrived() const { return {m_buffer.data() + m_begin, m_end - m_begin}; }

    // Reads the next request's headers as they come for up to `wait`: whether
    // they are in or past the limits; `closed` when the client sent its last.
    THeaderScan::TState AwaitHeaders(THeaderScan& scan, const TServerLimits& limits,
                                     milliseconds wait, bool& closed) {
        const TClock::time_point until = TClock::now() + wait;
        for (;;) {
            const THeaderScan::TState state = scan.Feed(Arrived(), limits);
            if (state != THeaderScan::TState::More || !Wait(POLLIN, wait, until))
                return state;
            // What is unread moves to the front; the scan counts from there.
            std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
            if (m_end == m_buffer.size())
                m_buffer.resize(m_buffer.size() * 2);
            const ssize_t n =
                ::recv(m_socket, m_buffer.data() + m_end, m_buffer.size() - m_end, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                closed = true;
                return THeaderScan::TState::More;
            }
            m_end += size_t(std::max<ssize_t>(n, 0));
        }
    }

    // Hands the socket on: it is no longer this connection's to close.
    socket_t Release() {
        const socket_t socket = m_socket;
        m_socket = INVALID_SOCKET;
        return socket;
    }

    // Refuses a request whose headers pass the limits, and closes once the
    // client has had time to read that.
    void RefuseHeaders() {
        static constexpr std::string_view kAnswer =
            "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n";
        write(kAnswer.data(), kAnswer.size());
        m_lingering = true;
    }

    // The request being ended was large or slow.
    bool Heavy() const {
        return m_bodyRead + m_written >= kTrimAfterBytes ||
               TClock::now() - m_requestStart >= kTrimAfterTime;
    }

    // The headers are in: what is read from here on is the body.
    void BeginBody(const httplib::Request& req) {
        m_inBody = true;
        m_bodyStart = TClock::now();
        if (!IsPlainFraming(req)) {
            m_refusal = 400;
            return;
        }
        m_chunked = strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
        m_hasLength = !m_chunked && req.has_header("Content-Length");
        m_announced = m_hasLength ? req.get_header_value<uint64_t>("Content-Length") : 0;
    }

    uint64_t Announced() const { return m_announced; }

    // Takes the budget for an announced body before it is read: 0, or the
    // status that refuses it.
    int Admit() {
        if (m_refusal != 0)
            return m_refusal;
        if (!m_hasLength)
            return 0;
        if (m_announced > m_maxBody)
            return 413;
        if (!m_budget.Take(size_t(m_announced)))
            return 503;
        m_reserved = size_t(m_announced);
        return 0;
    }

    // 0 when the body the library read (`read`: it says it succeeded) is whole,
    // else the status that refuses it.
    int BodyStatus(bool read) const {
        if (m_refusal != 0)
            return m_refusal;
        return read && BodyWhole() ? 0 : 400;
    }

    // After the answer: gives the body's budget back and tells whether the
    // connection can carry another request.
    bool EndRequest() {
        const bool reusable = m_inBody && !m_failed && !m_closed && m_refusal == 0 && BodyWhole();
        m_lingering = !reusable && !m_closed;
        GiveBudgetBack();
        m_inBody = m_chunked = m_hasLength = false;
        m_announced = 0;
        m_bodyRead = 0;
        m_written = 0;
        m_refusal = 0;
        m_framing = TChunkFraming();
        return reusable;
    }

    bool is_readable() const override {
        return m_begin < m_end || Wait(POLLIN, m_times.read, ReadDeadline());
    }

    bool is_writable() const override { return Wait(POLLOUT, m_times.write, std::nullopt); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_begin == m_end) {
            if (!is_readable())
                return Fail();
            ssize_t n = 0;
            do {
                n = ::recv(m_socket, m_buffer.data(), m_buffer.size(), 0);
            } while (n < 0 && errno == EINTR);
            if (n == 0)
                m_closed = true;
            if (n <= 0)
                return n == 0 ? 0 : Fail();
            m_begin = 0;
            m_end = size_t(n);
        }
        const size_t n = std::min(size, m_end - m_begin);
        if (m_inBody && !TakeBody(m_buffer.data() + m_begin, n))
            return Fail();
        std::memcpy(ptr, m_buffer.data() + m_begin, n);
        m_begin += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // The answer goes out once the handler is done with the body, and the
        // client may send its next request as soon as it has read it.
        GiveBudgetBack();
        if (!is_writable())
            return -1;
        ssize_t n = 0;
        do {
            n = ::send(m_socket, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n > 0)
            m_written += size_t(n);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(::getsockname, ip, port);
    }
    socket_t socket() const override { return m_socket; }

private:
    // True when the socket is ready for `events` (or has an error or end for the
    // next call to report) before the time-out and the deadline pass; false
    // also when the server stops.
    bool Wait(short events, milliseconds timeout,
              std::optional<TClock::time_point> deadline) const {
        TClock::time_point until = TClock::now() + timeout;
        if (deadline)
            until = std::min(until, *deadline);
        for (;;) {
            const auto left = std::chrono::duration_cast<milliseconds>(until - TClock::now());
            if (left.count() <= 0)
                return false;
            pollfd fds[2] = {{m_socket, events, 0}, {m_stopEvent, POLLIN, 0}};
            const int n = ::poll(fds, 2, int(std::min<int64_t>(left.count(), INT_MAX)));
            if (n < 0 && errno == EINTR)
                continue;
            return n > 0 && fds[1].revents == 0 && fds[0].revents != 0;
        }
    }

    TClock::time_point ReadDeadline() const {
        if (!m_inBody)
            return m_requestStart + m_times.header;
        return m_bodyStart + m_times.header +
               std::chrono::seconds(m_bodyRead / kBodyBytesPerSecond);
    }

    void GiveBudgetBack() {
        m_budget.Give(m_reserved);
        m_reserved = 0;
    }

    ssize_t Fail() {
        m_failed = true;
        return -1;
    }

    // Counts body bytes about to be handed over; false when they pass a limit or
    // break the chunk framing.
    bool TakeBody(const char* data, size_t size) {
        const size_t after = m_bodyRead + size;
        if (after > m_maxBody) {
            m_refusal = 413;
            return false;
        }
        if (after > m_reserved) {
            const size_t more =
                std::min(std::max(after - m_reserved, kBudgetStep), m_maxBody - m_reserved);
            if (!m_budget.Take(more)) {
                m_refusal = 503;
                return false;
            }
            m_reserved += more;
        }
        if (m_chunked && !m_framing.Take(data, size))
            return false;
        m_bodyRead = after;
        return true;
    }

    bool BodyWhole() const {
        if (m_chunked)
            return m_framing.Complete();
        // Without a length the library reads a body up to the client's close.
        return !m_hasLength || m_bodyRead == m_announced;
    }

    template <typename Lookup> void Address(Lookup lookup, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (lookup(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
            inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    socket_t m_socket;
    const int m_stopEvent;
    const TTimes m_times;
    TBodyBudget& m_budget;
    const size_t m_maxBody;

    std::string m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_failed = false;
    bool m_closed = false; // the client has sent all it will
    bool m_lingering = false;

    TClock::time_point m_requestStart;
    TClock::time_point m_bodyStart;
    bool m_inBody = false;
    bool m_chunked = false;
    bool m_hasLength = false;
    uint64_t m_announced = 0;
    size_t m_bodyRead = 0;
    size_t m_written = 0;
    size_t m_reserved = 0;
    int m_refusal = 0;
    TChunkFraming m_framing;
};

// The connection served on this thread: route handlers read its body through it.
thread_local TConnection* tConnection = nullptr;

} // namespace

void ReleaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

namespace {

// The allocator raises its mmap threshold up to 32 MB as large blocks are
// freed, and with it the free space it keeps atop each thread's heap (up to
// twice that); malloc_trim() hands back free pages within a heap but not that
// space. Fixed thresholds keep large blocks out of the heaps and let the heaps
// shrink, for the whole process.
void FixAllocatorThresholds() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, kMmapThreshold); });
#endif
}

} // namespace

bool TBodyBudget::Take(size_t bytes) {
    std::lock_guard lock(m_mutex);
    if (bytes > m_left)
        return false;
    m_left -= bytes;
    return true;
}

void TBodyBudget::Give(size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_left += bytes;
}

// A connection between requests: what has come of its next one.
struct TBoundedServer::TParked {
    socket_t socket = INVALID_SOCKET;
    std::string arrived;
    size_t requestsLeft = 0; // on this connection, the next one included
    bool tooLarge = false;   // its headers pass the limits
};

// Waits for the headers of the next request of every connection on one thread
// of its own, so a client that trickles them, or sends none, holds no worker
// and keeps no other waiting: a connection goes to a worker only with its
// headers in. A connection whose headers pass their time goes, and so does the
// one waiting longest when too many wait.
class TBoundedServer::THeaderGate {
public:
    using TReady = std::function<void(TParked)>;

    THeaderGate(const TServerLimits& limits, int stopEvent, TReady ready)
        : m_limits(limits), m_stopEvent(stopEvent), m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          m_cap(WaitingCap()), m_ready(std::move(ready)), m_thread([this] { Run(); }) {}
    ~THeaderGate() {
        Stop();
        ::close(m_wake);
    }
    THeaderGate(const THeaderGate&) = delete;
    THeaderGate& operator=(const THeaderGate&) = delete;

    // Any thread: parked waits for its request's first byte for keepAlive, and
    // from there for headerTime; once stopped it is closed at once.
    void Add(TParked parked, milliseconds keepAlive) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_stopping) {
                m_incoming.push_back({std::move(parked), keepAlive});
                parked.socket = INVALID_SOCKET;
            }
        }
        if (parked.socket != INVALID_SOCKET) {
            ::close(parked.socket);
            return;
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }

    // Closes every connection waiting; none is handed on after this returns.
    void Stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct TIncoming {
        TParked parked;
        milliseconds keepAlive;
    };
    struct TWaiting {
        TParked parked;
        THeaderScan scan;
        TClock::time_point since;
        TClock::time_point deadline;
    };

    static size_t WaitingCap() {
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
            return kMaxWaitingCap;
        return std::clamp<size_t>(size_t(files.rlim_cur / 2), kMinWaitingCap, kMaxWaitingCap);
    }

    void Run() {
        std::vector<pollfd> fds;
        for (;;) {
            if (!TakeIncoming())
                break;
            fds.assign({{m_stopEvent, POLLIN, 0}, {m_wake, POLLIN, 0}});
            TClock::time_point next = TClock::time_point::max();
            for (const TWaiting& waiting : m_waiting) {
                fds.push_back({waiting.parked.socket, POLLIN, 0});
                next = std::min(next, waiting.deadline);
            }
            int timeout = -1;
            if (next != TClock::time_point::max()) {
                const auto left = std::chrono::ceil<milliseconds>(next - TClock::now()).count();
                timeout = int(std::clamp<int64_t>(left, 0, INT_MAX));
            }
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                break;
            if (fds[0].revents != 0)
                break;
            if (fds[1].revents != 0) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof count);
            }
            const TClock::time_point now = TClock::now();
            // Walked from the back, so removing an entry moves only entries seen.
            for (size_t i = m_waiting.size(); i-- > 0;) {
                const bool readable = fds[i + 2].revents != 0;
                if (readable ? Read(m_waiting[i], now) : now >= m_waiting[i].deadline)
                    Remove(i, readable);
            }
        }
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const TWaiting& waiting : m_waiting)
            ::close(waiting.parked.socket);
        for (const TIncoming& incoming : m_incoming)
            ::close(incoming.parked.socket);
        m_waiting.clear();
        m_incoming.clear();
    }

    // Moves the new connections in; false once stopping.
    bool TakeIncoming() {
        std::vector<TIncoming> incoming;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return false;
            incoming.swap(m_incoming);
        }
        const TClock::time_point now = TClock::now();
        for (TIncoming& next : incoming) {
            if (m_waiting.size() >= m_cap) {
                const auto oldest = std::min_element(
                    m_waiting.begin(), m_waiting.end(),
                    [](const TWaiting& a, const TWaiting& b) { return a.since < b.since; });
                Remove(size_t(oldest - m_waiting.begin()), false);
            }
            const bool started = !next.parked.arrived.empty();
            m_waiting.push_back({std::move(next.parked),
                                 {},
                                 now,
                                 now + (started ? m_limits.headerTime : next.keepAlive)});
            if (started && Check(m_waiting.back()))
                Remove(m_waiting.size() - 1, true);
        }
        return true;
    }

    // Reads what came; true when the connection is done waiting (handed on,
    // refused, closed by the client, or past its time).
    bool Read(TWaiting& waiting, TClock::time_point now) {
        std::string& arrived = waiting.parked.arrived;
        const bool started = !arrived.empty();
        const size_t had = arrived.size();
        // One byte past the limit is enough to know it is passed.
        arrived.resize(had + std::min(kReadStep, m_limits.maxHeaderBytes + 1 -
                                                     std::min(had, m_limits.maxHeaderBytes)));
        const ssize_t n =
            ::recv(waiting.parked.socket, arrived.data() + had, arrived.size() - had, MSG_DONTWAIT);
        arrived.resize(had + size_t(std::max<ssize_t>(n, 0)));
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            waiting.parked.tooLarge = false;
            arrived.clear();
            return true;
        }
        if (!started && !arrived.empty())
            waiting.deadline = now + m_limits.headerTime;
        return Check(waiting) || now >= waiting.deadline;
    }

    // Whether the headers are in, or past the limits.
    bool Check(TWaiting& waiting) {
        switch (waiting.scan.Feed(waiting.parked.arrived, m_limits)) {
        case THeaderScan::TState::More:
            return false;
        case THeaderScan::TState::TooLarge:
            waiting.parked.tooLarge = true;
            return true;
        case THeaderScan::TState::Complete:
            return true;
        }
        return false;
    }

    // Ends the wait of entry i: a connection whose headers are in, or past the
    // limits, goes to a worker when handOn; any other is closed.
    void Remove(size_t i, bool handOn) {
        TWaiting waiting = std::move(m_waiting[i]);
        m_waiting[i] = std::move(m_waiting.back());
        m_waiting.pop_back();
        const bool ready =
            waiting.parked.tooLarge ||
            waiting.scan.Feed(waiting.parked.arrived, m_limits) == THeaderScan::TState::Complete;
        if (handOn && ready)
            m_ready(std::move(waiting.parked));
        else
            ::close(waiting.parked.socket);
    }

    const TServerLimits& m_limits;
    const int m_stopEvent;
    const int m_wake;
    const size_t m_cap;
    const TReady m_ready;

    std::mutex m_mutex;
    std::vector<TIncoming> m_incoming;
    bool m_stopping = false;

    // The gate's thread only.
    std::vector<TWaiting> m_waiting;
    std::thread m_thread; // last: it starts with everything above made
};

TBoundedServer::TBoundedServer(const TServerLimits& limits)
    : m_limits(limits), m_budget(limits.bodyBudget),
      m_stopEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_workers(new TGrowingPool(limits.keptWorkers)) {
    FixAllocatorThresholds();
    new_task_queue = [] { return new TInlineQueue; };
    set_payload_max_length(limits.maxBody);
    set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return Admit(req, res); });
    m_gate = std::make_unique<THeaderGate>(m_limits, m_stopEvent, [this](TParked parked) {
        m_workers->enqueue(
            [this, parked = std::move(parked)]() mutable { Serve(std::move(parked)); });
    });
}

TBoundedServer::~TBoundedServer() {
    Shutdown();
    ::close(m_stopEvent);
}

int TBoundedServer::Bind(const std::string& host, int port) {
    const int bound = port == 0 ? bind_to_any_port(host) : bind_to_port(host, port) ? port : -1;
    // The library listens with a queue of five: a burst of clients beyond it has
    // its SYNs dropped and waits a second or more to send them again.
    if (bound > 0)
        ::listen(svr_sock_, SOMAXCONN);
    return bound;
}

int TBoundedServer::Adopt(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_INET) {
        ::close(socket);
        return -1;
    }
    svr_sock_ = socket;
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

void TBoundedServer::Shutdown() {
    std::call_once(m_stopped, [this] {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stopEvent, &one, sizeof one);
        stop();
        // The gate hands nothing on once stopped; then the workers end.
        m_gate->Stop();
        m_workers->shutdown();
    });
}

int TBoundedServer::ReadBody(const httplib::ContentReader& reader, std::string* body) {
    TConnection* connection = tConnection;
    // Admitted, so within the budget: no growing by doubling.
    if (connection && connection->Announced() > 0)
        body->reserve(size_t(connection->Announced()));
    const bool read = reader([body](const char* data, size_t length) {
        body->append(data, length);
        return true;
    });
    if (!connection)
        return read ? 0 : 400;
    return connection->BodyStatus(read);
}

bool TBoundedServer::process_and_close_socket(socket_t sock) {
    m_gate->Add({sock, {}, keep_alive_max_count_, false},
                milliseconds(keep_alive_timeout_sec_ * 1000));
    return true;
}

void TBoundedServer::Serve(TParked parked) {
    const TConnection::TTimes times{Millis(read_timeout_sec_, read_timeout_usec_),
                                    Millis(write_timeout_sec_, write_timeout_usec_),
                                    m_limits.headerTime};
    TConnection connection(parked.socket, std::move(parked.arrived), m_stopEvent, times, m_budget,
                           std::min(m_limits.maxBody, m_limits.bodyBudget));
    if (parked.tooLarge)
        return connection.RefuseHeaders();
    tConnection = &connection;
    for (size_t left = parked.requestsLeft; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        connection.BeginRequest();
        bool closed = false;
        const bool served =
            process_request(connection, left == 1, closed,
                            [&connection](httplib::Request& req) { connection.BeginBody(req); });
        // The request and its answer are gone by now.
        if (connection.Heavy())
            ReleaseFreedMemory();
        if (!connection.EndRequest() || !served || closed || left == 1)
            break;
        // The next request goes on here when its headers come at once, else
        // it waits with the others.
        THeaderScan scan;
        bool ended = false;
        const THeaderScan::TState next =
            connection.AwaitHeaders(scan, m_limits, kNextRequestWait, ended);
        if (ended)
            break;
        if (next == THeaderScan::TState::Complete)
            continue;
        if (next == THeaderScan::TState::TooLarge) {
            connection.RefuseHeaders();
            break;
        }
        std::string arrived(connection.Arrived());
        m_gate->Add({connection.Release(), std::move(arrived), left - 1, false},
                    milliseconds(keep_alive_timeout_sec_ * 1000));
        break;
    }
    tConnection = nullptr;
}

httplib::Server::HandlerResponse TBoundedServer::Admit(const httplib::Request&,
                                                       httplib::Response& res) {
    const int status = tConnection ? tConnection->Admit() : 0;
    if (status == 0)
        return HandlerResponse::Unhandled;
    res.status = status;
    res.set_header("Connection", "close");
    if (status == 503)
        res.set_header("Retry-After", "1");
    return HandlerResponse::Handled;
}
