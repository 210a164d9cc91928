#pragma once

#include <QString>

#include <functional>
#include <map>
#include <string>

// Settings of one sandbox instance. Defaults are the documented demo values.
struct TSandboxOptions {
    // 0: any free port.
    quint16 port = 0;
    // SQLite file; empty keeps the state in memory for the life of the server.
    QString dbPath;
    // Create the demo account with books, exceptions and past campaigns when absent.
    bool seed = false;
    QString demoLogin = QStringLiteral("demo@velura.example");
    QString demoPassword = QStringLiteral("demo1234");
    // Shared secret of the members-site "cs" signature; the client carries the same.
    QString membersConstant = QStringLiteral("velura-cs-v1");
    // Version offered by the update page; empty: the program's own version.
    QString updateVersion;
    // What "detectcountry" answers: the sandbox only sees loopback addresses.
    QString country = QStringLiteral("UA");
    // Receives the lines a real service would send by SMS (confirmation codes).
    // Unset: they are printed on standard output.
    std::function<void(const QString&)> log;
    // Sees every signed API request before it is answered: the action and its
    // decoded form fields (tests check which requests a flow made, in order).
    // Called on the server's threads.
    std::function<void(const QString& action,
                       const std::map<std::string, std::string, std::less<>>&)>
        onAction;
};
