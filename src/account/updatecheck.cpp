/*
 * Finds out at most once a day whether the service offers a newer program version.
 * CheckNewVersionIfDue waits for the window's first paint, compares the stored last-check date
 * with today and records today. StartCheckNewVersion then fetches the version page. PageText
 * flattens its bytes, ExtractRemoteVersion reads the text between the two markers, and
 * IsNewerVersion compares that as a dotless number with LocalVersionNumber. Only a newer version
 * leads to the question box.
 */
#include "account/updatecheck.h"

#include "core/afterfirstpaint.h"
#include "core/endpoints.h"
#include "core/langtext.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "core/startup.h"
#include "service/transport.h"
#include "widgets/linklabel.h"

#include <QLocale>
#include <QMessageBox>
#include <QWidget>

namespace {

const QByteArray kBegin("VELURAVERSIONBEGIN");
const QByteArray kEnd("VELURAVERSIONEND");
// Answers are capped at 1 << 20 = 1,048,576 bytes; the timeout is 30,000 ms, that is 30 seconds.
constexpr qint64 kMaxPageBytes = 1 << 20;
constexpr int kTimeoutMs = 30000;

// The page is read in blocks of 1024 bytes, each cut at its first zero byte.
QString PageText(const QByteArray& bytes) {
    // For a 1500-byte page with a zero at byte 10 and none after byte 1024, bytes 0–9 and
    // 1024–1499 are kept. Latin-1 turns each byte into one character.
    QByteArray text;
    for (qsizetype at = 0; at < bytes.size(); at += 1024) {
        const QByteArray block = bytes.mid(at, 1024);
        const qsizetype zero = block.indexOf('\0');
        text += zero < 0 ? block : block.left(zero);
    }
    return QString::fromLatin1(text);
}

QString ShortDate(const QDate& date) {
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

} // namespace

QString ExtractRemoteVersion(const QString& page) {
    const qsizetype begin = page.indexOf(QLatin1String(kBegin));
    const qsizetype end = page.indexOf(QLatin1String(kEnd));
    // Only the first occurrence of each marker is used; the begin marker must come first.
    // Otherwise, or when either is missing, "0" is returned, which IsNewerVersion reads as 0, so
    // no positive local number counts as older.
    if (begin < 0 || end < 0 || begin >= end)
        return QStringLiteral("0");
    const qsizetype start = begin + kBegin.size();
    return page.mid(start, std::max<qsizetype>(end - start, 0));
}

bool IsNewerVersion(const QString& page, int localNumber) {
    bool ok = false;
    // Dots are dropped rather than used as separators: "6.10" gives 610, while "6.9" gives 69.
    int remote = ExtractRemoteVersion(page).remove(u'.').toInt(&ok);
    // Text that is not a number falls back to 500. An empty span between the markers is such text,
    // because an empty string does not convert.
    if (!ok)
        remote = 500;
    return localNumber < remote;
}

int LocalVersionNumber() {
    bool ok = false;
    const int local = GetShortVersion().toInt(&ok);
    return ok ? local : 400;
}

void StartCheckNewVersion(QObject* context, std::function<void(const QString& url)> onNewer) {
    THttpExchange exchange;
    exchange.url = ServiceUrl(QStringLiteral("/newversioncheck.php"));
    exchange.url.setQuery(QStringLiteral("soft=sms&auto=yes"));
    exchange.post = false;
    exchange.userAgent = QByteArrayLiteral("VeluraSMS");
    exchange.followRedirects = true;
    exchange.transferTimeoutMs = kTimeoutMs;
    exchange.maxAnswerBytes = kMaxPageBytes;
    // The callback is tied to context. Any outcome that is not Usable ends here without a message.
    SendHttp(exchange, context, [onNewer = std::move(onNewer)](const THttpOutcome& outcome) {
        if (!outcome.Usable())
            return;
        if (IsNewerVersion(PageText(outcome.bytes), LocalVersionNumber()))
            onNewer(ServiceUrl(QStringLiteral("/d/smsapp.exe")).toString());
    });
}

void CheckNewVersionIfDue(QWidget* window, const QDateTime& now) {
    if (!Settings().bCheckNewVersion)
        return;
    // Reading the settings file again, writing it and the first request
    // (which loads the network module and looks up the proxy): none of it
    // before the window shows.
    RunAfterFirstPaint(window, [window, now] {
        {
            // The store lives only in this block, so it is released before the request starts.
            const auto store = OpenSettingsStore(IsPortableMode());
            // Yesterday is the default, so a store without the entry always leads to a check.
            const QDate last =
                store->ReadDate(kMainSection, QStringLiteral("LastCheck"), now.addDays(-1).date());
            // Dates are compared as strings in the system's short format.
            if (ShortDate(last) == ShortDate(now.date()))
                return;
            // Written before the answer: a failed check is not repeated today.
            store->WriteDate(kMainSection, QStringLiteral("LastCheck"), now.date());
            store->FlushInBackground();
        }
        StartCheckNewVersion(window, [window](const QString& url) {
            const auto answer = QMessageBox::question(
                window, GetWinTitle(),
                LangText("messages", "QDownload",
                         "Available new version of the program\r\nDo you want download it now?"),
                QMessageBox::Yes | QMessageBox::No);
            if (answer == QMessageBox::Yes)
                OpenInBrowser(window, QUrl(url));
        });
    });
}
