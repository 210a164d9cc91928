#include "service/streampost.h"

#include "service/answerjson.h"

#include <QDeadlineTimer>
#include <QSslSocket>

#include <algorithm>
#include <memory>

namespace {

// As PostForm: a large upload has a second more for every 64 KB.
constexpr qint64 kUploadBytesPerMs = 64;
// Bytes queued in the socket before the sender waits for them to go: enough to
// keep the connection busy, little enough that an early answer is seen soon.
constexpr qint64 kWriteAhead = 1 << 20;
// How often a wait to write looks for an answer that came meanwhile.
constexpr qint64 kDrainSliceMs = 50;
// The status line and headers of an answer; a server sends far less.
constexpr qint64 kMaxHeadBytes = 64 << 10;

TPostResult Failure(const QString& text) {
    return {false, text};
}

// The failure of a connection that could not be made: as PostForm tells it.
QString ConnectFailure(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
        return PostFailure::kNetworkError;
    default:
        return PostFailure::kHttpError;
    }
}

class TStreamedPost {
public:
    TStreamedPost(const QUrl& url, const TPostOptions& options) : m_url(url), m_options(options) {}

    TPostResult Run(const TFormLines& lines) {
        if (!m_url.isValid() || m_url.host().isEmpty())
            return Failure(PostFailure::kNoClient);
        // The size and the signature first: the headers announce the one, the
        // body starts with the other.
        const TFormBodyStream body(lines);
        if (!body.Ok())
            return Failure(PostFailure::kBodyChanged);
        m_deadline.setRemainingTime(m_options.deadlineMs + body.Size() / kUploadBytesPerMs);
        if (const QString failure = Connect(); !failure.isEmpty())
            return Failure(failure);
        m_socket->write(Head(body.Size()));
        const TFormBodyStream::TWrite sent = body.Write([this](QByteArrayView piece) {
            m_socket->write(piece.data(), piece.size());
            return Drain(kWriteAhead);
        });
        // Not the body announced: the service must not take it, whatever it
        // would answer.
        if (sent == TFormBodyStream::TWrite::Failed) {
            m_socket->abort();
            return Failure(PostFailure::kBodyChanged);
        }
        if (sent == TFormBodyStream::TWrite::Sent)
            Drain(0);
        // Whatever became of the body, an answer that came is the answer.
        return ReadAnswer();
    }

private:
    QString Connect() {
        const bool tls = m_url.scheme() == QLatin1String("https");
        if (tls && !QSslSocket::supportsSsl())
            return PostFailure::kHttpError;
        const QDeadlineTimer connectBy(
            std::min<qint64>(m_options.connectTimeoutMs, m_deadline.remainingTime()));
        const quint16 port = quint16(m_url.port(tls ? 443 : 80));
        bool connected = false;
        // A TLS socket only for TLS: making one loads the TLS library.
        if (tls) {
            auto* socket = new QSslSocket;
            m_socket.reset(socket);
            socket->connectToHostEncrypted(m_url.host(), port);
            connected = socket->waitForEncrypted(int(connectBy.remainingTime()));
        } else {
            m_socket = std::make_unique<QTcpSocket>();
            m_socket->connectToHost(m_url.host(), port);
            connected = m_socket->waitForConnected(int(connectBy.remainingTime()));
        }
        if (!connected)
            return ConnectFailure(m_socket->error());
        // The body's last piece is small: over a network it would otherwise
        // wait for the acknowledgement of the piece before it (a delayed ACK).
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return {};
    }

    QByteArray Head(qint64 size) const {
        QString host = m_url.host(QUrl::FullyEncoded);
        if (host.contains(u':'))
            host = u'[' + host + u']';
        if (m_url.port() != -1)
            host += u':' + QString::number(m_url.port());
        QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
        if (m_url.hasQuery())
            target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
        // No compressed answers: the size limit counts the bytes that arrive.
        return "POST " + target + " HTTP/1.1\r\nHost: " + host.toLatin1() +
               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(size) +
               "\r\nAccept-Encoding: identity\r\nUser-Agent: Mozilla/5.0\r\nConnection: "
               "close\r\n\r\n";
    }

    // The wait allowed now: the silence limit, within the whole request's.
    int Wait() const {
        return int(std::clamp<qint64>(m_deadline.remainingTime(), 0, m_options.transferTimeoutMs));
    }

    // Waits until at most queued bytes are left to write; false when the
    // connection failed or fell silent, or an answer came before the body
    // was all sent.
    //
    // Waited for in short slices: Qt's wait for written bytes takes in an
    // answer that arrives meanwhile and goes on waiting, so a service that
    // answers at the headers and reads no further would hold the post for the
    // whole silence limit.
    bool Drain(qint64 queued) {
        QDeadlineTimer silence(Wait());
        while (m_socket->bytesToWrite() > queued) {
            if (m_socket->bytesAvailable() > 0 || m_deadline.hasExpired())
                return false;
            const qint64 slice = std::min<qint64>(kDrainSliceMs, silence.remainingTime());
            if (m_socket->waitForBytesWritten(int(slice))) {
                silence.setRemainingTime(Wait());
                continue;
            }
            if (m_socket->state() != QAbstractSocket::ConnectedState ||
                m_socket->error() != QAbstractSocket::SocketTimeoutError || silence.hasExpired())
                return false;
        }
        return m_socket->bytesAvailable() == 0;
    }

    // Waits for more of the answer; false at its end or on a failure.
    bool More() {
        return m_socket->state() == QAbstractSocket::ConnectedState && !m_deadline.hasExpired() &&
               m_socket->waitForReadyRead(Wait());
    }

    // One line of the head or of the chunk framing, without its line break.
    bool ReadLine(QByteArray* line) {
        while (!m_socket->canReadLine()) {
            if (m_socket->bytesAvailable() > kMaxHeadBytes || !More())
                return false;
        }
        *line = m_socket->readLine(kMaxHeadBytes);
        while (line->endsWith('\n') || line->endsWith('\r'))
            line->chop(1);
        return true;
    }

    // Appends count bytes of the body (to its end when negative); false when
    // they did not all come or pass the answer limit.
    bool ReadBody(qint64 count) {
        for (;;) {
            const qint64 want = count < 0 ? m_socket->bytesAvailable()
                                          : std::min(count, m_socket->bytesAvailable());
            if (m_answer.size() + want > m_options.maxAnswerBytes) {
                m_overLimit = true;
                return false;
            }
            m_answer += m_socket->read(want);
            if (count >= 0 && (count -= want) == 0)
                return true;
            // The end of an answer of unknown length is the end of the connection.
            if (!More() && m_socket->bytesAvailable() == 0)
                return count < 0 && m_socket->error() != QAbstractSocket::SocketTimeoutError;
        }
    }

    bool ReadChunks() {
        QByteArray line;
        for (;;) {
            bool ok = false;
            if (!ReadLine(&line))
                return false;
            const qint64 size = line.left(line.indexOf(';')).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return false;
            if (size == 0)
                break;
            if (!ReadBody(size) || !ReadLine(&line))
                return false;
        }
        // Trailers, up to the empty line.
        do {
            if (!ReadLine(&line))
                return false;
        } while (!line.isEmpty());
        return true;
    }

    TPostResult ReadAnswer() {
        QByteArray line;
        int status = 0;
        qint64 length = -1;
        bool chunked = false;
        // Interim answers (100 Continue) come before the real one.
        while (status == 0 || status / 100 == 1) {
            if (!ReadLine(&line) || !line.startsWith("HTTP/1."))
                return Failure(PostFailure::kHttpError);
            status = line.mid(9, 3).toInt();
            length = -1;
            chunked = false;
            while (ReadLine(&line) && !line.isEmpty()) {
                const qsizetype colon = line.indexOf(':');
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-length")
                    length = value.toLongLong();
                else if (name == "transfer-encoding")
                    chunked = value.toLower().contains("chunked");
            }
            if (!line.isEmpty())
                return Failure(PostFailure::kHttpError);
        }
        // An answer announced larger than the limit is not waited for.
        if (!chunked && length > m_options.maxAnswerBytes)
            return Failure(PostFailure::kHttpError);
        const bool whole = chunked ? ReadChunks() : ReadBody(length);
        if (m_overLimit)
            return Failure(PostFailure::kHttpError);
        // A refusal the service explains is read as an answer.
        QByteArrayView text = m_answer;
        if (text.startsWith("\xEF\xBB\xBF"))
            text = text.sliced(3);
        const bool explained =
            status >= 400 && status <= 499 && whole && TrimmedUtf8(text).startsWith('{');
        if (!explained) {
            if (status == 500)
                return Failure(PostFailure::kServerError);
            if (status == 413)
                return Failure(PostFailure::kTooLarge);
            if (status < 200 || status > 299 || !whole)
                return Failure(PostFailure::kHttpError);
        }
        if (m_options.keepBytes)
            return {true, {}, std::move(m_answer)};
        return {true, QString::fromUtf8(m_answer)};
    }

    const QUrl m_url;
    const TPostOptions m_options;
    QDeadlineTimer m_deadline;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_answer;
    bool m_overLimit = false;
};

} // namespace

TPostResult PostFormStreamed(const QUrl& url, const TFormLines& lines,
                             const TPostOptions& options) {
    return TStreamedPost(url, options).Run(lines);
}
