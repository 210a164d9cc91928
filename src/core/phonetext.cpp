#include "core/phonetext.h"

#include <algorithm>

QString StripPhone(const QString& phone) {
    QString out = phone;
    out.removeIf([](QChar c) { return c == u'-' || c == u' ' || c == u'(' || c == u')'; });
    return out;
}

bool IsValidPhone(QStringView phone) {
    // Counts what StripPhone would leave, without making the copy.
    qsizetype n = 0;
    bool plus = false;
    for (const QChar c : phone) {
        if (c == u'-' || c == u' ' || c == u'(' || c == u')')
            continue;
        if (n == 0)
            plus = c == u'+';
        if ((c < u'0' || c > u'9') && c != u'+')
            return false;
        ++n;
    }
    return n > 0 && n <= 14 && n >= (plus ? 9 : 8);
}

QStringList RawRowFields(const QString& row) {
    QStringList fields;
    const qsizetype n = row.size();
    qsizetype i = 0;
    while (i < n) {
        // A quote opens a quoted field only where a field begins; "" in it is
        // one quote. Anything after it up to the next ";" belongs to the field.
        qsizetype end = i;
        if (row.at(i) == u'"') {
            for (++end; end < n; ++end) {
                if (row.at(end) != u'"')
                    continue;
                if (end + 1 < n && row.at(end + 1) == u'"') {
                    ++end;
                    continue;
                }
                ++end;
                break;
            }
        }
        qsizetype separator = row.indexOf(u';', end);
        if (separator < 0)
            separator = n;
        fields.append(row.mid(i, separator - i));
        i = separator + 1;
    }
    return fields;
}

namespace {

// A field as it stands in its row, its quotes taken off.
QString UnquotedField(const QString& raw) {
    if (!raw.startsWith(u'"'))
        return raw;
    QString field;
    const qsizetype n = raw.size();
    qsizetype i = 1;
    for (; i < n; ++i) {
        if (raw.at(i) != u'"') {
            field += raw.at(i);
        } else if (i + 1 < n && raw.at(i + 1) == u'"') {
            field += u'"';
            ++i;
        } else {
            ++i;
            break;
        }
    }
    return field.append(QStringView(raw).mid(i));
}

} // namespace

QStringList SplitRowFields(const QString& row) {
    if (row.isEmpty())
        return {};
    if (!row.contains(u'"')) {
        QStringList fields = row.split(u';');
        if (row.endsWith(u';'))
            fields.removeLast();
        return fields;
    }
    QStringList fields = RawRowFields(row);
    for (QString& field : fields)
        field = UnquotedField(field);
    return fields;
}

QString JoinRowFields(const QStringList& fields) {
    QString out;
    for (const QString& field : fields) {
        // A quote inside a field is text as it stands; only one that begins it
        // would open a quoted field.
        const bool quote =
            field.startsWith(u'"') || std::any_of(field.cbegin(), field.cend(), [](QChar c) {
                return c == u';' || c == u'\r' || c == u'\n';
            });
        if (quote) {
            out += u'"';
            for (const QChar c : field) {
                if (c == u'"')
                    out += u'"';
                out += c;
            }
            out += u'"';
        } else {
            out += field;
        }
        out += u';';
    }
    return out;
}

QString RowPhone(const QString& row) {
    if (!row.startsWith(u'"'))
        return row.section(u';', 0, 0);
    return SplitRowFields(row).value(0);
}

QString FitColumns(const QString& row, int n) {
    QStringList fields = SplitRowFields(row);
    fields.resize(n);
    return JoinRowFields(fields);
}
