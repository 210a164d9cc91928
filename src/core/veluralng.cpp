#include "core/veluralng.h"

#include "core/paths.h"
#include "core/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QMutex>
#include <QTranslator>
#include <QVariant>

#include <algorithm>
#include <deque>
#include <memory>

QString LangFileName;
QString LoadedLangFileName;

namespace {

// A section's or a text's name: a piece of the language file, matched without
// regard to case.
struct TLangKey {
    QStringView name;
};

bool operator==(TLangKey a, TLangKey b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) == 0;
}

// Over the case-folded name: Latin letters fold by hand, the rest as Qt folds
// them, so names equal under operator== hash alike.
size_t qHash(TLangKey key, size_t seed = 0) {
    size_t hash = seed;
    const QStringView name = key.name;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        if (c >= u'A' && c <= u'Z') {
            c += 32;
        } else if (c >= 0x80) {
            if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), name[++i].unicode());
            c = QChar::toCaseFolded(c);
        }
        hash = hash * 31 + c;
    }
    return hash;
}

// The texts of a language. Names and values are pieces of the file's text,
// kept here with them: a load makes no string per text.
struct TLangTable {
    QString text;
    QHash<TLangKey, QHash<TLangKey, QStringView>> sections;
    // Values whose "<CRLF>" became a line break.
    std::deque<QString> rewritten;
};

// A language file holds a few thousand texts; far larger ones are refused
// before they can take the memory or the time of the start.
constexpr qint64 kMaxLanguageFileSize = 2 << 20;
constexpr qsizetype kMaxLanguageKeys = 20000;

// Workers (exports, list decoders) look texts up while the UI thread may
// switch the language: the table is loaded and swapped whole under the lock
// and read through a pointer taken under it, never changed in place.
QMutex g_tableLock;
std::shared_ptr<const TLangTable> g_table = std::make_shared<const TLangTable>();
std::function<void(const QString&)> g_reportDuplicate;
std::function<void(const QString&)> g_reportRefused;
QString g_languageFolder;

// Blanks, tabs and control characters: everything up to U+0020.
QStringView TrimLine(QStringView line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && line[end - 1].unicode() <= 0x20)
        --end;
    return line.sliced(begin, end - begin);
}

// Fills table from its text; returns the keys defined twice in one section,
// in file order. False when the file holds too many texts.
bool ParseLanguage(TLangTable& table, QStringList& duplicates) {
    const QStringView text = table.text;
    qsizetype keys = 0;
    // Entries before the first header have no section to go into and are skipped.
    QHash<TLangKey, QStringView>* current = nullptr;
    const qsizetype n = text.size();
    // The next CR and LF, each found again only once passed: a file without
    // one is not searched to its end for every line.
    const auto next = [&](char16_t c, qsizetype from) {
        const qsizetype at = text.indexOf(QChar(c), from);
        return at < 0 ? n : at;
    };
    qsizetype cr = next(u'\r', 0);
    qsizetype lf = next(u'\n', 0);
    for (qsizetype start = 0; start < n;) {
        if (cr < start)
            cr = next(u'\r', start);
        if (lf < start)
            lf = next(u'\n', start);
        const qsizetype end = std::min(cr, lf);
        // A CR LF pair leaves an empty line between, skipped as blank lines are.
        const QStringView line = TrimLine(text.sliced(start, end - start));
        start = end + 1;
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[' && line.back() == u']') {
            current = &table.sections[TLangKey{line.sliced(1, line.size() - 2)}];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || !current)
            continue;
        if (++keys > kMaxLanguageKeys)
            return false;
        // A new name's slot holds no text yet, not even an empty one.
        QStringView& slot = (*current)[TLangKey{line.first(eq)}];
        if (slot.data()) {
            duplicates.append(line.first(eq).toString());
            continue;
        }
        QStringView value = line.sliced(eq + 1);
        if (value.contains(u'<') && value.contains(QLatin1String("<CRLF>"))) {
            QString& kept = table.rewritten.emplace_back(value.toString());
            kept.replace(QStringLiteral("<CRLF>"), QStringLiteral("\r\n"));
            value = kept;
        }
        slot = value;
    }
    return true;
}

// Reads the file at path into the table, with the lock held, so a lookup
// never sees the old language after the switch. The reports are the caller's
// to send once the lock is released.
void LoadLanguageLocked(const QString& path, bool& refused, QStringList& duplicates) {
    QByteArray bytes;
    const TFileRead read = ReadRegularFile(path, kMaxLanguageFileSize, bytes);
    // A missing, unreadable or refused file keeps the previous language's texts.
    refused = read == TFileRead::NotRegular || read == TFileRead::TooLarge;
    if (read != TFileRead::Ok)
        return;
    auto table = std::make_shared<TLangTable>();
    table->text = DecodeText(bytes);
    refused = !ParseLanguage(*table, duplicates);
    if (refused)
        duplicates.clear();
    else
        g_table = std::move(table);
}

// The table of the current language, loading it first when the language has
// changed since the last load.
std::shared_ptr<const TLangTable> CurrentTable() {
    QString loaded;
    bool refused = false;
    QStringList duplicates;
    std::shared_ptr<const TLangTable> table;
    {
        const QMutexLocker lock(&g_tableLock);
        if (LangFileName != LoadedLangFileName) {
            loaded = LangFileName;
            // Settled before any box is shown: the box's event loop may run
            // code that looks texts up, which must not load the file again.
            LoadedLangFileName = loaded;
            LoadLanguageLocked(loaded, refused, duplicates);
        }
        table = g_table;
    }
    if (refused && g_reportRefused)
        g_reportRefused(loaded);
    if (g_reportDuplicate) {
        for (const QString& key : duplicates)
            g_reportDuplicate(key);
    }
    return table;
}

} // namespace

void SetLangFileName(const QString& path) {
    const QMutexLocker lock(&g_tableLock);
    LangFileName = path;
}

QString CurrentLangFileName() {
    const QMutexLocker lock(&g_tableLock);
    return LangFileName;
}

QString LangString(const QString& section, const QString& key, const QString& def) {
    const std::shared_ptr<const TLangTable> table = CurrentTable();
    const auto s = table->sections.constFind(TLangKey{section});
    if (s == table->sections.cend())
        return def;
    const auto e = s->constFind(TLangKey{key});
    return e == s->cend() ? def : e->toString();
}

QString LangCount(const QString& section, const QString& key, qint64 n, const QString& one,
                  const QString& many) {
    const QString language = QFileInfo(CurrentLangFileName()).completeBaseName();
    const bool slavic = language.compare(QLatin1String("Russian"), Qt::CaseInsensitive) == 0 ||
                        language.compare(QLatin1String("Ukrainian"), Qt::CaseInsensitive) == 0;
    const qint64 last = n % 10;
    const qint64 lastTwo = n % 100;
    QString text;
    if (slavic ? last == 1 && lastTwo != 11 : n == 1)
        text = LangString(section, key + QStringLiteral(".one"), one);
    else if (slavic && last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        text = LangString(section, key + QStringLiteral(".few"), many);
    else
        text = LangString(section, key + QStringLiteral(".many"), many);
    return text.replace(QStringLiteral("%d"), QString::number(n));
}

QString GetWinTitle() {
    // The display name asked by name: the command line links no GUI library,
    // and its application has only a name.
    const QCoreApplication* const app = QCoreApplication::instance();
    const QVariant shown = app ? app->property("applicationDisplayName") : QVariant();
    const QString title = shown.isValid() ? shown.toString()
                          : app           ? QCoreApplication::applicationName()
                                          : QStringLiteral("Velura SMS");
    return LangString(QStringLiteral("main"), QStringLiteral("WinTitle"), title);
}

void SetLangDuplicateReporter(std::function<void(const QString& key)> report) {
    g_reportDuplicate = std::move(report);
}

void SetLangRefusedReporter(std::function<void(const QString& path)> report) {
    g_reportRefused = std::move(report);
}

QString LanguageFolder() {
    return g_languageFolder.isEmpty() ? ResourceDir() + QStringLiteral("/veluralng")
                                      : g_languageFolder;
}

void SetLanguageFolder(const QString& folder) {
    g_languageFolder = folder;
}

QString LanguageFilePath(const QString& lang) {
    if (lang.isEmpty())
        return {};
    // The stored name may differ in case from the file name (the start-up
    // switch stores it upper-cased); an exact match wins over the others.
    const QString wanted = lang + QStringLiteral(".vlng");
    QString found;
    const QFileInfoList files = QDir(LanguageFolder()).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        if (file.fileName() == wanted)
            return file.filePath();
        if (found.isEmpty() && QString::compare(file.fileName(), wanted, Qt::CaseInsensitive) == 0)
            found = file.filePath();
    }
    return found;
}

QStringList AvailableLanguages() {
    QStringList names;
    const QFileInfoList files =
        QDir(LanguageFolder()).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        const QString fileName = file.fileName();
        const QString name = fileName.section(u'.', 0, 0);
        if (fileName.endsWith(QLatin1String(".vlng"), Qt::CaseInsensitive) && !name.isEmpty() &&
            !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

void SelectLanguage(QString& lang) {
    QString path = LanguageFilePath(lang);
    if (path.isEmpty()) {
        lang = QStringLiteral("English");
        path = LanguageFilePath(lang);
    }
    // Without any English file the path still names the expected file, so the
    // table keeps whatever it holds and lookups fall back to the built-in texts.
    SetLangFileName(path.isEmpty() ? LanguageFolder() + QStringLiteral("/English.vlng") : path);
    InstallQtTranslations(lang);
}

QString QtLanguageCode(const QString& lang) {
    const QString upper = lang.toUpper();
    if (upper == u"RUSSIAN")
        return QStringLiteral("ru");
    if (upper == u"UKRAINIAN")
        return QStringLiteral("uk");
    return {};
}

QString LanguageDisplayName(const QString& lang) {
    const QString code = QtLanguageCode(lang);
    if (code.isEmpty())
        return lang;
    QString name = QLocale(code).nativeLanguageName();
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name.isEmpty() ? lang : name;
}

void InstallQtTranslations(const QString& lang) {
    if (QCoreApplication::instance() == nullptr)
        return;
    // One translator for the run, reloaded on each switch; Qt tells every
    // widget of the change.
    static QTranslator* translator = nullptr;
    if (translator == nullptr)
        translator = new QTranslator(QCoreApplication::instance());
    QCoreApplication::removeTranslator(translator);
    const QString code = QtLanguageCode(lang);
    if (!code.isEmpty() && translator->load(QStringLiteral("qtbase_") + code,
                                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

QString FormatLangText(const QString& pattern, const QStringList& values) {
    QString out;
    out.reserve(pattern.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'%' && i + 1 < pattern.size() &&
            (pattern.at(i + 1) == u'd' || pattern.at(i + 1) == u's') && next < values.size()) {
            out += values.at(next++);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}
