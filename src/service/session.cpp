/*
 * Sends each of a session's requests through WithPassword, which takes the session's own password,
 * or, for a session that follows the settings' login, the settings' password once the keyring read
 * is done. Post then fetches the keys for that login and password and posts the signed form. Send
 * builds on Post; RefreshKeys and LoginLink use WithPassword directly. A form marked refused
 * reaches neither the keys nor the network and reports kStartRefused.
 */
#include "service/session.h"

#include "core/settings.h"
#include "service/loginlink.h"

namespace {

// The session takes the settings' password (see session.h).
bool FollowsSettings(const QString& login, const QString& password) {
    // An empty login never follows the settings, and neither does a session with a password of its
    // own.
    return password.isEmpty() && !login.isEmpty() && login == Settings().sName;
}

} // namespace

bool TServiceSession::HasAccount() const {
    if (!FollowsSettings(m_login, m_password))
        return !m_login.isEmpty() && !m_password.isEmpty();
    const TSettings& s = Settings();
    // A password still kept in the keyring counts even before it has been read.
    return !s.sPassword.isEmpty() || s.PasswordInKeyring();
}

void TServiceSession::WithPassword(QObject* context,
                                   std::function<void(const QString& password)> use) const {
    if (!FollowsSettings(m_login, m_password))
        return use(m_password);
    Settings().ReadKeyringPassword(context, [login = m_login, use = std::move(use)] {
        // Another account chosen meanwhile does not lend this one its password.
        const TSettings& s = Settings();
        // The login captured when the read began is checked again when it ends; if the settings
        // now name another account, use gets an empty password.
        use(login == s.sName ? s.sPassword : QString());
    });
}

void TServiceSession::LoginLink(QObject* context, const QString& target,
                                std::function<void(const QString& url)> done) const {
    WithPassword(context,
                 [login = m_login, target, done = std::move(done)](const QString& password) {
                     done(GetAutoLoginURL(login, password, target));
                 });
}

void TServiceSession::Post(QObject* context, const TActionForm& form,
                           std::function<void(const QByteArray& answer)> answered,
                           std::function<void(int code)> notSent) const {
    if (form.refused) {
        // The refusal is handed back through HandBack rather than called inside Post.
        HandBack(context, [notSent = std::move(notSent)] { notSent(kStartRefused); });
        return;
    }
    // The later stages get this guard, so they can tell whether context was destroyed while the
    // keys were being fetched.
    QPointer<QObject> alive(context);
    WithPassword(context, [login = m_login, alive, form, answered = std::move(answered),
                           notSent = std::move(notSent)](const QString& password) {
        FetchKeys(login, password, false, alive,
                  [alive, form, answered, notSent](const TKeysResult& keys) {
                      // On a key failure only notSent runs, with the key status as its code;
                      // answered is never called.
                      if (!keys.ok)
                          return notSent(keys.status);
                      PostActionForm(form, keys.keys, alive, answered);
                  });
    });
}

void TServiceSession::Send(QObject* context, const TActionForm& form,
                           std::function<void(const TResult<QByteArray>&)> done) const {
    Post(
        context, form,
        [done](const QByteArray& answer) {
            // Every answer that comes back counts as sent, with code 0.
            done({true, answer, 0, {}, false, false});
        },
        [done](int code) { done(NotSent<QByteArray>(code)); });
}

void TServiceSession::RefreshKeys(QObject* context, std::function<void(int status)> done) const {
    WithPassword(
        context, [login = m_login, context, done = std::move(done)](const QString& password) {
            // The true asks the members site again, where Post passes false.
            FetchKeys(login, password, true, context,
                      [done](const TKeysResult& keys) { done(keys.ok ? 0 : keys.status); });
        });
}
