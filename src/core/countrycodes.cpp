/*
 * Reads the semicolon-separated country table from the resource directory into rows, then answers
 * lookups on them: the first row for a code, a country's name in the interface language, and an
 * example phone number. CountryNamesIn rereads the file on each call.
 */
#include "core/countrycodes.h"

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
        // value() yields an empty string for a missing column, so a short line still makes a row,
        // with blanks for the absent fields.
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

QString CountryNameIn(const TCountryRow& row, const QString& lang) {
    const QString language = lang.toUpper();
    const bool russianName = language == u"RUSSIAN" || language == u"UKRAINIAN";
    return russianName && !row.nameRu.isEmpty() ? row.nameRu : row.name;
}

QHash<QString, QString> CountryNamesIn(const QString& lang) {
    QHash<QString, QString> names;
    for (const TCountryRow& row : ReadCountryCodes())
        if (!names.contains(row.code))
            names.insert(row.code, CountryNameIn(row, lang));
    return names;
}

QString PhoneExample(const QList<TCountryRow>& rows, const QString& code) {
    const TCountryRow* row = FindCountry(rows, code);
    if (row == nullptr)
        return {};
    if (!row->example.isEmpty())
        return row->example;
    // The pattern is chosen by the calling code's length so the example keeps 12 digits in all.
    // For example, "7" gives "7 11 22 33 44 555". A longer or empty calling code is returned
    // alone.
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
