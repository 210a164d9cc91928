#pragma once

#include "phonelistio.h"
#include "spreadsheetreader.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// Contacts taken from any import file: which column holds the phone, whether
// the first row is a header, and which other columns become the name and the
// personal values %2%...%N%, in file order.

// Records (the fields of each row) of a text, CSV or spreadsheet file, each with
// its line or row number; record returns false to stop. Spreadsheet rows have
// their empty cells filled in.
TReadResult ReadImportRecords(const QString& path, TListKind kind, const TRecordSink& record,
                              const TReadProgress& progress = {});

// The first non-blank records of a file, read no further than they go (the
// beginning of a text file, the first rows of a workbook).
struct TImportSample {
    TReadResult result;
    QList<QStringList> rows;
    QList<qint64> lines;
};
TImportSample ReadImportSample(const QString& path, TListKind kind, int maxRows = 20);

struct TImportLayout {
    int phoneColumn = 0; // from 0
    bool header = false; // the first row names the columns
    QList<int> columns;  // taken after the phone, in file order; others skipped
    bool operator==(const TImportLayout&) const = default;
};

// The number of columns of the widest row.
int ImportColumnCount(const QList<QStringList>& rows);
// The column with the most valid phones (the first of equals).
int GuessPhoneColumn(const QList<QStringList>& rows);
// A first row with no valid phone above rows that have one in the column.
bool GuessHeaderRow(const QList<QStringList>& rows, int phoneColumn);
// Both guesses, every other column taken.
TImportLayout GuessImportLayout(const QList<QStringList>& rows);

// A layout's key in the settings: the column count and, with a header, the
// header's names, so one file layout finds its last choice again.
QString ImportLayoutKey(const QList<QStringList>& rows);
QString ImportLayoutText(const TImportLayout& layout);
// False when text is no layout, or one that does not fit columns.
bool ParseImportLayout(const QString& text, int columns, TImportLayout* layout);

struct TImportContacts {
    // Phone first, then the taken columns, joined by ";" (a ";" or line break
    // inside a value becomes "," or a blank, as in a book row).
    QStringList rows;
    qsizetype repeats = 0;
    qsizetype invalid = 0;
    // The first invalid lines: line number and the phone cell as found.
    QList<QPair<qint64, QString>> invalidLines;
};

// What an import counted, without its rows: kept until its result is told.
TImportContacts ImportTally(const TImportContacts& contacts);

// Takes records one by one, as a file is read. A repeat is a phone seen before
// once blanks, brackets, hyphens and a leading "+" are set aside, in the file
// or among `known` (the phones of the list imported into); blank records are
// not counted at all.
class TContactCollector {
public:
    explicit TContactCollector(const TImportLayout& layout, const QStringList& known = {});
    void Add(const QStringList& fields, qint64 line);
    const TImportContacts& Contacts() const { return m_contacts; }
    TImportContacts Take() { return std::move(m_contacts); }

private:
    TImportLayout m_layout;
    TImportContacts m_contacts;
    QSet<QString> m_seen;
    bool m_first = true;
};

// Reads the whole file with the layout.
TReadResult ReadImportContacts(const QString& path, TListKind kind, const TImportLayout& layout,
                               TImportContacts* contacts, const TReadProgress& progress = {},
                               const QStringList& known = {});

// Each book row's phone, and its name or every value after the phone, each
// followed by ";", as an online book keeps them in its "variables".
enum class TRowValues { Name, Variables };
void SplitBookRows(const QStringList& rows, TRowValues what, QStringList* phones,
                   QStringList* values);

// "4,812 contacts; 150 repeats and 38 invalid numbers will be skipped".
QString ImportSummaryText(const TImportContacts& contacts);
// What an import path tells when it has added the contacts: "Added 4,812,
// repeats 150, invalid 38" and the first invalid lines.
QString ImportResultText(qsizetype added, const TImportContacts& contacts);
// A count with its digits grouped as the language writes them ("4,812").
QString GroupedCount(qint64 n);
