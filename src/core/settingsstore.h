#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A per-user (or portable) INI file with the sections and keys the program has
// always used. Sections and keys match without regard to case and keep the order
// in which they were first written. A store is opened around each use: it reads
// the file when created and writes it back, atomically, on Flush() or when
// destroyed with unsaved changes.
class TSettingsStore {
public:
    explicit TSettingsStore(const QString& path);
    ~TSettingsStore();
    TSettingsStore(const TSettingsStore&) = delete;
    TSettingsStore& operator=(const TSettingsStore&) = delete;

    QString Path() const { return m_path; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Non-numeric text reads as the default.
    qint64 ReadInteger(const QString& section, const QString& key, qint64 def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // Written as yyyy-MM-dd; the user's short date format is also understood.
    QDate ReadDate(const QString& section, const QString& key, const QDate& def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint64 value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteDate(const QString& section, const QString& key, const QDate& value);

    bool ValueExists(const QString& section, const QString& key) const;
    bool SectionExists(const QString& section) const;
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);
    // Values of every key of a section, in file order.
    QStringList ReadSectionValues(const QString& section) const;

    // Writes pending changes. Refused (false) while the file on disk is known to
    // be damaged, unless the user has confirmed overwriting it.
    bool Flush();
    // Why the last flush failed.
    QString ErrorString() const { return m_error; }
    // The same without waiting for the disk: the file is written on a thread of
    // its own, and until then stores opened in this process read the new text.
    // A later flush of the file still wins; a failed write goes unreported.
    bool FlushInBackground();

private:
    struct TEntry {
        QString key;
        QString value;
    };
    // Entries keep file order for writing; the index finds them by folded name,
    // so a load stays linear in the file's size.
    struct TSection {
        QString name;
        std::vector<TEntry> entries;
        QHash<QString, size_t> index;

        const TEntry* Find(const QString& key) const;
        // True when the value changed or the key is new.
        bool Set(const QString& key, const QString& value);
        bool Remove(const QString& key);
    };

    void Load();
    QByteArray Text() const;
    const TSection* FindSection(const QString& name) const;
    TSection& Section(const QString& name);
    const TEntry* FindEntry(const QString& section, const QString& key) const;

    QString m_path;
    std::vector<TSection> m_sections;
    QHash<QString, size_t> m_sectionIndex;
    bool m_dirty = false;
    QString m_error;
};

// True when the settings file could not be read at some point of this run.
// Writes are held back then, so a damaged file is not replaced by defaults.
bool SettingsFileDamaged();
// The user confirmed saving: the damaged file is kept aside as "<name>.damaged"
// and the next flush writes a fresh file.
void AcceptDamagedSettingsFile(const QString& path);

// Waits until every background write has landed; the application waits for
// them by itself when it ends.
void WaitForSettingsWrites();

// Portable mode: "settings.ini" beside the executable, or "_PORT" in its name.
bool IsPortableMode();
QString SettingsFilePath(bool portable);
// Keeps this run's settings in another file (the built-in sandbox's own).
void SetSettingsFileForRun(const QString& path);
std::unique_ptr<TSettingsStore> OpenSettingsStore(bool portable);

// The section holding the program's own settings.
inline const QString kMainSection = QStringLiteral("Velura SMS");

bool WriteStringList(TSettingsStore& store, const QString& section, const QString& prefix,
                     bool eraseFirst, const QStringList& list);
bool ReadStringList(const TSettingsStore& store, const QString& section, const QString& prefix,
                    QStringList& list);
bool ReadSectionValueList(const TSettingsStore& store, const QString& section, QStringList& list);
