#include "baseapi3.h"

#include "endpoints.h"
#include "formencoding.h"
#include "startup.h"

#include <QThreadPool>

TThreadBaseAPI3::TThreadBaseAPI3() = default;

void TThreadBaseAPI3::Start(QObject* context, TRequestHandler handler) {
    m_context = context;
    FOnTerminate = std::move(handler);
    m_strUserApp = QStringLiteral("Velura SMS ") + AppVersion;
    m_url = ServiceUrl(QStringLiteral("/sms/") + m_strVersion + u'/' + GetActionName());
    m_options = PostOptionsFromSettings();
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
    PostForm(m_url, body, m_options, [this](const TPostResult& result) { Finish(result.text); });
}

void TThreadBaseAPI3::Finish(const QString& result) {
    m_strResult = result;
    if (m_context && FOnTerminate)
        FOnTerminate(m_strResult);
    deleteLater();
}
