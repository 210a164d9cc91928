#pragma once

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
