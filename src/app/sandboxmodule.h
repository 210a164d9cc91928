#pragma once

#include "sandbox/sandboxoptions.h"

#include <QString>

#include <functional>

// The built-in sandbox as its module (velura-builtin-sandbox) offers it: the
// sandbox's database and HTTP server libraries are loaded only when a run
// switches the sandbox on. See sandbox/sandboxserver.h for the calls.
class IBuiltInSandbox {
public:
    virtual ~IBuiltInSandbox() = default;
    virtual bool StartDeferred(const TSandboxOptions& options, QString* error) = 0;
    virtual void OpenInBackground(std::function<void(bool ok, const QString& error)> done) = 0;
    virtual void Stop() = 0;
    virtual QString Domain() const = 0;
};

struct TBuiltInSandboxPlugin {
    static constexpr const char* kPlugin = "velura-builtin-sandbox";
    static constexpr int kVersion = 2;
    IBuiltInSandbox* (*create)();
};
