#pragma once

#include "core/handback.h"
#include "service/action.h"
#include "service/apikeys.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// The account's way to the service: its login, its keys and the request engine.
// A call takes an action with its typed inputs (actions/) and hands back a typed
// result; a call made before the keys are there waits, without blocking, behind
// the one key request for the account (apikeys.h), and a key failure comes back
// as the call's result with the key status as its code. Keys are cached per
// login, password and service address. UI thread.
//
// A session without a password of its own, for the settings' login, goes out
// with the settings' password: windows make sessions before a password kept in
// the keyring is read, so their calls wait, without blocking, for that read
// (TSettings::ReadKeyringPassword) and a password typed meanwhile wins.
class TServiceSession {
public:
    TServiceSession() = default;
    TServiceSession(const QString& login, const QString& password)
        : m_login(login), m_password(password) {}

    // The account later calls go out for; calls already made keep theirs.
    void SetAccount(const QString& login, const QString& password) {
        m_login = login;
        m_password = password;
    }
    const QString& Login() const { return m_login; }
    // A login with a password, or the settings' one held or still to be read.
    bool HasAccount() const;

    // Sends action; done gets the result on the UI thread while context lives,
    // never before Call has returned.
    template <class T>
    void Call(QObject* context, TServiceAction<T> action,
              std::function<void(const TResult<T>&)> done) const;

    // Sends form and hands back the answer's bytes as they came, or the engine's
    // failure number (formpost.h), for a caller that reads them its own way (the
    // command line prints them); fails only when nothing was sent.
    void Send(QObject* context, const TActionForm& form,
              std::function<void(const TResult<QByteArray>&)> done) const;

    // The same with the body written to the connection as it is made, on this
    // thread, which waits until the answer is in (PostFormStreamed): for the
    // command line, whose group sends run to hundreds of MB. Never from a window;
    // the password is taken as given (the command line has read the keyring).
    void SendStreamed(QObject* context, const TActionForm& form,
                      std::function<void(const TResult<QByteArray>&)> done) const;

    // Asks the members site for the keys again (the account just changed);
    // done gets 0 or the key status, on the UI thread while context lives.
    void RefreshKeys(QObject* context, std::function<void(int status)> done) const;

    // The members-site address that opens target logged in as this account
    // (loginlink.h), once the password is known: at once when it is.
    void LoginLink(QObject* context, const QString& target,
                   std::function<void(const QString& url)> done) const;

private:
    // Runs use with the password calls go out with, while context lives.
    void WithPassword(QObject* context, std::function<void(const QString& password)> use) const;

    // Sends form once the keys are there: answered gets the answer's bytes (or
    // the engine's failure number), notSent the code when nothing went out.
    void Post(QObject* context, const TActionForm& form,
              std::function<void(const QByteArray& answer)> answered,
              std::function<void(int code)> notSent) const;

    QString m_login;
    QString m_password;
};

namespace SessionDetail {

// A list answer longer than this is read on the answer pool: it takes more
// than some milliseconds.
inline constexpr qsizetype kLongListAnswerBytes = 1 << 20;

// Reads answer into a result: on a pool thread for a list, at once otherwise.
template <class T>
void Decode(QObject* context, const QByteArray& answer,
            const std::function<TAnswer(const QByteArray&, T&)>& decode, bool listAnswer,
            const std::function<void(const TResult<T>&)>& done) {
    const auto read = [answer, decode] {
        T value{};
        const TAnswer decoded = decode(answer, value);
        return ResultOf(decoded, std::move(value));
    };
    const auto hand = [done](const TResult<T>& result) { done(result); };
    if (!listAnswer)
        done(read());
    else if (answer.size() > kLongListAnswerBytes)
        RunAnswerJob(context, read, hand);
    else
        RunOnPool(context, read, hand);
}

} // namespace SessionDetail

template <class T>
void TServiceSession::Call(QObject* context, TServiceAction<T> action,
                           std::function<void(const TResult<T>&)> done) const {
    const bool list = action.form.listAnswer;
    QPointer<QObject> alive(context);
    Post(
        context, action.form,
        [alive, decode = std::move(action.decode), list, done](const QByteArray& answer) {
            SessionDetail::Decode<T>(alive, answer, decode, list, done);
        },
        [done](int code) { done(NotSent<T>(code)); });
}
