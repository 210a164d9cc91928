#pragma once

#include "core/handback.h"
#include "messaging/phonerules.h"
#include "service/session.h"

#include <QObject>
#include <QString>

// The books a mailing can go to, as the send view lists them: "Name [12]" with
// the online id ("0": a local book). Local books are counted off the UI thread
// (a book may hold a million lines); only the latest Load is handed back. UI
// thread.
class TSendBooks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Ends with listed. Online books that could not be listed are left out.
    void Load(const TServiceSession& session, const QString& login);
    // Makes a load under way stale (the view was cleared).
    void Drop() { m_latest.Drop(); }

Q_SIGNALS:
    void listed(const TAddressBookList& local, const TAddressBookList& online);

private:
    TLatestOnly m_latest;
};

// A local book's lines by name for login, with the book store's error when its
// file cannot be read. Any thread.
TBookLinesReader LocalBookReader(const QString& login);
