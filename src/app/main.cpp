#include "app/builtinsandbox.h"
#include "core/startup.h"
#include "shell/mainwindowfactory.h"
#include "widgets/application.h"

#include <algorithm>
#include <cstring>

int main(int argc, char* argv[]) {
    const bool sandbox = std::any_of(argv + 1, argv + argc, [](const char* argument) {
        return std::strcmp(argument, "--sandbox") == 0;
    });
    const TStartStep startSandbox = [] { return StartBuiltInSandbox(); };
    // Without --sandbox it stays on offer for a first run with no service address.
    if (!sandbox)
        SetBuiltInSandboxStarter(startSandbox);
    return RunApplication(argc, argv, CreateMainWindow, sandbox ? startSandbox : TStartStep());
}
