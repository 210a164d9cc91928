#pragma once

#include "addressbooks/repeatkeys.h"
#include "fileformats/phonelistio.h"
#include "fileformats/spreadsheetreader.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <utility>

// Contacts taken from any import file: which column holds the phone, whether
// the first row is a header, and which other columns become the name (%2%)
// and the further personal values %3%...%N%, in file order.

// The columns an import takes at most, from the first. A contact list has a
// phone, a name and a few values for %3%...%N%; a row of thousands of fields
// is a header or an export of something else, and taking it whole made every
// contact as wide and the preview build a cell, a choice and a list entry for
// each column. Columns past it are read over and not kept.
constexpr int kMaxImportColumns = 256;

// Records (the fields of each row) of a text, CSV or spreadsheet file, each with
// its line or row number; record returns false to stop. Spreadsheet rows have
// their empty cells filled in. Records hold at most kMaxImportColumns fields;
// widest (when given) grows to the most columns a record had up to its last
// non-empty field, those left out counted.
TReadResult ReadImportRecords(const QString& path, TListKind kind, const TRecordSink& record,
                              const TReadProgress& progress = {}, qsizetype* widest = nullptr);

// The first non-blank records of a file, read no further than they go (the
// beginning of a text file, the first rows of a workbook).
struct TImportSample {
    TReadResult result;
    QList<QStringList> rows;
    QList<qint64> lines;
    qsizetype widest = 0; // as ReadImportRecords tells it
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
    // inside a value becomes "," or a blank, as in a book row). When taken
    // split (TContactForm), the phone alone, and its values in `values`.
    QStringList rows;
    QStringList values;
    qsizetype repeats = 0;
    qsizetype invalid = 0;
    qsizetype widest = 0; // columns of the widest record, as ReadImportRecords tells it
    // The first invalid lines: line number and the phone cell as found.
    QList<QPair<qint64, QString>> invalidLines;
};

// What an import counted, without its rows: kept until its result is told.
TImportContacts ImportTally(const TImportContacts& contacts);

// How an import path takes the contacts: as book rows, or split into the
// phones and, for each, the name alone or every taken value followed by ";"
// (an online book's "variables").
enum class TContactForm { Rows, Names, Variables };

// What an import path takes of a file and what its list holds already.
struct TImportTarget {
    // Phones of the list imported into: counted as repeats, not taken again.
    QStringList known;
    // Only the phones are taken (a list of numbers): no columns to choose.
    bool phonesOnly = false;
    TContactForm form = TContactForm::Rows;
};

// Takes records one by one, as a file is read. A repeat is a phone seen before
// once blanks, brackets, hyphens and a leading "+" are set aside, in the file
// or among the target's known phones; blank records are not counted at all.
// A contact as a book row ends at its last non-empty value.
class TContactCollector {
public:
    explicit TContactCollector(const TImportLayout& layout, const TImportTarget& target = {});
    void Add(const QStringList& fields, qint64 line);
    const TImportContacts& Contacts() const { return m_contacts; }
    TImportContacts Take() { return std::move(m_contacts); }
    // The rows added since the last call: a caller that writes them out as
    // they come keeps only the repeat keys.
    QStringList TakeRows() { return std::exchange(m_contacts.rows, {}); }

private:
    TImportLayout m_layout;
    TContactForm m_form;
    TImportContacts m_contacts;
    TRepeatKeys m_seen;
    bool m_first = true;
};

// Reads the whole file with the layout (the columns left out when the target
// takes phones only).
TReadResult ReadImportContacts(const QString& path, TListKind kind, const TImportLayout& layout,
                               TImportContacts* contacts, const TReadProgress& progress = {},
                               const TImportTarget& target = {});

// Each stored book row's phone and every value after it followed by ";", as
// an online book keeps them in its "variables".
void SplitBookRows(const QStringList& rows, QStringList* phones, QStringList* variables);

// "4,812 contacts; 150 repeats and 38 invalid numbers will be skipped".
QString ImportSummaryText(const TImportContacts& contacts);
// "Only the first 256 columns are taken; 94,744 more are left out." for a file
// with records that wide; empty when nothing was left out.
QString LeftOutColumnsText(qsizetype widest);
// What an import path tells when it has added the contacts: "Added 4,812,
// repeats 150, invalid 38" and the first invalid lines.
QString ImportResultText(qsizetype added, const TImportContacts& contacts);
// A count with its digits grouped as the language writes them ("4,812").
QString GroupedCount(qint64 n);
