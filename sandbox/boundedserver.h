#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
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

// An HTTP server whose clients cannot hold up the others: each request gets so
// long for its headers and its body however steadily it trickles them, bodies
// share one memory budget (a body that does not fit is refused at its headers),
// a slow client keeps only a thread of its own, a burst of connections waits in
// a deep listen queue, and a body cut short or badly framed is refused.
// The pre-routing handler is its own: set none.
class TBoundedServer : public httplib::Server {
public:
    explicit TBoundedServer(const TServerLimits& limits);
    ~TBoundedServer() override;
    TBoundedServer(const TBoundedServer&) = delete;
    TBoundedServer& operator=(const TBoundedServer&) = delete;

    // Listens on host, at port or (0) any free port; the port, or -1.
    int Bind(const std::string& host, int port);
    // Stops listening and ends every connection, also one waiting on a client.
    void Shutdown();

    // Reads the body of the request being answered on this thread into `body`:
    // 0 when it came whole, else the status to refuse it with (400 cut short or
    // badly framed, 413 larger than any body may be, 503 more than the budget
    // has left).
    static int ReadBody(const httplib::ContentReader& reader, std::string* body);

protected:
    bool process_and_close_socket(socket_t sock) override;

private:
    HandlerResponse Admit(const httplib::Request& req, httplib::Response& res);

    const TServerLimits m_limits;
    TBodyBudget m_budget;
    // Readable once the server stops: every wait on a client also waits on it.
    const int m_stopEvent;
};
