#include "application.h"
#include "builtinsandbox.h"
#include "mainwindowfactory.h"
#include "sandboxserver.h"
#include "startup.h"

#include <algorithm>
#include <cstring>

int main(int argc, char* argv[]) {
    const bool sandbox = std::any_of(argv + 1, argv + argc, [](const char* argument) {
        return std::strcmp(argument, "--sandbox") == 0;
    });
    TSandboxServer server;
    const TStartStep startSandbox = [&server] { return StartBuiltInSandbox(server); };
    // Without --sandbox it stays on offer for a first run with no service address.
    if (!sandbox)
        SetBuiltInSandboxStarter(startSandbox);
    return RunApplication(argc, argv, CreateMainWindow, sandbox ? startSandbox : TStartStep());
}
