/*
 * Keeps an INI-like settings file as ordered sections of key=value entries and writes it back
 * atomically. A TSettingsStore reads its file once when built, and prefers text the background
 * writer still has queued for that path. After that it works in memory: reads never create
 * sections, and a write marks the store dirty only when a value changes. Flush writes and waits;
 * FlushInBackground hands the text to the single TBackgroundWriter thread. A file that could not
 * be read sets a process-wide flag that blocks both flushes until AcceptDamagedSettingsFile moves
 * it aside.
 */
#include "core/settingsstore.h"

#include "core/paths.h"
#include "core/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace {

// Anything larger is not a settings file we wrote.
constexpr qint64 kMaxSettingsFileSize = 16 << 20;

// Process-wide. Any store that fails to read sets it, and only AcceptDamagedSettingsFile clears
// it.
bool g_damaged = false;
// When set, SettingsFilePath returns it whatever the mode.
QString g_runSettingsFile;

// Atomic and owner-only: the file may hold the coded password.
bool WriteSettingsFile(const QString& path, const QByteArray& text, QString* error = nullptr) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    TSafeSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    // A failed open, a short write and a failed commit all land here. The background writer passes
    // no error and drops the reason.
    if (error)
        *error = file.errorString();
    return false;
}

// Writes settings files on a thread of its own, so a write does not wait for
// the disk (a commit syncs it). A file's newest text stays readable here until
// it has landed or failed; the thread ends when nothing is left, and the
// application waits for it when it ends.
class TBackgroundWriter {
public:
    ~TBackgroundWriter() { Wait(); }

    void Queue(const QString& path, QByteArray text) {
        const std::lock_guard lock(m_mutex);
        // A newer text replaces the pending one and gets a fresh generation number. The path sits
        // in m_todo once, however often it is queued.
        m_pending[path] = {std::move(text), ++m_generation};
        m_todo.insert(path);
        if (m_running)
            return;
        // A thread that has left its loop is joined before a new one starts, since assigning over
        // a joinable std::thread terminates the program.
        if (m_thread.joinable())
            m_thread.join();
        m_running = true;
        m_thread = std::thread([this] { Run(); });
    }

    std::optional<QByteArray> Pending(const QString& path) {
        const std::lock_guard lock(m_mutex);
        const auto at = m_pending.find(path);
        // Returns a copy, so a store opened now sees the text that will land rather than the older
        // file on disk.
        return at == m_pending.end() ? std::nullopt : std::optional(at->second.text);
    }

    // A write that waits: it lands after any write of the file in flight, and
    // once written it replaces the text still pending.
    bool WriteNow(const QString& path, const QByteArray& text, QString& error) {
        const std::lock_guard fileLock(m_fileMutex);
        if (!WriteSettingsFile(path, text, &error))
            return false;
        // After a waiting write lands, an older queued text of the same file is dropped, so the
        // writer does not put it back.
        const std::lock_guard lock(m_mutex);
        m_pending.erase(path);
        m_todo.erase(path);
        return true;
    }

    void Wait() {
        std::unique_lock lock(m_mutex);
        // Waits until the thread finds nothing left, then joins it. If nothing was ever queued, it
        // returns at once.
        m_idle.wait(lock, [this] { return !m_running; });
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct TText {
        QByteArray text;
        // Tells a text queued again during a write apart from the one being written.
        quint64 generation = 0;
    };

    void Run() {
        for (;;) {
            // Held across the write, so a waiting write of the same file lands after it.
            const std::lock_guard fileLock(m_fileMutex);
            std::unique_lock lock(m_mutex);
            if (m_todo.empty()) {
                m_running = false;
                m_idle.notify_all();
                return;
            }
            // m_todo is a std::set, so paths are written in sorted order, each with its newest
            // text at the time it is taken.
            const QString path = *m_todo.begin();
            m_todo.erase(m_todo.begin());
            const TText text = m_pending.at(path);
            lock.unlock();
            // A failed write is dropped like a failed waiting one: stores read
            // the file again.
            WriteSettingsFile(path, text.text);
            lock.lock();
            // Example: generation 4 is being written when generation 5 is queued. The numbers
            // differ, so generation 5 stays pending, and its path, back in m_todo, is written on
            // the next turn.
            if (m_pending.at(path).generation == text.generation)
                m_pending.erase(path);
        }
    }

    std::mutex m_mutex;
    std::mutex m_fileMutex;
    std::condition_variable m_idle;
    std::map<QString, TText> m_pending;
    std::set<QString> m_todo;
    quint64 m_generation = 0;
    bool m_running = false;
    std::thread m_thread;
};

TBackgroundWriter& Writer() {
    // Its destructor waits for the thread. WaitAtAppEnd waits earlier, while Qt is still running.
    static TBackgroundWriter writer;
    return writer;
}

bool g_waitAtAppEnd = false;

// While Qt is still whole: a static's destructor may run after Qt's own.
void WaitAtAppEnd() {
    // Cleared so that a later background flush registers the routine again.
    g_waitAtAppEnd = false;
    Writer().Wait();
}

// Only the characters that would break the line format are escaped, so the file
// stays readable and hand-editable: control characters (a NUL would make the
// file read as damaged) and a blank at either end (lines are trimmed).
QString Escape(const QString& text, const QString& specials) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool edgeBlank = c == u' ' && (i == 0 || i == text.size() - 1);
        // Example: a key " a=b" is written "%20a%3Db". A literal % is always coded as %25, so
        // Unescape never misreads it.
        if (c == u'%' || c.unicode() < 0x20 || specials.contains(c) || edgeBlank)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QChar(u'0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString Unescape(const QString& text) {
    if (!text.contains(u'%'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each % takes exactly the two characters after it as hex. A % without them, as in "50%"
        // or "%zz", is kept as it stands.
        if (text.at(i) == u'%' && i + 2 < text.size()) {
            bool ok = false;
            const uint code = text.mid(i + 1, 2).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 2;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// Blanks and control characters at either end, the ones Escape writes as codes;
// other spaces (a no-break space) are part of the text.
QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Code points up to 0x20 are trimmed, so a trailing tab goes while U+00A0 stays.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

// Keys code = (the separator), [ (a section line), and ; and # (comment lines). Section names code
// only the closing bracket.
const QString kKeySpecials = QStringLiteral("=[;#");
const QString kSectionSpecials = QStringLiteral("]");

// Names match without regard to case.
QString Folded(const QString& name) {
    // Case folding makes Lang and LANG one entry. The spelling first seen is the one written back.
    return name.toCaseFolded();
}

} // namespace

bool SettingsFileDamaged() {
    return g_damaged;
}

void AcceptDamagedSettingsFile(const QString& path) {
    if (!g_damaged)
        return;
    // settings.ini becomes settings.ini.damaged. An earlier file of that name is removed first so
    // the rename can take its place.
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    QFile::rename(path, aside);
    // Cleared whether or not the rename succeeded.
    g_damaged = false;
}

TSettingsStore::TSettingsStore(const QString& path) : m_path(path) {
    Load();
}

TSettingsStore::~TSettingsStore() {
    // A dirty store is written with a waiting write when it is destroyed. The result is not seen.
    if (m_dirty)
        Flush();
}

void TSettingsStore::Load() {
    QByteArray bytes;
    TFileRead read = TFileRead::Ok;
    // Text still queued in the background writer is newer than the disk, so it is read instead.
    if (const std::optional<QByteArray> pending = Writer().Pending(m_path))
        bytes = *pending;
    else
        read = ReadRegularFile(m_path, kMaxSettingsFileSize, bytes);
    // No file means an empty store, not damage.
    if (read == TFileRead::Missing)
        return;
    // A FIFO or device in the file's place is reported like a damaged file and
    // set aside when the user saves.
    if (read != TFileRead::Ok || bytes.contains('\0')) {
        g_damaged = true;
        return;
    }
    TSection* current = nullptr;
    for (const QString& raw : SplitTextLines(DecodeText(bytes))) {
        const QString line = TrimBlanks(raw);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = &Section(Unescape(line.mid(1, line.size() - 2)));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before the first section, lines without =, and lines starting with = are skipped.
        // A repeated key keeps its last value, and a repeated section is merged.
        if (eq <= 0 || current == nullptr)
            continue;
        current->Set(Unescape(TrimBlanks(line.left(eq))), Unescape(TrimBlanks(line.mid(eq + 1))));
    }
}

const TSettingsStore::TEntry* TSettingsStore::TSection::Find(const QString& key) const {
    const auto at = index.constFind(Folded(key));
    return at == index.cend() ? nullptr : &entries[*at];
}

bool TSettingsStore::TSection::Set(const QString& key, const QString& value) {
    const QString folded = Folded(key);
    const auto at = index.constFind(folded);
    if (at == index.cend()) {
        // New keys are appended, so entries keep the order in which they were first written.
        index.insert(folded, entries.size());
        entries.push_back({key, value});
        return true;
    }
    TEntry& entry = entries[*at];
    // An unchanged value reports false, so writing back what was read leaves the store clean and
    // Flush writes nothing.
    if (entry.value == value)
        return false;
    entry.value = value;
    return true;
}

bool TSettingsStore::TSection::Remove(const QString& key) {
    const auto at = index.constFind(Folded(key));
    if (at == index.cend())
        return false;
    entries.erase(entries.begin() + qsizetype(*at));
    // Erasing shifts later positions down, so the whole index is rebuilt.
    index.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        index.insert(Folded(entries[i].key), i);
    return true;
}

const TSettingsStore::TSection* TSettingsStore::FindSection(const QString& name) const {
    const auto at = m_sectionIndex.constFind(Folded(name));
    return at == m_sectionIndex.cend() ? nullptr : &m_sections[*at];
}

TSettingsStore::TSection& TSettingsStore::Section(const QString& name) {
    const QString folded = Folded(name);
    const auto at = m_sectionIndex.constFind(folded);
    if (at != m_sectionIndex.cend())
        return m_sections[*at];
    m_sectionIndex.insert(folded, m_sections.size());
    m_sections.push_back({name, {}, {}});
    return m_sections.back();
}

const TSettingsStore::TEntry* TSettingsStore::FindEntry(const QString& section,
                                                        const QString& key) const {
    const TSection* s = FindSection(section);
    return s == nullptr ? nullptr : s->Find(key);
}

QString TSettingsStore::ReadString(const QString& section, const QString& key,
                                   const QString& def) const {
    const TEntry* e = FindEntry(section, key);
    return e ? e->value : def;
}

qint64 TSettingsStore::ReadInteger(const QString& section, const QString& key, qint64 def) const {
    const TEntry* e = FindEntry(section, key);
    if (e == nullptr)
        return def;
    bool ok = false;
    // Blanks around the number are ignored. "12x" or an empty value gives def.
    const qint64 v = e->value.trimmed().toLongLong(&ok);
    return ok ? v : def;
}

bool TSettingsStore::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any non-zero integer is true, "2" included. Text such as "yes" is not a number and gives
    // def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QDate TSettingsStore::ReadDate(const QString& section, const QString& key, const QDate& def) const {
    const TEntry* e = FindEntry(section, key);
    if (e == nullptr)
        return def;
    QDate d = QDate::fromString(e->value.trimmed(), Qt::ISODate);
    // ISO is tried first, as WriteDate writes it, then the system locale's short format.
    if (!d.isValid())
        d = QLocale::system().toDate(e->value.trimmed(), QLocale::ShortFormat);
    return d.isValid() ? d : def;
}

void TSettingsStore::WriteString(const QString& section, const QString& key, const QString& value) {
    if (Section(section).Set(key, value))
        m_dirty = true;
}

void TSettingsStore::WriteInteger(const QString& section, const QString& key, qint64 value) {
    WriteString(section, key, QString::number(value));
}

void TSettingsStore::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TSettingsStore::WriteDate(const QString& section, const QString& key, const QDate& value) {
    WriteString(section, key, value.toString(Qt::ISODate));
}

bool TSettingsStore::ValueExists(const QString& section, const QString& key) const {
    return FindEntry(section, key) != nullptr;
}

bool TSettingsStore::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

void TSettingsStore::DeleteKey(const QString& section, const QString& key) {
    const auto at = m_sectionIndex.constFind(Folded(section));
    if (at != m_sectionIndex.cend() && m_sections[*at].Remove(key))
        m_dirty = true;
}

void TSettingsStore::EraseSection(const QString& section) {
    const auto at = m_sectionIndex.constFind(Folded(section));
    if (at == m_sectionIndex.cend())
        return;
    m_sections.erase(m_sections.begin() + qsizetype(*at));
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(Folded(m_sections[i].name), i);
    // Erasing an existing section always marks the store dirty.
    m_dirty = true;
}

QStringList TSettingsStore::ReadSectionValues(const QString& section) const {
    QStringList values;
    if (const TSection* s = FindSection(section))
        for (const TEntry& e : s->entries)
            values << e.value;
    return values;
}

QByteArray TSettingsStore::Text() const {
    QString text;
    for (const TSection& s : m_sections) {
        text += u'[' + Escape(s.name, kSectionSpecials) + QStringLiteral("]\n");
        for (const TEntry& e : s.entries)
            text += Escape(e.key, kKeySpecials) + u'=' + Escape(e.value, {}) + u'\n';
        text += u'\n';
    }
    return text.toUtf8();
}

bool TSettingsStore::Flush() {
    if (!m_dirty)
        return true;
    // The flag from any damaged read blocks every waiting flush in the process. The error names
    // this store's path.
    if (g_damaged) {
        m_error =
            QStringLiteral("%1: not read, so not replaced.").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    if (!Writer().WriteNow(m_path, Text(), m_error))
        return false;
    m_dirty = false;
    return true;
}

bool TSettingsStore::FlushInBackground() {
    if (!m_dirty)
        return true;
    // No error text here. The dirty flag clears as soon as the text is queued, so this store
    // treats the write as done.
    if (g_damaged)
        return false;
    if (!std::exchange(g_waitAtAppEnd, true))
        qAddPostRoutine(WaitAtAppEnd);
    Writer().Queue(m_path, Text());
    m_dirty = false;
    return true;
}

void WaitForSettingsWrites() {
    Writer().Wait();
}

bool IsPortableMode() {
    // Portable when settings.ini sits beside the executable, or when the executable's name
    // contains _PORT in any case.
    return QFileInfo::exists(QDir(ExecutableDir()).filePath(QStringLiteral("settings.ini"))) ||
           QFileInfo(ExecutablePath()).fileName().toUpper().contains(QStringLiteral("_PORT"));
}

void SetSettingsFileForRun(const QString& path) {
    g_runSettingsFile = path;
}

QString SettingsFilePath(bool portable) {
    if (!g_runSettingsFile.isEmpty())
        return g_runSettingsFile;
    if (portable) {
        const QString dir = ExecutableDir();
        // An empty executable folder falls back to settings.ini in the working directory.
        return dir.isEmpty() ? QStringLiteral("./settings.ini")
                             : QDir(dir).filePath(QStringLiteral("settings.ini"));
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Korvenna/Velura SMS.ini");
}

std::unique_ptr<TSettingsStore> OpenSettingsStore(bool portable) {
    return std::make_unique<TSettingsStore>(SettingsFilePath(portable));
}

bool WriteStringList(TSettingsStore& store, const QString& section, const QString& prefix,
                     bool eraseFirst, const QStringList& list) {
    // Without eraseFirst, keys past the list's end from an earlier, longer write stay, and
    // ReadStringList reads them back.
    if (eraseFirst)
        store.EraseSection(section);
    for (qsizetype i = 0; i < list.size(); ++i)
        store.WriteString(section, prefix + QString::number(i), list.at(i));
    return store.Flush();
}

bool ReadStringList(const TSettingsStore& store, const QString& section, const QString& prefix,
                    QStringList& list) {
    // A missing section leaves list untouched and still counts as success.
    if (!store.SectionExists(section))
        return true;
    for (int i = 0;; ++i) {
        const QString key = prefix + QString::number(i);
        // Reading stops at the first gap: keys Item0, Item1 and Item3 give two values.
        if (!store.ValueExists(section, key))
            break;
        list << store.ReadString(section, key, {});
    }
    return true;
}

bool ReadSectionValueList(const TSettingsStore& store, const QString& section, QStringList& list) {
    // Appends every value in file order, whatever its key, after what list already holds.
    list << store.ReadSectionValues(section);
    return true;
}
