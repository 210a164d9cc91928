/*
 * Keeps one shared TSendMemory for every window that sends. The first TSendMemoryHold creates it
 * and loads the sender names from the settings store, and the last one writes them back and
 * deletes it. Mailings are compared by the TMailingPrint that MailingPrint builds, so the order
 * and formatting of the numbers do not tell two mailings apart. The text helpers format a stored
 * send time for the repeat question and the send view's line.
 */
#include "messaging/sendmemory.h"

#include "core/settings.h"
#include "core/settingsstore.h"
#include "core/veluralng.h"
#include "messaging/literules.h"
#include "messaging/textrules.h"

#include <algorithm>

namespace {

const QString kSenderSection = QStringLiteral("From");
// The names a run offers and saves: the newest and 8 more.
constexpr qsizetype kSendersKept = 9;

// Each number by its digits alone: "+38 (050) 111" and "38050111" are one.
quint64 DigitsHash(const QString& phone) {
    // Folds each digit's code into a 64-bit hash by xor and then multiply. Every other character
    // is skipped, so spaces, brackets and "+" leave the hash unchanged.
    quint64 hash = 14695981039346656037ull;
    for (const QChar c : phone) {
        if (!c.isDigit())
            continue;
        hash ^= c.unicode();
        hash *= 1099511628211ull;
    }
    return hash;
}

QString Filtered(const QString& name) {
    // Trimmed on both sides of the filter, so spaces around the name, before or after filtering,
    // do not make a second name.
    return FilterSender(name.trimmed()).trimmed();
}

// The number of live holds; g_memory exists only while this is above zero.
int g_holds = 0;
TSendMemory* g_memory = nullptr;

void LoadSenders(TSendMemory& memory) {
    const auto store = OpenSettingsStore(IsPortableMode());
    if (!store)
        return;
    // Older versions kept single values in the main section: they join the list.
    QStringList stored = TakeOldHistoryValues(*store, kSenderSection);
    ReadStringList(*store, kSenderSection, kSenderSection, stored);
    store->Flush();
    // Oldest last, so each use puts its name first and the order stays.
    std::reverse(stored.begin(), stored.end());
    for (const QString& name : std::as_const(stored))
        memory.UseSender(name);
}

void SaveSenders(const QStringList& senders) {
    // With saving turned off in the settings nothing is written, and the stored names stay as they
    // were.
    if (!Settings().bSavePhones)
        return;
    const auto store = OpenSettingsStore(IsPortableMode());
    if (!store)
        return;
    WriteStringList(*store, kSenderSection, kSenderSection, true,
                    senders.isEmpty() ? QStringList{}
                                      : SenderHistoryToSave(senders.first(), senders));
    store->Flush();
}

} // namespace

TMailingPrint MailingPrint(const QString& account, const QString& sender, const QString& text,
                           const QStringList& phones, const QStringList& bookIds) {
    TMailingPrint print;
    print.account = account;
    print.sender = sender.trimmed();
    print.text = text;
    print.books = bookIds;
    print.books.sort();
    print.numbers = phones.size();
    // A sum: the order of the numbers does not make another mailing.
    for (const QString& phone : phones)
        print.numbersHash += DigitsHash(phone);
    return print;
}

QString ShownSendTime(const QDateTime& at, const QDateTime& now) {
    // As the statistics and the campaigns' names write times, to the minute.
    return at.toString(at.date() == now.date() ? QStringLiteral("HH:mm")
                                               : QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString RepeatQuestion(const TMailingSent& sent) {
    const QString text =
        sent.surely ? LangString(QStringLiteral("messages"), QStringLiteral("MailingRepeat"),
                                 QStringLiteral("This mailing went out at %s. Send it again?"))
                    : LangString(QStringLiteral("messages"), QStringLiteral("MailingRepeatPerhaps"),
                                 QStringLiteral("This mailing may have gone out at %s: its "
                                                "answer was lost. Send it again?"));
    return FormatLangText(text, {ShownSendTime(sent.at)});
}

QString WentOutLine(const QDateTime& at) {
    return FormatLangText(LangString(QStringLiteral("SendSMS"), QStringLiteral("WentOut"),
                                     QStringLiteral("The last mailing went out at %s.")),
                          {ShownSendTime(at)});
}

void TSendMemory::UseSender(const QString& name) {
    const QString kept = Filtered(name);
    // A name that is already first changes nothing and emits no signal. Otherwise any older copy
    // is removed, so each name appears once, and the list is cut to kSendersKept.
    if (kept.isEmpty() || m_senders.value(0) == kept)
        return;
    m_senders.removeAll(kept);
    m_senders.prepend(kept);
    if (m_senders.size() > kSendersKept)
        m_senders.resize(kSendersKept);
    Q_EMIT sendersChanged();
}

void TSendMemory::MailingWentOut(const TMailingPrint& print, bool surely, const QDateTime& at) {
    // Only the last mailing is kept, and each call replaces it.
    m_last = TMailingSent{print, at, surely};
}

std::optional<TMailingSent> TSendMemory::SentBefore(const TMailingPrint& print) const {
    // Every field of the print is compared, so a different account, sender, text, book set or
    // number set counts as a new mailing.
    if (m_last && m_last->print == print)
        return m_last;
    return std::nullopt;
}

TSendMemoryHold::TSendMemoryHold() {
    // Post-increment: only the hold that finds the count at zero creates and loads the memory.
    if (g_holds++ > 0)
        return;
    g_memory = new TSendMemory;
    LoadSenders(*g_memory);
}

TSendMemoryHold::~TSendMemoryHold() {
    // Only the hold that brings the count back to zero saves and deletes. g_memory is then left
    // null until a new first hold creates it again.
    if (--g_holds > 0)
        return;
    SaveSenders(g_memory->Senders());
    delete std::exchange(g_memory, nullptr);
}

TSendMemory* TSendMemoryHold::operator->() const {
    return g_memory;
}

TSendMemory& TSendMemoryHold::operator*() const {
    return *g_memory;
}
