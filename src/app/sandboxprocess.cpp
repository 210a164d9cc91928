#include "app/sandboxprocess.h"

#include "core/plugins.h"
#include "core/veluralng.h"
#include "sandbox/sandboxexit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Stopping takes the child as long as opening its database, if that is still
// under way; a child that takes longer is killed.
constexpr int kStopMs = 3000;
// The part of a line kept while its end has not come.
constexpr qsizetype kLineCap = 4096;

} // namespace

TSandboxProcess::TSandboxProcess(TFailed failed) : m_failed(std::move(failed)) {}

TSandboxProcess::~TSandboxProcess() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // Asked to stop: its end is no failure.
    QObject::disconnect(m_process.get(), nullptr, nullptr, nullptr);
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(kStopMs)) {
        m_process->kill();
        m_process->waitForFinished(-1);
    }
}

bool TSandboxProcess::Start(int listener, const TLaunch& launch, QString* error) {
    if (!QFileInfo(launch.program).isExecutable()) {
        ::close(listener);
        *error = PluginMissingText(
            LangString(QStringLiteral("Program"), QStringLiteral("SandboxSupport"),
                       QStringLiteral("The built-in sandbox")),
            QStringLiteral("%1 was not found").arg(QDir::toNativeSeparators(launch.program)));
        return false;
    }
    m_process = std::make_unique<QProcess>();
    QStringList arguments = {QStringLiteral("--listen-fd"),    QString::number(listener),
                             QStringLiteral("--watch-fd"),     QStringLiteral("0"),
                             QStringLiteral("--db"),           launch.dbPath,
                             QStringLiteral("--kept-workers"), QString::number(launch.keptWorkers)};
    if (launch.seed)
        arguments << QStringLiteral("--seed");
    if (launch.deliveryDemo)
        arguments << QStringLiteral("--delivery-demo");
    // Its standard output (the codes a real service sends by SMS) is ours, as
    // with a service started by hand in the same terminal.
    m_process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // In the child between fork and exec: only the socket goes on, not the
    // other descriptors this process happens to have open.
    m_process->setChildProcessModifier([listener] {
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::fcntl(listener, F_SETFD, 0);
    });
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError, [this] { TakeErrors(); });
    QObject::connect(m_process.get(), &QProcess::finished, [this] { Ended(); });
    QObject::connect(m_process.get(), &QProcess::errorOccurred,
                     [this](QProcess::ProcessError what) {
                         if (what == QProcess::FailedToStart)
                             Report(m_process->errorString(), false);
                     });
    m_process->start(launch.program, arguments);
    // The child has its copy once start() returns.
    ::close(listener);
    return true;
}

void TSandboxProcess::TakeErrors() {
    const QByteArray bytes = m_process->readAllStandardError();
    if (bytes.isEmpty())
        return;
    // Shown where a service started by hand would show it.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    m_partialLine += bytes;
    const qsizetype end = m_partialLine.lastIndexOf('\n');
    if (end >= 0) {
        const qsizetype start = m_partialLine.lastIndexOf('\n', end - 1) + 1;
        const QByteArray line = m_partialLine.mid(start, end - start).trimmed();
        if (!line.isEmpty())
            m_lastError = QString::fromLocal8Bit(line);
        m_partialLine.remove(0, end + 1);
    }
    if (m_partialLine.size() > kLineCap)
        m_partialLine = m_partialLine.right(kLineCap);
}

void TSandboxProcess::Ended() {
    TakeErrors();
    if (const QByteArray rest = m_partialLine.trimmed(); !rest.isEmpty())
        m_lastError = QString::fromLocal8Bit(rest);
    const bool normal = m_process->exitStatus() == QProcess::NormalExit;
    if (normal && m_process->exitCode() == kSandboxExitNoDatabase) {
        const QString prefix = QString::fromLatin1(kSandboxNoDatabaseLine);
        const QString reason =
            m_lastError.startsWith(prefix) ? m_lastError.mid(prefix.size()) : m_lastError;
        Report(LangString(QStringLiteral("Program"), QStringLiteral("SandboxNoDatabase"),
                          QStringLiteral("Cannot open the database: %1"))
                   .arg(reason),
               false);
        return;
    }
    // Its start failures have statuses of their own; a service that was up
    // ends with 0 on a signal to stop, or is killed.
    const bool stopped = !normal || m_process->exitCode() == 0;
    QString detail = m_lastError;
    if (detail.isEmpty()) {
        const QString name = QFileInfo(m_process->program()).fileName();
        detail =
            normal ? QStringLiteral("%1 ended with status %2").arg(name).arg(m_process->exitCode())
                   : QStringLiteral("%1 was killed").arg(name);
    }
    Report(detail, stopped);
}

void TSandboxProcess::Report(const QString& message, bool stopped) {
    // Outside QProcess's own signal: the user may be shown a modal box.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [failed = m_failed, message, stopped] { failed(message, stopped); }, Qt::QueuedConnection);
}
