#pragma once

#include "account/members.h"
#include "sandbox/sandboxserver.h"

#include <QtTest>

// Signs up a second account on a test's sandbox and activates it with the
// code the sandbox sent, as a user would; the test fails at once otherwise.
#define REGISTER_SANDBOX_ACCOUNT(server, name, login, phone, password)                             \
    do {                                                                                           \
        bool registered = false;                                                                   \
        StartRegistration(name, login, phone, password, "en", this, [&](const QString& answer) {   \
            registered = RegistrationSucceeded(answer);                                            \
        });                                                                                        \
        QTRY_VERIFY(registered);                                                                   \
        bool activated = false;                                                                    \
        StartActivate(login, (server).LastConfirmationCode(login), "en", this,                     \
                      [&](const QString& answer) { activated = ResultIsTrue(answer); });           \
        QTRY_VERIFY(activated);                                                                    \
    } while (false)
