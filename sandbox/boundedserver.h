#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

// What one client may take of the server.
struct TServerLimits {
    // From the first byte of a request to the end of its headers; the body gets
    // as long again plus a second for every 64 KB.
    std::chrono::milliseconds headerTime{10'000};
    // The body of one request.
    size_t maxBody = size_t(256) << 20;
    // The bodies of all requests being read or handled at once.
    size_t bodyBudget = size_t(512) << 20;
    // The request line and headers of one request: their bytes and lines.
    size_t maxHeaderBytes = size_t(64) << 10;
    size_t maxHeaderLines = 100;
    // Idle worker threads kept for the next connections; -1: a few per core.
    int keptWorkers = -1;
};

// Hands memory freed by a large request back to the system.
void ReleaseFreedMemory();

// Bytes of request bodies in memory, shared by all connections.
class TBodyBudget {
public:
    explicit TBodyBudget(size_t bytes) : m_left(bytes) {}
    // False, taking nothing, when fewer are left.
    bool Take(size_t bytes);
    void Give(size_t bytes);

private:
    std::mutex m_mutex;
    size_t m_left;
};

// An HTTP server whose clients cannot hold up the others: a connection gets a
// thread only once the headers of its next request are in (one thread waits
// for the headers of all, each request so long, so many bytes and lines), the
// body gets so long however steadily it trickles, bodies share one memory
// budget (a body that does not fit is refused at its headers), a burst of
// connections waits in a deep listen queue, and a body cut short or framed
// ambiguously (a length and a transfer coding, two lengths, a coding other
// than chunked alone) is refused and its connection closed.
// The pre-routing handler is its own: set none.
class TBoundedServer : public httplib::Server {
public:
    explicit TBoundedServer(const TServerLimits& limits);
    ~TBoundedServer() override;
    TBoundedServer(const TBoundedServer&) = delete;
    TBoundedServer& operator=(const TBoundedServer&) = delete;

    // Listens on host, at port or (0) any free port; the port, or -1.
    int Bind(const std::string& host, int port);
    // Takes over a socket that listens already; its port, or -1 (the socket
    // then closed).
    int Adopt(int socket);
    // Stops listening and ends every connection, also one waiting on a client.
    void Shutdown();

    // Reads the body of the request being answered on this thread into `body`:
    // 0 when it came whole, else the status to refuse it with (400 cut short or
    // badly framed, 413 larger than any body may be, 503 more than the budget
    // has left).
    static int ReadBody(const httplib::ContentReader& reader, std::string* body);

protected:
    // Parks the new connection until its first request's headers are in.
    bool process_and_close_socket(socket_t sock) override;

private:
    class THeaderGate;
    struct TParked;

    HandlerResponse Admit(const httplib::Request& req, httplib::Response& res);
    // Serves a connection whose next request's headers are in, on a worker.
    void Serve(TParked parked);

    const TServerLimits m_limits;
    TBodyBudget m_budget;
    // Readable once the server stops: every wait on a client also waits on it.
    const int m_stopEvent;
    std::unique_ptr<httplib::TaskQueue> m_workers;
    std::unique_ptr<THeaderGate> m_gate;
    std::once_flag m_stopped;
};
