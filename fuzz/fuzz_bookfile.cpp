// A local book file round trip: rows of any fields, written by the book writer
// and read by the book reader, come back field for field. The input is UTF-8;
// U+001E ends a row and U+001F a field.

#include "addressbooks/bookstore.h"
#include "core/phonetext.h"
#include "fuzzsupport.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

QString g_file;

[[noreturn]] void Mismatch(const char* what) {
    std::fprintf(stderr, "book file round trip: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    g_file = ScratchPath(QStringLiteral("Book.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = FuzzText(data, size);
    QList<QStringList> rows;
    if (!text.isEmpty())
        for (const QString& row : text.split(QChar(0x1E)))
            rows.append(row.isEmpty() ? QStringList() : row.split(QChar(0x1F)));
    QStringList lines;
    for (const QStringList& fields : rows)
        lines.append(JoinRowFields(fields));
    if (!WriteBookLines(g_file, lines))
        Mismatch("the write failed");
    bool ok = false;
    const QStringList read = ReadBookLines(g_file, &ok);
    if (!ok)
        Mismatch("the read failed");
    if (read.size() != rows.size() || CountBookLines(g_file) != rows.size())
        Mismatch("the number of rows differs");
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (SplitRowFields(read.at(i)) != rows.at(i))
            Mismatch("a row differs");
    return 0;
}
