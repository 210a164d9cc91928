#include "addressbooks/repeatkeys.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// Keys a block holds: a look-up decodes the block's index entry and a few of
// its bits, a merge the whole block.
constexpr int kBlockKeys = 128;

// Run data lives in pages of this many words (64 KB), each with a word of
// padding so a read of two words never leaves it. A merge frees the pages it
// has read, so merging the largest runs does not need their size twice.
constexpr size_t kPageWords = size_t(1) << 13;
constexpr quint64 kPageBits = quint64(kPageWords) * 64;

// A run merges into the one before it while that one is at most this many
// times its size: sizes grow by more than this from newest to oldest, so a
// look-up probes few runs and a key is rewritten a few times in all.
constexpr qsizetype kMergeRatio = 8;

inline quint64 LowMask(int width) {
    return width >= 64 ? ~quint64(0) : (quint64(1) << width) - 1;
}

// width (up to 64) bits from bit pos of words, the lowest first.
inline quint64 ReadBits(const quint64* words, quint64 pos, int width) {
    if (width == 0)
        return 0;
    const size_t w = size_t(pos >> 6);
    const int shift = int(pos & 63);
    quint64 value = words[w] >> shift;
    if (shift != 0)
        value |= words[w + 1] << (64 - shift);
    return value & LowMask(width);
}

// The count of set bits, and the place of the n-th of them (from 0), without
// a library call where the processor's own count is not assumed: bytes are
// counted side by side and their running sums taken by one multiplication.
quint64 ByteSums(quint64 x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return x * 0x0101010101010101ULL;
}

int BitCount(quint64 x) {
    return int(ByteSums(x) >> 56);
}

int SelectBit(quint64 x, int n) {
    const quint64 sums = ByteSums(x);
    int byte = 0;
    while (int((sums >> (8 * byte)) & 0xFF) <= n)
        ++byte;
    const int before = byte == 0 ? 0 : int((sums >> (8 * (byte - 1))) & 0xFF);
    quint64 bits = (x >> (8 * byte)) & 0xFF;
    for (int i = before; i < n; ++i)
        bits &= bits - 1;
    return 8 * byte + std::countr_zero(bits);
}

// Writes value (below 2^width) at bit pos of zeroed words.
void WriteBits(quint64* words, quint64 pos, int width, quint64 value) {
    if (width == 0)
        return;
    const size_t w = size_t(pos >> 6);
    const int shift = int(pos & 63);
    words[w] |= value << shift;
    if (shift != 0 && shift + width > 64)
        words[w + 1] |= value >> (64 - shift);
}

// Where a block's bits are: its page, the bit in the page, the width of its
// low parts and the length of its high part, in one word.
struct TPlace {
    quint64 page;
    quint64 bit;
    int low;
    quint64 highBits;
};

quint64 PackPlace(const TPlace& place) {
    return place.bit | quint64(place.low) << 20 | place.highBits << 26 | place.page << 35;
}

TPlace UnpackPlace(quint64 word) {
    return {word >> 35, word & ((quint64(1) << 20) - 1), int((word >> 20) & 63),
            (word >> 26) & 511};
}

} // namespace

// A sorted run of keys in blocks. A block keeps its first key in the index
// and the others as their distances from it, Elias-Fano coded: the low bits
// of each distance as they are, the high bits as a unary sequence (a one for
// each key, a zero for each step of the high part). That is about two bits a
// key above the log of the mean gap: neighbouring phones take a few bits,
// ten million random ones under two bytes.
struct TKeyRun {
    std::vector<std::unique_ptr<quint64[]>> pages;
    std::vector<quint64> firsts; // each block's first key, for the binary search
    std::vector<quint64> places; // each block's TPlace
    qsizetype count = 0;
    quint64 last = 0;

    int BlockKeys(size_t block) const {
        return block + 1 == firsts.size() ? int(count - qsizetype(block) * kBlockKeys) : kBlockKeys;
    }
    // A look-up in three steps, each taken for every run before the next so
    // that the runs' waits for memory overlap: the block that would hold the
    // key (kNone: no block would), its bits asked of memory, the answer.
    static constexpr size_t kNone = ~size_t(0);
    size_t FindBlock(quint64 key) const;
    void FetchBlock(size_t block) const;
    bool BlockHas(size_t block, quint64 key) const;
};

namespace {

// Takes keys in rising order into a run.
class TRunWriter {
public:
    explicit TRunWriter(TKeyRun& run) : m_run(run) {}
    void Add(quint64 key) {
        m_block[m_size++] = key;
        if (m_size == kBlockKeys)
            Flush();
    }
    void Finish() {
        if (m_size > 0)
            Flush();
    }

private:
    void Flush();
    TKeyRun& m_run;
    quint64 m_block[kBlockKeys] = {};
    int m_size = 0;
    quint64 m_used = 0; // bits of the last page
};

void TRunWriter::Flush() {
    const quint64 first = m_block[0];
    const int m = m_size - 1;
    const quint64 span = m_block[m] - first;
    // The low width that leaves high parts below twice the count: the unary
    // part then takes at most three bits a key.
    const int low = span > quint64(m) ? std::bit_width(span / quint64(m)) - 1 : 0;
    const quint64 highBits = m == 0 ? 0 : (span >> low) + quint64(m);
    const quint64 bits = quint64(m) * quint64(low) + highBits;
    if (m_run.pages.empty() || m_used + bits > kPageBits) {
        m_run.pages.emplace_back(new quint64[kPageWords + 1]());
        m_used = 0;
    }
    quint64* words = m_run.pages.back().get();
    const quint64 highStart = m_used + quint64(m) * quint64(low);
    for (int i = 0; i < m; ++i) {
        const quint64 distance = m_block[i + 1] - first;
        WriteBits(words, m_used + quint64(i) * quint64(low), low, distance & LowMask(low));
        const quint64 one = highStart + (distance >> low) + quint64(i);
        words[one >> 6] |= quint64(1) << (one & 63);
    }
    m_run.firsts.push_back(first);
    m_run.places.push_back(PackPlace({m_run.pages.size() - 1, m_used, low, highBits}));
    m_used += bits;
    m_run.count += m_size;
    m_run.last = m_block[m];
    m_size = 0;
}

// Gives a run's keys in rising order, a block at a time, freeing each page
// once it has been read: the run is spent.
class TRunReader {
public:
    explicit TRunReader(TKeyRun& run) : m_run(run) {}
    bool Next(quint64* key) {
        if (m_at == m_size && !Decode())
            return false;
        *key = m_keys[m_at++];
        return true;
    }

private:
    bool Decode();
    TKeyRun& m_run;
    quint64 m_freed = 0; // pages before it are freed
    size_t m_block = 0;
    quint64 m_keys[kBlockKeys] = {};
    int m_size = 0;
    int m_at = 0;
};

bool TRunReader::Decode() {
    if (m_block == m_run.firsts.size()) {
        m_run.pages.clear();
        return false;
    }
    const TPlace place = UnpackPlace(m_run.places[m_block]);
    for (; m_freed < place.page; ++m_freed)
        m_run.pages[m_freed].reset();
    const quint64* words = m_run.pages[place.page].get();
    const quint64 first = m_run.firsts[m_block];
    m_size = m_run.BlockKeys(m_block);
    m_keys[0] = first;
    const quint64 highStart = place.bit + quint64(m_size - 1) * quint64(place.low);
    int index = 0;
    for (quint64 at = 0; at < place.highBits; at += 64) {
        const int width = int(std::min<quint64>(64, place.highBits - at));
        for (quint64 ones = ReadBits(words, highStart + at, width); ones != 0; ones &= ones - 1) {
            const quint64 high = at + quint64(std::countr_zero(ones)) - quint64(index);
            const quint64 lowPart =
                ReadBits(words, place.bit + quint64(index) * quint64(place.low), place.low);
            m_keys[++index] = first + ((high << place.low) | lowPart);
        }
    }
    ++m_block;
    m_at = 0;
    return true;
}

// One run of both, which hold no key in common; their pages are freed as
// they are read.
std::unique_ptr<TKeyRun> Merge(TKeyRun& older, TKeyRun& newer) {
    auto merged = std::make_unique<TKeyRun>();
    merged->firsts.reserve(older.firsts.size() + newer.firsts.size());
    merged->places.reserve(merged->firsts.capacity());
    TRunWriter writer(*merged);
    TRunReader a(older);
    TRunReader b(newer);
    quint64 x = 0;
    quint64 y = 0;
    bool hasX = a.Next(&x);
    bool hasY = b.Next(&y);
    while (hasX && hasY) {
        if (x < y) {
            writer.Add(x);
            hasX = a.Next(&x);
        } else {
            writer.Add(y);
            if (x == y)
                hasX = a.Next(&x);
            hasY = b.Next(&y);
        }
    }
    for (; hasX; hasX = a.Next(&x))
        writer.Add(x);
    for (; hasY; hasY = b.Next(&y))
        writer.Add(y);
    writer.Finish();
    return merged;
}

} // namespace

size_t TKeyRun::FindBlock(quint64 key) const {
    if (count == 0 || key < firsts.front() || key > last)
        return kNone;
    const size_t block =
        size_t(std::upper_bound(firsts.begin(), firsts.end(), key) - firsts.begin()) - 1;
    __builtin_prefetch(&places[block]);
    return block;
}

void TKeyRun::FetchBlock(size_t block) const {
    if (block == kNone)
        return;
    const TPlace place = UnpackPlace(places[block]);
    const quint64 end =
        place.bit + quint64(BlockKeys(block) - 1) * quint64(place.low) + place.highBits;
    const char* bytes = reinterpret_cast<const char*>(pages[place.page].get());
    for (quint64 line = place.bit / 512; line <= end / 512; ++line)
        __builtin_prefetch(bytes + line * 64);
}

bool TKeyRun::BlockHas(size_t block, quint64 key) const {
    if (block == kNone)
        return false;
    const quint64 distance = key - firsts[block];
    if (distance == 0)
        return true;
    const TPlace place = UnpackPlace(places[block]);
    const quint64* words = pages[place.page].get();
    const int m = BlockKeys(block) - 1;
    const quint64 highStart = place.bit + quint64(m) * quint64(place.low);
    const quint64 high = distance >> place.low;
    // The keys with this high part follow its high-th zero.
    quint64 at = 0;
    if (high > 0) {
        quint64 zerosLeft = high;
        for (;; at += 64) {
            if (at >= place.highBits)
                return false;
            const int width = int(std::min<quint64>(64, place.highBits - at));
            const quint64 zeros = ~ReadBits(words, highStart + at, width) & LowMask(width);
            const int found = BitCount(zeros);
            if (quint64(found) >= zerosLeft) {
                at += quint64(SelectBit(zeros, int(zerosLeft - 1))) + 1;
                break;
            }
            zerosLeft -= quint64(found);
        }
    }
    // The ones that follow, each a key, their low parts rising.
    const quint64 lowPart = distance & LowMask(place.low);
    quint64 index = at - high;
    while (at < place.highBits) {
        const int width = int(std::min<quint64>(64, place.highBits - at));
        const quint64 bits = ReadBits(words, highStart + at, width);
        const int ones = std::countr_one(bits);
        for (int i = 0; i < ones; ++i, ++index) {
            const quint64 stored =
                ReadBits(words, place.bit + index * quint64(place.low), place.low);
            if (stored >= lowPart)
                return stored == lowPart;
        }
        if (ones < width)
            return false;
        at += quint64(width);
    }
    return false;
}

namespace {

// Fibonacci hashing: the high bits of the product spread neighbouring phones.
quint64 SpreadKey(quint64 key) {
    return key * 0x9E3779B97F4A7C15ULL;
}

// Sorts keys a byte at a time, with as much room again in scratch, passing
// over the bytes all keys share (a phone's top ones): a few passes over the
// table where a comparison sort took most of a flush.
void SortKeys(quint64* keys, quint64* scratch, size_t n) {
    quint64* from = keys;
    quint64* to = scratch;
    for (int shift = 0; n > 1 && shift < 64; shift += 8) {
        size_t counts[256] = {};
        for (size_t i = 0; i < n; ++i)
            ++counts[(from[i] >> shift) & 0xFF];
        if (counts[(from[0] >> shift) & 0xFF] == n)
            continue;
        size_t sum = 0;
        for (size_t& count : counts)
            sum += std::exchange(count, sum);
        for (size_t i = 0; i < n; ++i)
            to[counts[(from[i] >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys)
        std::copy(from, from + n, keys);
}

} // namespace

TRepeatKeys::TRepeatKeys(qsizetype recent)
    : m_recent(std::bit_ceil(size_t(std::max<qsizetype>(recent, 1)) * 2), 0),
      m_recentLimit(std::max<qsizetype>(recent, 1)) {}

TRepeatKeys::~TRepeatKeys() = default;
TRepeatKeys::TRepeatKeys(TRepeatKeys&&) noexcept = default;
TRepeatKeys& TRepeatKeys::operator=(TRepeatKeys&&) noexcept = default;

bool TRepeatKeys::Insert(quint64 key) {
    // At most half full, so a search ends soon at a free slot.
    const size_t mask = m_recent.size() - 1;
    const int shift = 64 - std::countr_zero(m_recent.size());
    size_t slot = shift == 64 ? 0 : size_t(SpreadKey(key) >> shift);
    if (key == 0) {
        if (m_recentZero)
            return false;
    } else {
        for (; m_recent[slot] != 0; slot = (slot + 1) & mask)
            if (m_recent[slot] == key)
                return false;
    }
    m_probes.resize(m_runs.size());
    for (size_t r = 0; r < m_runs.size(); ++r)
        m_probes[r] = m_runs[r]->FindBlock(key);
    for (size_t r = 0; r < m_runs.size(); ++r)
        m_runs[r]->FetchBlock(m_probes[r]);
    for (size_t r = 0; r < m_runs.size(); ++r)
        if (m_runs[r]->BlockHas(m_probes[r], key))
            return false;
    if (key == 0)
        m_recentZero = true;
    else
        m_recent[slot] = key;
    ++m_count;
    if (++m_recentCount == m_recentLimit)
        FlushRecent();
    return true;
}

void TRepeatKeys::FlushRecent() {
    // The table is at most half full: its keys go to the front and the back
    // half is the sort's room.
    const auto end = std::remove(m_recent.begin(), m_recent.end(), quint64(0));
    SortKeys(m_recent.data(), m_recent.data() + m_recent.size() / 2,
             size_t(end - m_recent.begin()));
    auto run = std::make_unique<TKeyRun>();
    TRunWriter writer(*run);
    if (m_recentZero)
        writer.Add(0);
    for (auto key = m_recent.begin(); key != end; ++key)
        writer.Add(*key);
    writer.Finish();
    std::fill(m_recent.begin(), m_recent.end(), 0);
    m_recentCount = 0;
    m_recentZero = false;
    m_runs.push_back(std::move(run));
    while (m_runs.size() >= 2 &&
           m_runs[m_runs.size() - 2]->count <= kMergeRatio * m_runs.back()->count) {
        std::unique_ptr<TKeyRun> merged = Merge(*m_runs[m_runs.size() - 2], *m_runs.back());
        m_runs.pop_back();
        m_runs.back() = std::move(merged);
    }
}
