/*
 * Computes MD5 incrementally. Add gathers input into 64-byte blocks and hands each full block to
 * Blocks, which runs four rounds of sixteen steps on the four state words. HexResult feeds the
 * padding and bit length back through Add, then reads the state out as hex. The shared state is
 * the state words, the total byte count and a held partial block of fewer than 64 bytes, so any
 * number of Add calls must come before the one HexResult.
 */
#include "service/md5.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// s must lie in 1..31, since shifting a 32-bit value by 32 is undefined; every step passes 4 to
// 23.
constexpr quint32 Rotate(quint32 x, int s) {
    return (x << s) | (x >> (32 - s));
}

// The four rounds' steps; word is the message word plus the step's constant.
template <int S> void Step1(quint32& a, quint32 b, quint32 c, quint32 d, quint32 word) {
    // d ^ (b & (c ^ d)) takes each bit from c where b is set and from d elsewhere.
    a += (d ^ (b & (c ^ d))) + word;
    a = Rotate(a, S) + b;
}
template <int S> void Step2(quint32& a, quint32 b, quint32 c, quint32 d, quint32 word) {
    // b & d and c & ~d never share a set bit, so adding them one after the other equals adding
    // their OR; c & ~d does not wait on b, the value the previous step just made.
    a += word + (c & ~d);
    a += b & d;
    a = Rotate(a, S) + b;
}
template <int S> void Step3(quint32& a, quint32 b, quint32 c, quint32 d, quint32 word) {
    a += (b ^ c ^ d) + word;
    a = Rotate(a, S) + b;
}
template <int S> void Step4(quint32& a, quint32 b, quint32 c, quint32 d, quint32 word) {
    a += (c ^ (b | ~d)) + word;
    a = Rotate(a, S) + b;
}

} // namespace

// from must hold 64 × count bytes; with count 0 the state is written back unchanged. Words are
// read little-endian whatever the host's byte order.
void TMd5::Blocks(const unsigned char* from, qsizetype count) {
    quint32 a0 = m_state[0];
    quint32 b0 = m_state[1];
    quint32 c0 = m_state[2];
    quint32 d0 = m_state[3];
    for (; count > 0; --count, from += 64) {
        quint32 x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = qFromLittleEndian<quint32>(from + 4 * i);
        quint32 a = a0;
        quint32 b = b0;
        quint32 c = c0;
        quint32 d = d0;
        // Each step updates the next variable in turn, (a,b,c,d), (d,a,b,c), (c,d,a,b), (b,c,d,a),
        // so no values are moved between steps.
        Step1<7>(a, b, c, d, x[0] + 0xd76aa478);
        Step1<12>(d, a, b, c, x[1] + 0xe8c7b756);
        Step1<17>(c, d, a, b, x[2] + 0x242070db);
        Step1<22>(b, c, d, a, x[3] + 0xc1bdceee);
        Step1<7>(a, b, c, d, x[4] + 0xf57c0faf);
        Step1<12>(d, a, b, c, x[5] + 0x4787c62a);
        Step1<17>(c, d, a, b, x[6] + 0xa8304613);
        Step1<22>(b, c, d, a, x[7] + 0xfd469501);
        Step1<7>(a, b, c, d, x[8] + 0x698098d8);
        Step1<12>(d, a, b, c, x[9] + 0x8b44f7af);
        Step1<17>(c, d, a, b, x[10] + 0xffff5bb1);
        Step1<22>(b, c, d, a, x[11] + 0x895cd7be);
        Step1<7>(a, b, c, d, x[12] + 0x6b901122);
        Step1<12>(d, a, b, c, x[13] + 0xfd987193);
        Step1<17>(c, d, a, b, x[14] + 0xa679438e);
        Step1<22>(b, c, d, a, x[15] + 0x49b40821);
        Step2<5>(a, b, c, d, x[1] + 0xf61e2562);
        Step2<9>(d, a, b, c, x[6] + 0xc040b340);
        Step2<14>(c, d, a, b, x[11] + 0x265e5a51);
        Step2<20>(b, c, d, a, x[0] + 0xe9b6c7aa);
        Step2<5>(a, b, c, d, x[5] + 0xd62f105d);
        Step2<9>(d, a, b, c, x[10] + 0x02441453);
        Step2<14>(c, d, a, b, x[15] + 0xd8a1e681);
        Step2<20>(b, c, d, a, x[4] + 0xe7d3fbc8);
        Step2<5>(a, b, c, d, x[9] + 0x21e1cde6);
        Step2<9>(d, a, b, c, x[14] + 0xc33707d6);
        Step2<14>(c, d, a, b, x[3] + 0xf4d50d87);
        Step2<20>(b, c, d, a, x[8] + 0x455a14ed);
        Step2<5>(a, b, c, d, x[13] + 0xa9e3e905);
        Step2<9>(d, a, b, c, x[2] + 0xfcefa3f8);
        Step2<14>(c, d, a, b, x[7] + 0x676f02d9);
        Step2<20>(b, c, d, a, x[12] + 0x8d2a4c8a);
        Step3<4>(a, b, c, d, x[5] + 0xfffa3942);
        Step3<11>(d, a, b, c, x[8] + 0x8771f681);
        Step3<16>(c, d, a, b, x[11] + 0x6d9d6122);
        Step3<23>(b, c, d, a, x[14] + 0xfde5380c);
        Step3<4>(a, b, c, d, x[1] + 0xa4beea44);
        Step3<11>(d, a, b, c, x[4] + 0x4bdecfa9);
        Step3<16>(c, d, a, b, x[7] + 0xf6bb4b60);
        Step3<23>(b, c, d, a, x[10] + 0xbebfbc70);
        Step3<4>(a, b, c, d, x[13] + 0x289b7ec6);
        Step3<11>(d, a, b, c, x[0] + 0xeaa127fa);
        Step3<16>(c, d, a, b, x[3] + 0xd4ef3085);
        Step3<23>(b, c, d, a, x[6] + 0x04881d05);
        Step3<4>(a, b, c, d, x[9] + 0xd9d4d039);
        Step3<11>(d, a, b, c, x[12] + 0xe6db99e5);
        Step3<16>(c, d, a, b, x[15] + 0x1fa27cf8);
        Step3<23>(b, c, d, a, x[2] + 0xc4ac5665);
        Step4<6>(a, b, c, d, x[0] + 0xf4292244);
        Step4<10>(d, a, b, c, x[7] + 0x432aff97);
        Step4<15>(c, d, a, b, x[14] + 0xab9423a7);
        Step4<21>(b, c, d, a, x[5] + 0xfc93a039);
        Step4<6>(a, b, c, d, x[12] + 0x655b59c3);
        Step4<10>(d, a, b, c, x[3] + 0x8f0ccc92);
        Step4<15>(c, d, a, b, x[10] + 0xffeff47d);
        Step4<21>(b, c, d, a, x[1] + 0x85845dd1);
        Step4<6>(a, b, c, d, x[8] + 0x6fa87e4f);
        Step4<10>(d, a, b, c, x[15] + 0xfe2ce6e0);
        Step4<15>(c, d, a, b, x[6] + 0xa3014314);
        Step4<21>(b, c, d, a, x[13] + 0x4e0811a1);
        Step4<6>(a, b, c, d, x[4] + 0xf7537e82);
        Step4<10>(d, a, b, c, x[11] + 0xbd3af235);
        Step4<15>(c, d, a, b, x[2] + 0x2ad7d2bb);
        Step4<21>(b, c, d, a, x[9] + 0xeb86d391);
        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
    }
    m_state[0] = a0;
    m_state[1] = b0;
    m_state[2] = c0;
    m_state[3] = d0;
}

void TMd5::Add(QByteArrayView bytes) {
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype left = bytes.size();
    m_length += quint64(left);
    // The held partial block is filled first: with 40 held, adding 10 leaves 50 held and returns,
    // while adding 30 takes 24, hashes the block and goes on with 6.
    if (m_partialSize > 0) {
        const qsizetype taken = std::min(left, qsizetype(64) - m_partialSize);
        std::memcpy(m_partial + m_partialSize, from, size_t(taken));
        m_partialSize += taken;
        from += taken;
        left -= taken;
        if (m_partialSize < 64)
            return;
        Blocks(m_partial, 1);
        m_partialSize = 0;
    }
    // Whole blocks are hashed in place from the input; the remainder, under 64 bytes, is held for
    // the next call.
    Blocks(from, left / 64);
    from += left / 64 * 64;
    m_partialSize = left % 64;
    std::memcpy(m_partial, from, size_t(m_partialSize));
}

// bits is taken before the tail goes through Add, so the padding is not counted. With 3 bytes
// held, zeros is 53 and the 61-byte tail ends one block; with 56 held, zeros is 64 and the 72-byte
// tail fills two. zeros is at least 1, so the length never overwrites the 0x80.
QByteArray TMd5::HexResult() {
    // 0x80, zeros to 56 bytes of a block, then the length in bits.
    const quint64 bits = m_length * 8;
    unsigned char tail[72] = {0x80};
    const qsizetype zeros = (m_partialSize < 56 ? 56 : 120) - m_partialSize;
    qToLittleEndian(bits, tail + zeros);
    Add(QByteArrayView(tail, zeros + 8));
    unsigned char sum[16];
    // The digest is the four state words, each written little-endian.
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(m_state[i], sum + 4 * i);
    return QByteArray(reinterpret_cast<const char*>(sum), 16).toHex();
}
