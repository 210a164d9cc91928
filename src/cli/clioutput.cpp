/*
 * Escapes control characters before text reaches a terminal, and writes to the standard streams
 * while keeping the first failed write to stdout. FinishOutput then flushes stdout and reports
 * that error, so it must come after every write.
 */
#include "cli/clioutput.h"

#include <cerrno>
#include <cstring>

namespace {

// Tab, line feed and CR also count here, so KeepLineBreaks spares them explicitly.
bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Why the first write to standard output that failed did, 0 while none has.
int gOutputError = 0;

} // namespace

QString EscapeControls(const QString& text, TControls controls) {
    const bool keepBreaks = controls == TControls::KeepLineBreaks;
    const auto escaped = [&](qsizetype i) {
        const char16_t c = text.at(i).unicode();
        if (!IsControl(c))
            return false;
        if (!keepBreaks)
            return true;
        // A lone CR is still escaped: "a\rb" gives "a\x0Db".
        return !(c == u'\t' || c == u'\n' ||
                 (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n'));
    };
    qsizetype i = 0;
    while (i < text.size() && !escaped(i))
        ++i;
    if (i == text.size())
        return text;
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    QString out = text.left(i);
    out.reserve(text.size() + 16);
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (escaped(i)) {
            // Codes never exceed 0x9F, so two hex digits suffice: ESC 0x1B gives kHex[1],
            // kHex[0xB].
            const char16_t code[] = {u'\\', u'x', kHex[c >> 4], kHex[c & 0xF]};
            out.append(reinterpret_cast<const QChar*>(code), 4);
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

void WriteBytes(FILE* stream, QByteArrayView bytes) {
    // Only stdout's first failure is kept, with EIO when errno is 0.
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()) &&
        stream == stdout && gOutputError == 0)
        gOutputError = errno != 0 ? errno : EIO;
}

void Print(FILE* stream, const QString& text) {
    WriteBytes(stream, text.toUtf8());
}

void PrintLine(FILE* stream, const QString& text) {
    Print(stream, EscapeControls(text) + u'\n');
}

int FinishOutput(int exitCode) {
    // A write that failed earlier leaves the stream's error set, though the
    // flush may find nothing left to write.
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout))
        return exitCode;
    // Nothing recorded and a failed flush: the flush's errno.
    const int error = gOutputError != 0 || flushed ? gOutputError : errno;
    PrintLine(stderr, QStringLiteral("velura-sms-cli: the output could not be written: ") +
                          QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO)));
    return 1;
}
