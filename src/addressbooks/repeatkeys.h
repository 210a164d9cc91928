#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

struct TKeyRun;

// The phones an import has seen, as numbers, in a few bytes each: a reader
// that writes rows out as it goes keeps only these, so ten million rows take
// little more than one. New keys go into a small hash table; a full table is
// sorted into a run of compressed blocks, and runs merge as they grow, so a
// look-up probes the table and a handful of runs. Any 64-bit key may be
// inserted.
class TRepeatKeys {
public:
    // recent: how many keys the hash table takes before it becomes a run.
    explicit TRepeatKeys(qsizetype recent = qsizetype(1) << 16);
    ~TRepeatKeys();
    TRepeatKeys(TRepeatKeys&&) noexcept;
    TRepeatKeys& operator=(TRepeatKeys&&) noexcept;
    // False when the key was there already.
    bool Insert(quint64 key);
    qsizetype Count() const { return m_count; }

private:
    void FlushRecent();
    std::vector<quint64> m_recent; // a power of two of slots, 0: free
    qsizetype m_recentLimit = 0;
    qsizetype m_recentCount = 0;
    bool m_recentZero = false; // key 0 marks a free slot, so it is kept aside
    // Oldest and largest first.
    std::vector<std::unique_ptr<TKeyRun>> m_runs;
    std::vector<size_t> m_probes; // a look-up's block in each run
    qsizetype m_count = 0;
};
