#include "boundedserver.h"

#include "formcodec.h"

#include <algorithm>
#include <cerrno>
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

milliseconds Millis(time_t seconds, time_t microseconds) {
    return milliseconds(seconds * 1000 + microseconds / 1000);
}

// A thread for each connection being served, made when no thread is free and
// kept for the next, so slow clients hold threads of their own, not the ones
// others need. Past a few per core, a thread left idle for a while ends.
class TGrowingPool : public httplib::TaskQueue {
public:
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
                if (m_threads.size() <= KeptThreads())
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

    static size_t KeptThreads() {
        static const size_t kept = std::max(2u, std::thread::hardware_concurrency());
        return kept;
    }

    // Threads that left the pool; they end without the lock, so joining them
    // under it is safe.
    void JoinEnded() {
        for (std::thread& thread : m_ended)
            thread.join();
        m_ended.clear();
    }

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
        milliseconds keepAlive;
        milliseconds read;
        milliseconds write;
        milliseconds header;
    };

    TConnection(socket_t socket, int stopEvent, const TTimes& times, TBodyBudget& budget,
                size_t maxBody)
        : m_socket(socket), m_stopEvent(stopEvent), m_times(times), m_budget(budget),
          m_maxBody(maxBody) {}
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    ~TConnection() override {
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

    // Waits for the first byte of the next request; false when none comes within
    // the keep-alive time or the server stops.
    bool AwaitRequest() const {
        return m_begin < m_end || Wait(POLLIN, m_times.keepAlive, std::nullopt);
    }

    void BeginRequest() { m_requestStart = TClock::now(); }

    // The request being ended was large or slow.
    bool Heavy() const {
        return m_bodyRead + m_written >= kTrimAfterBytes ||
               TClock::now() - m_requestStart >= kTrimAfterTime;
    }

    // The headers are in: what is read from here on is the body.
    void BeginBody(const httplib::Request& req) {
        m_inBody = true;
        m_bodyStart = TClock::now();
        m_chunked = strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
        m_hasLength = !m_chunked && req.has_header("Content-Length");
        m_announced = m_hasLength ? req.get_header_value<uint64_t>("Content-Length") : 0;
    }

    uint64_t Announced() const { return m_announced; }

    // Takes the budget for an announced body before it is read: 0, or the
    // status that refuses it.
    int Admit() {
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
                n = ::recv(m_socket, m_buffer, sizeof m_buffer, 0);
            } while (n < 0 && errno == EINTR);
            if (n == 0)
                m_closed = true;
            if (n <= 0)
                return n == 0 ? 0 : Fail();
            m_begin = 0;
            m_end = size_t(n);
        }
        const size_t n = std::min(size, m_end - m_begin);
        if (m_inBody && !TakeBody(m_buffer + m_begin, n))
            return Fail();
        std::memcpy(ptr, m_buffer + m_begin, n);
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

    const socket_t m_socket;
    const int m_stopEvent;
    const TTimes m_times;
    TBodyBudget& m_budget;
    const size_t m_maxBody;

    char m_buffer[16 << 10];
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

TBoundedServer::TBoundedServer(const TServerLimits& limits)
    : m_limits(limits), m_budget(limits.bodyBudget),
      m_stopEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    FixAllocatorThresholds();
    new_task_queue = [] { return new TGrowingPool; };
    set_payload_max_length(limits.maxBody);
    set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return Admit(req, res); });
}

TBoundedServer::~TBoundedServer() {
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

void TBoundedServer::Shutdown() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopEvent, &one, sizeof one);
    stop();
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
    const TConnection::TTimes times{
        milliseconds(keep_alive_timeout_sec_ * 1000), Millis(read_timeout_sec_, read_timeout_usec_),
        Millis(write_timeout_sec_, write_timeout_usec_), m_limits.headerTime};
    TConnection connection(sock, m_stopEvent, times, m_budget,
                           std::min(m_limits.maxBody, m_limits.bodyBudget));
    tConnection = &connection;
    bool served = false;
    for (size_t left = keep_alive_max_count_;
         left > 0 && svr_sock_ != INVALID_SOCKET && connection.AwaitRequest(); --left) {
        connection.BeginRequest();
        bool closed = false;
        served =
            process_request(connection, left == 1, closed,
                            [&connection](httplib::Request& req) { connection.BeginBody(req); });
        // The request and its answer are gone by now.
        if (connection.Heavy())
            ReleaseFreedMemory();
        if (!connection.EndRequest() || !served || closed)
            break;
    }
    tConnection = nullptr;
    return served;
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
