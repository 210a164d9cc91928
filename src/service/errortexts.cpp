/*
 * Turns numeric error codes into what the program shows: a display kind, a localized message, and
 * a help topic. Codes -1 to -4 share fixed message texts. Any other code looks up a text keyed by
 * its number, with the service's own text passed along. Every "%d" in the result is replaced by
 * the code. Help topics are found by the code's absolute value in a table of bands. A code can be
 * stored on a label as a dynamic property and read back later.
 */
#include "errortexts.h"

#include "veluralng.h"

#include <QObject>
#include <QVariant>

namespace {

// The dynamic property name that AttachErrorCode writes and AttachedErrorCode reads.
const char* const kCodeProperty = "veluraErrorCode";

QString FillCode(QString pattern, int code) {
    // Only "%d" is a placeholder; a service text with another "%" is shown as
    // it is.
    return pattern.replace(QStringLiteral("%d"), QString::number(code));
}

QString CodeText(int code, const QString& serviceText) {
    return LangString(QStringLiteral("ErrorCodes"), QString::number(code), serviceText);
}

// Wide enough for the most negative code a service text can carry.
qint64 Magnitude(int code) {
    return qAbs(qint64(code));
}

struct TTopicBand {
    int from;
    int to;
    const char* topic;
};

// By absolute code. The program's own bands (401-482) follow its decoders:
// each decoder's codes fall into one topic.
constexpr TTopicBand kTopics[] = {
    {101, 107, "error_balance.html"},   {113, 113, "error_balance.html"},
    {108, 112, "sms_code.html"},        {114, 117, "sms_code.html"},
    {201, 210, "api_sms_error.html#1"}, {211, 232, "api_sms_error.html#2"},
    {233, 244, "api_sms_error.html#4"}, {245, 258, "api_sms_error.html#5"},
    {259, 267, "api_sms_error.html#6"}, {300, 306, "api_sms_error.html#7"},
    {330, 332, "api_sms_error.html#7"}, {340, 341, "api_sms_error.html#7"},
    {350, 350, "api_sms_error.html#7"}, {360, 360, "api_sms_error.html#7"},
    {370, 373, "api_sms_error.html#8"}, {310, 311, "api_sms_error.html#9"},
    {320, 322, "api_sms_error.html#9"}, {401, 405, "sms_error.html#1"},
    {406, 412, "sms_error.html#2"},     {413, 420, "sms_error.html#4"},
    {421, 428, "sms_error.html#5"},     {429, 435, "sms_error.html#6"},
    {436, 442, "sms_error.html#7"},     {443, 450, "sms_error.html#8"},
    {451, 458, "sms_error.html#9"},     {459, 459, "sms_error.html#10"},
    {474, 481, "sms_error.html#10"},    {460, 466, "sms_error.html#11"},
    {467, 473, "sms_error.html#12"},    {482, 482, "sms_error.html#13"},
};

} // namespace

TErrorDisplay ErrorDisplayFor(int code) {
    if (code == 0)
        return TErrorDisplay::Success;
    return code == kNothingToReport ? TErrorDisplay::Unchanged : TErrorDisplay::Error;
}

QString GetErrorText(int code, const QString& serviceText) {
    struct Shared {
        int code;
        const char* key;
        const char* text;
    };
    // These four codes take their text from the "messages" section by key and ignore serviceText.
    // For example, -3 looks up "noe", with "Not enough money to send SMS." as its given text.
    static constexpr Shared kShared[] = {{-1, "wrlp", "Wrong login/password."},
                                         {-2, "se", "Server error."},
                                         {-3, "noe", "Not enough money to send SMS."},
                                         {-4, "noph", "Not correct recipient phone number."}};
    if (code == 0)
        return {};
    for (const Shared& shared : kShared) {
        if (shared.code == code)
            return FillCode(LangString(QStringLiteral("messages"), QString::fromLatin1(shared.key),
                                       QString::fromLatin1(shared.text)),
                            code);
    }
    // For any other code, the lookup key is its decimal text, so -215 is looked up as "-215".
    return FillCode(CodeText(code, serviceText), code);
}

QString FormatListError(int code, const QString& serviceText) {
    const QString prefix = LangString(QStringLiteral("messages"), QStringLiteral("PhoneBookError"),
                                      QStringLiteral("Error:%d"));
    // The code is filled in after joining, so a "%d" in either part gets it. For example, 402
    // becomes "Error:402 " followed by the code's text.
    return FillCode(prefix + u' ' + CodeText(code, serviceText), code);
}

QString ErrorHelpTopic(int code) {
    const qint64 magnitude = Magnitude(code);
    // No two bands overlap, so their order does not matter. For example, -215 has magnitude 215
    // and gives "api_sms_error.html#2". A code in a gap, such as 307 or 0, gives an empty topic.
    for (const TTopicBand& band : kTopics) {
        if (magnitude >= band.from && magnitude <= band.to)
            return QString::fromLatin1(band.topic);
    }
    return {};
}

void AttachErrorCode(QObject* label, int code) {
    label->setProperty(kCodeProperty, code);
}

int AttachedErrorCode(const QObject* label) {
    // A null label, or one never given a code, reads as 0, which ErrorDisplayFor maps to Success.
    return label ? label->property(kCodeProperty).toInt() : 0;
}
