#include "cliinputs.h"

#include "clifiles.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QRegularExpression& LineBreak() {
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    return lineBreak;
}

} // namespace

bool TCliInputs::Read(const QStringList& arguments, QString* error) {
    for (const QString& argument : arguments) {
        const qsizetype eq = argument.indexOf(u'=');
        if (eq <= 0) {
            *error = QStringLiteral("expected NAME=VALUE, got \"%1\"").arg(argument);
            return false;
        }
        const QString name = argument.left(eq);
        QString value = argument.mid(eq + 1);
        if (value.startsWith(u'@') && IsPhoneListFile(value.mid(1))) {
            QStringList phones;
            if (!ReadPhonesFromListFile(value.mid(1), &phones, error))
                return false;
            value = phones.join(u'\n');
        } else if (value.startsWith(u'@')) {
            QFile file(value.mid(1));
            if (!file.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
                return false;
            }
            value = QString::fromUtf8(file.readAll());
        }
        if (m_values.contains(name)) {
            *error = QStringLiteral("%1 given twice").arg(name);
            return false;
        }
        m_values.insert(name, value);
    }
    return true;
}

QString TCliInputs::Value(const QString& name) const {
    QString value = m_values.value(name);
    if (name == QLatin1String("text"))
        return value.split(LineBreak()).join(QStringLiteral("\r\n"));
    if (value.endsWith(u'\n'))
        value.chop(1);
    if (value.endsWith(u'\r'))
        value.chop(1);
    return value;
}

QStringList TCliInputs::List(const QString& name) const {
    const QString value = m_values.value(name);
    if (value.isEmpty())
        return {};
    QStringList items = value.split(LineBreak());
    if (items.constLast().isEmpty())
        items.removeLast();
    return items;
}
