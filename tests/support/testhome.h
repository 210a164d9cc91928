#pragma once

// Points HOME, the XDG folders and APPDATA at a fresh folder that lives as long
// as the process, and hides the session bus, so a test never reads or writes
// the files of the user who runs it. Call it before anything looks up a path.
void UseScratchHome();
