/*
 * Tests the settings store, the load and save of TSettings, password coding, keyring handling, and
 * the layout and permissions of the data folders. Before each case, init() waits for pending
 * background writes, clears the config and data locations and installs an unavailable secret store
 * backed by the m_keyring hash, which cases read to see what reached the keyring. The helpers
 * below write and read the settings file's bytes directly, so cases can plant hand-written, linked
 * or damaged files and check exactly what was stored. QTest runs the slots in declaration order,
 * and the last two cases rely on that because a damaged file stays marked until a user-confirmed
 * save.
 */
#include "core/paths.h"
#include "core/secretstore.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "core/textfile.h"
#include "filesizelimit.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keyring stand-in; "available" decides which way the password goes. With a
// gate, a read waits until the test lets it through (a slow keyring).
class TFakeSecrets : public ISecretStore {
public:
    // Entries live in a hash the caller owns and that must outlive this store; a null gate means
    // reads never block.
    explicit TFakeSecrets(bool available, QHash<QString, QString>* entries,
                          QSemaphore* gate = nullptr)
        : m_available(available), m_entries(entries), m_gate(gate) {}
    // Only this flag differs between the two modes: Read, Write and Remove work on the hash
    // whether or not the store reports itself available.
    bool Available() override { return m_available; }
    bool Read(const QString& key, QString& value) override {
        // Each read takes one permit, so one release() admits exactly one read and any further
        // read blocks until the next release.
        if (m_gate)
            m_gate->acquire();
        // A missing key reports false and leaves the caller's value untouched.
        if (!m_entries->contains(key))
            return false;
        value = m_entries->value(key);
        return true;
    }
    // Write and Remove always report success; removing an absent key changes nothing and still
    // returns true.
    bool Write(const QString& key, const QString& value) override {
        m_entries->insert(key, value);
        return true;
    }
    bool Remove(const QString& key) override {
        m_entries->remove(key);
        return true;
    }

private:
    bool m_available;
    QHash<QString, QString>* m_entries;
    QSemaphore* m_gate;
};

// Every store, helper and load in these cases works on this one file.
QString IniPath() {
    return SettingsFilePath(false);
}

// The folder is made first because init() deletes the config location. Truncation drops earlier
// content. A failed QVERIFY here returns only from this helper, but the failure is still recorded
// for the case.
void WriteIni(const QByteArray& content) {
    QDir().mkpath(QFileInfo(IniPath()).absolutePath());
    QFile f(IniPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// An absent or unreadable file gives an empty array, so later contains() checks fail instead of
// reading stale data.
QByteArray ReadIni() {
    QFile f(IniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// LoadSettings' result is ignored, so any field that did not load keeps its TSettings default.
TSettings Loaded() {
    TSettings s;
    s.LoadSettings();
    return s;
}

} // namespace

class TstSettings : public QObject {
    Q_OBJECT
    QHash<QString, QString> m_keyring;

private Q_SLOTS:
    // Called once before the first case; init() then empties the config and data locations that
    // QStandardPaths reports under it.
    void initTestCase() { UseScratchHome(); }

    void init() {
        // Every case starts from an empty home, with no write of the last one
        // still on its way.
        WaitForSettingsWrites();
        // Removing the config location also deletes the settings file and any autostart entry left
        // by the previous case.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .removeRecursively();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .removeRecursively();
        // appDataAndOldLayout sets APPDATA; unsetting it here returns GetAppDataDir to its usual
        // location for every later case.
        qunsetenv("APPDATA");
        m_keyring.clear();
        // Each case starts with the keyring unavailable, so passwords go to the file unless the
        // case installs an available store itself.
        SetSecretStore(std::make_unique<TFakeSecrets>(false, &m_keyring));
    }

    // Names match without regard to case: "velura sms"/"TEXT" read what the main section and
    // "Text" wrote, and SectionExists accepts the upper-cased name. Values keep edge spaces, CR
    // LF, '=' and '%'.
    void storeKeepsValuesOrderAndCase() {
        const QString history = QStringLiteral("\\Software\\Korvenna\\Velura SMS\\Phone");
        {
            TSettingsStore store(IniPath());
            store.WriteString(kMainSection, "Text", " two\r\nlines = 100% ");
            store.WriteInteger(kMainSection, "Number", -42);
            store.WriteDate(kMainSection, "LastCheck", QDate(2026, 2, 28));
            store.WriteString(history, "zeta", "1");
            store.WriteString(history, "alpha", "2");
            store.WriteString(history, "=[odd;key", "3");
            QVERIFY(store.Flush());
        }
        // The group and other read bits must be clear right after the first flush creates the
        // file.
        QCOMPARE(QFile(IniPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        TSettingsStore store(IniPath());
        QCOMPARE(store.ReadString("velura sms", "TEXT", {}), " two\r\nlines = 100% ");
        QCOMPARE(store.ReadInteger(kMainSection, "Number", 0), -42);
        QCOMPARE(store.ReadDate(kMainSection, "LastCheck", {}), QDate(2026, 2, 28));
        QCOMPARE(store.ReadString(history, "=[odd;key", {}), "3");
        QStringList values;
        // Values come back in write order, zeta, alpha, then the odd key, not sorted by key.
        QVERIFY(ReadSectionValueList(store, history, values));
        QCOMPARE(values, QStringList({"1", "2", "3"}));
        QVERIFY(store.SectionExists(history.toUpper()));
        QVERIFY(!store.SectionExists("\\Software\\Korvenna\\Velura SMS\\To"));
    }

    // Whatever a value holds comes back once written: control characters would
    // otherwise mark the file damaged (a NUL) or be trimmed off (edge tabs).
    void storeKeepsEveryValue_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("NUL inside") << QString("a") + QChar(0) + "b";
        QTest::newRow("tabs at the edges") << "\tname\t";
        QTest::newRow("control characters") << "\x1b[1m\x7f\x01";
        QTest::newRow("no-break spaces at the edges") << QString("\u00a0x\u3000");
        QTest::newRow("escape look-alike") << "%41%%zz%";
    }
    void storeKeepsEveryValue() {
        QFETCH(QString, value);
        {
            TSettingsStore store(IniPath());
            store.WriteString(kMainSection, "Value", value);
            store.WriteString(value, value, value);
            QVERIFY(store.Flush());
        }
        // A fresh store rereads the flushed file, so values are checked after a round trip through
        // the disk rather than from memory.
        const TSettingsStore store(IniPath());
        // Cleared at once, so a failure here does not hold back later writes.
        const bool damaged = SettingsFileDamaged();
        AcceptDamagedSettingsFile(IniPath());
        QVERIFY(!damaged);
        QCOMPARE(store.ReadString(kMainSection, "Value", {}), value);
        QCOMPARE(store.ReadString(value, value, {}), value);
    }

    // The key is written as "V" but read as "v". A value that is not a number, or is empty, gives
    // the default 7, and a non-date gives an invalid QDate.
    void storeReadsHandWrittenValues_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<QDate>("date");
        QTest::newRow("integer stored as text") << QByteArray("V = 15") << 15LL << QDate();
        QTest::newRow("not a number") << QByteArray("V=abc") << 7LL << QDate();
        QTest::newRow("iso date") << QByteArray("V=2025-12-31") << 7LL << QDate(2025, 12, 31);
        QTest::newRow("empty") << QByteArray("V=") << 7LL << QDate();
    }
    void storeReadsHandWrittenValues() {
        QFETCH(QByteArray, line);
        QFETCH(qint64, integer);
        QFETCH(QDate, date);
        // CR LF endings and a leading ';' comment line, as a hand-edited file might have.
        WriteIni("; comment\r\n[Velura SMS]\r\n" + line + "\r\n");
        TSettingsStore store(IniPath());
        QCOMPARE(store.ReadInteger(kMainSection, "v", 7), integer);
        QCOMPARE(store.ReadDate(kMainSection, "v", {}), date);
    }

    void stringLists() {
        const QString section = QStringLiteral("\\Software\\Korvenna\\Velura SMS\\From");
        TSettingsStore store(IniPath());
        // The second, shorter write replaces the first: reading gives only "x", so b and c from
        // the three-item list are gone.
        QVERIFY(WriteStringList(store, section, "From", true, {"a", "b", "c"}));
        QVERIFY(WriteStringList(store, section, "From", true, {"x"}));
        QStringList list{"kept"};
        // ReadStringList appends to what the list already holds, so "kept" stays in front.
        QVERIFY(ReadStringList(store, section, "From", list));
        QCOMPARE(list, QStringList({"kept", "x"}));
        // Reading stops at the first missing index.
        store.WriteString(section, "From2", "orphan");
        list.clear();
        // The orphan at index 2 is never reached because reading stops at the missing index before
        // it.
        QVERIFY(ReadStringList(store, section, "From", list));
        QCOMPARE(list, QStringList({"x"}));
        list.clear();
        // A section that does not exist still reports success and adds nothing.
        QVERIFY(ReadStringList(store, "missing", "From", list));
        QVERIFY(list.isEmpty());
    }

    // Writes that do not wait for the disk: each is read back at once by the
    // next store, a later waiting write wins, and the file ends up whole and
    // owner-only.
    void backgroundWrites() {
        // Each new store must see the previous pass's value even if its background write has not
        // reached the disk yet. Pass 0 finds no file and gets the default -1; pass 5 reads 4.
        for (int i = 0; i < 20; ++i) {
            TSettingsStore store(IniPath());
            QCOMPARE(store.ReadInteger(kMainSection, "Count", -1), i - 1);
            store.WriteInteger(kMainSection, "Count", i);
            store.WriteString(kMainSection, "Last", "background");
            QVERIFY(store.FlushInBackground());
        }
        {
            // A waiting flush after the background ones: its Last=waited must survive even if a
            // background write finishes later.
            TSettingsStore store(IniPath());
            store.WriteString(kMainSection, "Last", "waited");
            QVERIFY(store.Flush());
        }
        // Every queued write must be finished before the raw bytes are read.
        WaitForSettingsWrites();
        const QByteArray ini = ReadIni();
        // Count=19 is from the last pass. The written file uses bare LF endings.
        QVERIFY2(ini.contains("Count=19\n") && ini.contains("Last=waited\n"), ini);
        QCOMPARE(QFile(IniPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    // Defaults are pause 3, notify 5 and asking on. An out-of-range value is replaced by the
    // default, not by the nearest accepted value: CheckEach=121 gives 3, not 120, and a notify
    // value of 0 gives 5, not 1.
    void defaultsAndClamps_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("notify");
        QTest::addColumn<bool>("ask"); // the price before sending
        QTest::newRow("absent") << QByteArray() << 3 << 5 << true;
        QTest::newRow("in range") << QByteArray("CheckEach=120\nnNotificationBalance=1") << 120 << 1
                                  << true;
        QTest::newRow("CheckEach 0") << QByteArray("CheckEach=0") << 3 << 5 << true;
        QTest::newRow("CheckEach 121") << QByteArray("CheckEach=121") << 3 << 5 << true;
        QTest::newRow("text 15") << QByteArray("CheckEach=15") << 15 << 5 << true;
        QTest::newRow("notify 100000")
            << QByteArray("nNotificationBalance=100000") << 3 << 5 << true;
        QTest::newRow("notify 0") << QByteArray("nNotificationBalance=0") << 3 << 5 << true;
        QTest::newRow("asking turned off stays off")
            << QByteArray("AckBeforeSending=0") << 3 << 5 << false;
    }
    void defaultsAndClamps() {
        QFETCH(QByteArray, ini);
        QFETCH(int, pause);
        QFETCH(int, notify);
        QFETCH(bool, ask);
        // The "absent" row writes no file, so its defaults come from a missing file rather than an
        // empty one.
        if (!ini.isEmpty())
            WriteIni("[Velura SMS]\n" + ini + "\n");
        const TSettings s = Loaded();
        QCOMPARE(s.iPause, pause);
        QCOMPARE(s.iNotificationBalance, notify);
        QCOMPARE(s.bAckBeforeSending, ask);
        QCOMPARE(s.sAppLng, "English");
        QVERIFY(s.bSavePassword && s.bSavePhones && s.bMinimize2Tray && s.bCheckNewVersion);
        QVERIFY(s.bNewUser && !s.bConfirmed && !s.bAutoStart);
        QVERIFY(s.bNumberHints && s.sNumberCountry.isEmpty());
        QCOMPARE(s.iPro, 0u);
        // The default time zone is "GMT" with a signed hh:mm offset, taken from
        // local_GetCurTimeZone.
        QVERIFY2(QRegularExpression("^GMT[+-]\\d\\d:\\d\\d$").match(s.sTimeZone).hasMatch(),
                 qPrintable(s.sTimeZone));
        QCOMPARE(s.sTimeZone, "GMT" + TSettings::local_GetCurTimeZone());
    }

    // The password holds a space, '=', '&' and a non-ASCII letter. The time zone is stored as
    // given even though it is not in the GMT form, and the folder keeps its ';'.
    void saveAndLoadEveryField() {
        TSettings s;
        s.sName = "user@example.com";
        s.sPassword = "pa ss=word&ü";
        s.sAppLng = "Ukrainian";
        s.bSavePhones = s.bMinimize2Tray = s.bCheckNewVersion = s.bNewUser = false;
        s.bDeliveryNotice = false;
        s.bAckBeforeSending = s.bAutoOpenReport = s.bNotificationBalance = s.bConfirmed = true;
        s.iNotificationBalance = 99999;
        s.iPause = 60;
        s.sTimeZone = "Europe/Kyiv";
        s.iPro = 1;
        s.sListFolder = "/home/u/My lists;2024";
        s.bPasswordFileTold = true;
        s.bNumberHints = false;
        s.sNumberCountry = "PL";
        QVERIFY(s.SaveSettings());
        const QByteArray ini = ReadIni();
        // The plain password must not appear in the file, yet it is stored under Pass= because
        // init() left the keyring unavailable.
        QVERIFY(!ini.contains("pa ss"));
        QVERIFY(ini.contains("Pass="));
        QVERIFY(ini.contains("UName=user@example.com"));
        const TSettings r = Loaded();
        QCOMPARE(r.sName, s.sName);
        QCOMPARE(r.sPassword, s.sPassword);
        QCOMPARE(r.sAppLng, s.sAppLng);
        QCOMPARE(r.iNotificationBalance, 99999);
        QCOMPARE(r.iPause, 60);
        QCOMPARE(r.sTimeZone, "Europe/Kyiv");
        QCOMPARE(r.iPro, 1u);
        QCOMPARE(r.sListFolder, s.sListFolder);
        QVERIFY(!r.bSavePhones && !r.bMinimize2Tray && !r.bCheckNewVersion && !r.bNewUser);
        QVERIFY(!r.bDeliveryNotice);
        QVERIFY(r.bAckBeforeSending && r.bAutoOpenReport && r.bNotificationBalance);
        QVERIFY(r.bConfirmed && r.bPasswordFileTold);
        QVERIFY(!r.bNumberHints);
        QCOMPARE(r.sNumberCountry, "PL");
    }

    void passwordNotSavedIsRemovedEverywhere() {
        TSettings s;
        s.sPassword = "secret";
        QVERIFY(s.SaveSettings());
        // The appended text repeats the section header, so the older pwd key sits in a second copy
        // of the section; saving must still remove it.
        WriteIni(ReadIni() + "[Velura SMS]\npwd=" + TSettings::CodePassword("old").toUtf8());
        s.bSavePassword = false;
        QVERIFY(s.SaveSettings());
        QVERIFY(!ReadIni().contains("Pass="));
        QVERIFY(!ReadIni().contains("pwd="));
        QCOMPARE(Loaded().sPassword, QString());
    }

    // With only the older pwd key present, its CodePassword text is read directly, with no Base64
    // step.
    void olderPasswordForms() {
        // Only the older key, coded without Base64.
        WriteIni("[Velura SMS]\npwd=" + TSettings::CodePassword("old one").toUtf8() + "\n");
        QCOMPARE(Loaded().sPassword, "old one");
        // A value only the byte-per-character decoder understands: groups padded
        // in the middle, as an older encoder wrote them.
        const QString coded = TSettings::CodePassword("cGFzcw==");
        // Each two-character piece is Base64-encoded on its own, so every piece becomes four
        // characters ending in '=' padding, and the padding of earlier pieces lands mid-string.
        QByteArray legacy;
        for (qsizetype i = 0; i < coded.size(); i += 2)
            legacy += coded.mid(i, 2).toLatin1().toBase64();
        // Padding before the last two characters never occurs in one Base64 encoding of the whole
        // text, so only the older decoder can read this value.
        QVERIFY(legacy.indexOf('=') < legacy.size() - 2);
        WriteIni("[Velura SMS]\nPass=" + legacy + "\n");
        // The expected "pass" matches the "plain" row of base64Legacy for the coded text
        // "cGFzcw==".
        QCOMPARE(Loaded().sPassword, "pass");
    }

    // Keyring entries are keyed by "Pass:" followed by the settings file's path.
    void keyringHoldsPasswordWhenAvailable() {
        // Written by a run without keyring first.
        TSettings s;
        s.sName = "user";
        s.sPassword = "from file";
        QVERIFY(s.SaveSettings());
        QVERIFY(ReadIni().contains("Pass="));

        SetSecretStore(std::make_unique<TFakeSecrets>(true, &m_keyring));
        TSettings r = Loaded();
        QCOMPARE(r.sPassword, "from file");
        // A password taken from the file does not count as in the keyring.
        QVERIFY(!r.PasswordInKeyring());
        // The first save with an available keyring moves the password out of the file and into the
        // keyring.
        QVERIFY(r.SaveSettings());
        QVERIFY(!ReadIni().contains("Pass="));
        QCOMPARE(m_keyring.value("Pass:" + IniPath()), "from file");

        // Left to the keyring, it is read on first need, not with the settings;
        // a save before that keeps it.
        TSettings later = Loaded();
        // Loading does not read the keyring. PasswordInKeyring then reports a read still owed, and
        // the save below must not overwrite the stored entry with the empty field.
        QCOMPARE(later.sPassword, QString());
        QVERIFY(later.PasswordInKeyring());
        QVERIFY(later.SaveSettings());
        QCOMPARE(m_keyring.value("Pass:" + IniPath()), "from file");
        later = Loaded();
        // The synchronous read fills the field and clears the owed state.
        later.ReadKeyringPasswordNow();
        QCOMPARE(later.sPassword, "from file");
        QVERIFY(!later.PasswordInKeyring());

        // Turning saving off on an object that holds the password removes the keyring entry as
        // well as any file copy.
        r.bSavePassword = false;
        QVERIFY(r.SaveSettings());
        QVERIFY(m_keyring.isEmpty());
        QCOMPARE(Loaded().sPassword, QString());
        QVERIFY(!Loaded().PasswordInKeyring());
    }

    // A slow keyring: the read returns at once, a save meanwhile keeps the
    // stored password, and whoever waits gets it once read; a password typed
    // meanwhile wins over it.
    void keyringReadDoesNotWait_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing typed") << QString() << "kept";
        QTest::newRow("typed meanwhile") << "typed"
                                         << "typed";
    }
    // The first store has no gate, so "kept" is saved at once. The gated store installed next
    // makes every later read block until released.
    void keyringReadDoesNotWait() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        SetSecretStore(std::make_unique<TFakeSecrets>(true, &m_keyring));
        TSettings first;
        first.sName = "user";
        first.sPassword = "kept";
        QVERIFY(first.SaveSettings());

        QSemaphore gate;
        SetSecretStore(std::make_unique<TFakeSecrets>(true, &m_keyring, &gate));
        TSettings s = Loaded();
        QObject context;
        int done = 0;
        QString seen;
        // Two requests on one pending read. The context object ties the callbacks to an owner that
        // stays alive for the rest of the case.
        s.ReadKeyringPassword(&context, [&] {
            ++done;
            seen = s.sPassword;
        });
        s.ReadKeyringPassword(&context, [&] { ++done; });
        // Events are processed while the read is held at the gate, so no callback may have run
        // yet.
        QCoreApplication::processEvents();
        QCOMPARE(done, 0);
        QVERIFY(s.PasswordInKeyring());
        // A save while the read is pending leaves "kept" in the keyring and writes no Pass key to
        // the file.
        QVERIFY(s.SaveSettings());
        QCOMPARE(m_keyring.value("Pass:" + IniPath()), "kept");
        QVERIFY(!ReadIni().contains("Pass="));
        // An empty string in the "nothing typed" row counts as nothing typed, and the stored
        // password fills it; a non-empty one must win over the stored value.
        s.sPassword = typed;

        // One permit is enough for both callbacks to fire, so the second request does not start a
        // read of its own.
        gate.release();
        QTRY_COMPARE(done, 2);
        QCOMPARE(seen, expected);
        QVERIFY(!s.PasswordInKeyring());
        // Once read, nothing is left to wait for.
        s.ReadKeyringPassword(&context, [&] { ++done; });
        QCOMPARE(done, 3);
        // The gateless, unavailable store is installed again before the local semaphore goes out
        // of scope.
        SetSecretStore(std::make_unique<TFakeSecrets>(false, &m_keyring));
    }

    // 100 'я' are 200 UTF-8 bytes; the encoder breaks lines after 76 characters, so the first CR
    // LF sits at index 76.
    void base64Text() {
        const QString long100(100, u'я');
        const QString encoded = Base64EncodeText(long100);
        QCOMPARE(encoded.indexOf("\r\n"), 76);
        QCOMPARE(Base64DecodeText(encoded), long100);
        // Input that is not Base64 decodes to an empty string rather than partial text.
        QCOMPARE(Base64DecodeText("not base64!"), QString());
        QCOMPARE(TSettings::DecodePassword(TSettings::CodePassword(long100)), long100);
        QVERIFY(TSettings::CodePassword("aaaa") != "aaaa");
    }

    void base64Legacy_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("plain") << "cGFzcw=="
                               << "pass";
        // The legacy decoder maps each byte to one character, 0xFF giving U+00FF, instead of
        // decoding UTF-8.
        QTest::newRow("bytes as characters") << "/w==" << QString(QChar(0xFF));
        QTest::newRow("length not multiple of 4") << "cGFzc" << QString();
        QTest::newRow("zero first character") << "AAAA" << QString();
    }
    void base64Legacy() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(Base64DecodeLegacy(input), output);
    }

    // One folder per login: no two logins share one, none leaves the data
    // folder, a long login still gets one.
    void userFolders_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("folder");
        QTest::newRow("at") << "demo@velura.example"
                            << "demo%40velura.example";
        QTest::newRow("underscore") << "demo_velura.example"
                                    << "demo%5Fvelura.example";
        QTest::newRow("slash") << "demo/velura.example"
                               << "demo%2Fvelura.example";
        QTest::newRow("backslash") << "demo\\velura.example"
                                   << "demo%5Cvelura.example";
        QTest::newRow("percent") << "demo%40velura.example"
                                 << "demo%2540velura.example";
        // Only the leading dot is encoded, which is enough to keep ".." from meaning the parent
        // folder.
        QTest::newRow("parent") << ".."
                                << "%2E.";
        QTest::newRow("self") << "."
                              << "%2E";
        // An empty login still gets a folder of its own, named "_".
        QTest::newRow("empty") << ""
                               << "_";
        QTest::newRow("climb") << "../../etc"
                               << "%2E.%2F..%2Fetc";
        QTest::newRow("control") << QString("a\nb") << "a%0Ab";
        QTest::newRow("cyrillic") << QString("демо") << QString("демо");
    }
    // Every row also checks that GetUserDataDir builds the folder under the app folder, with a
    // trailing '/', and creates it.
    void userFolders() {
        QFETCH(QString, login);
        QFETCH(QString, folder);
        QCOMPARE(UserFolderName(login), folder);
        const QString dir = GetUserDataDir(login);
        QCOMPARE(dir, GetAppDataDir() + "/" + folder + "/");
        QVERIFY(QDir(dir).exists());
    }

    // 301 'ж' take 602 UTF-8 bytes, well over 255. The two logins share their first 300
    // characters, yet their shortened folder names must still differ.
    void longLoginsGetDistinctFolders() {
        const QString a = QString(300, u'ж') + "a";
        const QString b = QString(300, u'ж') + "b";
        for (const QString& login : {a, b}) {
            QVERIFY(UserFolderName(login).toUtf8().size() <= 255);
            QVERIFY(QDir(GetUserDataDir(login)).exists());
        }
        QVERIFY(UserFolderName(a) != UserFolderName(b));
    }

    // The folder of the older name is carried over on first use, once.
    void oldFolderMovesOver() {
        const QString appDir = GetAppDataDir();
        QVERIFY(QDir().mkpath(appDir + "/old_user.example/Book"));
        QVERIFY(WriteTextLines(appDir + "/old_user.example/ID.txt", {"1"}));
        const QString dir = GetUserDataDir("old@user.example");
        QCOMPARE(ReadTextLines(dir + "ID.txt"), QStringList{"1"});
        QVERIFY(QDir(dir + "Book").exists());
        // The old folder is moved, not copied, so nothing of it remains at the old place.
        QVERIFY(!QFileInfo::exists(appDir + "/old_user.example"));
        // Another login of the same older name finds it gone: a folder of its own.
        QVERIFY(!QFileInfo::exists(GetUserDataDir("old_user.example") + "ID.txt"));
    }

    // With APPDATA set, the app folder lies under it. Files in the older flat layout, ID.txt and
    // Book directly in the app folder, move into the first account folder that is asked for.
    void appDataAndOldLayout() {
        const QString base = QDir::temp().filePath("velura-appdata-test");
        QDir(base).removeRecursively();
        qputenv("APPDATA", base.toUtf8());
        const QString appDir = GetAppDataDir();
        QCOMPARE(appDir, base + "/Korvenna/Velura SMS");
        QFile id(appDir + "/ID.txt");
        QVERIFY(id.open(QIODevice::WriteOnly));
        id.write("1\r\n2\r\n");
        id.close();
        QDir().mkpath(appDir + "/Book");
        const QString user = GetUserDataDir("me");
        QVERIFY(!QFile::exists(appDir + "/ID.txt"));
        QVERIFY(QFile::exists(user + "ID.txt"));
        QVERIFY(QDir(user + "Book").exists());
        QVERIFY(!QDir(appDir + "/Book").exists());
        // Cleanup; init() unsets APPDATA for the next case.
        QDir(base).removeRecursively();
    }

    // The autostart entry starts the program with --tray after its quoted path.
    void autostart() {
        TSettings s;
        QVERIFY(s.SetParamAutoStart(true));
        QVERIFY(s.GetParamAutoStart());
        const QString file =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            "/autostart/Velura_SMS.desktop";
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\" --tray"));
        f.close();
        // Left by a copy of the program at another place.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An entry whose Exec points at another path loads as autostart off, yet switching
        // autostart off still deletes that file.
        f.write("[Desktop Entry]\nExec=\"/opt/elsewhere/velura-sms\" --tray\n");
        f.close();
        QVERIFY(!Loaded().bAutoStart);
        QVERIFY(s.SetParamAutoStart(false));
        QVERIFY(!QFile::exists(file));
    }

    // A link to a file elsewhere is replaced by a regular file: the other
    // file keeps its content and its mode.
    void symlinkToOutsideFileIsReplaced() {
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath("shared.ini");
        const QByteArray original("[Velura SMS]\nUName=linked\n");
        {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        // Group and other read bits are added so a later change of mode on this file would show.
        QVERIFY(QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::ReadOther));
        const QFile::Permissions mode = QFileInfo(outside).permissions();
        QDir().mkpath(QFileInfo(IniPath()).absolutePath());
        // The settings path is made a link to a file outside the config folder.
        QVERIFY(QFile::link(outside, IniPath()));

        TSettings s = Loaded();
        // Loading follows the link, so the outside file's name is read.
        QCOMPARE(s.sName, "linked");
        s.iPause = 7;
        QVERIFY(s.SaveSettings());

        // After the save the path is a regular file holding the new value and the old name, while
        // the linked file keeps its bytes and mode.
        QVERIFY(!QFileInfo(IniPath()).isSymLink());
        QCOMPARE(Loaded().iPause, 7);
        QCOMPARE(Loaded().sName, "linked");
        QFile f(outside);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
        QCOMPARE(QFileInfo(outside).permissions(), mode);
    }

    // Runs last but one: the damaged state lasts until the user saves.
    // A FIFO in the file's place is reported, never waited on.
    void fifoIsNotRead() {
        QDir().mkpath(QFileInfo(IniPath()).absolutePath());
        // A FIFO opened for reading would block until a writer appears, so a load that waited
        // would hang this case.
        QCOMPARE(::mkfifo(QFile::encodeName(IniPath()).constData(), 0600), 0);
        TSettings s;
        QVERIFY(!s.LoadSettings());
        // Only a user-confirmed save replaces the FIFO, and it also clears the damaged mark.
        QVERIFY(s.SaveSettings(TSettings::TSaveKind::UserConfirmed));
        QVERIFY(QFileInfo(IniPath()).isFile());
        QVERIFY(!SettingsFileDamaged());
    }

    // A save that stores nothing says so: the settings keep their old file and
    // the language switch of the command line ends with a message and code 1.
    void failedSaveIsReported_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("stored") << "none";
        QTest::newRow("full disk") << "full";
        QTest::newRow("folder not writable") << "folder";
        QTest::newRow("file of another user") << "unreadable";
    }
    void failedSaveIsReported() {
        QFETCH(QString, cause);
        // Root ignores these permission bits, so those rows could not fail the save.
        if ((cause == "folder" || cause == "unreadable") && ::geteuid() == 0)
            QSKIP("permissions do not bind root");
        // About 237 bytes with the 200-character name, so a full rewrite of this file exceeds the
        // 64 used by the "full" row.
        const QByteArray old =
            "[Velura SMS]\nLanguage=English\nUName=" + QByteArray(200, 'u') + "\n";
        WriteIni(old);
        const QString folder = QFileInfo(IniPath()).absolutePath();
        const QByteArray file = QFile::encodeName(IniPath());
        std::optional<TFileSizeLimit> full;
        if (cause == "full")
            full.emplace(64);
        if (cause == "folder")
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
        if (cause == "unreadable")
            QCOMPARE(::chmod(file.constData(), 0), 0);

        // For these two causes a user-confirmed save in this process must also report failure.
        if (cause == "full" || cause == "folder") {
            TSettings s = Loaded();
            s.iPause = 9;
            QVERIFY(!s.SaveSettings(TSettings::TSaveKind::UserConfirmed));
        }
        QProcess program;
        // The language switch runs in a separate program, whose error text and exit code are
        // checked below.
        program.start(QStringLiteral(VELURA_APP_PATH), {"-LNG:German"});
        QVERIFY(program.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        // Limits and modes are undone before any check, since a failing QCOMPARE returns early and
        // would otherwise leave the folder unwritable for later cases.
        full.reset();
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        ::chmod(file.constData(), 0600);

        if (cause == "none") {
            QCOMPARE(program.exitCode(), 0);
            // The stored language is the upper-cased form of the switch's argument.
            QCOMPARE(Loaded().sAppLng, "GERMAN");
            return;
        }
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(said.contains("could not be stored"), qPrintable(said));
        QCOMPARE(ReadIni(), old);
        // One file left in the folder means no temporary or side copy stayed behind after the
        // failed save.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Folders owner-only and files 0600 whatever the umask; folders made
    // wider by an older version are tightened on first use.
    void foldersAndFilesOwnerOnly_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new folders") << false;
        QTest::newRow("existing 0755 folders") << true;
    }
    // With umask 022, plain creation would give folders 0755 and files 0644, so every 0700 or 0600
    // below was set by the code.
    void foldersAndFilesOwnerOnly() {
        QFETCH(bool, existing);
        const mode_t oldMask = ::umask(022);
        const QString appDir = GetAppDataDir();
        const QString user = appDir + "/" + UserFolderName("me@example.com");
        // Folders are pre-made at 0755 to stand for a layout made by an older version.
        if (existing) {
            QVERIFY(QDir().mkpath(user + "/Book"));
            for (const QString& dir : {appDir, user, user + "/Book"})
                QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
        }
        const QString dir = GetUserDataDir("me@example.com");
        // As the main window makes it, with the umask's mode.
        QDir().mkpath(dir + "Book");
        const bool written = WriteTextLines(dir + "ID.txt", {"1"}) &&
                             WriteTextLines(dir + "Book/a.txt", {"380501112233"});
        TSettings s;
        const bool saved = s.SaveSettings();
        ::umask(oldMask);
        QVERIFY(written && saved);
        // If stat fails, info stays zeroed and the mode reads 0, so the comparisons fail instead
        // of using garbage.
        const auto mode = [](const QString& path) {
            struct stat info {};
            ::stat(QFile::encodeName(path).constData(), &info);
            // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
            // bits.
            return int(info.st_mode & 07777);
        };
        QCOMPARE(mode(appDir), 0700);
        QCOMPARE(mode(dir), 0700);
        QCOMPARE(mode(dir + "Book"), 0700);
        QCOMPARE(mode(dir + "ID.txt"), 0600);
        QCOMPARE(mode(dir + "Book/a.txt"), 0600);
        QCOMPARE(mode(IniPath()), 0600);
    }

    // A data or account folder that is a link elsewhere is not followed: its
    // files are not written, and what the link points at is left alone.
    void linkedDataFolderIsRefused_data() {
        QTest::addColumn<QString>("linked");
        QTest::newRow("data folder") << "";
        QTest::newRow("account folder") << "/me";
    }
    // The empty row links the whole app folder; "/me" links only the account folder inside it.
    void linkedDataFolderIsRefused() {
        QFETCH(QString, linked);
        QTemporaryDir elsewhere;
        const QString appDir = GetAppDataDir();
        QVERIFY(QDir(appDir).removeRecursively());
        // The parent must exist for the link to be made; in the "/me" row it is the app folder
        // itself.
        QVERIFY(QDir().mkpath(QFileInfo(appDir + linked).absolutePath()));
        QVERIFY(QFile::link(elsewhere.path(), appDir + linked));
        const QString dir = GetUserDataDir("me");
        QVERIFY(!WriteTextLines(dir + "ID.txt", {"380501112233"}));
        QVERIFY(!WriteTextLines(dir + "Book/a.txt", {"380501112233"}));
        // Nothing reaches the link's target, and the link itself stays in place.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QVERIFY(QFileInfo(appDir + linked).isSymLink());
    }

    // Runs last: the damaged state lasts until the user saves.
    void damagedFileIsKept() {
        // The explicit length keeps the bytes after the embedded NULs, which a plain literal would
        // cut off at the first NUL.
        const QByteArray damaged("[Velura SMS]\nUName=me\n\0\0\xFF garbage", 31);
        WriteIni(damaged);
        TSettings s;
        // The name in the damaged file is not taken, so a later save cannot spread half-read
        // content.
        QVERIFY(!s.LoadSettings());
        QCOMPARE(s.sName, QString());
        // Automatic saves, waited or in the background, refuse to overwrite a damaged file.
        QVERIFY(!s.SaveSettings());
        QVERIFY(
            !s.SaveSettings(TSettings::TSaveKind::Automatic, TSettings::TSaveWait::InBackground));
        WaitForSettingsWrites();
        QCOMPARE(ReadIni(), damaged);
        s.sName = "new";
        // A user-confirmed save writes the new file and keeps the damaged bytes beside it, under
        // the ".damaged" suffix.
        QVERIFY(s.SaveSettings(TSettings::TSaveKind::UserConfirmed));
        QCOMPARE(Loaded().sName, "new");
        QFile aside(IniPath() + ".damaged");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), damaged);
    }
};

// A QCoreApplication without GUI, which the event processing and QTRY_COMPARE of the keyring cases
// rely on.
QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
