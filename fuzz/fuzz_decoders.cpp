// The service answer decoders: the first byte picks the decoder, the rest is the answer
// as the request engine hands it over (UTF-8 text, and the bytes as they came for the
// decoders that read them). One choice reads the bytes with the JSON reader under all
// decoders and checks that what it writes back reads again to the same text.

#include "answerjson.h"
#include "decoders.h"
#include "fuzzsupport.h"
#include "sendtypes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Visits every value, as a decoder might, so each accessor meets every shape.
void Walk(const TAnswerJson::TValue& value, int depth) {
    (void)value.Text();
    (void)value.Json();
    (void)value.IsTrue();
    (void)value.Member(QLatin1StringView("result"));
    (void)value.At(value.Size());
    if (depth > 64)
        return;
    value.ForEachElement([&](const TAnswerJson::TValue& v) { Walk(v, depth + 1); });
    value.ForEachMember([&](const QString&, const TAnswerJson::TValue& v) { Walk(v, depth + 1); });
    TAnswerJson::TCursor cursor(value);
    while (!cursor.Next().IsUndefined()) {
    }
}

void CheckJsonRoundTrip(const QByteArray& bytes) {
    TAnswerJson doc;
    if (!doc.Parse(bytes))
        return;
    Walk(doc.Root(), 0);
    const QString written = doc.Root().Json();
    TAnswerJson again;
    if (!again.Parse(written.toUtf8()) || again.Root().Json() != written) {
        std::fprintf(stderr, "JSON written back does not read again: %s\n",
                     qPrintable(written.left(200)));
        std::abort();
    }
}

// A decoded answer that a view would take for a sum of money must hold one.
void RequireAmount(bool ok, const QString& amount, bool mayBeNegative, const char* decoder) {
    const std::optional<double> value = ServiceNumber(amount);
    if (ok && (!value || (!mayBeNegative && *value < 0))) {
        std::fprintf(stderr, "%s: success with the amount \"%s\"\n", decoder, qPrintable(amount));
        std::abort();
    }
}

// Each decoder with fresh outputs; besides the sanitizers, the amounts of a
// success are checked.
const std::function<void(const QString&, const QByteArray&)> kDecoders[] = {
    [](const QString& a, const QByteArray&) {
        QString b, c;
        RequireAmount(ParseBalance(a, b, c).ok, b, true, "balance");
    },
    [](const QString& a, const QByteArray&) {
        QString b, c;
        RequireAmount(ParsePriceByCountry(a, b, c).ok, b, false, "price by country");
    },
    [](const QString& a, const QByteArray&) {
        TSendTypeList list;
        (void)ParseSendTypes(a, list);
        // A send option saved by an earlier run is outside input too.
        list.SetSelectedTypes(a);
        (void)list.GetSelectedSendType();
    },
    [](const QString& a, const QByteArray&) { (void)ParseCampaignPrice(a); },
    [](const QString& a, const QByteArray&) {
        // Two parts of one mailing, as the price dialog adds them up.
        TOperatorsList list;
        (void)ParseCampaignPriceExt(a, list);
        (void)ParseCampaignPriceExt(a, list);
        bool sane = std::isfinite(list.Price) && list.Price >= 0 && list.SmsCount >= 0;
        for (qsizetype i = 0; i < list.Count(); ++i)
            sane = sane && std::isfinite(list.GetItem(i).Amount) && list.GetItem(i).Amount >= 0;
        if (!sane) {
            std::fprintf(stderr, "price check: totals %g, %lld\n", list.Price,
                         static_cast<long long>(list.SmsCount));
            std::abort();
        }
    },
    [](const QString& a, const QByteArray&) { (void)ParseSendSmsGroup(a); },
    [](const QString& a, const QByteArray&) { (void)ParseCreateCampaign(a); },
    [](const QString& a, const QByteArray&) {
        QStringList books;
        (void)ParseAddressBookList(a, books, false);
        (void)ParseAddressBookList(a, books, true);
    },
    [](const QString& a, const QByteArray&) {
        TPhoneBookList books;
        (void)ParseAddressBooks(a, books);
    },
    [](const QString& a, const QByteArray& bytes) {
        QStringList lines;
        QList<qint64> ids;
        (void)ParsePhoneList(a, lines, ids, false);
        (void)ParsePhoneList(a, lines, ids, true);
        TPhoneList rows;
        (void)ParsePhoneList(bytes, rows);
    },
    [](const QString& a, const QByteArray&) { (void)ParseAddressBookID(a); },
    [](const QString& a, const QByteArray&) { (void)ParsePhoneID(a); },
    [](const QString& a, const QByteArray&) { (void)ParseSuccessful(a); },
    [](const QString& a, const QByteArray&) { (void)ParseDeleteCampaign(a); },
    [](const QString& a, const QByteArray&) { (void)ParseDelException(a); },
    [](const QString& a, const QByteArray&) { (void)ParseAddException(a); },
    [](const QString& a, const QByteArray&) {
        TLstExceptions list;
        (void)ParseExceptionList(a, list);
    },
    [](const QString& a, const QByteArray&) {
        TLstStatistics list;
        int total = 0;
        (void)ParseCampaignList(a, list, total);
    },
    [](const QString& a, const QByteArray& bytes) {
        // The text and the byte form of one answer must decode alike.
        TLstStatistics2 fromText;
        TLstStatistics2 fromBytes;
        const TAnswer text = ParseDeliveryStats(a, fromText);
        const TAnswer read = ParseDeliveryStats(bytes, fromBytes);
        if (a.toUtf8() != bytes)
            return;
        bool same = text.ok == read.ok && text.code == read.code && text.text == read.text;
        for (const auto column : TLstStatistics2::Columns())
            same = same && fromText.*column == fromBytes.*column;
        if (!same) {
            std::fprintf(stderr, "delivery stats: text %d %d, bytes %d %d\n", text.ok, text.code,
                         read.ok, read.code);
            std::abort();
        }
    },
    [](const QString& a, const QByteArray&) {
        TLstTaskInfo list;
        (void)ParseTaskInfo(a, list);
    },
    [](const QString& a, const QByteArray&) { (void)ParseTimeZone(a); },
    [](const QString& a, const QByteArray&) {
        TLstTimeZone zones;
        (void)ParseTimeZoneList(a, zones);
    },
    [](const QString& a, const QByteArray&) {
        (void)ServiceTimeToLocal(a, 180);
        (void)ServiceTimeToLocal(a, -720);
        (void)ServiceNumber(a);
        (void)CampaignStatusText(a);
        (void)DeliveryStatusText(a);
    },
};
constexpr std::size_t kDecoderCount = std::size(kDecoders);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t pick = data[0] % (kDecoderCount + 1);
    if (pick == kDecoderCount)
        CheckJsonRoundTrip(FuzzBytes(data + 1, size - 1));
    else
        kDecoders[pick](FuzzText(data + 1, size - 1), FuzzBytes(data + 1, size - 1));
    return 0;
}
