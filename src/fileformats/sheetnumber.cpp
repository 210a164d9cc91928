#include "fileformats/spreadsheetreader.h"

#include <cmath>

// A unit of its own: the spreadsheets module writes numbers the same way.
QString FormatSheetNumber(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}
