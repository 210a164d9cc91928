// The session's streamed send, apart from the rest: it brings Qt Network, which
// only the command line links.
#include "service/session.h"

#include "service/baseapi3.h"
#include "service/streampost.h"

void TServiceSession::SendStreamed(QObject* context, const TActionForm& form,
                                   std::function<void(const TResult<QByteArray>&)> done) const {
    // A refused form reports kStartRefused without fetching keys.
    if (form.refused) {
        HandBack(context, [done = std::move(done)] { done(NotSent<QByteArray>(kStartRefused)); });
        return;
    }
    QPointer<QObject> alive(context);
    // The session's password is used as it is, with no wait for the keyring, unlike the windowed
    // Post.
    FetchKeys(m_login, m_password, false, context,
              [alive, form, done = std::move(done)](const TKeysResult& keys) {
                  if (!keys.ok)
                      return done(NotSent<QByteArray>(keys.status));
                  // The signed lines plus the user-app line make up the body, and PostFormStreamed
                  // blocks this thread until the answer is in.
                  TFormLines lines = SignedLines(form.name, keys.keys, form.params);
                  lines.append(UserAppLine());
                  const TPostResult result = PostFormStreamed(ActionUrl(form.name), lines,
                                                              ActionPostOptions(form.listAnswer));
                  // The post runs even when context has gone; only the delivery of done depends on
                  // it. Without an answer, the failure text is handed back as the bytes, and the
                  // result still counts as sent.
                  if (alive)
                      done({true,
                            result.answered ? result.bytes : result.text.toUtf8(),
                            0,
                            {},
                            false,
                            false});
              });
}
