#pragma once

#include <QString>

// Folder and full path of the running executable (symlinks resolved), usable
// before any application object exists.
QString ExecutablePath();
QString ExecutableDir();

// The folder holding "veluralng" and "Help": the executable's own folder when
// they are beside it (build tree, portable copy), else "share/velura-sms" of
// the prefix an installed executable lives in ("/usr/bin" → "/usr/share/velura-sms").
QString ResourceDir();

// "<application data>/Korvenna/Velura SMS", created when missing. The base is
// $APPDATA when set, else the XDG data home. It and every folder in it are
// owner-only (0700, tightened when found wider) and never entered through a
// link: files below a link in their place are not written.
QString GetAppDataDir();

// The per-account folder inside GetAppDataDir, with a trailing slash; created
// (owner-only) when missing. Also carries the folder of the older folder name
// and data of the older single-user layout over.
QString GetUserDataDir(const QString& login);

// Folder name used for a login, one name per login: '%', '_', '@', '/', '\',
// control characters and a leading '.' are written as %XX; a name too long for
// the file system keeps a prefix and a hash of the login.
QString UserFolderName(const QString& login);

// Copies a text file line by line when the target does not exist yet, then
// removes the source.
void MoveTextFile(const QString& source, const QString& target);
