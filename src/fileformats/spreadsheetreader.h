#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Reading workbooks without an office suite: .xlsx and .ods (zip + XML,
// streamed; libzip, as QuaZip's copy of minizip clashes with the one
// libxlsxwriter links), .xls (BIFF, freexl). The file's content decides the format, so a
// workbook saved under another extension still reads.

struct TSheetCell {
    int col;      // from 1
    QString text; // trimmed, never empty
};

// Receives each sheet's rows in order, first sheet to last. Only rows with a
// non-blank cell arrive, each once, row numbers rising within a sheet.
class TSheetSink {
public:
    virtual ~TSheetSink() = default;
    virtual void Row(qint64 row, const std::vector<TSheetCell>& cells) = 0;
    virtual void EndSheet() {}
    // A sink may stop the read when its output would grow too large.
    virtual bool Full() const { return false; }
};

// Called now and then with the share done (0-100); false cancels the read.
using TReadProgress = std::function<bool(int percent)>;

enum class TReadStatus { Ok, Failed, Cancelled };
struct TReadResult {
    TReadStatus status = TReadStatus::Ok;
    QString error; // names the file
    bool Ok() const { return status == TReadStatus::Ok; }
};

TReadResult ReadSpreadsheet(const QString& path, TSheetSink& sink,
                            const TReadProgress& progress = {});
// A zipped workbook (xlsx or ods) in memory; name goes into messages.
TReadResult ReadZippedSpreadsheet(const QByteArray& bytes, const QString& name, TSheetSink& sink,
                                  const TReadProgress& progress = {});

// The XML readers of the zipped formats on parts already unzipped, as the
// fuzz targets feed them: an xlsx sheet with its shared strings (empty: none)
// or the content.xml of an ods. Messages name no file.
TReadResult ReadXlsxSheetXml(const QByteArray& sharedStrings, const QByteArray& sheet,
                             TSheetSink& sink);
TReadResult ReadOdsContentXml(const QByteArray& content, TSheetSink& sink);

// Rows as the phone book window takes them: each row of a sheet's used range
// (counted from A1) as its cells joined by ";", tabs and commas also ";";
// empty results left out.
QStringList ReadRowsFromSpreadsheet(const QString& path, TReadResult* result = nullptr,
                                    const TReadProgress& progress = {});
// Every cell that is a valid phone, row by row.
QStringList ReadPhonesFromSpreadsheet(const QString& path, TReadResult* result = nullptr,
                                      const TReadProgress& progress = {});

// A number as a sheet shows it in general format: whole numbers in full
// (380671234567, never 3.8E+11 or 380671234567.0), others with 15 digits.
QString FormatSheetNumber(double value);
