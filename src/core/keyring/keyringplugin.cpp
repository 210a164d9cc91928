// The desktop keyring's store, a module of its own so a run that never asks a
// keyring maps none of its library.
#include "core/keyringmodule.h"
#include "core/plugin/pluginlang.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Velura SMS");
// A keyring that does not answer in this time is treated as absent.
constexpr int kTimeoutMs = 3000;

class TKeyringStore : public ISecretStore {
public:
    bool Available() override {
        if (!m_probed) {
            m_probed = true;
            // The program asks only with a session bus and an application.
            QString ignored;
            const auto error = Run(new QKeychain::ReadPasswordJob(kService),
                                   QStringLiteral("probe"), nullptr, &ignored);
            m_available = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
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

ISecretStore* Create() {
    return new TKeyringStore;
}

const TKeyringPlugin kTable = {&Create};

} // namespace

extern "C" Q_DECL_EXPORT const void* VeluraPlugin(int version, const TPluginHost* host) {
    SetPluginHost(host);
    return version == TKeyringPlugin::kVersion ? &kTable : nullptr;
}
