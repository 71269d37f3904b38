#pragma once
// Little- and big-endian byte layouts appended to a buffer, shared by every binary writer.

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace Bytes {

inline void poeLe16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian<quint16>(v, c);
    b.append(c, 2);
}

inline void poeLe32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian<quint32>(v, c);
    b.append(c, 4);
}

inline void poeBe32(QByteArray& b, quint32 v)
{
    char c[4];
    qToBigEndian<quint32>(v, c);
    b.append(c, 4);
}

// An IEEE 754 double, little-endian.
inline void poeLeDouble(QByteArray& b, double v)
{
    quint64 u;
    std::memcpy(&u, &v, 8);
    char c[8];
    qToLittleEndian<quint64>(u, c);
    b.append(c, 8);
}

} // namespace Bytes
