#pragma once

// "--sandbox": starts the sandbox service (velura-sandbox, beside this
// program) as a child process on a free loopback port, with its demo data kept
// in the data folder, points the program at it and fills in the demo login on
// the first start. Settings of such runs are kept apart from the real ones.
// Only the port is taken on this call: the child starts once the first window
// has painted (at once when a window is up) and takes the socket over;
// requests wait for it. When it is missing or fails, the user is told and
// requests fail. Needs the application object; the child stops when the
// application quits or this process dies. One service per process: a second
// call changes nothing.
bool StartBuiltInSandbox();
