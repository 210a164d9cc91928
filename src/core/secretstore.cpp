#include "core/secretstore.h"

#include "core/keyringmodule.h"
#include "core/plugins.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

namespace {

bool SessionBusPresent() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    return QFileInfo::exists(QStringLiteral("/run/user/%1/bus").arg(::getuid()));
}

// The keyring module's store, loaded on the first question. Without a session
// bus no keyring can answer, and without the module none is asked: callers
// then keep the coded password in the settings file.
class TKeyringStore : public ISecretStore {
public:
    bool Available() override {
        if (!m_probed) {
            m_probed = true;
            if (SessionBusPresent() && QCoreApplication::instance() != nullptr) {
                QString missing;
                if (const auto* module = LoadPluginTable<TKeyringPlugin>(&missing))
                    m_store.reset(module->create());
                else
                    qWarning("%s", qPrintable(missing));
            }
        }
        return m_store && m_store->Available();
    }

    bool Read(const QString& key, QString& value) override {
        return Available() && m_store->Read(key, value);
    }

    bool Write(const QString& key, const QString& value) override {
        return Available() && m_store->Write(key, value);
    }

    bool Remove(const QString& key) override { return Available() && m_store->Remove(key); }

private:
    bool m_probed = false;
    std::unique_ptr<ISecretStore> m_store;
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
