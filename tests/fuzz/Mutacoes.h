#pragma once
// Mutations shared by the fuzz harnesses; each draws from the caller's seeded generator in a fixed order.

#include <QByteArray>

#include <random>

namespace Mutacoes {

// Cuts s (not empty) at a random length.
inline void truncar(QByteArray& s, std::mt19937& rng)
{
    s.truncate(int(rng() % s.size()));
}

// Flips one bit in each of 1 to 8 random bytes of s (not empty).
inline void virarBits(QByteArray& s, std::mt19937& rng)
{
    for (int k = 0, n = 1 + int(rng() % 8); k < n; ++k) {
        const int i = int(rng() % s.size());
        s[i] = char(s[i] ^ (1 << (rng() % 8)));
    }
}

// Writes the low `bytes` bytes of v at i, little-endian, stopping at the end of s.
inline void gravarCampo(QByteArray& s, int i, quint64 v, int bytes)
{
    for (int b = 0; b < bytes && i + b < s.size(); ++b)
        s[i + b] = char((v >> (8 * b)) & 0xff);
}

} // namespace Mutacoes
