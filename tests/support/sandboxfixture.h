#pragma once

#include "sandbox/sandboxserver.h"

#include <QtTest>

// Starts a test's sandbox on a free port with the demo data and without console
// output; a test that cannot start it fails at once.
#define START_DEMO_SANDBOX(server)                                                                 \
    do {                                                                                           \
        TSandboxOptions demoOptions;                                                               \
        demoOptions.seed = true;                                                                   \
        demoOptions.log = [](const QString&) {};                                                   \
        QString startError;                                                                        \
        QVERIFY2((server).Start(demoOptions, &startError), qPrintable(startError));                \
    } while (false)
