#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the windows of one run remember of sending, whichever window sent: the
// sender names and the last mailing. The Pro send view and the Lite window
// both read and add to it, so switching between them loses nothing and both
// ask the same question before a mailing goes out twice.

// What a mailing went to, to tell a repeat from a new mailing: the account,
// the sender, the text, the numbers (by their digits, in any order) and the
// online books.
struct TMailingPrint {
    QString account;
    QString sender;
    QString text;
    QStringList books; // online book ids, sorted
    qsizetype numbers = 0;
    quint64 numbersHash = 0;
    bool operator==(const TMailingPrint&) const = default;
};
TMailingPrint MailingPrint(const QString& account, const QString& sender, const QString& text,
                           const QStringList& phones, const QStringList& bookIds);

// The last mailing that went out: when, and whether surely (its answer may
// have been lost).
struct TMailingSent {
    TMailingPrint print;
    QDateTime at;
    bool surely = true;
};

// When a mailing went out: "14:02", with the date ("2026-12-13 14:02") when
// it was another day.
QString ShownSendTime(const QDateTime& at, const QDateTime& now = QDateTime::currentDateTime());
// Asked before the same mailing goes out again.
QString RepeatQuestion(const TMailingSent& sent);
// The send view's line after a mailing went out.
QString WentOutLine(const QDateTime& at);

class TSendMemory : public QObject {
    Q_OBJECT
public:
    // Sender names, newest first, each once.
    QStringList Senders() const { return m_senders; }
    // A name used now goes first (trimmed and filtered; an empty one is not kept).
    void UseSender(const QString& name);

    void MailingWentOut(const TMailingPrint& print, bool surely,
                        const QDateTime& at = QDateTime::currentDateTime());
    // The last mailing, when it is this one.
    std::optional<TMailingSent> SentBefore(const TMailingPrint& print) const;

Q_SIGNALS:
    void sendersChanged();

private:
    friend class TSendMemoryHold;
    QStringList m_senders;
    std::optional<TMailingSent> m_last;
};

// A window's hold on the memory: the first hold reads the sender names from
// the settings store, the last one to go writes them, once, whichever window
// that is. Held by every window that sends, for as long as it lives.
class TSendMemoryHold {
public:
    TSendMemoryHold();
    ~TSendMemoryHold();
    TSendMemoryHold(const TSendMemoryHold&) = delete;
    TSendMemoryHold& operator=(const TSendMemoryHold&) = delete;
    TSendMemory* operator->() const;
    TSendMemory& operator*() const;
};
