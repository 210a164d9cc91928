#pragma once

#include "service/formencoding.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QFile;

// The NAME=VALUE inputs of one command line.
class TCliInputs {
public:
    // Reads "NAME=VALUE" arguments; a VALUE "@FILE" is the UTF-8 file's text.
    // False with a message on a malformed argument or an unreadable file.
    bool Read(const QStringList& arguments, QString* error);

    bool Has(const QString& name) const { return m_values.contains(name); }
    QStringList Names() const { return m_values.keys(); }

    // A single value: the text without one final line break; "text" whole, with
    // every line break as CR LF. Empty when not given.
    QString Value(const QString& name) const;
    // A list: one item per line; a final line break ends the last item. The
    // items stay the bytes of their file until they are read.
    TTextList List(const QString& name) const;

private:
    // Values as UTF-8: a list of a million phones is split straight from the
    // bytes of its file, mapped while the inputs live.
    QHash<QString, QByteArray> m_values;
    std::vector<std::shared_ptr<QFile>> m_mapped;
};
