#pragma once

#include <QString>

// Process-wide values set at start-up.
extern QString HostOverride; // first line of "host.txt", empty when absent
extern QString AppVersion;   // "major.minor" with two minor digits, e.g. "1.00"
// Requests go through the desktop's proxy settings: the windowed program.
extern bool UseDesktopProxy;

// Handles "-LNG:<name>" in the first argument: stores the upper-cased name as
// the interface language and returns true, the process then ends. When the
// settings file could not be written, error says why.
bool ParseLngSwitch(const QString& firstArgument, QString* error = nullptr);

// First line of "host.txt" in folder, unchanged; empty when there is none.
QString ReadHostOverride(const QString& folder);

// File version of an executable; the program's own when path is empty.
QString GetFileVersionText(const QString& path = {});
// 6.10.0.75 → "610", 6.5.0.1 → "605"; the own version when empty.
QString GetShortVersion(const QString& version = {});
