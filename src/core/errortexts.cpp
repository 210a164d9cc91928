#include "core/errortexts.h"

#include "core/veluralng.h"

#include <QObject>
#include <QVariant>

namespace {

const char* const kCodeProperty = "veluraErrorCode";

QString FillCode(QString pattern, int code) {
    // Only "%d" is a placeholder; a service text with another "%" is shown as
    // it is.
    return pattern.replace(QStringLiteral("%d"), QString::number(code));
}

// The program's own codes: the request engine's, the key request's, the
// decoders' and the local files'. Where the service refused a request with an
// unreadable code or none, its own message comes first and the text stands in
// when it sent none; a file error's own message (which file, why) likewise.
struct TOwnText {
    int code;
    const char* text;
    bool serviceFirst = false;
};

constexpr char kNoCode[] = "The service refused the request and gave no reason.";
constexpr char kBadCode[] = "The service refused the request with a code the program cannot read.";

constexpr TOwnText kOwnTexts[] = {
    // Request engine.
    {-401, "The service could not be reached or did not answer properly. Please try again later."},
    {-402, "The request was not sent: one of its inputs was refused."},
    {-403, "The program could not open a connection."},
    {-405, "The request is too large for the service. Send it in smaller parts."},
    {500, "The service had an internal error. Please try again later."},
    {599, "No connection to the service. Check the Internet connection."},
    // Key request: its own failure and the members site's statuses.
    {-404, "The service answered without the account's keys. Please try again later."},
    {1, "The service did not understand the request for the account's keys."},
    {2, "The service could not read the request for the account's keys."},
    {3, "Wrong login or password."},
    // Decoders, band by band.
    {-406, "The balance answer holds no result."},
    {-407, "The balance answer is incomplete."},
    {-408, "The balance answer could not be read."},
    {-409, "The service sent an empty balance answer."},
    {-410, kNoCode, true},
    {-411, kBadCode, true},
    {-412, "The balance answer could not be used."},
    {-413, "There are no address books on the service."},
    {-414, "The service sent an empty answer about the address books."},
    {-415, kBadCode, true},
    {-416, kNoCode, true},
    {-417, "The address book answer holds no result."},
    {-418, "The address book answer could not be read."},
    {-420, "The address book answer has no list."},
    {-421, "The address book holds no phones."},
    {-422, "The service sent an empty answer about the phones."},
    {-424, kBadCode, true},
    {-425, kNoCode, true},
    {-426, "The phone list answer holds no result."},
    {-427, "The phone list answer could not be read."},
    {-428, "The phone list answer has no list."},
    {-429, "The answer to the new campaign could not be used."},
    {-430, "The service sent an empty answer to the new campaign."},
    {-431, kBadCode, true},
    {-432, kNoCode, true},
    {-433, "The answer to the new campaign has no id or price."},
    {-434, "The answer to the new campaign holds no result."},
    {-435, "The answer to the new campaign could not be read."},
    {-436, "The price answer could not be used."},
    {-437, "The service sent an empty price answer."},
    {-438, kBadCode, true},
    {-439, kNoCode, true},
    {-440, "The price answer has no price."},
    {-441, "The price answer holds no result."},
    {-442, "The price answer could not be read."},
    {-443, "The answer to the sending could not be used."},
    {-445, "The service sent an empty answer to the sending."},
    {-446, kBadCode, true},
    {-447, kNoCode, true},
    {-448, "The answer to the sending has no id."},
    {-449, "The answer to the sending holds no result."},
    {-450, "The answer to the sending could not be read."},
    {-451, "The delivery report could not be used."},
    {-452, "The service sent an empty delivery report."},
    {-454, kBadCode, true},
    {-455, kNoCode, true},
    {-456, "The delivery report is incomplete."},
    {-457, "The delivery report holds no result."},
    {-458, "The delivery report could not be read."},
    {-460, "The answer about the change could not be used."},
    {-461, "The service sent an empty answer."},
    {-462, kBadCode, true},
    {-463, kNoCode, true},
    {-464, "The answer does not tell whether the change was made."},
    {-465, "The answer holds no result."},
    {-466, "The answer could not be read."},
    {-467, "The answer about the new entry could not be used."},
    {-468, "The service sent an empty answer."},
    {-469, kBadCode, true},
    {-470, kNoCode, true},
    {-471, "The answer has no id for the new entry."},
    {-472, "The answer holds no result."},
    {-473, "The answer could not be read."},
    {-474, "The answer could not be used."},
    {-475, "The service sent an empty answer."},
    {-477, kBadCode, true},
    {-478, kNoCode, true},
    {-479, "The answer holds no list."},
    {-480, "The answer holds no result."},
    {-481, "The answer could not be read."},
    // Local files.
    {-490, "A file on this computer could not be read or written.", true},
};

const TOwnText* OwnText(int code) {
    for (const TOwnText& own : kOwnTexts) {
        if (own.code == code)
            return &own;
    }
    return nullptr;
}

// The language's text of a code, else the built-in one; a service code falls
// back to the service's message, and a code nothing names to a plain notice.
// The program's own text never replaces a message the service sent with a code
// that happens to be one of the program's (the key request's 3, say).
QString CodeText(int code, const QString& serviceText) {
    const TOwnText* own = OwnText(code);
    if (own && (own->serviceFirst || code > 0) && !serviceText.isEmpty())
        return serviceText;
    const QString text = LangString(QStringLiteral("ErrorCodes"), QString::number(code),
                                    own ? QString::fromLatin1(own->text) : serviceText);
    if (!text.isEmpty())
        return text;
    return LangString(QStringLiteral("messages"), QStringLiteral("UnknownError"),
                      QStringLiteral("The service reported error %d."));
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

// Codes whose topic their magnitude does not tell: the shared texts, the key
// request and the local files (a service code 490 is not a file error).
constexpr TTopicBand kExactTopics[] = {
    {-1, -1, "sms_error.html#3"},
    {-2, -2, "sms_error.html#3"},
    {-3, -3, "error_balance.html"},
    {-4, -4, "sms_code.html"},
    {1, 3, "sms_error.html#3"},
    {-404, -404, "sms_error.html#3"},
    {500, 500, "sms_error.html#1"},
    {599, 599, "sms_error.html#1"},
    {kFileErrorCode, kFileErrorCode, "sms_error.html#14"},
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
    return FillCode(CodeText(code, serviceText), code);
}

QString FailureText(int code, const QString& serviceText) {
    if (code != 0)
        return GetErrorText(code, serviceText);
    return serviceText.isEmpty() ? GetErrorText(kRefusedNoCode, {}) : serviceText;
}

QString FormatListError(int code, const QString& serviceText) {
    const QString prefix = LangString(QStringLiteral("messages"), QStringLiteral("PhoneBookError"),
                                      QStringLiteral("Error:%d"));
    return FillCode(prefix, code) + u' ' + GetErrorText(code, serviceText);
}

QString ErrorHelpTopic(int code) {
    for (const TTopicBand& exact : kExactTopics) {
        if (code >= exact.from && code <= exact.to)
            return QString::fromLatin1(exact.topic);
    }
    const qint64 magnitude = Magnitude(code);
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
    return label ? label->property(kCodeProperty).toInt() : 0;
}
