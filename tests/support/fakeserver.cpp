/*
 * Implements the loopback test server and the stalled port. Each accepted socket gets a readyRead
 * handler that gathers that socket's bytes until a whole request (headers plus Content-Length
 * bytes of body) is in, appends it to requests, then acts on the mode in force at that moment.
 * Respond, Trickle, Cut, Announce and Stream all build the status line and headers from answerFor,
 * or a default TAnswer when it is unset, and differ in how much body they send and when the
 * connection ends. Hold keeps the socket for a later Release. TStalledPort opens a raw listening
 * socket whose accept queue it fills itself with connections it never accepts.
 */
#include "fakeserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Only values are percent-decoded; a pair without '=' gets a null value.
QList<QPair<QString, QString>> TFakeServer::TRequest::Form() const {
    QList<QPair<QString, QString>> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        fields.append({QString::fromUtf8(pair.left(eq)),
                       eq < 0
                           ? QString()
                           : QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1)))});
    }
    return fields;
}

// No port is given, so the system picks a free one and Domain reads it back; the loop drains every
// connection pending when the signal fires.
TFakeServer::TFakeServer() : m_server(new QTcpServer(this)) {
    m_server->listen(QHostAddress::LocalHost);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            Serve(socket);
    });
}

TFakeServer::~TFakeServer() = default;

// serverPort is 0 when listening failed.
QString TFakeServer::Domain() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
}

// The socket deletes itself on disconnect, and its buffer entry is removed when it is destroyed,
// so m_buffers keeps no stale key.
void TFakeServer::Serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    // Data may arrive in pieces, so the handler returns until both the blank line and the whole
    // body are buffered; headers ending at index 100 with Content-Length 7 need 100 + 4 + 7 = 111
    // bytes.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        TRequest request;
        qsizetype length = 0;
        // Lines are split on LF alone, and trimmed() drops each line's CR; with no Content-Length
        // the body is empty.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "content-type")
                request.contentType = value;
        }
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Any bytes past the body are dropped along with the buffer.
        buffer.clear();
        requests.append(request);
        // mode is read when each request completes, so a test may switch it between requests.
        switch (mode) {
        case TMode::Answer:
            Respond(socket, request);
            break;
        case TMode::Hold:
            // The QPointer lets Release skip a socket that the client closed in the meantime.
            m_held.append({socket, int(requests.size() - 1)});
            break;
        case TMode::Trickle:
            Trickle(socket, request);
            break;
        case TMode::Cut:
            Cut(socket, request);
            break;
        // The length header carries announced, not the body's size, and nothing closes the
        // connection: with announced 10 and the body "{}", the client waits for 8 bytes that never
        // come.
        case TMode::Announce: {
            const TAnswer answer = answerFor ? answerFor(request) : TAnswer();
            socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                          " Status\r\nContent-Type: " + answer.contentType +
                          "\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n" +
                          answer.body);
            break;
        }
        case TMode::Stream:
            Stream(socket, request);
            break;
        }
    });
}

// disconnectFromHost lets queued data finish writing before the connection closes.
void TFakeServer::Respond(QTcpSocket* socket, const TRequest& request) {
    const TAnswer answer = answerFor ? answerFor(request) : TAnswer();
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\nContent-Type: " +
                  answer.contentType + "\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body);
    socket->disconnectFromHost();
}

// The timer is the socket's child and ends with it; the counter is shared because a lambda's
// copied captures are const. A "{}" body sends '{' at 100 ms and '}' at 200 ms, and the third tick
// stops the timer; the connection stays open.
void TFakeServer::Trickle(QTcpSocket* socket, const TRequest& request) {
    const TAnswer answer = answerFor ? answerFor(request) : TAnswer();
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                  " Status\r\nContent-Type: " + answer.contentType +
                  "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n");
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = answer.body] {
        if (*sent >= body.size())
            return timer->stop();
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(100);
}

// Integer half: a 5-byte body sends 2 bytes and a 1-byte body sends none; the close comes 100 ms
// later on a timer owned by the socket.
void TFakeServer::Cut(QTcpSocket* socket, const TRequest& request) {
    const TAnswer answer = answerFor ? answerFor(request) : TAnswer();
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                  " Status\r\nContent-Type: " + answer.contentType +
                  "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" +
                  answer.body.left(answer.body.size() / 2));
    QTimer::singleShot(100, socket, [socket] { socket->disconnectFromHost(); });
}

// With no Content-Length, the client can only find the end when the connection closes.
void TFakeServer::Stream(QTcpSocket* socket, const TRequest& request) {
    const TAnswer answer = answerFor ? answerFor(request) : TAnswer();
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\nContent-Type: " +
                  answer.contentType + "\r\nConnection: close\r\n\r\n");
    // A little ahead of what the socket has sent, so the count follows the client.
    const auto more = [this, socket, body = answer.body] {
        // Keeps at most about 256 KiB (262144 bytes) queued; it stops at streamBytes, on
        // disconnect, or when the body is empty. A 1000-byte body with streamBytes 2500 gives
        // writes of 1000, 1000 and 500; streamed is one counter shared by every stream.
        while (!body.isEmpty() && socket->bytesToWrite() < (256 << 10) && streamed < streamBytes &&
               socket->state() == QAbstractSocket::ConnectedState) {
            const QByteArray part = body.left(streamBytes - streamed);
            streamed += socket->write(part);
        }
    };
    // Each bytesWritten tops the queue up again; the direct call starts it.
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

// Entries stay in m_held; index must name a recorded request for requests.at.
void TFakeServer::Release(int index) {
    for (const auto& [socket, held] : m_held)
        if (held == index && socket)
            Respond(socket, requests.at(index));
}

// Port 0 makes bind pick a free loopback port, which getsockname reads back; if any step fails,
// m_port stays 0.
TStalledPort::TStalledPort() {
    // A listen queue of one that is already taken: the kernel drops further SYNs.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    socklen_t size = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(m_listener, 0) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // The fillers' nonblocking connects return at once and are never accepted.
    for (int i = 0; i < 4; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM, 0);
        fcntl(filler, F_SETFL, O_NONBLOCK);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_fillers.append(filler);
    }
    // The pause gives the fillers' handshakes time to settle before a test connects.
    usleep(100'000);
}

TStalledPort::~TStalledPort() {
    for (const int filler : m_fillers)
        close(filler);
    if (m_listener >= 0)
        close(m_listener);
}

// Gives port 0 when setup failed.
QString TStalledPort::Domain() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}
