/*
 * Declares the module's entries: reading a workbook from a path, zip bytes or bare XML parts into
 * a sink, and writing sheets.
 */
#pragma once

#include "fileformats/spreadsheetreader.h"
#include "fileformats/spreadsheetwriter.h"

// The spreadsheets module's entries (see fileformats/spreadsheetmodule.h).

TReadResult ReadFile(const QString& path, TSheetSink& sink, const TReadProgress& progress);
TReadResult ReadZippedBytes(const QByteArray& bytes, const QString& name, TSheetSink& sink,
                            const TReadProgress& progress);
// An empty sharedStrings is skipped, so any cell that names a shared string then reads as damaged.
TReadResult ReadXlsxParts(const QByteArray& sharedStrings, const QByteArray& sheet,
                          TSheetSink& sink);
TReadResult ReadOdsParts(const QByteArray& content, TSheetSink& sink);
bool WriteSheets(const QString& path, bool ods, const QList<TSheetData>& sheets, qsizetype* cut);
