#pragma once

#include "sandbox/formcodec.h"
#include "sandbox/pricing.h"
#include "sandbox/recipients.h"
#include "sandbox/sandboxoptions.h"
#include "sandbox/sqlite.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct TPage {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html; charset=utf-8";
};

// Everything the sandbox knows and does: the HTTP layer decodes requests and
// hands them here, from many threads at once. State lives in SQLite; delivery
// progress is derived from the clock (see delivery.h). Requests that only read
// run side by side on connections of their own; those that change anything take
// turns, so what one reads before it writes (a balance) is still true when it
// writes.
class TSandboxService {
public:
    explicit TSandboxService(TSandboxOptions options);

    // Opens (and seeds) the database on the first call; later calls, also from
    // other threads meanwhile, wait for that and give the same outcome. The
    // requests below need it open; the control calls fail without it.
    bool Open(QString* error = nullptr);

    // /sms/3.0/<action>: the JSON answer text.
    QByteArray Api(std::string_view action, const TFormFields& form);
    // /members/sms/xml.php: the RESPONSE document.
    QByteArray GetKeys(const TFormFields& form);
    // /members/api/<name> with its raw body.
    QByteArray MembersApi(std::string_view name, std::string_view body);
    // /members/login.php?code=..., and the add-funds form of the billing page.
    TPage LoginPage(std::string_view code);
    TPage AddFunds(const TFormFields& form);
    QByteArray UpdatePage() const;

    // Control: what tests and a curious user may read or change.
    QString LastConfirmationCode(const QString& loginOrPhone);
    bool SetBalance(const QString& login, double amount);
    // How far the clock may move from the real time: a century either way keeps
    // every date the sandbox computes in range.
    static constexpr qint64 kMaxClockOffset = qint64(100) * 366 * 24 * 3600;
    // False, the clock unmoved, when it would leave that range.
    bool AdvanceClock(qint64 seconds);
    // Adds an address book of `phones` generated numbers; its id, 0 on failure.
    qint64 SeedBook(const QString& login, const QString& name, qint64 phones);
    qint64 ClockOffset() const { return m_clockOffset; }
    qint64 Now() const;

    static QByteArray Answer(const QJsonValue& result);
    static QByteArray ErrorAnswer(int code, const QString& text);

private:
    struct TAccount {
        qint64 id = 0;
        QString login;
        QString privateKey;
        QString publicKey;
        TMicro balance = 0;
        QString currency;
        QString timeZone;
    };
    struct TSendRequest {
        QString sender;
        QString text;
        std::vector<TRecipient> recipients;
        qint64 bookId = 0;
        QString taskname;
        qint64 startAt = 0;
        bool scheduled = false;
        int lifetimeHours = 0;
        int batch = 0;
        int batchInterval = 0;
        QString controlPhone;
        QString sendOption;
        std::map<QString, QString> routes; // country -> chosen route type
    };
    struct TQuote {
        TMicro total = 0;
        qint64 count = 0;
        int parts = 0;
        int invalid = 0;
        int excepted = 0;
        bool overflow = false;
        std::vector<TMicro> prices; // per recipient, 0 for skipped ones
        std::vector<int> partsOf;
        std::vector<char> skipped; // invalid or in the exceptions
        QStringList invalidPhones;
        struct TLine {
            QString country;
            int opId;
            QString opName;
            qint64 count;
            TMicro amount;
            QString route;
        };
        std::vector<TLine> lines;
        QStringList gateways;
    };

    // A request's hold on the database; see the class comment. The connection
    // is leased when the request first uses it, so one answered from memory
    // takes none.
    class TSession {
    public:
        // Open: the session that opens the database, which writes.
        enum class TAccess { Read, Write, Open };
        // Opens the database first unless it is the session doing so.
        TSession(TSandboxService& service, TAccess access);
        ~TSession();
        TSession(const TSession&) = delete;
        TSession& operator=(const TSession&) = delete;
        // False when the database could not be opened.
        explicit operator bool() const { return m_open; }
        bool Writes() const { return m_access != TAccess::Read; }
        TSqlDb& Db();

    private:
        TSandboxService& m_service;
        const TAccess m_access;
        bool m_open = false;
        std::unique_lock<std::mutex> m_write;
        std::optional<TSqlPool::TLease> m_lease;
        TSession* m_outer = nullptr;
    };
    // The session on this thread and its connection.
    static thread_local TSession* t_session;
    static TSession& Session();
    static TSqlDb& Db() { return Session().Db(); }

    bool OpenOnce(QString* error);
    bool CreateSchema();
    void LoadReference();
    // Zones of the system database with today's offsets, read when first asked
    // for: that opens hundreds of files.
    const std::vector<std::pair<QString, int>>& TimeZones();
    QString DefaultTimeZone();
    void Seed();
    qint64 CreateAccount(const QString& login, const QString& password, const QString& name,
                         const QString& phone, const QString& lang, bool confirmed);
    std::optional<TAccount> AccountByKey(const std::string& publicKey);
    std::optional<TAccount> AccountByLogin(const QString& login);
    bool CheckPassword(qint64 accountId, const QString& password);
    bool CheckLinkHash(qint64 accountId, const QString& md5hex);
    QString NewConfirmationCode(qint64 accountId, const QString& login, const QString& phone);
    void Log(const QString& line);

    QByteArray Dispatch(std::string_view action, const TFormFields& form, TAccount& account);

    // Actions; each returns the answer text.
    QByteArray GetUserBalance(const TFormFields& form, const TAccount& account);
    QByteArray SetNewCurrency(const TFormFields& form, const TAccount& account);
    QByteArray CheckPrice(const TFormFields& form, const TAccount& account, bool group,
                          bool extended);
    QByteArray Send(const TFormFields& form, const TAccount& account, bool group);
    QByteArray AddAddressbook(const TFormFields& form, const TAccount& account);
    QByteArray DelAddressbook(const TFormFields& form, const TAccount& account);
    QByteArray GetAddressbook(const TFormFields& form, const TAccount& account);
    QByteArray EditAddressbook(const TFormFields& form, const TAccount& account);
    QByteArray AddPhoneToAddressBook(const TFormFields& form, const TAccount& account);
    QByteArray GetPhoneFromAddressBook(const TFormFields& form, const TAccount& account);
    QByteArray DelPhoneFromAddressBook(const TFormFields& form, const TAccount& account,
                                       bool group);
    QByteArray EditPhone(const TFormFields& form, const TAccount& account);
    QByteArray GetDeliveryStats(const TFormFields& form, const TAccount& account);
    QByteArray GetTaskInfo(const TFormFields& form, const TAccount& account);
    QByteArray GetCampaignList(const TFormFields& form, const TAccount& account);
    QByteArray GetException(const TFormFields& form, const TAccount& account);
    // The phone an exception request names, by phone id or number; an error
    // answer when it names none (missingField) or an unknown one.
    std::optional<QByteArray> ReadExceptionPhone(const TFormFields& form, const TAccount& account,
                                                 bool requireValid, std::string_view missingField,
                                                 std::string& phone);
    QByteArray AddPhoneToExceptions(const TFormFields& form, const TAccount& account);
    QByteArray DelPhoneFromExceptions(const TFormFields& form, const TAccount& account);
    QByteArray GetTimeZoneList();
    QByteArray GetTimeZone(const TAccount& account);
    QByteArray SetTimeZone(const TFormFields& form, const TAccount& account);
    QByteArray GetPriceByCountryCode(const TFormFields& form, const TAccount& account);
    QByteArray DeleteCampaign(const TFormFields& form, const TAccount& account);
    QByteArray GetSendTypes(const TFormFields& form);

    // Sending helpers.
    std::optional<QByteArray> ReadSendFields(const TFormFields& form, const TAccount& account,
                                             bool group, bool full, TSendRequest* request);
    std::optional<QByteArray> ReadRecipientsJson(std::string_view json,
                                                 std::vector<TRecipient>* out);
    std::optional<QByteArray> ReadBookRecipients(std::string_view listId, qint64 accountId,
                                                 std::vector<TRecipient>* out, qint64* bookId,
                                                 QString* bookName);
    std::optional<QByteArray> ReadRoutes(std::string_view sendOption,
                                         std::map<QString, QString>* routes);
    std::optional<QByteArray> Quote(const TSendRequest& request, const TAccount& account,
                                    TQuote* quote);
    const TRoute* RouteFor(const QString& country, const std::map<QString, QString>& chosen) const;
    qint64 StoreCampaign(const TSendRequest& request, const TAccount& account, const TQuote& quote,
                         qint64 created, int fixedStatus, bool charge);
    struct TCampaignCounts {
        int status = 0;
        qint64 sent = 0;
        qint64 delivered = 0;
        qint64 settledAt = 0;
    };
    TCampaignCounts CampaignProgress(qint64 campaignId);
    bool InExceptions(qint64 accountId, const std::string& phone);

    TSandboxOptions m_options;
    // Holds the database when no file is named; removed with the service.
    std::unique_ptr<QTemporaryDir> m_scratch;
    TSqlPool m_pool;
    std::once_flag m_openOnce;
    bool m_opened = false;
    QString m_openError;
    // Taken by every request that writes.
    std::mutex m_writeMutex;
    // Accounts as requests that only read found them, by public key: every
    // request looks its account up and most change nothing. Dropped, and the
    // generation counted on, whenever a writer's turn ends, so an entry read
    // before a change cannot be stored after it.
    std::shared_mutex m_accountsMutex;
    std::unordered_map<std::string, TAccount> m_accounts;
    quint64 m_accountsGeneration = 0;
    // The callbacks of the options are called one at a time.
    std::mutex m_reportMutex;
    std::atomic<qint64> m_clockOffset{0};
    std::vector<TRoute> m_routes;
    std::once_flag m_timeZonesOnce;
    std::vector<std::pair<QString, int>> m_timeZones; // id, offset in seconds east of UTC
};
