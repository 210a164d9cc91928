#pragma once

#include <QString>
#include <QStringList>

// A workbook as another program reads it: "sheet NAME", then one line per cell
// "A1 type value" (s text, n number, d date; line breaks in a value as \r and
// \n; " bold" for a bold cell), then "formats CELL format" for every number
// format that is not General, then "widths" of the last sheet's columns in
// characters. xlsx through openpyxl (python3-openpyxl, in Debian's python3),
// ods from its content.xml with Python's own XML reader, which also checks
// that the mimetype entry comes first and uncompressed. On failure, the one
// line is Python's error.
QStringList DumpWorkbook(const QString& path);
