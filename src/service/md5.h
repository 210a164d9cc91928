#pragma once

#include <QByteArray>
#include <QByteArrayView>

// MD5 of bytes given in pieces, the same sum as QCryptographicHash's. The
// signature of a group send covers tens of megabytes of recipients, and is
// most of the command line's work on a send: this one takes some 12% less
// time, as each step adds the second round's function in two halves (one
// off the chain of the step it waits on) and whole blocks are read in place.
class TMd5 {
public:
    void Add(QByteArrayView bytes);
    // The sum as 32 lower-case hex digits. The hash is finished: start anew
    // with another TMd5.
    QByteArray HexResult();

private:
    void Blocks(const unsigned char* from, qsizetype count);

    quint32 m_state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    quint64 m_length = 0;
    unsigned char m_partial[64] = {};
    qsizetype m_partialSize = 0;
};
