#pragma once

#include "addressbooks/phonelistrows.h"
#include "core/handback.h"

#include <QObject>
#include <QString>

// One book's rows, wherever the book is: a local book's file (id "0") or an
// online book on the service. Reading and decoding run off the UI thread; only
// the latest load is handed back, so a slow first answer never overwrites a
// newer list. UI thread.
class TBookSource : public QObject {
    Q_OBJECT
public:
    explicit TBookSource(QObject* parent = nullptr);

    // The book the next Load reads; a load under way becomes stale.
    void Open(const QString& login, const QString& password, const QString& id,
              const QString& name);
    bool online() const { return m_id != QStringLiteral("0"); }
    // The local book's file; empty for an online book.
    QString localPath() const;

    // Ends with loaded, unless a later Load or Drop came first. An online book
    // without phones is an empty list, not an error; a local file that cannot
    // be read is an empty list marked unreadable, with its error.
    void Load();
    // Makes a load under way stale (the list was cleared or closed).
    void Drop() { m_latest.Drop(); }

Q_SIGNALS:
    void loaded(const TLoadedList& list);

private:
    void Decoded(TLoadedList list);

    QString m_login;
    QString m_password;
    QString m_id = QStringLiteral("0");
    QString m_name;
    TLatestOnly m_latest;
};
