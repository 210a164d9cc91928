/*
 * Sends one action as a signed form post, built off the UI thread. PostAction reads the user-app
 * line, the URL and the post options where it is called, then builds the form lines on a worker
 * and posts them with PostForm, passing the UI thread for the result.
 */
#include "service/baseapi3.h"

#include "core/endpoints.h"
#include "core/handback.h"
#include "core/startup.h"
#include "service/formencoding.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

QUrl ActionUrl(const QString& action) {
    return ServiceUrl(QStringLiteral("/sms/") + kApiVersion + u'/' + action);
}

TFormLine UserAppLine() {
    return {QStringLiteral("userapp"), QStringLiteral("Velura SMS ") + AppVersion};
}

TPostOptions ActionPostOptions(bool listAnswer) {
    TPostOptions options = PostOptionsFromSettings();
    // A small answer is capped at kSmallAnswerBytes, but a lower configured limit stays as it is.
    if (!listAnswer)
        options.maxAnswerBytes = std::min(options.maxAnswerBytes, kSmallAnswerBytes);
    options.keepBytes = true;
    return options;
}

void PostAction(const QString& action, std::function<TFormLines()> lines, bool listAnswer,
                bool listBody, QObject* context,
                std::function<void(const QByteArray& answer)> done) {
    // Read here, so the pool thread touches no shared state.
    const TFormLine userApp = UserAppLine();
    const QUrl url = ActionUrl(action);
    const TPostOptions options = ActionPostOptions(listAnswer);
    QThread* const uiThread = QCoreApplication::instance()->thread();
    QPointer<QObject> alive(context);
    // lines() runs on the worker, so a large written value is never built on the UI thread.
    auto post = [=, lines = std::move(lines), done = std::move(done)]() mutable {
        TFormLines form = lines();
        form.append(userApp);
        PostForm(
            url, FormBody(form), options,
            [alive, done = std::move(done)](const TPostResult& result) {
                // done is skipped once context is gone; with no answer it gets the failure text as
                // UTF-8.
                if (alive)
                    done(result.answered ? result.bytes : result.text.toUtf8());
            },
            uiThread);
    };
    // A list body goes to StartLongJob rather than the global thread pool.
    if (listBody)
        StartLongJob(std::move(post));
    else
        QThreadPool::globalInstance()->start(std::move(post));
}
