#pragma once

// "--sandbox": starts the sandbox service in this process on a free loopback
// port, with its demo data kept in the data folder, points the program at it and
// fills in the demo login on the first start. Settings of such runs are kept
// apart from the real ones. Only the port is taken on this call: the server
// comes from a module loaded once the first window has painted (at once when
// a window is up), and opens its database off the UI thread; requests wait for
// it. Without the module the user is told and requests fail. Needs the
// application object; the server stops when the application quits. One
// server per process: a second call changes nothing.
bool StartBuiltInSandbox();
