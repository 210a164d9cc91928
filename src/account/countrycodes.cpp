/*
 * Reads the semicolon-separated country table and looks rows up by two-letter code to build a
 * sample phone number for the sign-up form.
 */
#include "account/countrycodes.h"

#include "core/paths.h"
#include "core/textfile.h"

#include <QDir>

QString CountryCodesPath() {
    return QDir(ResourceDir()).filePath(QStringLiteral("Help/codes.csv"));
}

QList<TCountryRow> ReadCountryCodes() {
    QList<TCountryRow> rows;
    for (const QString& line : ReadTextLines(CountryCodesPath(), nullptr, 1 << 20)) {
        const QStringList c = line.split(u';');
        // Short lines still yield a row, because value returns an empty string for each missing
        // column.
        rows.append({c.value(0), c.value(1), c.value(2), c.value(3), c.value(4)});
    }
    return rows;
}

const TCountryRow* FindCountry(const QList<TCountryRow>& rows, const QString& code) {
    for (const TCountryRow& row : rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

QString PhoneExample(const QList<TCountryRow>& rows, const QString& code) {
    const TCountryRow* row = FindCountry(rows, code);
    if (row == nullptr)
        return {};
    if (!row->example.isEmpty())
        return row->example;
    // The pattern follows the calling code's length: calling "44" with no example gives "44 11 22
    // 33 44 55", and codes of four or more characters get no pattern.
    switch (row->calling.size()) {
    case 1:
        return row->calling + QStringLiteral(" 11 22 33 44 555");
    case 2:
        return row->calling + QStringLiteral(" 11 22 33 44 55");
    case 3:
        return row->calling + QStringLiteral(" 11 22 33 444");
    default:
        return row->calling;
    }
}
