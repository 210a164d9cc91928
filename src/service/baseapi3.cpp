#include "service/baseapi3.h"

#include "core/endpoints.h"
#include "core/startup.h"
#include "service/formencoding.h"

#include <QThreadPool>

#include <algorithm>

TThreadBaseAPI3::TThreadBaseAPI3() = default;

void TThreadBaseAPI3::Start(QObject* context, TBytesHandler handler) {
    m_onBytes = std::move(handler);
    Start(context, TRequestHandler());
}

void TThreadBaseAPI3::Start(QObject* context, TRequestHandler handler) {
    m_context = context;
    FOnTerminate = std::move(handler);
    m_strUserApp = QStringLiteral("Velura SMS ") + AppVersion;
    m_url = ServiceUrl(QStringLiteral("/sms/") + m_strVersion + u'/' + GetActionName());
    m_options = PostOptionsFromSettings();
    if (!IsListAnswer())
        m_options.maxAnswerBytes = std::min(m_options.maxAnswerBytes, kSmallAnswerBytes);
    m_options.keepBytes = bool(m_onBytes.handle);
    QThreadPool::globalInstance()->start([this] {
        QByteArray body = BuildBody();
        QMetaObject::invokeMethod(
            this, [this, body = std::move(body)] { Post(body); }, Qt::QueuedConnection);
    });
}

QByteArray TThreadBaseAPI3::BuildBody() const {
    TFormLines lines = GetParams();
    lines.append({QStringLiteral("userapp"), m_strUserApp, {}});
    return FormBody(lines);
}

void TThreadBaseAPI3::Post(const QByteArray& body) {
    PostForm(m_url, body, m_options, [this](const TPostResult& result) { Finish(result); });
}

void TThreadBaseAPI3::Finish(const TPostResult& result) {
    m_strResult = result.text;
    if (m_context && FOnTerminate)
        FOnTerminate(m_strResult);
    if (m_context && m_onBytes.handle)
        m_onBytes.handle(result.text.isEmpty() ? result.bytes : m_strResult.toUtf8());
    deleteLater();
}
