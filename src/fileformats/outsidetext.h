#pragma once

#include <QString>

// Far above any real list (a million rows is some 40 MB); a larger file is
// refused before it is held in memory.
constexpr qint64 kMaxTextFileBytes = qint64(256) << 20;

// Reads a whole text file of outside origin, byte-order mark or UTF-8 or
// Windows-1251. Books may be far larger than settings-sized text files.
QString ReadTextFileWhole(const QString& path, bool* ok, QString* error);
