#pragma once

#include "fileformats/spreadsheetreader.h"
#include "fileformats/spreadsheetwriter.h"

// The spreadsheets module (velura-spreadsheets): the readers and writers that
// need the zip, XML, BIFF and xlsx libraries, loaded with the first workbook
// read or written (core/plugins.h). spreadsheetreader.h and
// spreadsheetwriter.h call it; see them for what each entry does.
struct TSpreadsheetsPlugin {
    static constexpr const char* kPlugin = "velura-spreadsheets";
    static constexpr int kVersion = 1;
    TReadResult (*readFile)(const QString& path, TSheetSink& sink, const TReadProgress& progress);
    TReadResult (*readZipped)(const QByteArray& bytes, const QString& name, TSheetSink& sink,
                              const TReadProgress& progress);
    TReadResult (*readXlsxSheetXml)(const QByteArray& sharedStrings, const QByteArray& sheet,
                                    TSheetSink& sink);
    TReadResult (*readOdsContentXml)(const QByteArray& content, TSheetSink& sink);
    // Writes through a temporary file beside path, moved over it when whole;
    // ods or xlsx as asked. *cut counts the xlsx cells cut to the format's limit.
    bool (*writeSheets)(const QString& path, bool ods, const QList<TSheetData>& sheets,
                        qsizetype* cut);
};

// "Spreadsheet support is not installed (reason)."
QString SpreadsheetsMissingText(const QString& reason);
