#include "api3_key.h"

#include <QCryptographicHash>

#include <algorithm>
#include <vector>

TAPI3Key::TAPI3Key(const QString& strPublicKey, const QString& strPrivateKey)
    : m_strPublicKey(strPublicKey), m_strPrivateKey(strPrivateKey) {}

QStringList TAPI3Key::Lines(std::initializer_list<TAPI3Param> params) const {
    QList<TAPI3Param> list(params);
    // A TAB of a value's own would go out as a line break (the engine's TABs stand
    // for the line breaks of a message text) while the signature covers the TAB,
    // and the service would refuse the request. It is sent and signed as a blank.
    for (TAPI3Param& param : list)
        param.value.replace(u'\t', u' ');

    const QString action = GetActionName();
    const QString version = GetApiVersion();
    std::vector<std::pair<QStringView, const QString*>> signedValues{{u"action", &action},
                                                                     {u"version", &version}};
    for (const TAPI3Param& param : list)
        if (param.kind != TAPI3Param::Sum)
            signedValues.emplace_back(param.name, &param.value);
    // Names are ASCII: UTF-16 order is byte order.
    std::stable_sort(signedValues.begin(), signedValues.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const auto& entry : signedValues)
        hash.addData(entry.second->toUtf8());
    hash.addData(GetPrivateKey().toUtf8());
    const QString sum = QString::fromLatin1(hash.result().toHex());

    QStringList lines;
    lines.reserve(list.size());
    for (const TAPI3Param& param : list) {
        switch (param.kind) {
        case TAPI3Param::Sum:
            lines.append(QStringLiteral("sum=") + sum);
            break;
        case TAPI3Param::SignedOnly:
            break;
        case TAPI3Param::SentIfNotEmpty:
        case TAPI3Param::Sent:
            if (param.kind == TAPI3Param::SentIfNotEmpty && param.value.isEmpty())
                break;
            if (param.name == QLatin1String("text"))
                lines.append(
                    param.name + u'=' +
                    QString(param.value).replace(QStringLiteral("\r\n"), QStringLiteral("\t")));
            else
                lines.append(param.name + u'=' + param.value);
        }
    }
    return lines;
}

bool StartRequest(TAPI3Key* request, QObject* context, TRequestHandler handler, int& code) {
    request->Start(context, std::move(handler));
    code = 0;
    return true;
}

bool RefuseStart(int& code) {
    code = kStartRefused;
    return false;
}
