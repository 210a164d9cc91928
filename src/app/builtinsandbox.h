#pragma once

// "--sandbox": starts the sandbox service in this process on a free loopback
// port, with its demo data kept in the data folder, points the program at it and
// fills in the demo login on the first start. Settings of such runs are kept
// apart from the real ones. The database is opened off the UI thread once the
// first window has painted; requests wait for it.
// The server comes from a module loaded on this call; without it the user is
// told. Needs the application object; the server stops when the application
// quits. One server per process: a second call changes nothing.
bool StartBuiltInSandbox();
