#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A loopback HTTP server for tests of the client's wire form: it records every
// request and answers as told, at once or when released. One request per connection.
class TFakeServer : public QObject {
public:
    struct TRequest {
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
        QByteArray body;
        // The form fields in order: names as sent, values percent-decoded as UTF-8.
        QList<QPair<QString, QString>> Form() const;
    };
    struct TAnswer {
        int status = 200;
        QByteArray body = "{}";
        QByteArray contentType = "application/json; charset=utf-8";
    };
    enum class TMode {
        Answer,   // answer at once
        Hold,     // keep the request until Release
        Trickle,  // send the headers, then the body one byte every 100 ms
        Cut,      // send the headers and half the body, then close the connection
        Announce, // send the headers with Content-Length `announced`, the body, then nothing
        Stream,   // send the headers without a length, the body over and over until
                  // `streamBytes` went out or the client left, then nothing
    };

    TFakeServer();
    ~TFakeServer() override;

    // "127.0.0.1:<port>"; listening starts with the constructor.
    QString Domain() const;

    TMode mode = TMode::Answer;
    // The answer to a request; the default answer when unset.
    std::function<TAnswer(const TRequest&)> answerFor;
    QList<TRequest> requests;
    qint64 announced = 0;
    qint64 streamBytes = 0;
    // Body bytes handed to the socket in Stream mode.
    qint64 streamed = 0;

    // Answers the held request with this index (in arrival order).
    void Release(int index);

private:
    void Serve(QTcpSocket* socket);
    void Respond(QTcpSocket* socket, const TRequest& request);
    void Trickle(QTcpSocket* socket, const TRequest& request);
    void Cut(QTcpSocket* socket, const TRequest& request);
    void Stream(QTcpSocket* socket, const TRequest& request);

    QTcpServer* m_server;
    QList<QPair<QPointer<QTcpSocket>, int>> m_held;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// A loopback port on which nothing accepts connections any more: connecting to it
// hangs until the client gives up. Lives as long as the object.
class TStalledPort {
public:
    TStalledPort();
    ~TStalledPort();
    QString Domain() const;

private:
    int m_listener = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
};
