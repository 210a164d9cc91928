#include "mainwindowfactory.h"
#include "startup.h"

int main(int argc, char* argv[]) {
    return RunApplication(argc, argv, CreateMainWindow);
}
