#include "service/session.h"

void TServiceSession::Post(QObject* context, const TActionForm& form,
                           std::function<void(const QByteArray& answer)> answered,
                           std::function<void(int code)> notSent) const {
    if (form.refused) {
        HandBack(context, [notSent = std::move(notSent)] { notSent(kStartRefused); });
        return;
    }
    QPointer<QObject> alive(context);
    FetchKeys(m_login, m_password, false, context,
              [alive, form, answered = std::move(answered),
               notSent = std::move(notSent)](const TKeysResult& keys) {
                  if (!keys.ok)
                      return notSent(keys.status);
                  PostActionForm(form, keys.keys, alive, answered);
              });
}

void TServiceSession::Send(QObject* context, const TActionForm& form,
                           std::function<void(const TResult<QByteArray>&)> done) const {
    Post(
        context, form,
        [done](const QByteArray& answer) {
            done({true, answer, 0, {}, false, false});
        },
        [done](int code) { done(NotSent<QByteArray>(code)); });
}

void TServiceSession::RefreshKeys(QObject* context, std::function<void(int status)> done) const {
    FetchKeys(
        m_login, m_password, true, context,
        [done = std::move(done)](const TKeysResult& keys) { done(keys.ok ? 0 : keys.status); });
}
