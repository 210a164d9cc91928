#pragma once

#include <QString>

#include <functional>

// Parts that need a large library of their own (the delivery charts, the
// spreadsheet formats, the keyring) are modules loaded on first use: a start
// that shows none of them maps none of their libraries.
// A module exports one C function, VeluraPlugin (TPluginEntry), that returns its
// table of the version asked for, or null when it has no such version.
//
// Modules are looked for beside the executable (the build tree, where tests and
// benchmarks find them too) and then in the install's plugin folder,
// lib/velura-sms (as GNUInstallDirs names lib) beside the install's bin/.

// What the program lends a module: its language texts live in one table per
// process, which a module's own copy of them would not see.
struct TPluginHost {
    QString (*langString)(const QString& section, const QString& key, const QString& def);
    QString (*langCount)(const QString& section, const QString& key, qint64 n, const QString& one,
                         const QString& many);
    QString (*formatLangText)(const QString& pattern, const QStringList& values);
    QString (*winTitle)();
};

extern "C" {
using TPluginEntry = const void* (*)(int version, const TPluginHost* host);
}

// The table of module `name` ("velura-charts"), the module loaded once per
// process and never unloaded. Null when it is missing, cannot load or has no
// table of this version; *error then says why. Any thread.
const void* LoadPlugin(const char* name, int version, QString* error = nullptr);

// T names its module (kPlugin) and version (kVersion).
template <class T> const T* LoadPluginTable(QString* error = nullptr) {
    return static_cast<const T*>(LoadPlugin(T::kPlugin, T::kVersion, error));
}

// "Spreadsheet support is not installed (reason)." for the user; part is
// already in the user's language.
QString PluginMissingText(const QString& part, const QString& reason);

// Shows PluginMissingText where no view of the caller's own can (a request
// failing for want of the network module). The program sets the reporter;
// without one the text goes to the log. Any thread.
void SetPluginMissingReporter(std::function<void(const QString& text)> report);
void ReportPluginMissing(const QString& text);
