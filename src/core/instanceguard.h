#pragma once

#include <QLockFile>
#include <QObject>

#include <memory>

// One running instance per user: a lock file in the user's runtime folder, and
// a local socket on which a later start asks the running one to show itself.
// Plain sockets, not Qt Network: the guard runs before the first window, which
// maps no network library.
class TInstanceGuard : public QObject {
    Q_OBJECT
public:
    // folder: where the lock and the socket live; the user's runtime folder
    // when empty.
    explicit TInstanceGuard(const QString& folder = {});
    ~TInstanceGuard() override;

    // Takes the lock without waiting; false when another instance holds it.
    bool TryAcquire();
    // Starts answering later starts. Needs the application object.
    bool Listen();
    // Tells the running instance to show its main window; waits at most a
    // couple of seconds for it to come up.
    bool NotifyRunningInstance() const;

Q_SIGNALS:
    void showRequested();

private:
    void Accept();

    QString m_folder;
    QLockFile m_lock;
    int m_listener = -1;
};

// The text a later start sends to the running instance.
inline constexpr char kMainWindowMessage[] = "Velura_SMS_Messaging_System";
