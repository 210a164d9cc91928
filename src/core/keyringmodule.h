#pragma once

#include "core/secretstore.h"

// The desktop keyring through its module (velura-keyring), loaded only when a
// session bus is there to reach a keyring (core/plugins.h).
struct TKeyringPlugin {
    static constexpr const char* kPlugin = "velura-keyring";
    static constexpr int kVersion = 1;
    // A store that asks the keyring on the calling thread, bounded in time;
    // Available() probes the keyring once.
    ISecretStore* (*create)();
};
