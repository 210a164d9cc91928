#include "service/transport.h"

#include "core/plugins.h"
#include "core/startup.h"
#include "core/veluralng.h"
#include "service/transportmodule.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace {

// Set once the module is loaded and configured; read without the lock after.
std::atomic<const TTransportPlugin*> g_transport{nullptr};

std::mutex g_loadMutex;
// The application object is going (under g_loadMutex): a request still waiting
// for the module would start the network thread after the last chance to end
// it, so it fails instead.
bool g_closedForExit = false;

// Under g_loadMutex: the first call loads the module.
const TTransportPlugin* LoadTransport() {
    if (const TTransportPlugin* loaded = g_transport.load(std::memory_order_acquire))
        return loaded;
    QString error;
    const TTransportPlugin* table = LoadPluginTable<TTransportPlugin>(&error);
    if (table == nullptr) {
        static std::once_flag reported;
        std::call_once(reported, [&error] {
            ReportPluginMissing(PluginMissingText(LangString(QStringLiteral("Program"),
                                                             QStringLiteral("NetworkSupport"),
                                                             QStringLiteral("Network support")),
                                                  error));
        });
        return nullptr;
    }
    table->configure(UseDesktopProxy);
    g_transport.store(table, std::memory_order_release);
    return table;
}

void CloseForExit() {
    std::lock_guard lock(g_loadMutex);
    g_closedForExit = true;
    CloseHttp();
}

THttpOutcome Unreachable() {
    THttpOutcome outcome;
    outcome.fault = THttpOutcome::TFault::Unreachable;
    return outcome;
}

} // namespace

void StartHttp(const THttpExchange& exchange, THttpDone done) {
    if (const TTransportPlugin* transport = g_transport.load(std::memory_order_acquire))
        return transport->send(exchange, std::move(done));
    static const bool closedAtExit = (qAddPostRoutine(CloseForExit), true);
    Q_UNUSED(closedAtExit);
    // Mapping Qt Network and what it links takes milliseconds: not on the
    // caller's thread, which is mostly the UI thread.
    QThreadPool::globalInstance()->start([exchange, done = std::move(done)]() mutable {
        std::unique_lock lock(g_loadMutex);
        const TTransportPlugin* transport = g_closedForExit ? nullptr : LoadTransport();
        if (transport == nullptr) {
            lock.unlock();
            return done(Unreachable());
        }
        // Sent under the lock, so the network thread it may start is one that
        // CloseForExit ends.
        transport->send(exchange, std::move(done));
    });
}

void SendHttp(const THttpExchange& exchange, QObject* context, THttpDone done) {
    // Lives on context's thread until the outcome has been handed over there.
    auto* receiver = new QObject;
    receiver->moveToThread(context ? context->thread() : QThread::currentThread());
    StartHttp(exchange, [receiver, alive = QPointer<QObject>(context), guarded = context != nullptr,
                         done = std::move(done)](THttpOutcome outcome) mutable {
        QMetaObject::invokeMethod(
            receiver,
            [receiver, alive, guarded, done = std::move(done),
             outcome = std::move(outcome)]() mutable {
                delete receiver;
                if (!guarded || alive)
                    done(std::move(outcome));
            },
            Qt::QueuedConnection);
    });
}

void CloseHttp() {
    if (const TTransportPlugin* transport = g_transport.load(std::memory_order_acquire))
        transport->close();
}
