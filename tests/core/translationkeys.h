#pragma once

// Collects the texts the program looks up from its sources and the texts each
// language file names, for the translations test.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct TLanguageFile {
    QSet<QString> ids; // "section/key" in lower case: the lookup ignores case
    QStringList duplicates;
};

struct TUse {
    QString id;
    QString where;
};

struct TScan {
    QList<TUse> uses;
    QStringList unlisted; // calls with a variable key in a file that lists none
    QStringList unusedShapes;
};

TLanguageFile ReadLanguageFile(const QString& language);
TScan ScanSources();
