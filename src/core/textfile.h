#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

// Text files written by other programs come in any of the encodings a desktop
// of the last twenty years produced: a byte-order mark picks UTF-8 or UTF-16,
// otherwise NULs in every other byte tell UTF-16 (little- or big-endian by their
// side), valid UTF-8 is taken as such and anything else as Windows-1251.
QString DecodeText(const QByteArray& bytes);
// The same text as UTF-8 without byte-order mark; UTF-8 without a mark comes
// back as it is, not copied.
QByteArray TextAsUtf8(const QByteArray& bytes);
// The same for the first bytes of a longer file: cut back to a whole line (or
// a whole UTF-16 unit) first, so a character cut in two changes nothing.
QString DecodeTextHead(QByteArray head);

// Lines split at CR LF, LF or CR. A final line break adds no empty line.
QStringList SplitTextLines(const QString& text);

class QIODevice;

// Reads device to its end but at most maxBytes + 1 bytes, so the caller sees
// that there was more. Memory grows with what is read (sizeHint, when known,
// is reserved), never with the limit: QIODevice::read(maxBytes + 1) would
// reserve the whole limit for a file of a few bytes. False on a read error.
bool ReadUpTo(QIODevice& device, qint64 maxBytes, qint64 sizeHint, QByteArray& bytes);

enum class TFileRead { Ok, Missing, NotRegular, TooLarge, Failed };

class QFile;

// Opens a regular file for reading into file (closed). A FIFO, a device or a
// folder is never opened for reading (that could block for ever): NotRegular.
TFileRead OpenRegularFile(const QString& path, QFile& file);

// Reads a whole regular file of at most maxBytes. A FIFO, a device or a folder is
// never opened for reading (that could block for ever) and gives NotRegular.
TFileRead ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes);

// Reads and decodes a whole text file; files larger than maxBytes are refused so a
// stray huge file cannot exhaust memory. ok is false when the file is missing,
// unreadable, too large or not a regular file.
QStringList ReadTextLines(const QString& path, bool* ok = nullptr, qint64 maxBytes = 64 << 20);

// Writes UTF-8 without byte-order mark (with one when the text holds NULs),
// atomically; lines end with CR LF.
bool WriteTextLines(const QString& path, const QStringList& lines);

// The atomic writer of every file in the data folder. QSaveFile writes through a
// symbolic link to its target: a link to a regular file in the same folder is
// followed; any other link is replaced by a regular file, so no file outside the
// folder is ever changed.
class TSafeSaveFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;
    bool open(OpenMode mode) override;
};
