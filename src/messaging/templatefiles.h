#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Templates: one text file "<name>.txt" per template in the account's
// "Template" folder.

QString TemplateFolder(const QString& login);
bool EnsureTemplateFolder(const QString& login);

// Why a name cannot be a template's file name, or empty when it can: a name
// never leaves the folder (no "/", "\", "." or "..", no control characters)
// and fits the file system's name length.
QString CheckTemplateName(const QString& name);
// Path of a template; empty when the name is refused.
QString TemplateFilePath(const QString& login, const QString& name);

struct TTemplateInfo {
    QString name;
    QDateTime modified;
};
// The templates in the order the file system lists them.
QList<TTemplateInfo> ListTemplates(const QString& login);
QStringList ListTemplateNames(const QString& login);

// How a template file was stored, so a changed template is written back alike.
enum class TTemplateEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };

struct TTemplateText {
    bool ok = false;
    QStringList lines;
    TTemplateEncoding encoding = TTemplateEncoding::Utf8;
};
TTemplateText ReadTemplate(const QString& path);

// Lines joined with CR LF, written atomically.
bool WriteTemplate(const QString& path, const QString& text,
                   TTemplateEncoding encoding = TTemplateEncoding::Utf8);

// The list's text of a template: every line followed by a blank.
QString TemplateListText(const QStringList& lines);
