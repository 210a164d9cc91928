/*
 * Loads and saves the one TSettings object through a TSettingsStore, and keeps the account
 * password in the keyring when one answers, else coded in the settings file. kKeys maps each
 * stored key to a member pointer, and LoadKey and SaveKey walk it with std::visit. LoadSettings
 * also reads any file password, notes a keyring entry still to read, and sets language and time
 * zone. ReadKeyringPassword (on a worker) or ReadKeyringPasswordNow reads that entry later through
 * ReadSecret. SaveSettings writes the keys, flushes, and syncs the autostart desktop entry.
 */
#include "core/settings.h"

#include "core/handback.h"
#include "core/paths.h"
#include "core/secretstore.h"
#include "core/settingsstore.h"
#include "core/textfile.h"
#include "core/veluralng.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace {

// One row per stored setting, in the order they are written. Defaults come
// from the field initializers of TSettings; out-of-range integers take them.
struct TKeyDef {
    const char* key;
    std::variant<QString TSettings::*, bool TSettings::*, qint32 TSettings::*, quint32 TSettings::*>
        field;
    // Both bounds zero, the default, means no range check.
    qint64 min = 0;
    qint64 max = 0;
};

// SaveSettings writes the password right after the UName row, so a newly added Pass entry lands
// after UName in the file.
const TKeyDef kKeys[] = {
    {"Confirmed", &TSettings::bConfirmed},
    {"NewInterface", &TSettings::iPro},
    {"NewUser", &TSettings::bNewUser},
    {"UName", &TSettings::sName},
    {"SavePassword", &TSettings::bSavePassword},
    {"SaveLastPhones", &TSettings::bSavePhones},
    {"AckBeforeSending", &TSettings::bAckBeforeSending},
    {"Minimize2Tray", &TSettings::bMinimize2Tray},
    {"AutoOpenReport", &TSettings::bAutoOpenReport},
    {"DeliveryNotice", &TSettings::bDeliveryNotice},
    {"Language", &TSettings::sAppLng},
    {"ServiceDomain", &TSettings::sServiceDomain},
    {"MembersConstant", &TSettings::sMembersConstant},
    {"CheckEach", &TSettings::iPause, 1, 120},
    {"CheckNewVersion", &TSettings::bCheckNewVersion},
    {"bNotificationBalance", &TSettings::bNotificationBalance},
    {"nNotificationBalance", &TSettings::iNotificationBalance, 1, 99999},
    {"TimeZone", &TSettings::sTimeZone},
    {"ConnectTimeout", &TSettings::iConnectTimeout, 1, 300},
    {"TransferTimeout", &TSettings::iTransferTimeout, 1, 3600},
    {"RequestDeadline", &TSettings::iRequestDeadline, 1, 86400},
    {"MaxAnswerMB", &TSettings::iMaxAnswerMB, 1, 2047},
    {"ListFolder", &TSettings::sListFolder},
    {"PasswordFileTold", &TSettings::bPasswordFileTold},
    {"NumberHints", &TSettings::bNumberHints},
    {"NumberCountry", &TSettings::sNumberCountry},
};

// Pass holds Base64 of the coded Base64 of the password. pwd holds only the coded text; it is read
// and deleted but never written.
const QString kPassKey = QStringLiteral("Pass");
const QString kOldPassKey = QStringLiteral("pwd");

// Keyring entry of the password kept for one settings file, so a portable copy
// and the installed program keep apart.
QString SecretKey(const TSettingsStore& store) {
    return QStringLiteral("Pass:") + store.Path();
}

// Gathers the lambdas into one visitor. The generic lambda takes both integer member types.
template <typename... F> struct TOverload : F... { using F::operator()...; };
// Spelled out for clang 14, which does not deduce aggregate arguments yet.
template <typename... F> TOverload(F...) -> TOverload<F...>;

void LoadKey(TSettings& s, const TSettingsStore& store, const TKeyDef& def) {
    // A default-constructed TSettings, built once, gives the fallback for each missing or
    // unreadable key.
    static const TSettings defaults;
    const QString key = QString::fromLatin1(def.key);
    std::visit(
        TOverload{
            [&](QString TSettings::*f) { s.*f = store.ReadString(kMainSection, key, defaults.*f); },
            [&](bool TSettings::*f) { s.*f = store.ReadBool(kMainSection, key, defaults.*f); },
            [&](auto f) {
                const qint64 v = store.ReadInteger(kMainSection, key, defaults.*f);
                // Only keys with min < max are checked. For example, ConnectTimeout read as 0 is
                // outside 1..300, so it takes its default of 15. Unranged integers are converted
                // as read.
                const bool clamped = def.min < def.max;
                using T = std::remove_reference_t<decltype(s.*f)>;
                s.*f = clamped && (v < def.min || v > def.max) ? defaults.*f : T(v);
            },
        },
        def.field);
}

void SaveKey(const TSettings& s, TSettingsStore& store, const TKeyDef& def) {
    const QString key = QString::fromLatin1(def.key);
    std::visit(TOverload{
                   [&](QString TSettings::*f) { store.WriteString(kMainSection, key, s.*f); },
                   [&](bool TSettings::*f) { store.WriteBool(kMainSection, key, s.*f); },
                   [&](auto f) { store.WriteInteger(kMainSection, key, s.*f); },
               },
               def.field);
}

// The password kept in the settings file. A save writes it there only when no
// keyring took it, so a file without one leaves it to the keyring.
QString LoadFilePassword(const TSettingsStore& store) {
    if (store.ValueExists(kMainSection, kPassKey)) {
        const QString coded = store.ReadString(kMainSection, kPassKey, {});
        // Undoes SavePassword's layers in reverse order. If a non-empty value decodes to an empty
        // result, it is taken as an older entry and decoded again with the legacy decoder.
        QString password = Base64DecodeText(TSettings::DecodePassword(Base64DecodeText(coded)));
        if (password.isEmpty() && !coded.isEmpty())
            password = Base64DecodeLegacy(TSettings::DecodePassword(Base64DecodeLegacy(coded)));
        return password;
    }
    if (store.ValueExists(kMainSection, kOldPassKey))
        return TSettings::DecodePassword(store.ReadString(kMainSection, kOldPassKey, {}));
    return {};
}

bool PasswordInFile(const TSettingsStore& store) {
    // Either key counts, so a file that holds only the older key keeps LoadSettings from asking
    // the keyring.
    return store.ValueExists(kMainSection, kPassKey) ||
           store.ValueExists(kMainSection, kOldPassKey);
}

// The store is asked from one thread at a time: a read runs on a worker while a
// save may write a password the user has just typed.
std::mutex& SecretsLock() {
    static std::mutex lock;
    return lock;
}

// The password under entry, or nothing when no keyring holds it. Any thread.
std::optional<QString> ReadSecret(const QString& entry) {
    // Serializes this read with SavePassword's write.
    std::lock_guard lock(SecretsLock());
    ISecretStore& secrets = SecretStore();
    QString password;
    // An unavailable store and a missing entry both give nullopt, so callers keep whatever
    // sPassword holds.
    if (secrets.Available() && secrets.Read(entry, password))
        return password;
    return std::nullopt;
}

void SavePassword(const TSettings& s, TSettingsStore& store) {
    std::lock_guard lock(SecretsLock());
    ISecretStore& secrets = SecretStore();
    // The older clear-ish key is superseded by whatever is written now.
    store.DeleteKey(kMainSection, kOldPassKey);
    // When the password is not to be saved, both copies go: the file key and this file's keyring
    // entry.
    if (!s.bSavePassword) {
        store.DeleteKey(kMainSection, kPassKey);
        if (secrets.Available())
            secrets.Remove(SecretKey(store));
        return;
    }
    // Once the keyring takes the password, the file copy is dropped. If the keyring is absent or
    // refuses, the coded text goes into the file instead.
    if (secrets.Available() && secrets.Write(SecretKey(store), s.sPassword)) {
        store.DeleteKey(kMainSection, kPassKey);
        return;
    }
    store.WriteString(kMainSection, kPassKey,
                      Base64EncodeText(TSettings::CodePassword(Base64EncodeText(s.sPassword))));
}

// Offsets rise by one per position up to this cap.
constexpr int kPasswordOffsetCap = 16;

int PasswordOffset(qsizetype position) {
    // Position 0 shifts by 1, position 1 by 2, and every position from 15 on by 16.
    // CodePassword("ab") adds 1 and 2 and gives "bd"; DecodePassword subtracts the same amounts.
    return int(std::min<qsizetype>(position + 1, kPasswordOffsetCap));
}

QString AutostartFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/Velura_SMS.desktop");
}

// The Exec value of the autostart entry, quoted as desktop entries require.
QString AutostartCommand() {
    QString quoted;
    // Inside the quotes, a backslash goes before each ", `, $ and \. Then every backslash is
    // doubled as the value's own escape. A path /opt/a$b ends up in the file as "/opt/a\\$b"
    // --tray.
    for (const QChar c : ExecutablePath()) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    QString command = u'"' + quoted + QStringLiteral("\" --tray");
    return command.replace(u'\\', QStringLiteral("\\\\"));
}

} // namespace

TSettings& Settings() {
    static TSettings settings;
    return settings;
}

bool TSettings::LoadSettings() {
    const auto store = OpenSettingsStore(IsPortableMode());
    for (const TKeyDef& def : kKeys)
        LoadKey(*this, *store, def);
    sPassword = LoadFilePassword(*store);
    // Without a login no password is of use, and a fresh home has none.
    m_keyringEntry = bSavePassword && !sName.isEmpty() && !PasswordInFile(*store)
                         ? SecretKey(*store)
                         : QString();
    // The run account fills in only when the file has no login. It also clears bNewUser.
    m_accountFromRun = sName.isEmpty() && !m_runLogin.isEmpty();
    if (m_accountFromRun) {
        sName = m_runLogin;
        sPassword = m_runPassword;
        bNewUser = false;
    }
    // Matched without regard to case: "-LNG:" stores the name upper-cased.
    const QString langFile = LanguageFilePath(sAppLng);
    SetLangFileName(langFile.isEmpty() ? LanguageFolder() + u'/' + sAppLng + QStringLiteral(".vlng")
                                       : langFile);
    InstallQtTranslations(sAppLng);
    if (sTimeZone.isEmpty())
        sTimeZone = QStringLiteral("GMT") + local_GetCurTimeZone();
    // Autostart is not a stored key. Each load reads it from the desktop entry on disk.
    bAutoStart = GetParamAutoStart();
    return !SettingsFileDamaged();
}

void TSettings::ReadKeyringPassword(QObject* context, std::function<void()> done) {
    // With nothing to read, done runs at once on the calling thread.
    if (m_keyringEntry.isEmpty()) {
        done();
        return;
    }
    m_keyringWaiting.emplace_back(context, std::move(done));
    // Only the first caller starts the read. Later callers just queue their done and are answered
    // by the same result.
    if (std::exchange(m_keyringReading, true))
        return;
    // The keyring's wait can run to seconds: not on the global pool.
    RunLongJob(
        QCoreApplication::instance(), [entry = m_keyringEntry] { return ReadSecret(entry); },
        [this](std::optional<QString> password) {
            m_keyringReading = false;
            // Clearing the entry makes PasswordInKeyring() false and makes later calls run done at
            // once, whatever the read found.
            m_keyringEntry.clear();
            // A password set while the keyring was being asked wins over the stored one.
            if (password && sPassword.isEmpty())
                sPassword = *password;
            // The list is swapped out before the callbacks run. A null QPointer marks a context
            // destroyed in the meantime, and its done is skipped.
            for (auto& [alive, waiting] : std::exchange(m_keyringWaiting, {}))
                if (alive)
                    waiting();
        });
}

void TSettings::ReadKeyringPasswordNow() {
    // The entry is taken first, so a second call reads nothing.
    const QString entry = std::exchange(m_keyringEntry, {});
    if (entry.isEmpty())
        return;
    if (const std::optional<QString> password = ReadSecret(entry); password && sPassword.isEmpty())
        sPassword = *password;
}

void TSettings::SetAccountForRun(const QString& login, const QString& password) {
    m_runLogin = login;
    m_runPassword = password;
}

bool TSettings::SaveSettings(TSaveKind kind, TSaveWait wait) {
    // An empty password written over the one still unread would lose it.
    const bool keepStoredPassword = bSavePassword && sPassword.isEmpty() && PasswordInKeyring();
    const bool portable = IsPortableMode();
    if (SettingsFileDamaged()) {
        if (kind == TSaveKind::Automatic)
            return false;
        // A save the user asked for first moves the unreadable file aside. The store below then
        // finds no file and is filled from the in-memory values.
        AcceptDamagedSettingsFile(SettingsFilePath(portable));
    }
    const auto store = OpenSettingsStore(portable);
    for (const TKeyDef& def : kKeys) {
        SaveKey(*this, *store, def);
        if (qstrcmp(def.key, "UName") == 0 && !keepStoredPassword)
            SavePassword(*this, *store);
    }
    const bool saved =
        wait == TSaveWait::InBackground ? store->FlushInBackground() : store->Flush();
    // Once a save lands, the run's account is in the file, so AccountFromRun() turns false.
    m_accountFromRun = m_accountFromRun && !saved;
    // Autostart is applied even when the flush failed. Either failure makes the result false.
    return SetParamAutoStart(bAutoStart) && saved;
}

QString TSettings::CodePassword(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(char16_t(out.at(i).unicode() + PasswordOffset(i)));
    return out;
}

QString TSettings::DecodePassword(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(char16_t(out.at(i).unicode() - PasswordOffset(i)));
    return out;
}

bool TSettings::GetParamAutoStart() const {
    bool ok = false;
    const QStringList lines = ReadTextLines(AutostartFilePath(), &ok, 1 << 16);
    // A missing or unreadable entry means off, and so does a line Hidden=true in any case.
    if (!ok || lines.contains(QStringLiteral("Hidden=true"), Qt::CaseInsensitive))
        return false;
    const QString expected = QStringLiteral("Exec=") + AutostartCommand();
    for (const QString& line : lines)
        if (line.trimmed().compare(expected, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TSettings::SetParamAutoStart(bool on) const {
    const QString path = AutostartFilePath();
    if (!on)
        return !QFile::exists(path) || QFile::remove(path);
    // An entry that already matches is left untouched.
    if (GetParamAutoStart())
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written through a save file that is committed at the end, with permissions taken from the
    // umask.
    TSafeSaveFile file(path, TFileAccess::AsUmask);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Velura SMS\n"
                              "Exec=%1\n"
                              "X-GNOME-Autostart-enabled=true\n")
                   .arg(AutostartCommand())
                   .toUtf8());
    return file.commit();
}

QString TSettings::local_GetCurTimeZone() {
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    // An offset of -19800 seconds gives 330 minutes, written as "-05:30".
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString Base64EncodeText(const QString& text) {
    const QByteArray encoded = text.toUtf8().toBase64();
    QString out;
    // Leaves room for a CR LF per 76 characters. For example, 100 Base64 characters become 76, CR
    // LF and 24, which is the 102 reserved.
    out.reserve(encoded.size() + encoded.size() / 38);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        if (i > 0)
            out += QStringLiteral("\r\n");
        out += QString::fromLatin1(encoded.mid(i, 76));
    }
    return out;
}

QString Base64DecodeText(const QString& text) {
    // Line breaks are dropped first. Any other stray byte fails the strict decode and gives an
    // empty string.
    QByteArray bytes = text.toLatin1();
    bytes.replace('\r', QByteArray()).replace('\n', QByteArray());
    const auto result =
        QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    return result ? QString::fromUtf8(*result) : QString();
}

QString Base64DecodeLegacy(const QString& text) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    if (text.size() % 4 != 0)
        return {};
    QString out;
    for (qsizetype i = 0; i < text.size(); i += 4) {
        quint32 n = 0;
        for (qsizetype j = 0; j < 4; ++j)
            n = (n << 6) | quint32(std::max<qsizetype>(alphabet.indexOf(text.at(i + j)), 0));
        const QChar c1(char16_t((n >> 16) & 0xFF));
        const QChar c2(char16_t((n >> 8) & 0xFF));
        const QChar c3(char16_t(n & 0xFF));
        // A zero character ends the group early.
        if (c1.unicode() == 0)
            continue;
        out += c1;
        if (c2.unicode() == 0)
            continue;
        out += c2;
        if (c3.unicode() != 0)
            out += c3;
    }
    return out;
}
