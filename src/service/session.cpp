#include "service/session.h"

#include "service/streampost.h"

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

void TServiceSession::SendStreamed(QObject* context, const TActionForm& form,
                                   std::function<void(const TResult<QByteArray>&)> done) const {
    if (form.refused) {
        HandBack(context, [done = std::move(done)] { done(NotSent<QByteArray>(kStartRefused)); });
        return;
    }
    QPointer<QObject> alive(context);
    FetchKeys(m_login, m_password, false, context,
              [alive, form, done = std::move(done)](const TKeysResult& keys) {
                  if (!keys.ok)
                      return done(NotSent<QByteArray>(keys.status));
                  TFormLines lines = SignedLines(form.name, keys.keys, form.params);
                  lines.append(UserAppLine());
                  const TPostResult result = PostFormStreamed(ActionUrl(form.name), lines,
                                                              ActionPostOptions(form.listAnswer));
                  if (alive)
                      done({true,
                            result.answered ? result.bytes : result.text.toUtf8(),
                            0,
                            {},
                            false,
                            false});
              });
}

void TServiceSession::RefreshKeys(QObject* context, std::function<void(int status)> done) const {
    FetchKeys(
        m_login, m_password, true, context,
        [done = std::move(done)](const TKeysResult& keys) { done(keys.ok ? 0 : keys.status); });
}
