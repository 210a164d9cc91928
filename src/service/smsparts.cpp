/*
 * Counts SMS parts: CalcSmsParts measures the text as it goes out and picks the Unicode charset
 * when any code unit is above 127, then CountSmsUnits applies that charset's part sizes.
 */
#include "service/smsparts.h"

#include "service/formencoding.h"

#include <algorithm>
#include <limits>

namespace {

struct TCharset {
    int single;   // one part holds
    int multi;    // each part of a longer message holds
    int maxChars; // longest text that can be sent
};
// At most 7 parts each: Latin allows 1071 characters, Unicode 469.
constexpr TCharset kLatin{160, 153, 7 * 153};
constexpr TCharset kUnicode{70, 67, 7 * 67};

} // namespace

TSmsCount CalcSmsParts(const QString& text) {
    const QString sent = MessageWireText(text);
    return CountSmsUnits(sent.size(), std::any_of(sent.cbegin(), sent.cend(),
                                                  [](QChar c) { return c.unicode() > 127; }));
}

TSmsCount CountSmsUnits(qsizetype units, bool unicode) {
    // The clamp keeps the part arithmetic within int for huge inputs.
    const int n = int(std::min<qsizetype>(units, std::numeric_limits<int>::max() / 2));
    if (n == 0)
        return {};
    const TCharset& set = unicode ? kUnicode : kLatin;
    TSmsCount count;
    if (n <= set.single) {
        count.parts = 1;
        count.left = set.single - n;
    } else {
        // For example, 161 Latin units give (161 + 152) / 153 = 2 parts, with 306 - 161 = 145
        // left.
        count.parts = (n + set.multi - 1) / set.multi;
        count.left = count.parts * set.multi - n;
    }
    // Parts are still reported on overflow: 1072 Latin units give 8 parts.
    count.overflow = n > set.maxChars;
    return count;
}
