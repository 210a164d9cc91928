#include "clioutput.h"

namespace {

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString EscapeControls(const QString& text, TControls controls) {
    const bool keepBreaks = controls == TControls::KeepLineBreaks;
    const auto escaped = [&](qsizetype i) {
        const char16_t c = text.at(i).unicode();
        if (!IsControl(c))
            return false;
        if (!keepBreaks)
            return true;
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
            const char16_t code[] = {u'\\', u'x', kHex[c >> 4], kHex[c & 0xF]};
            out.append(reinterpret_cast<const QChar*>(code), 4);
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void PrintLine(FILE* stream, const QString& text) {
    Print(stream, EscapeControls(text) + u'\n');
}
