#pragma once

#include "core/endpoints.h"
#include "core/veluralng.h"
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

// The same, with the run's requests pointed at it and the program's texts in
// English, as the tests of windows that talk to the service start.
#define START_DEMO_SERVICE_IN_ENGLISH(server)                                                      \
    do {                                                                                           \
        START_DEMO_SANDBOX(server);                                                                \
        SetServiceDomainForRun((server).Domain());                                                 \
        QString english = QStringLiteral("English");                                               \
        SelectLanguage(english);                                                                   \
    } while (false)
