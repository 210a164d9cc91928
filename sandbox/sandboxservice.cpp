/*
 * Implements the service behind the sandbox server on a SQLite database. Each public call opens a
 * TSession on the stack: it makes sure the database is opened, takes the single writer mutex for
 * writing work, and lazily borrows a pooled connection, with readers wrapped in one read
 * transaction; Db() and AccountByKey() find the session through a thread-local pointer. Api()
 * checks the action, its fields and the signature against the account's private key before
 * Dispatch() picks the handler. Accounts looked up by key are cached for readers, and every writer
 * session ends by clearing that cache. The clock can be shifted by an atomic offset that Now()
 * adds to real time.
 */
#include "sandbox/sandboxservice.h"

#include "sandbox/delivery.h"
#include "sandbox/sandboxerrors.h"
#include "sandbox/signing.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimeZone>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdio>
#include <set>
#include <thread>

#ifndef VELURA_SANDBOX_VERSION
#define VELURA_SANDBOX_VERSION "1.00"
#endif

namespace {

// PBKDF2 iterations for both stored hashes; the count is not stored with them, so changing it
// makes existing accounts fail to verify.
constexpr int kHashRounds = 20000;

// Enough for every core to serve a reader; further readers wait for a free one.
size_t ConnectionCount() {
    // With 4 hardware threads the pool gets 8 connections, with 16 it gets 32; a zero from
    // hardware_concurrency still gives 8.
    return std::max<size_t>(8, 2 * size_t(std::thread::hardware_concurrency()));
}

// Actions that change nothing; every other one writes.
bool ReadsOnly(std::string_view action) {
    // Listed actions run in a read session; an action missing from this list is treated as writing
    // and takes the writer mutex.
    static const std::set<std::string_view> readers = {"getUserBalance",
                                                       "checkCampaignPrice",
                                                       "checkCampaignPriceGroup",
                                                       "checkCampaignPriceExt",
                                                       "checkCampaignPriceGroupExt",
                                                       "getAddressbook",
                                                       "getPhoneFromAddressBook",
                                                       "getCampaignDeliveryStats",
                                                       "getCampaignDeliveryStatsGroup",
                                                       "gettaskinfo",
                                                       "getException",
                                                       "gettimezonelist",
                                                       "gettimezone",
                                                       "getpricebycountrycode",
                                                       "getSendTypes"};
    return readers.count(action) > 0;
}

QByteArray DeriveHash(const QByteArray& salt, const QByteArray& secret) {
    // PBKDF2-HMAC-SHA256 with a 32-byte output; callers hex-encode it before storing or comparing.
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                      kHashRounds, EVP_sha256(), int(out.size()),
                      reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

bool SameHash(const QByteArray& a, const QByteArray& b) {
    // Compares equal-length values in constant time; different lengths return false at once.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), a.size()) == 0;
}

QByteArray RandomBytes(int n) {
    QByteArray bytes(n, '\0');
    // Fills whole 32-bit words, so n is expected to be a multiple of 4; every caller here asks for
    // 16.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + n));
    return bytes;
}

// What the login link carries instead of the password: MD5 of its ASCII form, every
// other character taken as "?".
QString Md5OfAsciiForm(const QString& password) {
    std::string ascii;
    // Each code point, not each UTF-16 unit, becomes one character: "pässword" is hashed as
    // "p?ssword".
    for (const uint cp : password.toUcs4())
        ascii.push_back(cp < 128 ? char(cp) : '?');
    return QString::fromStdString(Md5Hex(ascii));
}

// Created with IF NOT EXISTS, so reopening an existing file keeps its data. Logins are unique
// regardless of case, and deleting an account cascades to its books, their phones, its exceptions
// and its campaigns; messages has no such link.
const char* const kSchema = R"(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS accounts(
    id INTEGER PRIMARY KEY,
    login TEXT NOT NULL UNIQUE COLLATE NOCASE,
    name TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    lang TEXT NOT NULL DEFAULT 'en',
    salt BLOB NOT NULL,
    password_hash BLOB NOT NULL,
    link_hash BLOB NOT NULL,
    public_key TEXT NOT NULL UNIQUE,
    private_key TEXT NOT NULL,
    balance INTEGER NOT NULL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'USD',
    confirmed INTEGER NOT NULL DEFAULT 0,
    confirm_code TEXT NOT NULL DEFAULT '',
    country TEXT NOT NULL DEFAULT '',
    time_zone TEXT NOT NULL,
    created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS books(
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS books_account ON books(account_id);
CREATE TABLE IF NOT EXISTS phones(
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
    phone TEXT NOT NULL,
    variables TEXT NOT NULL DEFAULT '',
    created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS phones_book ON phones(book_id);
CREATE TABLE IF NOT EXISTS exceptions(
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    phone TEXT NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    created INTEGER NOT NULL,
    UNIQUE(account_id, phone));
CREATE TABLE IF NOT EXISTS campaigns(
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    sender TEXT NOT NULL,
    body TEXT NOT NULL,
    book_id INTEGER NOT NULL DEFAULT 0,
    taskname TEXT NOT NULL,
    created INTEGER NOT NULL,
    start_at INTEGER NOT NULL,
    scheduled INTEGER NOT NULL,
    lifetime INTEGER NOT NULL,
    batch INTEGER NOT NULL,
    batch_interval INTEGER NOT NULL,
    control_phone TEXT NOT NULL,
    send_option TEXT NOT NULL,
    price INTEGER NOT NULL,
    currency TEXT NOT NULL,
    first_message INTEGER NOT NULL,
    message_count INTEGER NOT NULL,
    invalid_count INTEGER NOT NULL,
    settled_at INTEGER NOT NULL,
    fixed_status INTEGER,
    sent_final INTEGER,
    delivered_final INTEGER);
CREATE INDEX IF NOT EXISTS campaigns_account ON campaigns(account_id, id);
CREATE TABLE IF NOT EXISTS counters(
    name TEXT PRIMARY KEY,
    value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS messages(
    id INTEGER PRIMARY KEY,
    campaign_id INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    phone TEXT NOT NULL,
    parts INTEGER NOT NULL,
    price INTEGER NOT NULL,
    variable TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS routes(
    country TEXT NOT NULL,
    type TEXT NOT NULL,
    send_type TEXT NOT NULL,
    name TEXT NOT NULL,
    text TEXT NOT NULL,
    available INTEGER NOT NULL,
    error_text TEXT NOT NULL,
    is_default INTEGER NOT NULL,
    hidden INTEGER NOT NULL,
    price_percent INTEGER NOT NULL,
    position INTEGER NOT NULL,
    PRIMARY KEY(country, type));
)";

} // namespace

// The innermost session of the calling thread; sessions nest, each restoring the outer one when it
// ends.
thread_local TSandboxService::TSession* TSandboxService::t_session = nullptr;

TSandboxService::TSession::TSession(TSandboxService& service, TAccess access)
    : m_service(service), m_access(access) {
    // TAccess::Open is used inside OpenOnce(), where calling Open() would re-enter the call_once
    // still running. For other access a failed open leaves the session unusable, which callers
    // test before any query.
    if (access != TAccess::Open && !service.Open())
        return;
    m_open = true;
    // The writer's turn comes before a connection, so writers waiting for it
    // keep none from the readers.
    if (Writes())
        m_write = std::unique_lock(service.m_writeMutex);
    // Pushes this session onto the thread's chain; the destructor pops it.
    m_outer = std::exchange(t_session, this);
}

TSandboxService::TSession::~TSession() {
    if (!m_open)
        return;
    // Only a reader ends the transaction that Db() began for it.
    if (m_lease && !Writes())
        m_lease->Db().Query("COMMIT").Exec();
    // Any write session, whatever it changed, empties the account cache and bumps its generation,
    // so a reader that loaded an account before the write cannot store that stale copy afterwards.
    if (Writes()) {
        std::unique_lock lock(m_service.m_accountsMutex);
        ++m_service.m_accountsGeneration;
        m_service.m_accounts.clear();
    }
    t_session = m_outer;
}

TSqlDb& TSandboxService::TSession::Db() {
    Q_ASSERT(m_open);
    // A connection is borrowed only on the first query, so a session answered from the account
    // cache alone holds none.
    if (!m_lease) {
        m_lease.emplace(m_service.m_pool.Acquire());
        // A reader sees one state of the database throughout.
        if (!Writes())
            m_lease->Db().Query("BEGIN").Exec();
    }
    return m_lease->Db();
}

TSandboxService::TSession& TSandboxService::Session() {
    // Valid only within a TSession on this thread.
    Q_ASSERT(t_session);
    return *t_session;
}

TSandboxService::TSandboxService(TSandboxOptions options)
    : m_options(std::move(options)), m_pool(ConnectionCount()) {
    // An empty updateVersion falls back to the compiled-in version.
    if (m_options.updateVersion.isEmpty())
        m_options.updateVersion = QStringLiteral(VELURA_SANDBOX_VERSION);
}

bool TSandboxService::Open(QString* error) {
    // The first caller runs OpenOnce() while others block until it is done; later calls return the
    // stored result, so a failed open is never retried.
    std::call_once(m_openOnce, [this] { m_opened = OpenOnce(&m_openError); });
    if (!m_opened && error)
        *error = m_openError;
    return m_opened;
}

bool TSandboxService::OpenOnce(QString* error) {
    QString path = m_options.dbPath;
    if (path.isEmpty()) {
        // The scratch directory is a member, so its file lasts exactly as long as the service.
        m_scratch = std::make_unique<QTemporaryDir>();
        if (!m_scratch->isValid()) {
            *error = m_scratch->errorString();
            return false;
        }
        path = m_scratch->filePath(QStringLiteral("sandbox.sqlite"));
    }
    if (!m_pool.Open(path, error))
        return false;
    // Schema creation, reference data and seeding all run inside one session of Open access.
    const TSession session(*this, TSession::TAccess::Open);
    if (!CreateSchema()) {
        *error = Db().LastError();
        return false;
    }
    LoadReference();
    if (m_options.seed)
        Seed();
    return true;
}

bool TSandboxService::CreateSchema() {
    return Db().Script(kSchema);
}

void TSandboxService::LoadReference() {
    {
        auto count = Db().Query("SELECT COUNT(*) FROM routes");
        count.Next();
        // Built-in routes are written only into an empty table, so a database file keeps its own
        // routes across restarts; position records the built-in order.
        if (count.Int(0) == 0) {
            int position = 0;
            for (const TRoute& r : BuiltInRoutes()) {
                Db().Query("INSERT INTO routes(country, type, send_type, name, text, available, "
                           "error_text, is_default, hidden, price_percent, position) "
                           "VALUES(?,?,?,?,?,?,?,?,?,?,?)")
                    .Bind(1, r.country)
                    .Bind(2, r.type)
                    .Bind(3, r.sendType)
                    .Bind(4, r.name)
                    .Bind(5, r.text)
                    .Bind(6, int(r.available))
                    .Bind(7, r.errorText)
                    .Bind(8, int(r.isDefault))
                    .Bind(9, int(r.hidden))
                    .Bind(10, r.pricePercent)
                    .Bind(11, position++)
                    .Exec();
            }
        }
    }
    // m_routes is rebuilt from the table in stored order, whether the rows were just written or
    // were already there.
    m_routes.clear();
    auto q = Db().Query("SELECT country, type, send_type, name, text, available, error_text, "
                        "is_default, hidden, price_percent FROM routes ORDER BY position");
    while (q.Next()) {
        TRoute r;
        r.country = q.Text(0);
        r.type = q.Text(1);
        r.sendType = q.Text(2);
        r.name = q.Text(3);
        r.text = q.Text(4);
        r.available = q.Int(5) != 0;
        r.errorText = q.Text(6);
        r.isDefault = q.Int(7) != 0;
        r.hidden = q.Int(8) != 0;
        r.pricePercent = int(q.Int(9));
        m_routes.push_back(r);
    }
}

const std::vector<std::pair<QString, int>>& TSandboxService::TimeZones() {
    // Built once, with each zone's offset as of the first call; later calls reuse those offsets
    // even after a daylight saving change.
    std::call_once(m_timeZonesOnce, [this] {
        // "region/city" zones only.
        static const QStringList regions = {
            QStringLiteral("Africa"), QStringLiteral("America"),  QStringLiteral("Antarctica"),
            QStringLiteral("Asia"),   QStringLiteral("Atlantic"), QStringLiteral("Australia"),
            QStringLiteral("Europe"), QStringLiteral("Indian"),   QStringLiteral("Pacific")};
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
            const QString key = QString::fromLatin1(id);
            // Keeps ids such as "Europe/Kyiv" or "America/Argentina/Salta"; "UTC" has no region
            // part and "Etc/GMT+3" an unlisted one, so both are dropped.
            if (!regions.contains(key.section(QLatin1Char('/'), 0, 0)) ||
                !key.contains(QLatin1Char('/')))
                continue;
            m_timeZones.emplace_back(key, QTimeZone(id).offsetFromUtc(now));
        }
    });
    return m_timeZones;
}

QString TSandboxService::DefaultTimeZone() {
    // Asks for one zone, not the whole list.
    if (QTimeZone::isTimeZoneIdAvailable("Europe/Kyiv"))
        return QStringLiteral("Europe/Kyiv");
    const auto& zones = TimeZones();
    // When no region/city zone is available at all, the fixed name is used.
    return zones.empty() ? QStringLiteral("Europe/London") : zones.front().first;
}

qint64 TSandboxService::CreateAccount(const QString& login, const QString& password,
                                      const QString& name, const QString& phone,
                                      const QString& lang, bool confirmed) {
    // One fresh 16-byte salt per account serves both the password hash and the link hash.
    const QByteArray salt = RandomBytes(16);
    auto q = Db().Query("INSERT INTO accounts(login, name, phone, lang, salt, password_hash, "
                        "link_hash, public_key, private_key, balance, currency, confirmed, "
                        "country, time_zone, created) VALUES(?,?,?,?,?,?,?,?,?,0,'USD',?,?,?,?)");
    // Salt, hashes and keys are stored as hex text; each key is 32 hex characters from 16 random
    // bytes.
    q.Bind(1, login)
        .Bind(2, name)
        .Bind(3, phone)
        .Bind(4, lang)
        .Bind(5, salt.toHex())
        .Bind(6, DeriveHash(salt, password.toUtf8()).toHex())
        .Bind(7, DeriveHash(salt, Md5OfAsciiForm(password).toLatin1()).toHex())
        .Bind(8, RandomBytes(16).toHex())
        .Bind(9, RandomBytes(16).toHex())
        .Bind(10, int(confirmed))
        .Bind(11, m_options.country)
        .Bind(12, DefaultTimeZone())
        .Bind(13, Now());
    // A login already taken, compared regardless of case, or a clash of the unique public key
    // makes the insert fail and the result 0.
    return q.Exec() ? Db().LastInsertId() : 0;
}

std::optional<TSandboxService::TAccount>
TSandboxService::AccountByKey(const std::string& publicKey) {
    if (publicKey.empty())
        return std::nullopt;
    // A writer reads afresh what it is about to change.
    const bool reader = !Session().Writes();
    quint64 generation = 0;
    // A reader first tries the cache under a shared lock and, on a miss, notes the generation
    // before reading the row.
    if (reader) {
        std::shared_lock lock(m_accountsMutex);
        if (const auto it = m_accounts.find(publicKey); it != m_accounts.end())
            return it->second;
        generation = m_accountsGeneration;
    }
    auto q = Db().Query("SELECT id, login, private_key, public_key, balance, currency, time_zone "
                        "FROM accounts WHERE public_key = ?");
    q.Bind(1, std::string_view(publicKey));
    if (!q.Next())
        return std::nullopt;
    TAccount a;
    a.id = q.Int(0);
    a.login = q.Text(1);
    a.privateKey = q.Text(2);
    a.publicKey = q.Text(3);
    a.balance = q.Int(4);
    a.currency = q.Text(5);
    a.timeZone = q.Text(6);
    if (reader) {
        std::unique_lock lock(m_accountsMutex);
        // Stored only if no write session ended meanwhile: a reader that noted generation 5 while
        // a writer moved it to 6 returns its row without caching it.
        if (m_accountsGeneration == generation)
            m_accounts.emplace(publicKey, a);
    }
    return a;
}

std::optional<TSandboxService::TAccount> TSandboxService::AccountByLogin(const QString& login) {
    auto q = Db().Query("SELECT public_key FROM accounts WHERE login = ?");
    q.Bind(1, login);
    if (!q.Next())
        return std::nullopt;
    const std::string key(q.Utf8(0));
    // Resolves through the key so readers share the same cache.
    return AccountByKey(key);
}

bool TSandboxService::CheckPassword(qint64 accountId, const QString& password) {
    auto q = Db().Query("SELECT salt, password_hash FROM accounts WHERE id = ?");
    q.Bind(1, accountId);
    if (!q.Next())
        return false;
    const QByteArray salt = QByteArray::fromHex(q.Text(0).toLatin1());
    // Recomputes the hash with the stored salt and compares the hex forms.
    return SameHash(DeriveHash(salt, password.toUtf8()).toHex(), q.Text(1).toLatin1());
}

bool TSandboxService::CheckLinkHash(qint64 accountId, const QString& md5hex) {
    auto q = Db().Query("SELECT salt, link_hash FROM accounts WHERE id = ?");
    q.Bind(1, accountId);
    if (!q.Next())
        return false;
    const QByteArray salt = QByteArray::fromHex(q.Text(0).toLatin1());
    // The received MD5 text is lowercased before hashing, so its letter case does not matter.
    return SameHash(DeriveHash(salt, md5hex.toLower().toLatin1()).toHex(), q.Text(1).toLatin1());
}

QString TSandboxService::NewConfirmationCode(qint64 accountId, const QString& login,
                                             const QString& phone) {
    // The upper bound is exclusive, so the code always has six digits, 100000 to 999999.
    const QString code =
        QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(100000, 1000000));
    Db().Query("UPDATE accounts SET confirm_code = ? WHERE id = ?")
        .Bind(1, code)
        .Bind(2, accountId)
        .Exec();
    // The code goes to the log callback or to standard output, where it can be read instead of an
    // SMS.
    Log(QStringLiteral("SMS to %1 (%2): confirmation code %3").arg(phone, login, code));
    return code;
}

void TSandboxService::Log(const QString& line) {
    // Shares the mutex with onAction, so neither callback runs on two threads at once, nor both
    // together.
    std::lock_guard lock(m_reportMutex);
    if (m_options.log) {
        m_options.log(line);
        return;
    }
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString TSandboxService::LastConfirmationCode(const QString& loginOrPhone) {
    const TSession session(*this, TSession::TAccess::Read);
    if (!session)
        return {};
    auto q = Db().Query("SELECT confirm_code FROM accounts WHERE login = ? OR phone = ? "
                        "ORDER BY id DESC LIMIT 1");
    // Matches either column; when several accounts match, the newest one wins.
    q.Bind(1, loginOrPhone).Bind(2, loginOrPhone);
    return q.Next() ? q.Text(0) : QString();
}

bool TSandboxService::SetBalance(const QString& login, double amount) {
    const TSession session(*this, TSession::TAccess::Write);
    if (!session)
        return false;
    auto q = Db().Query("UPDATE accounts SET balance = ? WHERE login = ?");
    // The amount is scaled to kMicro units and truncated toward zero.
    q.Bind(1, qint64(amount * double(kMicro))).Bind(2, login);
    // False when no account has that login, since then no row changes.
    return q.Exec() && Db().Changes() == 1;
}

qint64 TSandboxService::SeedBook(const QString& login, const QString& name, qint64 phones) {
    const TSession session(*this, TSession::TAccess::Write);
    if (!session)
        return 0;
    const auto account = AccountByLogin(login);
    if (!account)
        return 0;
    // The book and its phones go in one transaction, so a failure leaves no half-filled book.
    TSqlTransaction transaction(Db());
    Db().Query("INSERT INTO books(account_id, name, description, created) VALUES(?,?,'',?)")
        .Bind(1, account->id)
        .Bind(2, name)
        .Bind(3, Now())
        .Exec();
    const qint64 bookId = Db().LastInsertId();
    // One statement for any size: a million rows in seconds.
    Db().Query("INSERT INTO phones(book_id, phone, variables, created) "
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
               "SELECT ?, printf('3806%08d', i), printf('Name %d;', i), ? FROM n")
        .Bind(1, phones)
        .Bind(2, bookId)
        .Bind(3, Now())
        .Exec();
    // 0 when the commit fails.
    return transaction.Commit() ? bookId : 0;
}

bool TSandboxService::AdvanceClock(qint64 seconds) {
    qint64 offset = m_clockOffset.load();
    qint64 moved = 0;
    // Retries while another thread moves the clock. The limit applies to the total offset, not to
    // this step: at an offset of kMaxClockOffset any further positive step is refused.
    do {
        if (__builtin_add_overflow(offset, seconds, &moved) || moved > kMaxClockOffset ||
            moved < -kMaxClockOffset)
            return false;
    } while (!m_clockOffset.compare_exchange_weak(offset, moved));
    return true;
}

qint64 TSandboxService::Now() const {
    // The offset is added to real time on each call, so the sandbox clock keeps running after a
    // move.
    return QDateTime::currentSecsSinceEpoch() + m_clockOffset;
}

QByteArray TSandboxService::Answer(const QJsonValue& result) {
    return QJsonDocument(QJsonObject{{QStringLiteral("result"), result}})
        .toJson(QJsonDocument::Compact);
}

// Errors carry the text under "error" and the number under "code".
QByteArray TSandboxService::ErrorAnswer(int code, const QString& text) {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("error"), text}, {QStringLiteral("code"), code}})
        .toJson(QJsonDocument::Compact);
}

QByteArray TSandboxService::Api(std::string_view action, const TFormFields& form) {
    // Checks run from cheapest to dearest: unknown action, missing field, then a session, the key
    // lookup and the signature.
    const TActionSpec* spec = FindActionSpec(action, form);
    if (!spec)
        return ErrorAnswer(seUnknownAction, QStringLiteral("Unknown action"));
    const std::string_view missing = MissingField(*spec, form);
    if (!missing.empty()) {
        return ErrorAnswer(seMissingField,
                           QStringLiteral("Missing field: %1")
                               .arg(QString::fromUtf8(missing.data(), qsizetype(missing.size()))));
    }
    // The session spans the whole dispatch, so a writing action holds the writer mutex until its
    // answer is built and a reading one sees a single snapshot.
    const TSession session(*this,
                           ReadsOnly(action) ? TSession::TAccess::Read : TSession::TAccess::Write);
    auto account = AccountByKey(std::string(FieldOf(form, "key")));
    if (!account)
        return ErrorAnswer(seUnknownKey, QStringLiteral("Unknown API key"));
    const std::string expected = ExpectedSum(*spec, form, account->privateKey.toStdString());
    const QByteArray sum(FieldOf(form, "sum").data(), qsizetype(FieldOf(form, "sum").size()));
    // The received sum is lowercased before comparing, so the letter case of its hex does not
    // matter.
    if (sum.toLower() != QByteArray::fromStdString(expected))
        return ErrorAnswer(seBadSignature, QStringLiteral("Wrong signature"));
    // onAction sees only requests that passed the signature check, under the same mutex as Log().
    if (m_options.onAction) {
        std::lock_guard lock(m_reportMutex);
        m_options.onAction(QString::fromUtf8(action.data(), qsizetype(action.size())), form);
    }
    return Dispatch(action, form, *account);
}

QByteArray TSandboxService::Dispatch(std::string_view action, const TFormFields& form,
                                     TAccount& account) {
    // Action names are matched exactly, case included.
    if (action == "getUserBalance")
        return GetUserBalance(form, account);
    if (action == "setNewCurrency")
        return SetNewCurrency(form, account);
    if (action == "checkCampaignPrice")
        return CheckPrice(form, account, false, false);
    if (action == "checkCampaignPriceGroup")
        return CheckPrice(form, account, true, false);
    if (action == "checkCampaignPriceExt")
        return CheckPrice(form, account, false, true);
    if (action == "checkCampaignPriceGroupExt")
        return CheckPrice(form, account, true, true);
    if (action == "sendSmsGroup")
        return Send(form, account, true);
    if (action == "createCampaign")
        return Send(form, account, false);
    if (action == "addAddressbook")
        return AddAddressbook(form, account);
    if (action == "delAddressbook")
        return DelAddressbook(form, account);
    if (action == "getAddressbook")
        return GetAddressbook(form, account);
    if (action == "editAddressbook")
        return EditAddressbook(form, account);
    if (action == "addPhoneToAddressBook")
        return AddPhoneToAddressBook(form, account);
    if (action == "getPhoneFromAddressBook")
        return GetPhoneFromAddressBook(form, account);
    if (action == "delPhoneFromAddressBook")
        return DelPhoneFromAddressBook(form, account, false);
    if (action == "delPhoneFromAddressBookGroup")
        return DelPhoneFromAddressBook(form, account, true);
    if (action == "editPhone")
        return EditPhone(form, account);
    if (action == "getCampaignDeliveryStats" || action == "getCampaignDeliveryStatsGroup")
        return GetDeliveryStats(form, account);
    if (action == "gettaskinfo")
        return GetTaskInfo(form, account);
    if (action == "getCampaignList")
        return GetCampaignList(form, account);
    if (action == "getException")
        return GetException(form, account);
    if (action == "addPhoneToExceptions")
        return AddPhoneToExceptions(form, account);
    if (action == "delPhoneFromExceptions")
        return DelPhoneFromExceptions(form, account);
    if (action == "gettimezonelist")
        return GetTimeZoneList();
    if (action == "gettimezone")
        return GetTimeZone(account);
    if (action == "settimezone")
        return SetTimeZone(form, account);
    if (action == "getpricebycountrycode")
        return GetPriceByCountryCode(form, account);
    if (action == "deleteCampaign")
        return DeleteCampaign(form, account);
    // The catalogue has no other action left.
    return GetSendTypes(form);
}

QByteArray TSandboxService::UpdatePage() const {
    // The version sits between two fixed marker words inside the page.
    return QStringLiteral("<html><body><p>Velura SMS</p>"
                          "<p>VELURAVERSIONBEGIN%1VELURAVERSIONEND</p></body></html>")
        .arg(m_options.updateVersion)
        .toUtf8();
}
