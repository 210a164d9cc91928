#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class TSettingsStore;

inline const QString kPlaceholderServiceDomain = QStringLiteral("velura-sms.example");

// The one settings object: the stored settings (what the service tells about the
// account during a run is in core/accountstate.h). UI thread only.
class TSettings {
public:
    // Stored fields, in declared order.
    QString sName;
    QString sPassword;
    QString sAppLng = QStringLiteral("English");
    bool bSavePassword = true;
    bool bAutoStart = false;
    bool bSavePhones = true;
    // On a new installation the price is asked for before anything is sent.
    bool bAckBeforeSending = true;
    bool bMinimize2Tray = true;
    bool bAutoOpenReport = false;
    // A desktop notice when the mailings of the run are delivered.
    bool bDeliveryNotice = true;
    bool bCheckNewVersion = true;
    bool bNotificationBalance = false;
    qint32 iNotificationBalance = 5;
    qint32 iPause = 3;
    QString sTimeZone;
    bool bNewUser = true;
    quint32 iPro = 0;
    bool bConfirmed = false;

    // Where the service lives (settings dialog, More Options); the default is a
    // placeholder that no real service answers.
    QString sServiceDomain = kPlaceholderServiceDomain;
    // Signing constant shared with the members site.
    QString sMembersConstant = QStringLiteral("velura-cs-v1");
    // Service request time-outs in seconds.
    qint32 iConnectTimeout = 15;
    qint32 iTransferTimeout = 120;
    // Longest a service request may take in all, in seconds (a large upload
    // gets more, see formpost.h), and the largest answer, in megabytes.
    qint32 iRequestDeadline = 60;
    qint32 iMaxAnswerMB = 256;
    // The folder of the last phone list opened or saved; the next dialog starts there.
    QString sListFolder;
    // The settings dialog has told that, with no keyring answering, the
    // password is kept in the settings file; it says so once.
    bool bPasswordFileTold = false;
    // Hints on numbers written the national way, read for this country (two
    // letters; empty: the account's country, else the computer's).
    bool bNumberHints = true;
    QString sNumberCountry;

    // Reads every stored field. Returns false when the settings file exists but
    // could not be read; the defaults are then in force and nothing is written
    // back until the user saves explicitly (see SaveSettings).
    // A password kept in the keyring is not read here (asking loads the keyring
    // module and waits on the session bus): see ReadKeyringPassword.
    bool LoadSettings();
    // The login's password may be in the keyring and has not been read yet;
    // sPassword is empty until then.
    bool PasswordInKeyring() const { return !m_keyringEntry.isEmpty(); }
    // Reads that password, once, off the UI thread (the keyring may take its
    // full bounded wait); a password set meanwhile is kept. done runs on the UI
    // thread once sPassword holds what was read, while context lives: at once
    // when nothing is left to read. The windows call it once they have painted,
    // the settings dialog before it shows the password. The settings outlive
    // the read. UI thread.
    void ReadKeyringPassword(QObject* context, std::function<void()> done);
    // The same read, waiting on the calling thread (the command line).
    void ReadKeyringPasswordNow();
    // An account for this run when the settings file holds no login (the
    // built-in sandbox's demo account): every load fills it in then, and
    // AccountFromRun() is true until the settings are saved.
    void SetAccountForRun(const QString& login, const QString& password);
    bool AccountFromRun() const { return m_accountFromRun; }

    // Writes every stored field. An automatic save (window teardown) is skipped
    // while the settings file on disk could not be read, so a damaged file is
    // not replaced by defaults behind the user's back; a save the user asked
    // for (settings dialog) always writes. While the keyring's password is
    // unread and none was set, the stored one is left as it is.
    enum class TSaveKind { Automatic, UserConfirmed };
    // InBackground does not wait for the disk (TSettingsStore::FlushInBackground).
    enum class TSaveWait { ForDisk, InBackground };
    bool SaveSettings(TSaveKind kind = TSaveKind::Automatic, TSaveWait wait = TSaveWait::ForDisk);

    static QString CodePassword(const QString& text);
    static QString DecodePassword(const QString& text);

    bool GetParamAutoStart() const;
    bool SetParamAutoStart(bool on) const;

    // Current UTC offset of this computer: "+03:00", "-05:00".
    static QString local_GetCurTimeZone();

private:
    // The keyring entry still to read; empty once read or when there is none.
    QString m_keyringEntry;
    QString m_runLogin;
    QString m_runPassword;
    bool m_accountFromRun = false;
    bool m_keyringReading = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_keyringWaiting;
};

// The process-wide instance, created on first use.
TSettings& Settings();

// Base64 of the UTF-8 bytes with CR LF after every 76 output characters.
QString Base64EncodeText(const QString& text);
// Decodes Base64EncodeText's output (line breaks skipped); empty on bad input.
QString Base64DecodeText(const QString& text);
// The older byte-per-character decoder kept for passwords stored long ago.
QString Base64DecodeLegacy(const QString& text);
