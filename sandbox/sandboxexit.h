#pragma once

// How velura-sandbox ends, for a program that runs it as a child and tells
// its user why the service is gone.

// The database could not be opened: the last line on standard error is
// kSandboxNoDatabaseLine and the reason.
constexpr int kSandboxExitNoDatabase = 3;
constexpr char kSandboxNoDatabaseLine[] = "velura-sandbox: cannot open the database: ";
