#include "core/secretstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <unistd.h>

namespace {

const QString kService = QStringLiteral("Velura SMS");
// A keyring that does not answer in this time is treated as absent.
constexpr int kTimeoutMs = 3000;

bool SessionBusPresent() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    return QFileInfo::exists(QStringLiteral("/run/user/%1/bus").arg(::getuid()));
}

class TKeyringStore : public ISecretStore {
public:
    bool Available() override {
        if (!m_probed) {
            m_probed = true;
            // Without a session bus no keyring can answer; do not wait for one.
            QString ignored;
            if (SessionBusPresent() && QCoreApplication::instance() != nullptr) {
                const auto error = Run(new QKeychain::ReadPasswordJob(kService),
                                       QStringLiteral("probe"), nullptr, &ignored);
                m_available = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
            }
        }
        return m_available;
    }

    bool Read(const QString& key, QString& value) override {
        if (!Available())
            return false;
        return Run(new QKeychain::ReadPasswordJob(kService), key, nullptr, &value) ==
               QKeychain::NoError;
    }

    bool Write(const QString& key, const QString& value) override {
        if (!Available())
            return false;
        return Run(new QKeychain::WritePasswordJob(kService), key, &value, nullptr) ==
               QKeychain::NoError;
    }

    bool Remove(const QString& key) override {
        if (!Available())
            return false;
        const auto error = Run(new QKeychain::DeletePasswordJob(kService), key, nullptr, nullptr);
        return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    }

private:
    // Runs one keyring job to completion with a bounded wait. The job deletes
    // itself; a job still running at the time-out is abandoned, not waited for.
    static QKeychain::Error Run(QKeychain::Job* job, const QString& key, const QString* write,
                                QString* read) {
        job->setKey(key);
        job->setInsecureFallback(false);
        if (auto* w = qobject_cast<QKeychain::WritePasswordJob*>(job))
            w->setTextData(*write);
        QEventLoop loop;
        QKeychain::Error error = QKeychain::OtherError;
        bool finished = false;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
            finished = true;
            error = done->error();
            if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(done); r && read)
                *read = r->textData();
            loop.quit();
        });
        QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
        job->start();
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return finished ? error : QKeychain::OtherError;
    }

    bool m_probed = false;
    bool m_available = false;
};

std::unique_ptr<ISecretStore>& Instance() {
    static std::unique_ptr<ISecretStore> store = std::make_unique<TKeyringStore>();
    return store;
}

} // namespace

ISecretStore& SecretStore() {
    return *Instance();
}

void SetSecretStore(std::unique_ptr<ISecretStore> store) {
    Instance() = std::move(store);
}
