#include "service/api3_key.h"

#include "service/apikeys.h"
#include "service/formencoding.h"
#include "service/md5.h"

#include <algorithm>
#include <memory>
#include <vector>

TAPI3Param PhonesParam(const TTextList& phones, const TTextList& values) {
    return {QStringLiteral("phones"),
            {},
            TAPI3Param::Sent,
            [phones, values](const TValueSink& sink, TValueForm form) {
                return WritePhonesJSON(phones, values, sink, form);
            }};
}

namespace {

// The signature over a written value: the values before it are hashed when
// it starts, it is hashed piece by piece on its way into the body, and the
// values after it when the body is done.
// Once taken, the sum is kept: a body sent as it is made writes the value a
// second time, which changes nothing signed.
struct TStreamedSum {
    QByteArray before;
    QByteArray after;
    TMd5 hash;
    QString taken;
};

} // namespace

TFormLines SignedLines(const QString& action, const TApiKeys& keys, QList<TAPI3Param> list) {
    // A TAB of a value's own would go out as a line break (the engine's TABs stand
    // for the line breaks of a message text) while the signature covers the TAB,
    // and the service would refuse the request. It is sent and signed as a blank.
    // A written value is JSON, which has no bare TABs.
    // A message text goes out and is signed with its line breaks as CR LF, the
    // form the service bills (each break two characters) and the counters show.
    for (TAPI3Param& param : list) {
        if (param.kind == TAPI3Param::Key) {
            param.kind = TAPI3Param::Sent;
            param.value = keys.publicKey;
        }
        if (param.value.contains(u'\t'))
            param.value.replace(u'\t', u' ');
        if (param.name == QLatin1String("text"))
            param.value = MessageWireText(param.value);
    }

    const QString version = kApiVersion;
    const TAPI3Param actionParam{QStringLiteral("action"), action};
    const TAPI3Param versionParam{QStringLiteral("version"), version};
    std::vector<const TAPI3Param*> signedValues{&actionParam, &versionParam};
    for (const TAPI3Param& param : list)
        if (param.kind != TAPI3Param::Sum)
            signedValues.push_back(&param);
    // Names are ASCII: UTF-16 order is byte order.
    std::stable_sort(signedValues.begin(), signedValues.end(),
                     [](const auto* a, const auto* b) { return a->name < b->name; });
    // A written value (a million phones) is written once: into the body, and
    // into the signature on the way.
    auto sum = std::make_shared<TStreamedSum>();
    const TAPI3Param* written = nullptr;
    for (const TAPI3Param* param : signedValues) {
        if (param->writer) {
            Q_ASSERT(!written);
            written = param;
        } else {
            (written ? sum->after : sum->before) += param->value.toUtf8();
        }
    }
    sum->after += keys.privateKey.toUtf8();

    TFormLines lines;
    lines.reserve(list.size());
    for (const TAPI3Param& param : list) {
        switch (param.kind) {
        case TAPI3Param::Sum:
            if (written) {
                constexpr qsizetype kMd5HexDigits = 32;
                lines.append(
                    {QStringLiteral("sum"), {}, {}, {kMd5HexDigits, [sum] {
                                                         if (sum->taken.isEmpty()) {
                                                             sum->hash.Add(sum->after);
                                                             sum->taken = QString::fromLatin1(
                                                                 sum->hash.HexResult());
                                                         }
                                                         return sum->taken;
                                                     }}});
            } else {
                sum->hash.Add(sum->before + sum->after);
                lines.append({QStringLiteral("sum"), QString::fromLatin1(sum->hash.HexResult())});
            }
            break;
        case TAPI3Param::SignedOnly:
            break;
        case TAPI3Param::SentIfNotEmpty:
        case TAPI3Param::Key:
        case TAPI3Param::Sent:
            if (param.kind == TAPI3Param::SentIfNotEmpty && param.value.isEmpty() && !param.writer)
                break;
            if (param.writer)
                lines.append(
                    {param.name,
                     {},
                     [sum, writer = param.writer](const TValueSink& sink, TValueForm form) {
                         // The encoded run comes after the signed one.
                         if (form == TValueForm::Encoded || !sum->taken.isEmpty())
                             return writer(sink, form);
                         sum->hash = TMd5();
                         sum->hash.Add(sum->before);
                         return writer(
                             [&](QByteArrayView piece) {
                                 sum->hash.Add(piece);
                                 return sink(piece);
                             },
                             form);
                     }});
            else if (param.name == QLatin1String("text"))
                lines.append(
                    {param.name,
                     QString(param.value).replace(QStringLiteral("\r\n"), QStringLiteral("\t"))});
            else
                lines.append({param.name, param.value});
        }
    }
    return lines;
}

void PostActionForm(const TActionForm& form, const TApiKeys& keys, QObject* context,
                    std::function<void(const QByteArray& answer)> done) {
    // A written value is a list of recipients.
    const bool listBody = std::any_of(form.params.cbegin(), form.params.cend(),
                                      [](const TAPI3Param& param) { return bool(param.writer); });
    PostAction(
        form.name, [form, keys] { return SignedLines(form.name, keys, form.params); },
        form.listAnswer, listBody, context, std::move(done));
}
