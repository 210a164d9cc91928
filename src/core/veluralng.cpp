#include "veluralng.h"

#include "paths.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <map>

QString LangFileName;
QString LoadedLangFileName;

namespace {

struct CaseInsensitiveLess {
    bool operator()(const QString& a, const QString& b) const {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }
};

// Sorted trees give the binary-search lookups and reject duplicates while the
// file is parsed, so a load stays O(n log n).
using LangSection = std::map<QString, QString, CaseInsensitiveLess>;
using LangTable = std::map<QString, LangSection, CaseInsensitiveLess>;

LangTable g_table;
std::function<void(const QString&)> g_reportDuplicate;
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

// Fills table from the lines of a language file; returns the keys defined twice
// in one section, in file order.
QStringList ParseLanguage(const QStringList& lines, LangTable& table) {
    QStringList duplicates;
    // Entries before the first header have no section to go into and are skipped.
    LangSection* current = nullptr;
    for (const QString& raw : lines) {
        const QStringView line = TrimLine(raw);
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[' && line.back() == u']') {
            current = &table[line.sliced(1, line.size() - 2).toString()];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || !current)
            continue;
        QString value = line.sliced(eq + 1).toString();
        value.replace(QStringLiteral("<CRLF>"), QStringLiteral("\r\n"));
        const QString key = line.first(eq).toString();
        if (!current->try_emplace(key, value).second)
            duplicates.append(key);
    }
    return duplicates;
}

void ReloadLanguage() {
    const QString path = LangFileName;
    bool ok = false;
    const QStringList lines = ReadTextLines(path, &ok);
    QStringList duplicates;
    // A missing or unreadable file keeps the previous language's texts.
    if (ok) {
        LangTable table;
        duplicates = ParseLanguage(lines, table);
        g_table = std::move(table);
    }
    // Settled before any box is shown: the box's event loop may run code that
    // looks texts up, which must not load the file again.
    LoadedLangFileName = path;
    if (g_reportDuplicate) {
        for (const QString& key : duplicates)
            g_reportDuplicate(key);
    }
}

} // namespace

QString LangString(const QString& section, const QString& key, const QString& def) {
    if (LangFileName != LoadedLangFileName)
        ReloadLanguage();
    const auto s = g_table.find(section);
    if (s == g_table.end())
        return def;
    const auto e = s->second.find(key);
    return e == s->second.end() ? def : e->second;
}

QString GetWinTitle() {
    const QString title = QCoreApplication::instance() ? QGuiApplication::applicationDisplayName()
                                                       : QStringLiteral("Velura SMS");
    return LangString(QStringLiteral("main"), QStringLiteral("WinTitle"), title);
}

void SetLangDuplicateReporter(std::function<void(const QString& key)> report) {
    g_reportDuplicate = std::move(report);
}

QString LanguageFolder() {
    return g_languageFolder.isEmpty() ? ExecutableDir() + QStringLiteral("/veluralng")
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
    LangFileName = path.isEmpty() ? LanguageFolder() + QStringLiteral("/English.vlng") : path;
}
