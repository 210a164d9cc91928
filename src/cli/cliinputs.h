#pragma once

#include "service/formencoding.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The NAME=VALUE inputs of one command line.
class TCliInputs {
public:
    // Reads "NAME=VALUE" arguments; a VALUE "@FILE" is the UTF-8 file's text.
    // False with a message on a malformed argument or an unreadable file.
    bool Read(const QStringList& arguments, QString* error);

    bool Has(const QString& name) const {
        return m_values.contains(name) || m_files.contains(name);
    }
    QStringList Names() const { return m_values.keys() + m_files.keys(); }

    // A single value: the text without one final line break; "text" whole, with
    // every line break as CR LF. Empty when not given.
    QString Value(const QString& name) const;
    // A list: one item per line; a final line break ends the last item. The
    // items stay in their file until they are read.
    TTextList List(const QString& name) const;
    // The file of a list that was other than first read when a request was
    // made from it (cut short meanwhile); empty when none.
    QString ChangedFile() const;

private:
    struct TFileList {
        QString path;
        TTextList lines;
    };
    QByteArray Bytes(const QString& name) const;

    // Values as UTF-8.
    QHash<QString, QByteArray> m_values;
    // Large UTF-8 files: a list of a million phones is read from its file a
    // piece at a time whenever the request is made, never held whole.
    QHash<QString, TFileList> m_files;
};
