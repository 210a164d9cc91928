#pragma once

#include "service/transport.h"

// The transport's module (velura-network, Qt Network), loaded by the first
// request (service/transport.h, core/plugins.h).
struct TTransportPlugin {
    static constexpr const char* kPlugin = "velura-network";
    static constexpr int kVersion = 1;
    // Once, before the first request: whether requests take the desktop's proxy
    // settings.
    void (*configure)(bool desktopProxy);
    // Runs the exchange on the module's network thread; done runs there.
    void (*send)(const THttpExchange& exchange, THttpDone done);
    void (*close)();
};
