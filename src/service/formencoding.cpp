#include "formencoding.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <string_view>

#include <array>
#include <type_traits>

namespace {

// Characters 0x21..0x80 that are still encoded.
constexpr std::string_view kReserved = "`~!@#\"$%^:&?*()_-+=,.<>/|\\';{}[]";

constexpr std::array<bool, 0x81> MakeUnchangedTable() {
    std::array<bool, 0x81> table{};
    for (int c = 0x21; c <= 0x80; ++c)
        table[c] = kReserved.find(char(c)) == std::string_view::npos;
    return table;
}
constexpr auto kUnchanged = MakeUnchangedTable();

constexpr char kHex[] = "0123456789ABCDEF";

// Appends the encoded form of value to out (a QString or a QByteArray), a block
// at a time: a group send encodes tens of megabytes.
template <typename Out> void AppendEncoded(Out& out, QStringView value) {
    char block[4096];
    qsizetype used = 0;
    const auto flush = [&] {
        if constexpr (std::is_same_v<Out, QByteArray>)
            out.append(block, used);
        else
            out.append(QLatin1StringView(block, used));
        used = 0;
    };
    const auto percent = [&](unsigned char b) {
        block[used++] = '%';
        block[used++] = kHex[b >> 4];
        block[used++] = kHex[b & 0xF];
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Room for one character's worst case: four UTF-8 bytes, each as %XX.
        if (used > qsizetype(sizeof block) - 12)
            flush();
        const char16_t c = value[i].unicode();
        if (c <= 0x80 && kUnchanged[c]) {
            block[used++] = char(c);
            continue;
        }
        if (c < 0x80) {
            percent(static_cast<unsigned char>(c));
            continue;
        }
        // A surrogate pair is one character: four UTF-8 bytes.
        const qsizetype length =
            QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate() ? 2
                                                                                               : 1;
        for (const char byte : value.sliced(i, length).toUtf8())
            percent(static_cast<unsigned char>(byte));
        i += length - 1;
    }
    flush();
}

// A JSON string literal with standard escaping.
void AppendJsonString(QString& out, QStringView text) {
    out += u'"';
    // Runs of characters that need no escape go in whole.
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        out += text.sliced(run, i - run);
        run = i + 1;
        switch (c) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\b':
            out += QStringLiteral("\\b");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QChar(u'0'));
        }
    }
    out += text.sliced(run);
    out += u'"';
}

// The value encoded with its TABs as CR LF.
void AppendEncodedValue(QByteArray& out, QStringView value) {
    for (qsizetype tab = value.indexOf(u'\t'); tab >= 0; tab = value.indexOf(u'\t')) {
        AppendEncoded(out, value.first(tab));
        out += "%0D%0A";
        value = value.sliced(tab + 1);
    }
    AppendEncoded(out, value);
}

// "name=value": the name stays, the value is encoded. A line without "=" is
// copied unchanged.
void AppendEncodedLine(QByteArray& out, QStringView line) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
        out += line.toLatin1();
        return;
    }
    out += line.first(eq + 1).toLatin1();
    AppendEncodedValue(out, line.sliced(eq + 1));
}

} // namespace

QString MD5Sum(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString MessageWireText(const QString& text) {
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return QString(text).replace(lineBreak, QStringLiteral("\r\n"));
}

QString EncodeParamValue(const QString& value) {
    QString out;
    out.reserve(value.size() * 3);
    AppendEncoded(out, value);
    return out;
}

void EncodeParams(QStringList& lines) {
    for (QString& line : lines) {
        QByteArray encoded;
        AppendEncodedLine(encoded, line);
        line = QString::fromLatin1(encoded);
    }
}

QByteArray FormBody(const TFormLines& lines) {
    QByteArray body;
    for (const TFormLine& line : lines) {
        if (!body.isEmpty())
            body += '&';
        body += line.name.toLatin1();
        body += '=';
        if (line.writer)
            line.writer([&body](QStringView piece) { AppendEncodedValue(body, piece); });
        else
            AppendEncodedValue(body, line.value);
    }
    // Names are the program's own and encoded values hold no blanks: there is
    // nothing to trim.
    return body;
}

void WritePhonesJSON(const QStringList& phones, const QStringList& values, const TValueSink& sink) {
    if (values.size() > phones.size())
        return sink(u"[]");
    constexpr qsizetype kPiece = 32 * 1024;
    QString out;
    out.reserve(kPiece + 256);
    out += u'[';
    for (qsizetype i = 0; i < phones.size(); ++i) {
        if (i > 0)
            out += u',';
        QStringView phone = phones.at(i);
        if (phone.startsWith(u'+'))
            phone = phone.sliced(1);
        out += u'[';
        AppendJsonString(out, phone);
        if (i < values.size() && !values.at(i).isEmpty()) {
            out += u',';
            AppendJsonString(out, values.at(i));
        }
        out += u']';
        if (out.size() >= kPiece) {
            sink(out);
            out.resize(0);
        }
    }
    out += u']';
    sink(out);
}

QString PhonesToJSON(const QStringList& phones, const QStringList& values) {
    QString json;
    WritePhonesJSON(phones, values, [&json](QStringView piece) { json += piece; });
    return json;
}
