#pragma once

#include "core/handback.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

// Hints on the numbers of a list as people write them: which would become
// which international number, which cannot exist and why, and how many fall
// in each country. Nothing is changed here; a view offers the change, and the
// rule of what may be sent stays the phone rules'. The numbering plans live in
// a module loaded with the first list read: when it is missing no hints show.

// Whether numbers are read, and for which default country.
struct TNumberHintsFor {
    bool on = false;
    QString region; // two letters; empty: only numbers with a calling code are read
    // Countries by the names the interface's reader knows ("UA": "Украина");
    // one not here goes by its English name.
    QHash<QString, QString> countryNames;
};

// From the settings ("NumberHints", "NumberCountry") and, for an automatic
// country, the account's. UI thread.
TNumberHintsFor NumberHintsNow();
// The country an empty "NumberCountry" stands for: the account's when the
// service told it, else the computer's. UI thread.
QString AutomaticNumberRegion();

struct TNumberImpossible {
    qsizetype line; // its index in the list read
    QString reason; // "too short for Ukraine"
};

struct TNumberHints {
    // Off, or the module missing: nothing below is filled.
    bool read = false;
    // Lines written the national way or with an international prefix, in
    // list order, and the international form of each.
    QList<qsizetype> convertible;
    QStringList international;
    QList<TNumberImpossible> impossible;
    // Readable numbers (international and convertible) per country, most
    // first; a number of no known country is not counted.
    QList<std::pair<QString, qint64>> countries;
};

// Reads each line (trimmed; lines without digits, such as a book's line, are
// no number). One pass, one reader per call: a million lines take a second
// or two, so views call it on a worker (ReadNumberHintsLater). Any thread.
TNumberHints ReadNumberHints(const QStringList& lines, const TNumberHintsFor& hintsFor);

// A text's lines (split at line breaks) read, with the hint texts made on the
// worker as well, so a view keeps none of the lines.
struct TNumberTextHints {
    TNumberHints hints;
    // "37 numbers are written the national way: 067 123 45 67 → +380671234567 …"
    // and "Write 37 numbers in international form"; empty when none is.
    QString national, writeInternational;
    // "2 numbers cannot exist: 067 123 45 (too short for Ukraine) …"; empty when none.
    QString impossible;
};
TNumberTextHints ReadTextHints(const QString& text, const TNumberHintsFor& hintsFor);

// ReadTextHints on the long-job pool; done gets the hints of the latest
// request on the UI thread while owner lives. UI thread.
template <class Done>
void ReadNumberHintsLater(QObject* owner, TLatestOnly& latest, QString text,
                          TNumberHintsFor hintsFor, Done done) {
    RunLatestLongJob(
        owner, latest,
        [text = std::move(text), hintsFor = std::move(hintsFor)] {
            return ReadTextHints(text, hintsFor);
        },
        std::move(done));
}

// A book's phones to offer in international form: the convertible ones whose
// international form the book has not already (with or without "+"), which
// would make a repeat. Any thread; a view calls it on a worker.
struct TPhoneRewrite {
    qsizetype row;
    QString phone, international;
};
struct TBookNumberHints {
    QList<TPhoneRewrite> rewrites;
    QString national, writeInternational; // as TNumberTextHints has them
};
TBookNumberHints ReadBookNumberHints(const QStringList& phones, const TNumberHintsFor& hintsFor);

// A list's phones copied into one buffer: the copy a worker reads for
// seconds while the view's own list is let go of. Any thread.
class TPhoneCopy {
public:
    explicit TPhoneCopy(const QStringList& phones);
    qsizetype size() const { return qsizetype(m_ends.size()); }
    QStringView at(qsizetype i) const {
        const qsizetype begin = i == 0 ? 0 : m_ends[size_t(i - 1)];
        return QStringView(m_buffer).sliced(begin, m_ends[size_t(i)] - begin);
    }

private:
    QString m_buffer;
    std::vector<qsizetype> m_ends; // where each phone ends in the buffer
};
// The book hint reads of one view, on the long-job pool. A read of a view's
// own phones copies them first and lets go of them, then `released` runs on
// the UI thread: until then the view writes none of them, as a write to a
// list still shared with the worker would copy all of it on the UI thread.
// done gets the hints of the latest read on the UI thread while owner lives;
// an older read stops where it is, so it never holds a long-job thread for
// the seconds two million phones take. UI thread.
class TBookHintReads {
public:
    template <class Released, class Done>
    void Start(QObject* owner, QStringList phones, TNumberHintsFor hintsFor, Released released,
               Done done) {
        const quint64 token = ++*m_latest;
        QPointer<QObject> alive(owner);
        StartLongJob([alive, latest = m_latest, token, phones = std::move(phones),
                      hintsFor = std::move(hintsFor), released = std::move(released),
                      done = std::move(done)]() mutable {
            const TPhoneCopy copy(phones);
            phones = QStringList();
            HandBack(alive, std::move(released));
            TBookNumberHints read = Read(copy, hintsFor, latest, token);
            HandBack(alive,
                     [latest, token, read = std::move(read), done = std::move(done)]() mutable {
                         if (latest->load(std::memory_order_relaxed) == token)
                             done(std::move(read));
                     });
        });
    }
    // No read started so far is shown; a running one stops.
    void Drop() { ++*m_latest; }

private:
    static TBookNumberHints Read(const TPhoneCopy& phones, const TNumberHintsFor& hintsFor,
                                 const std::shared_ptr<const std::atomic<quint64>>& latest,
                                 quint64 token);

    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
};

// The text the hints were read from by ReadTextHints, with each convertible
// line in its international form.
QString WithInternationalForms(const QString& text, const TNumberHints& hints);

// "Ukraine 1,204 · Poland 3"; empty when no number has a known country.
QString CountryCountsText(const TNumberHints& hints, const TNumberHintsFor& hintsFor);
