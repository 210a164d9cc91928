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
    return RunApplication(argc, argv, CreateMainWindow,
                          sandbox ? TStartStep([&server] { return StartBuiltInSandbox(server); })
                                  : TStartStep());
}
