#pragma once

#include "core/handback.h"
#include "service/session.h"

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

// Code the Lite status line shows for a balance answer that failed with a code
// of the service's own: the program's codes (below zero) and 208 stay as they are.
int LiteBalanceFailureCode(int code);

// What the Lite window shows of the account on the service: its balance and its
// online books, asked for at start, after a change and by the check timer. The
// balance goes to Account() too. No widgets; UI thread.
class TLiteAccountFeed : public QObject {
    Q_OBJECT
public:
    using TBookItems = QList<std::pair<QString, QString>>; // shown text, id

    explicit TLiteAccountFeed(QObject* parent) : QObject(parent) {}

    void SetSession(const TServiceSession& session) { m_session = session; }
    bool HasAccount() const { return m_session.HasAccount(); }

    // Asks for the balance: balanceRead or balanceFailed follows. Without an
    // account the balance is forgotten at once and nothing follows.
    void CheckBalance();
    // The balance as the window shows it ("12.50 UAH"); empty while not known.
    const QString& Credits() const { return m_credits; }
    void ForgetBalance();
    // Not shown again until the next answer (the window showed an error instead).
    void ClearCredits() { m_credits.clear(); }

    // Asks for the online books: booksRead or booksFailed follows for the newest
    // request only, so a slow older answer never brings back older books.
    void FetchBooks();
    // Answers still out are dropped (the window took newer books elsewhere).
    void DropBooks() { m_books.Drop(); }

Q_SIGNALS:
    void balanceRead(double value);
    // keysFailed: nothing was sent; code is the key status.
    void balanceFailed(int code, const QString& serviceText, bool keysFailed);
    void booksRead(const TLiteAccountFeed::TBookItems& books);
    void booksFailed(int code, const QString& serviceText, bool keysFailed);

private:
    TServiceSession m_session;
    QString m_credits;
    TLatestOnly m_books;
};
