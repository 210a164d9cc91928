#include "api3_key.h"

#include "formencoding.h"

#include <QCryptographicHash>

#include <algorithm>
#include <vector>

TAPI3Key::TAPI3Key(const QString& strPublicKey, const QString& strPrivateKey)
    : m_strPublicKey(strPublicKey), m_strPrivateKey(strPrivateKey) {}

TAPI3Param TAPI3Key::PhonesParam(const QStringList& phones, const QStringList& values) {
    return {QStringLiteral("phones"),
            {},
            TAPI3Param::Sent,
            [phones, values](const TValueSink& sink) { WritePhonesJSON(phones, values, sink); }};
}

TFormLines TAPI3Key::Lines(std::initializer_list<TAPI3Param> params) const {
    QList<TAPI3Param> list(params);
    // A TAB of a value's own would go out as a line break (the engine's TABs stand
    // for the line breaks of a message text) while the signature covers the TAB,
    // and the service would refuse the request. It is sent and signed as a blank.
    // A written value is JSON, which has no bare TABs.
    // A message text goes out and is signed with its line breaks as CR LF, the
    // form the service bills (each break two characters) and the counters show.
    for (TAPI3Param& param : list) {
        if (param.value.contains(u'\t'))
            param.value.replace(u'\t', u' ');
        if (param.name == QLatin1String("text"))
            param.value = MessageWireText(param.value);
    }

    const QString action = GetActionName();
    const QString version = GetApiVersion();
    const TAPI3Param actionParam{QStringLiteral("action"), action};
    const TAPI3Param versionParam{QStringLiteral("version"), version};
    std::vector<const TAPI3Param*> signedValues{&actionParam, &versionParam};
    for (const TAPI3Param& param : list)
        if (param.kind != TAPI3Param::Sum)
            signedValues.push_back(&param);
    // Names are ASCII: UTF-16 order is byte order.
    std::stable_sort(signedValues.begin(), signedValues.end(),
                     [](const auto* a, const auto* b) { return a->name < b->name; });
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const TAPI3Param* param : signedValues) {
        if (param->writer)
            param->writer([&hash](QStringView piece) { hash.addData(piece.toUtf8()); });
        else
            hash.addData(param->value.toUtf8());
    }
    hash.addData(GetPrivateKey().toUtf8());
    const QString sum = QString::fromLatin1(hash.result().toHex());

    TFormLines lines;
    lines.reserve(list.size());
    for (const TAPI3Param& param : list) {
        switch (param.kind) {
        case TAPI3Param::Sum:
            lines.append({QStringLiteral("sum"), sum, {}});
            break;
        case TAPI3Param::SignedOnly:
            break;
        case TAPI3Param::SentIfNotEmpty:
        case TAPI3Param::Sent:
            if (param.kind == TAPI3Param::SentIfNotEmpty && param.value.isEmpty() && !param.writer)
                break;
            if (param.name == QLatin1String("text"))
                lines.append(
                    {param.name,
                     QString(param.value).replace(QStringLiteral("\r\n"), QStringLiteral("\t")),
                     {}});
            else
                lines.append({param.name, param.value, param.writer});
        }
    }
    return lines;
}

bool StartRequest(TAPI3Key* request, QObject* context, TRequestHandler handler, int& code) {
    request->Start(context, std::move(handler));
    code = 0;
    return true;
}

bool StartRequest(TAPI3Key* request, QObject* context, TBytesHandler handler, int& code) {
    request->Start(context, std::move(handler));
    code = 0;
    return true;
}

bool RefuseStart(int& code) {
    code = kStartRefused;
    return false;
}
