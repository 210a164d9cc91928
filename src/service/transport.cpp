#include "service/transport.h"

#include "core/plugins.h"
#include "core/startup.h"
#include "core/veluralng.h"
#include "service/transportmodule.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace {

// Set once the module is loaded and configured; read without the lock after.
std::atomic<const TTransportPlugin*> g_transport{nullptr};

// Any thread but one that must not wait: the first call loads the module.
const TTransportPlugin* LoadTransport() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (const TTransportPlugin* loaded = g_transport.load(std::memory_order_acquire))
        return loaded;
    QString error;
    const TTransportPlugin* table = LoadPluginTable<TTransportPlugin>(&error);
    if (table == nullptr) {
        static std::once_flag reported;
        std::call_once(reported, [&error] {
            ReportPluginMissing(PluginMissingText(
                LangString(QStringLiteral("Program"), QStringLiteral("NetworkSupport"),
                           QStringLiteral("Network support")),
                error));
        });
        return nullptr;
    }
    table->configure(UseDesktopProxy);
    g_transport.store(table, std::memory_order_release);
    return table;
}

void Send(const TTransportPlugin* transport, const THttpExchange& exchange, THttpDone done) {
    if (transport != nullptr)
        return transport->send(exchange, std::move(done));
    THttpOutcome outcome;
    outcome.fault = THttpOutcome::TFault::Unreachable;
    done(std::move(outcome));
}

} // namespace

void StartHttp(const THttpExchange& exchange, THttpDone done) {
    if (const TTransportPlugin* transport = g_transport.load(std::memory_order_acquire))
        return transport->send(exchange, std::move(done));
    // Mapping Qt Network and what it links takes milliseconds: not on the
    // caller's thread, which is mostly the UI thread.
    QThreadPool::globalInstance()->start([exchange, done = std::move(done)]() mutable {
        Send(LoadTransport(), exchange, std::move(done));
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
