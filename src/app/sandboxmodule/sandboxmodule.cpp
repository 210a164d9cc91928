// The sandbox server in a module of its own, so a run without the sandbox maps
// none of its libraries.
#include "app/sandboxmodule.h"
#include "core/plugin/pluginlang.h"
#include "sandbox/sandboxserver.h"

namespace {

class TModuleSandbox : public IBuiltInSandbox {
public:
    bool StartDeferred(const TSandboxOptions& options, QString* error) override {
        return m_server.StartDeferred(options, error);
    }
    void OpenInBackground(std::function<void(bool, const QString&)> done) override {
        m_server.OpenInBackground(std::move(done));
    }
    void Stop() override { m_server.Stop(); }
    QString Domain() const override { return m_server.Domain(); }

private:
    TSandboxServer m_server;
};

IBuiltInSandbox* Create() {
    return new TModuleSandbox;
}

const TBuiltInSandboxPlugin kTable = {&Create};

} // namespace

extern "C" Q_DECL_EXPORT const void* VeluraPlugin(int version, const TPluginHost* host) {
    SetPluginHost(host);
    return version == TBuiltInSandboxPlugin::kVersion ? &kTable : nullptr;
}
