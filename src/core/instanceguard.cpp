#include "core/instanceguard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kLockName = QStringLiteral("VeluraSMS");
// A later start sends one short line; anything longer is not one of ours.
constexpr qsizetype kMaxLine = 256;

QString RuntimeFolder(const QString& folder) {
    if (!folder.isEmpty())
        return folder;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

// False when the path does not fit a socket address.
bool SocketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), name.size());
    return true;
}

int Socket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// Waits for fd to be ready for events, at most ms.
bool WaitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int ready;
    do
        ready = ::poll(&p, 1, ms);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & events) != 0;
}

// Sends the whole of data within ms.
bool SendAll(int fd, const QByteArray& data, int ms) {
    QElapsedTimer timer;
    timer.start();
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const qint64 left = ms - timer.elapsed();
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || left <= 0 ||
            !WaitFor(fd, POLLOUT, int(left)))
            return false;
    }
    return true;
}

// One later start's connection: read up to its first line, then closed.
class TAskingStart : public QObject {
public:
    TAskingStart(int fd, TInstanceGuard* guard, std::function<void()> onShow)
        : QObject(guard), m_fd(fd), m_notifier(fd, QSocketNotifier::Read, this),
          m_onShow(std::move(onShow)) {
        connect(&m_notifier, &QSocketNotifier::activated, this, &TAskingStart::Read);
    }
    ~TAskingStart() override { ::close(m_fd); }

private:
    void Read() {
        char buffer[kMaxLine];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n > 0)
            m_line.append(buffer, n);
        const qsizetype end = m_line.indexOf('\n');
        if (end >= 0 && end < kMaxLine && m_line.left(end).trimmed() == kMainWindowMessage)
            m_onShow();
        if (n <= 0 || end >= 0 || m_line.size() >= kMaxLine) {
            m_notifier.setEnabled(false);
            deleteLater();
        }
    }

    int m_fd;
    QSocketNotifier m_notifier;
    std::function<void()> m_onShow;
    QByteArray m_line;
};

} // namespace

TInstanceGuard::TInstanceGuard(const QString& folder)
    : m_folder(RuntimeFolder(folder)),
      m_lock(QDir(m_folder).filePath(kLockName + QStringLiteral(".lock"))) {
    QDir().mkpath(m_folder);
    // The lock is held for the life of the process; a crashed holder's lock is
    // taken over because its process no longer exists.
    m_lock.setStaleLockTime(0);
}

TInstanceGuard::~TInstanceGuard() {
    if (m_listener < 0)
        return;
    ::close(m_listener);
    // The socket goes with the instance that answered on it; the lock is still held.
    ::unlink(QFile::encodeName(QDir(m_folder).filePath(kLockName)).constData());
}

bool TInstanceGuard::TryAcquire() {
    return m_lock.tryLock(0);
}

bool TInstanceGuard::Listen() {
    sockaddr_un address;
    if (m_listener >= 0 || !SocketAddress(QDir(m_folder).filePath(kLockName), address))
        return false;
    const int fd = Socket();
    if (fd < 0)
        return false;
    // We hold the lock, so a socket file left here belongs to a dead instance.
    ::unlink(address.sun_path);
    // Only this user may ask: the mode is set before anyone can connect.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    m_listener = fd;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TInstanceGuard::Accept);
    return true;
}

void TInstanceGuard::Accept() {
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        new TAskingStart(fd, this, [this] { Q_EMIT showRequested(); });
    }
}

bool TInstanceGuard::NotifyRunningInstance() const {
    sockaddr_un address;
    if (!SocketAddress(QDir(m_folder).filePath(kLockName), address))
        return false;
    // The running instance may still be starting; give it a moment to listen.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
        const int fd = Socket();
        if (fd < 0)
            return false;
        int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (result != 0 && (errno == EINPROGRESS || errno == EAGAIN) && WaitFor(fd, POLLOUT, 500)) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            result = error == 0 ? 0 : -1;
        }
        if (result == 0) {
            const bool sent = SendAll(fd, QByteArray(kMainWindowMessage) + '\n', 1000);
            ::close(fd);
            return sent;
        }
        ::close(fd);
        QThread::msleep(100);
    }
    return false;
}
