/*
 * Parses vCard text into contacts and gives each the columns of an import. ReadVCards brings the
 * data to UTF-8, and TLogicalLines unfolds it into logical lines. ParseProperty splits each line
 * into a name, parameters and a value view, and PropertyText with Components decodes and unescapes
 * the value. A depth counter keeps nested cards apart, and TEL, FN, N and ORG are taken only from
 * the outermost card. ChosenPhone and VCardFields then turn each delivered card into one row.
 */
#include "fileformats/vcard.h"

#include "core/textfile.h"
#include "core/veluralng.h"

#include <QStringDecoder>

namespace {

const QString kSection = QStringLiteral("Import");

QByteArrayView TrimmedLineEnd(QByteArrayView line) {
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
        line.chop(1);
    return line;
}

// UTF-16 files (with their byte-order mark) are read as the UTF-8 they hold;
// a UTF-8 mark is dropped.
QByteArray AsUtf8(QByteArrayView data) {
    // Only a UTF-16 mark is checked; UTF-16 text without one passes through as unchanged bytes.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        const bool le = data.startsWith("\xFF\xFE");
        QStringDecoder decode(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return QString(decode(data.sliced(2))).toUtf8();
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    return data.toByteArray();
}

// Splits at `separator` outside double quotes.
QList<QByteArrayView> SplitOutsideQuotes(QByteArrayView text, char separator) {
    QList<QByteArrayView> parts;
    bool quoted = false;
    qsizetype from = 0;
    // A quote toggles the state, so X;TYPE="a;b";Y split at ';' gives three parts with the quotes
    // kept. An unclosed quote hides every later separator.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.append(text.sliced(from, i - from));
            from = i + 1;
        }
    }
    // The tail is always appended, so empty text gives one empty part and a trailing separator
    // gives an empty last part.
    parts.append(text.sliced(from));
    return parts;
}

QByteArray Unquoted(QByteArrayView value) {
    value = value.trimmed();
    // Only one pair of surrounding quotes is removed, and only when both ends have one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.sliced(1, value.size() - 2);
    return value.toByteArray();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "=XX" sequences as bytes; anything else, a broken sequence too, as it stands.
QByteArray QuotedPrintable(QByteArrayView value) {
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Needs two characters after '=': "=41" becomes the byte 0x41, while "=4" at the end or
        // "=ZZ" is copied as written.
        if (value[i] == '=' && i + 2 < value.size()) {
            const int high = HexDigit(value[i + 1]);
            const int low = HexDigit(value[i + 2]);
            if (high >= 0 && low >= 0) {
                out.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.append(value[i]);
    }
    return out;
}

// Bytes in the card's character set; without one, as the program reads any
// outside text (UTF-8, else Windows-1251).
QString Decoded(const QByteArray& bytes, const QByteArray& charset) {
    if (!charset.isEmpty()) {
        // A charset name the decoder does not know makes it invalid and falls through to the
        // program's usual decoding.
        QStringDecoder decode(charset.constData());
        if (decode.isValid())
            return decode(bytes);
    }
    return DecodeText(bytes);
}

// The value's components at unescaped ";" with their escapes taken off ("\n",
// "\,", "\;", "\\"); line breaks become blanks, as a contact's field is one line.
QStringList Components(const QString& value) {
    // Starts with one empty part, so empty input gives one empty component and each unescaped ';'
    // adds exactly one more.
    QStringList parts{QString()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            // Any other escaped character is kept without its backslash, so "\;" stays inside its
            // component instead of splitting it.
            parts.last().append(next == u'n' || next == u'N' ? QChar(u' ') : next);
        } else if (c == u';') {
            parts.append(QString());
        } else {
            parts.last().append(c == u'\r' || c == u'\n' ? QChar(u' ') : c);
        }
    }
    for (QString& part : parts)
        part = part.simplified();
    return parts;
}

QString JoinNonEmpty(const QStringList& parts, const QString& separator) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(separator);
}

// N: family; given; additional; prefixes; suffixes — in reading order, a
// component's own list (",") read as words.
QString NameFromParts(const QStringList& parts) {
    const auto at = [&parts](int i) { return QString(parts.value(i)).replace(u',', u' '); };
    // Gives prefix, given, additional, family, suffix: "Family;Given;;Dr.;Jr." becomes "Dr. Given
    // Family Jr.", and empty components leave no double blanks.
    return JoinNonEmpty({at(3), at(1), at(2), at(0), at(4)}, QStringLiteral(" ")).simplified();
}

// One logical line taken apart. value views that line, so it is valid only while the parsed text
// lives.
struct TProperty {
    QByteArray name;         // upper case, group taken off
    QList<QByteArray> types; // lower case, every TYPE value and bare parameter
    QByteArray charset;
    bool quotedPrintable = false;
    bool preferred = false; // vCard 4.0's PREF parameter
    QByteArrayView value;
};

TProperty ParseProperty(QByteArrayView line) {
    TProperty property;
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // Without a colon the name stays empty, and ReadVCards matches that to nothing.
    if (colon < 0)
        return property;
    property.value = line.sliced(colon + 1);
    const QList<QByteArrayView> head = SplitOutsideQuotes(line.first(colon), ';');
    QByteArrayView name = head.first().trimmed();
    // Only the part after the last dot is kept, so "item1.TEL" is read as TEL.
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.sliced(dot + 1);
    property.name = name.toByteArray().toUpper();
    for (qsizetype p = 1; p < head.size(); ++p) {
        const QByteArrayView parameter = head.at(p).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        const QByteArray key =
            (equals < 0 ? parameter : parameter.first(equals)).trimmed().toByteArray().toUpper();
        const QByteArray value = equals < 0 ? QByteArray() : Unquoted(parameter.sliced(equals + 1));
        // A bare parameter, as in vCard 2.1's "TEL;CELL;PREF:", becomes a type, except
        // QUOTED-PRINTABLE, which marks the encoding.
        if (equals < 0) {
            if (key == "QUOTED-PRINTABLE")
                property.quotedPrintable = true;
            else
                property.types.append(key.toLower());
        } else if (key == "TYPE") {
            for (const QByteArray& type : value.split(','))
                property.types.append(type.trimmed().toLower());
        } else if (key == "ENCODING") {
            // The |= keeps a bare QUOTED-PRINTABLE seen earlier from being cleared by a later
            // ENCODING.
            property.quotedPrintable |= value.toUpper() == "QUOTED-PRINTABLE";
        } else if (key == "CHARSET") {
            property.charset = value;
        } else if (key == "PREF") {
            property.preferred = true;
        }
    }
    return property;
}

QString PropertyText(const TProperty& property) {
    // Quoted-printable is undone on the raw bytes first, because its escapes stand for bytes in
    // the card's character set.
    const QByteArray bytes =
        property.quotedPrintable ? QuotedPrintable(property.value) : property.value.toByteArray();
    return Decoded(bytes, property.charset);
}

TVCardPhone Phone(const TProperty& property) {
    TVCardPhone phone;
    // Splitting and rejoining at ';' only takes the escapes off, so "tel:+1;ext=12" keeps its ';'
    // for the cut below.
    QString number = Components(PropertyText(property)).join(u';');
    if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) {
        number = number.mid(4);
        // A tel URI's own parameters (";ext=12") are not part of the number.
        number = number.left(number.indexOf(u';'));
    }
    phone.number = number.trimmed();
    for (const QByteArray& type : property.types) {
        phone.mobile |= type == "cell" || type == "mobile" || type == "iphone";
        phone.preferred |= type == "pref";
    }
    // A "pref" type and vCard 4.0's PREF parameter both mark the number as preferred.
    phone.preferred |= property.preferred;
    return phone;
}

// Physical lines joined into the logical ones: a line starting with a blank or a
// tab continues the one before, and a quoted-printable value ending in "=" goes
// on in the next line.
class TLogicalLines {
public:
    explicit TLogicalLines(QByteArrayView data) : m_data(data) {}

    // False at the end; line is the first physical line's number.
    bool Next(QByteArray& text, qint64& line) {
        QByteArrayView physical;
        if (!Physical(physical))
            return false;
        line = m_number;
        text = physical.toByteArray();
        for (;;) {
            // Decided on the text joined so far, before the next line is read, so every soft break
            // in a quoted-printable value carries it on.
            const bool softBreak = text.endsWith('=') && IsQuotedPrintable(text);
            // Saved so that a line which does not continue this one can be given back for the next
            // call.
            const qsizetype mark = m_at;
            const qint64 number = m_number;
            QByteArrayView next;
            if (!Physical(next))
                break;
            if (!next.isEmpty() && (next.front() == ' ' || next.front() == '\t')) {
                // Only the single leading blank or tab is removed, because folding inserts exactly
                // one.
                text.append(next.sliced(1));
            } else if (softBreak) {
                text.chop(1);
                text.append(next);
            } else {
                m_at = mark;
                m_number = number;
                break;
            }
        }
        return true;
    }

private:
    bool Physical(QByteArrayView& line) {
        if (m_at >= m_data.size())
            return false;
        // The last line needs no '\n', and a trailing '\n' gives no extra empty line, since m_at
        // then reaches the end.
        qsizetype end = m_data.indexOf('\n', m_at);
        if (end < 0)
            end = m_data.size();
        line = TrimmedLineEnd(m_data.sliced(m_at, end - m_at));
        m_at = end + 1;
        ++m_number;
        return true;
    }

    static bool IsQuotedPrintable(const QByteArray& text) {
        const qsizetype colon = text.indexOf(':');
        // Looks only before the first colon, at the name and parameters; colon > 0 rules out a
        // line that starts with ':'.
        return colon > 0 && text.first(colon).toUpper().contains("QUOTED-PRINTABLE");
    }

    QByteArrayView m_data;
    qsizetype m_at = 0;
    qint64 m_number = 0;
};

} // namespace

qsizetype TVCard::ChosenPhone() const {
    const auto find = [this](auto fits) -> qsizetype {
        for (qsizetype i = 0; i < phones.size(); ++i)
            if (!phones.at(i).number.isEmpty() && fits(phones.at(i)))
                return i;
        return -1;
    };
    // Tiers from strictest to loosest. For a preferred landline, a mobile and then a preferred
    // mobile, the result is index 2; without the third phone it is the mobile at index 1.
    for (const auto& fits : std::initializer_list<std::function<bool(const TVCardPhone&)>>{
             [](const TVCardPhone& p) { return p.mobile && p.preferred; },
             [](const TVCardPhone& p) { return p.mobile; },
             [](const TVCardPhone& p) { return p.preferred; },
             [](const TVCardPhone&) { return true; }})
        if (const qsizetype found = find(fits); found >= 0)
            return found;
    return -1;
}

qsizetype TVCard::Mobiles() const {
    return std::count_if(phones.cbegin(), phones.cend(),
                         [](const TVCardPhone& p) { return p.mobile && !p.number.isEmpty(); });
}

qsizetype ReadVCards(QByteArrayView data, const std::function<bool(const TVCard& card)>& card) {
    // text must outlive lines, which views it. Each property views logical and is used before the
    // next call to Next overwrites it.
    const QByteArray text = AsUtf8(data);
    TLogicalLines lines(text);
    QByteArray logical;
    qint64 number = 0;
    int depth = 0;
    TVCard current;
    QString formatted;
    QString fromParts;
    qsizetype cards = 0;
    while (lines.Next(logical, number)) {
        const TProperty property = ParseProperty(logical);
        if (property.name == "BEGIN" &&
            property.value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0) {
            // Only the outermost BEGIN starts a new card; a nested one just adds depth and keeps
            // the outer card's values.
            if (depth++ == 0) {
                current = TVCard();
                current.line = number;
                formatted.clear();
                fromParts.clear();
            }
            continue;
        }
        // Checked before END, so a stray END outside a card cannot make depth negative.
        if (depth == 0)
            continue;
        if (property.name == "END" &&
            property.value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0) {
            // Closing a nested card only lowers depth, and nothing is delivered for it.
            if (--depth > 0)
                continue;
            // formatted is already simplified, so an FN of blanks alone also falls back to N.
            current.name = formatted.isEmpty() ? fromParts : formatted;
            // Counted before the callback, so the card that stops the read is included in the
            // returned number.
            ++cards;
            if (!card(current))
                break;
            continue;
        }
        if (depth != 1)
            continue;
        // Every TEL adds a phone in file order, while a repeated FN, N or ORG replaces the earlier
        // one.
        if (property.name == "TEL")
            current.phones.append(Phone(property));
        else if (property.name == "FN")
            formatted = Components(PropertyText(property)).join(u';').simplified();
        else if (property.name == "N")
            fromParts = NameFromParts(Components(PropertyText(property)));
        else if (property.name == "ORG")
            current.organisation =
                JoinNonEmpty(Components(PropertyText(property)), QStringLiteral(", "));
    }
    // A card still open at the end of data is neither delivered nor counted.
    return cards;
}

bool LooksLikeVCard(QByteArrayView data) {
    // Only the first 4096 bytes are decoded. trimmed drops leading blank lines, and the
    // case-insensitive match lets "begin:vcard" pass.
    const QByteArray head = AsUtf8(data.first(std::min<qsizetype>(data.size(), 4096))).trimmed();
    return head.left(11).toUpper() == "BEGIN:VCARD";
}

QStringList VCardFields(const TVCard& card) {
    const qsizetype chosen = card.ChosenPhone();
    QStringList others;
    const QString mobile =
        LangString(kSection, QStringLiteral("VCardMobile"), QStringLiteral("mobile"));
    for (qsizetype i = 0; i < card.phones.size(); ++i) {
        const TVCardPhone& phone = card.phones.at(i);
        // The chosen number has its own column, so it is not repeated among the others; empty
        // numbers are skipped.
        if (i == chosen || phone.number.isEmpty())
            continue;
        others.append(phone.mobile ? phone.number + QStringLiteral(" (") + mobile + u')'
                                   : phone.number);
    }
    // Fields follow VCardHeader's order; with no usable number the phone column is empty.
    return {chosen < 0 ? QString() : card.phones.at(chosen).number, card.name, card.organisation,
            others.join(QStringLiteral(", "))};
}

QStringList VCardHeader() {
    return {
        LangString(kSection, QStringLiteral("VCardPhone"), QStringLiteral("Phone")),
        LangString(kSection, QStringLiteral("VCardName"), QStringLiteral("Name")),
        LangString(kSection, QStringLiteral("VCardOrganisation"), QStringLiteral("Organisation")),
        LangString(kSection, QStringLiteral("VCardOtherPhones"), QStringLiteral("Other numbers"))};
}
