#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One line of "Help/codes.csv" beside the executable.
struct TCountryRow {
    QString code;    // two letters
    QString calling; // calling code
    QString example; // example number, may be empty
    QString name;    // English name
    QString nameRu;  // Russian name, may be empty
};

QString CountryCodesPath();
// The rows in file order; empty when the file is missing.
QList<TCountryRow> ReadCountryCodes();
// The first row of a country code, or nullptr.
const TCountryRow* FindCountry(const QList<TCountryRow>& rows, const QString& code);
// Example number for a country: the file's example, or the calling code and a
// pattern by its length; empty when the country is unknown.
QString PhoneExample(const QList<TCountryRow>& rows, const QString& code);

// The name a reader of the interface language knows a country by: the
// Russian name in the Russian and Ukrainian interfaces where the file has one,
// else the English name. lang as the settings keep it ("Russian").
QString CountryNameIn(const TCountryRow& row, const QString& lang);
// Every country's name in that language, by two-letter code.
QHash<QString, QString> CountryNamesIn(const QString& lang);
