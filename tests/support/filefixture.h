#pragma once

#include <QByteArray>
#include <QString>

// Stand-ins for a file a program cannot read or write. Tests may run as root,
// which reads and writes through any mode bits, so a folder or a FIFO takes
// the file's place, or the file is made larger than its reader takes.

// Puts at `path`: "file" — `head`, then zeros up to `size` bytes when that is
// larger (a sparse file: no disk space is used); "folder" — a folder holding
// one file, so nothing can be renamed over it; "fifo" — a named pipe.
bool MakeFileFixture(const QString& path, const QString& kind, const QByteArray& head = {},
                     qint64 size = 0);

// UTF-16 little-endian with a byte-order mark.
QByteArray Utf16Bytes(const QString& text);

// What a write would change: size, time and first bytes.
QString FileFingerprint(const QString& path);

// A book its reader refuses: larger than `limit` bytes (a sparse file), or,
// with a limit of 0, without read permission. False when this user can read
// it all the same (root).
bool MakeUnreadableBook(const QString& path, qint64 limit);
