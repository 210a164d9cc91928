#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Full path of the chosen language file; set by TSettings::LoadSettings and by
// the main windows' UpdateLanguage. The table follows it lazily.
extern QString LangFileName;
// Path whose file was last loaded; only LangString moves it.
extern QString LoadedLangFileName;
// Sets and reads LangFileName under the lock LangString takes, so the language
// can change while other threads look texts up. Assigning LangFileName
// directly is only for a program (or test) that has no such threads yet.
void SetLangFileName(const QString& path);
QString CurrentLangFileName();

// Text of key in section of the current language (both matched without regard
// to case), or def when either is missing. Reloads the table first when
// LangFileName has changed since the last load.
QString LangString(const QString& section, const QString& key, const QString& def);

// A count with its noun in the form the current language gives it: the text of
// key + ".one", ".few" or ".many" (the defaults are the English forms) with
// "%d" replaced by n. Russian and Ukrainian take one for 1, 21, 31, ... (not
// 11), few for 2-4, 22-24, ... (not 12-14) and many for the rest; every other
// language one for 1 and many for the rest.
QString LangCount(const QString& section, const QString& key, qint64 n, const QString& one,
                  const QString& many);

// "%d" and "%s" of a language text filled in order, each once; a value holding
// "%s" is not filled again.
QString FormatLangText(const QString& pattern, const QStringList& values);

// Caption of every message box: [main] WinTitle, else the application's title.
QString GetWinTitle();

// Receives each key that a language file defines twice in one section; the
// windows' start-up shows them in a message box. Empty: nobody is told.
void SetLangDuplicateReporter(std::function<void(const QString& key)> report);
// Receives the path of a language file that was refused: not a regular file,
// or far larger than any language (more than 2 MB or 20,000 texts).
void SetLangRefusedReporter(std::function<void(const QString& path)> report);

// The folder of language files: "veluralng" in ResourceDir() unless set
// here; an empty folder restores that default.
QString LanguageFolder();
void SetLanguageFolder(const QString& folder);

// File of the language in the language folder, the name matched without
// regard to case; empty when there is none.
QString LanguageFilePath(const QString& lang);

// Language names (file names up to the first '.') of the *.vlng files, for the
// settings dialog.
QStringList AvailableLanguages();

// Points LangFileName at the file of lang. An empty lang or one without a file
// becomes "English", which the caller saves with the other settings.
void SelectLanguage(QString& lang);

// Name of a language as its speakers write it ("Русский" for "Russian"), for
// the list of languages; a language Qt does not know keeps its file name.
QString LanguageDisplayName(const QString& lang);

// Code of Qt's own translations for a language name ("ru", "uk"); empty where
// Qt's English texts stay.
QString QtLanguageCode(const QString& lang);
// Loads Qt's texts (standard buttons, file dialogs) for lang; SelectLanguage
// calls it, so they follow every switch of ours.
void InstallQtTranslations(const QString& lang);
