/*
 * Gives tests an outside reading of a saved workbook: DumpWorkbook runs an embedded Python script
 * on the file and returns the lines it prints. The script picks its reader by extension, so any
 * path not ending in .xlsx is opened as a zip and read as ods. Both branches print the same line
 * format, so one expected list can check either kind of file.
 */
#include "sheetdump.h"

#include <QProcess>

namespace {

// esc turns CR and LF into backslash escapes, keeping each cell on one line. The xlsx widths list
// is rebuilt for each sheet, so only the last sheet's widths are printed; format lines are sorted,
// so their order does not depend on the order of the cells. For ods, a column width such as
// "2.5cm" loses its two-letter unit and is divided by 0.2, giving 12.5, which Python rounds to 12.
// A date without a time gets " 00:00:00". A cell counts as bold when its style has text
// properties. A number style with 2 decimal places gives "0.00".
const char* const kDumpScript = R"py(
import sys, zipfile, xml.etree.ElementTree as ET
path = sys.argv[1]
out = []
def esc(v):
    return str(v).replace("\r", "\\r").replace("\n", "\\n")
if path.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    formats, widths = [], []
    for ws in wb:
        out.append("sheet " + ws.title)
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                t = "d" if c.is_date else c.data_type
                out.append(f"{c.coordinate} {t} {esc(c.value)}" + (" bold" if c.font.b else ""))
                if c.number_format != "General":
                    formats.append(f"formats {c.coordinate} {c.number_format}")
        widths = [int(ws.column_dimensions[chr(65 + i)].width) for i in range(ws.max_column)]
    out += sorted(formats) + ["widths " + " ".join(map(str, widths))]
else:
    z = zipfile.ZipFile(path)
    assert z.namelist()[0] == "mimetype" and z.getinfo("mimetype").compress_type == 0
    O = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
    T = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    S = "{urn:oasis:names:tc:opendocument:xmlns:style:1.0}"
    N = "{urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0}"
    X = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
    F = "{urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0}"
    root = ET.fromstring(z.read("content.xml"))
    styles = {s.get(S + "name"): s for s in root.iter() if s.get(S + "name")}
    def fmt(style):
        cell = styles[style]
        data = styles.get(cell.get(S + "data-style-name"))
        if data is None:
            return None
        if data.tag == N + "date-style":
            return "yyyy-mm-dd hh:mm:ss" if data.find(N + "hours") is not None else "yyyy-mm-dd"
        places = int(data.find(N + "number").get(N + "decimal-places"))
        unit = data.find(N + "text")
        return "0." + "0" * places + ("" if unit is None else f' "{unit.text.strip()}"')
    formats, widths = [], []
    for table in root.iter(T + "table"):
        out.append("sheet " + table.get(T + "name"))
        for col in table.iter(T + "table-column"):
            w = styles[col.get(T + "style-name")].find(S + "table-column-properties")
            widths.append(round(float(w.get(S + "column-width")[:-2]) / 0.2))
        for r, row in enumerate(table.iter(T + "table-row"), 1):
            for c, cell in enumerate(row.iter(T + "table-cell")):
                t = cell.get(O + "value-type")
                if t is None:
                    continue
                coord = f"{chr(65 + c)}{r}"
                v = (cell.get(O + "value") or cell.get(O + "date-value") or
                     "\n".join(p.text or "" for p in cell.iter(X + "p")))
                if t == "date":
                    v = v.replace("T", " ") + ("" if "T" in v else " 00:00:00")
                style = cell.get(T + "style-name")
                bold = style and styles[style].find(S + "text-properties") is not None
                kind = {"string": "s", "float": "n", "date": "d"}[t]
                out.append(f"{coord} {kind} {esc(v)}" + (" bold" if bold else ""))
                if style and fmt(style):
                    formats.append(f"formats {coord} {fmt(style)}")
    out += sorted(formats) + ["widths " + " ".join(map(str, widths))]
print("\n".join(out))
)py";

} // namespace

QStringList DumpWorkbook(const QString& path) {
    QProcess python;
    // The script goes in through -c, and the path becomes its argv[1].
    python.start("/usr/bin/python3", {"-c", kDumpScript, path});
    // A run that takes over 60 s, or that exits nonzero, yields one line holding whatever the
    // process wrote to stderr.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {QString::fromUtf8(python.readAllStandardError())};
    // SkipEmptyParts drops the empty piece left by the final newline.
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}
