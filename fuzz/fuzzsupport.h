#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Helpers shared by the fuzz targets.

// The input as bytes, without a copy.
QByteArray FuzzBytes(const std::uint8_t* data, std::size_t size);

// The input decoded as UTF-8, as the request engine hands answers to the readers.
QString FuzzText(const std::uint8_t* data, std::size_t size);

// A file in a folder of this process under $TMPDIR, for readers that take a path.
// The folder goes when the process ends normally.
QString ScratchPath(const QString& name);

// Replaces the file at path with the bytes; aborts when it cannot, so a full
// disk never passes for a clean run.
void WriteScratch(const QString& path, const std::uint8_t* data, std::size_t size);
