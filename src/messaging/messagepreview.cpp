/*
 * Turns a message with %1% to %9% placeholders into each recipient's text and SMS count. Parse
 * cuts the message once into a TMessageTemplate. Fill splices a recipient's values into it, while
 * Count adds the values' lengths to the pieces' stored wire length without building the text.
 * BuildMessagePreview fills only the first kShown recipients in full and runs Count over all of
 * them to find the one counted longest.
 */
#include "messaging/messagepreview.h"

#include "service/formencoding.h"

#include <algorithm>
#include <array>

// A message cut at its placeholders: text piece i is followed by placeholder
// slots[i] (0: none, the last piece).
struct TMessageTemplate {
    QStringList pieces;
    QList<int> slots;
    qsizetype pieceUnits = 0; // as they go out, line breaks counted twice
    // Whether any piece, in its wire form, holds a character outside 7-bit ASCII.
    bool pieceUnicode = false;
    // The largest placeholder number seen, 0 when the message has none; Personal() reads a nonzero
    // value as a personal message.
    int highest = 0;
};

namespace {

// Any character above 127 switches the count to Unicode.
bool Beyond(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 127; });
}

TMessageTemplate Parse(const QString& message) {
    TMessageTemplate t;
    QString piece;
    // Ends the current piece and measures it once in its wire form, so Count never measures pieces
    // again.
    const auto close = [&](int slot) {
        const QString sent = MessageWireText(piece);
        t.pieceUnits += sent.size();
        t.pieceUnicode = t.pieceUnicode || Beyond(sent);
        t.pieces.append(std::exchange(piece, QString()));
        t.slots.append(slot);
    };
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar c = message.at(i);
        // Only a single digit 1 to 9 between two percent signs is a placeholder: "%0%", "%10%" and
        // a lone "%" stay as text. For "Hi %2%, call %1%" the pieces are "Hi ", ", call " and "",
        // with slots 2, 1 and 0, and highest is 2.
        if (c == u'%' && i + 2 < message.size() && message.at(i + 1) >= u'1' &&
            message.at(i + 1) <= u'9' && message.at(i + 2) == u'%') {
            const int slot = message.at(i + 1).unicode() - u'0';
            t.highest = std::max(t.highest, slot);
            close(slot);
            i += 2;
            continue;
        }
        piece.append(c);
    }
    // The closing piece, possibly empty, always takes slot 0, so pieces and slots keep the same
    // length.
    close(0);
    return t;
}

// What each placeholder stands for: %1% the phone, %2% to %9% the first eight
// ";"-separated fields of the values.
std::array<QStringView, 9> Values(QStringView phone, QStringView personal) {
    std::array<QStringView, 9> values;
    values[0] = phone;
    size_t k = 1;
    for (const QStringView field : personal.tokenize(u';')) {
        // Fields past the eighth are ignored, and slots without a field keep an empty view.
        if (k == values.size())
            break;
        values[k++] = field;
    }
    return values;
}

QString Fill(const TMessageTemplate& t, const QString& phone, const QString& personal) {
    const auto values = Values(phone, personal);
    QString text;
    for (qsizetype i = 0; i < t.pieces.size(); ++i) {
        // Slot N reads values[N-1]: slot 1 is the phone and slot 2 the first field.
        text.append(t.pieces.at(i));
        if (t.slots.at(i) > 0)
            text.append(values[size_t(t.slots.at(i) - 1)]);
    }
    return text;
}

TSmsCount Count(const TMessageTemplate& t, const QString& phone, const QString& personal) {
    const auto values = Values(phone, personal);
    qsizetype units = t.pieceUnits;
    bool unicode = t.pieceUnicode;
    // Each value is added as it stands, on top of the pieces' units and Unicode flag from Parse.
    for (const int slot : t.slots) {
        if (slot == 0)
            continue;
        const QStringView value = values[size_t(slot - 1)];
        units += value.size();
        unicode = unicode || Beyond(value);
    }
    return CountSmsUnits(units, unicode);
}

} // namespace

QString PersonalizeText(const QString& message, const QString& phone, const QString& personal) {
    return Fill(Parse(message), phone, personal);
}

TPersonalizer::TPersonalizer(const QString& message)
    : m_template(std::make_unique<TMessageTemplate>(Parse(message))) {}

TPersonalizer::~TPersonalizer() = default;

QString TPersonalizer::Text(const QString& phone, const QString& personal) const {
    return Fill(*m_template, phone, personal);
}

bool TPersonalizer::Personal() const {
    return m_template->highest > 0;
}

bool LongerCount(const TSmsCount& a, const TSmsCount& b) {
    // Ranked by overflow, then parts, then fewer characters left: 2 parts with 10 left rank above
    // 2 parts with 40 left.
    if (a.overflow != b.overflow)
        return a.overflow;
    if (a.parts != b.parts)
        return a.parts > b.parts;
    return a.left < b.left;
}

TMessagePreview BuildMessagePreview(const QString& message, const QStringList& phones,
                                    const QStringList& personal) {
    TMessagePreview preview;
    preview.recipients = phones.size();
    const TMessageTemplate t = Parse(message);
    // Values are filled in only when the send carries personal values and the message has a
    // placeholder; otherwise every text is the message itself.
    const bool personalized = !personal.isEmpty() && t.highest > 0;
    const qsizetype shown = std::min<qsizetype>(phones.size(), TMessagePreview::kShown);
    for (qsizetype i = 0; i < shown; ++i) {
        preview.phones.append(phones.at(i));
        preview.texts.append(personalized ? Fill(t, phones.at(i), personal.value(i)) : message);
        preview.counts.append(CalcSmsParts(preview.texts.last()));
    }
    preview.longest = CalcSmsParts(message);
    if (!personalized) {
        // Without personalization every recipient gets the same text, so the first recipient
        // stands for the longest.
        preview.longestAt = phones.isEmpty() ? -1 : 0;
        return preview;
    }
    for (qsizetype i = 0; i < phones.size(); ++i) {
        const TSmsCount count = Count(t, phones.at(i), personal.value(i));
        // For the first recipient longestAt is still -1, so its count replaces the message's own
        // count unconditionally; later recipients replace it only when LongerCount ranks them
        // higher.
        if (preview.longestAt < 0 || LongerCount(count, preview.longest)) {
            preview.longest = count;
            preview.longestAt = i;
        }
    }
    return preview;
}
