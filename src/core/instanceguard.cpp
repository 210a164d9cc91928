#include "core/instanceguard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QString kLockName = QStringLiteral("VeluraSMS");

QString RuntimeFolder(const QString& folder) {
    if (!folder.isEmpty())
        return folder;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

} // namespace

TInstanceGuard::TInstanceGuard(const QString& folder)
    : m_folder(RuntimeFolder(folder)),
      m_lock(QDir(m_folder).filePath(kLockName + QStringLiteral(".lock"))) {
    QDir().mkpath(m_folder);
    // The lock is held for the life of the process; a crashed holder's lock is
    // taken over because its process no longer exists.
    m_lock.setStaleLockTime(0);
}

TInstanceGuard::~TInstanceGuard() = default;

bool TInstanceGuard::TryAcquire() {
    return m_lock.tryLock(0);
}

bool TInstanceGuard::Listen() {
    const QString name = QDir(m_folder).filePath(kLockName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here belongs to a dead instance.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(256).trimmed() == kMainWindowMessage)
                    Q_EMIT showRequested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool TInstanceGuard::NotifyRunningInstance() const {
    const QString name = QDir(m_folder).filePath(kLockName);
    // The running instance may still be starting; give it a moment to listen.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.write(QByteArray(kMainWindowMessage) + '\n');
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(100);
    }
    return false;
}
