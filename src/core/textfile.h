#pragma once

#include <QByteArray>
#include <QIODevice>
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

// Who may read a file the safe writer makes.
enum class TFileAccess {
    // 0600 whatever the umask: every file of the program's own (settings, data
    // folder), which may hold a coded password, numbers and message texts.
    OwnerOnly,
    // A file the user exports: the mode the umask gives a new file, or the mode
    // of the file it replaces.
    AsUmask,
};

// Writes UTF-8 without byte-order mark (with one when the text holds NULs),
// atomically; lines end with CR LF.
bool WriteTextLines(const QString& path, const QStringList& lines,
                    TFileAccess access = TFileAccess::OwnerOnly);

// Folders below root are entered without following a link, and made
// owner-only on the way: a link in place of one of them refuses the write
// rather than carry it elsewhere. The data folder's parent is such a root.
void AddLinkFreeRoot(const QString& root);
// Creates folder owner-only (0700), with the missing folders on the way below
// its link-free root, and tightens existing ones to 0700. False, with the
// reason in error, when one of them is a link or cannot be made.
bool MakePrivateFolder(const QString& folder, QString* error = nullptr);

// The atomic writer of every file the program saves. The new text goes to a
// fresh temp file created beside the target through the folder's descriptor
// (never through a link), every write and the final flush are checked, the
// file is synced and then renamed over the name: a link at the name is
// replaced, never followed. commit() is false on any failure, the old file
// then stays as it was and errorString() says why; without a commit nothing
// changes.
class TSafeSaveFile : public QIODevice {
public:
    explicit TSafeSaveFile(const QString& path, TFileAccess access = TFileAccess::OwnerOnly);
    ~TSafeSaveFile() override;
    TSafeSaveFile(const TSafeSaveFile&) = delete;
    TSafeSaveFile& operator=(const TSafeSaveFile&) = delete;

    QString fileName() const { return m_path; }
    // Write-only; creates the temp file.
    bool open(OpenMode mode) override;
    bool commit();
    // Drops what was written; the old file stays.
    void close() override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Fail(const QString& what, int error);
    bool FlushBuffer();
    void Discard();

    QString m_path;
    TFileAccess m_access;
    int m_folder = -1;
    int m_fd = -1;
    QByteArray m_name; // of the target, inside its folder
    QByteArray m_temp; // of the temp file, inside the same folder
    QByteArray m_buffer;
    bool m_failed = false;
};
