#pragma once
// Stable LSD radix sort of (64-bit key, index) pairs (private to the terrain source): the large sorts
// of the model build, with only as many 16-bit passes as the keys' spread needs.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Terreno {

struct ChaveIndice {
    std::uint64_t chave;
    int indice;
};

// Sorts by key ascending; equal keys keep their order.
inline void ordenarPorChave(std::vector<ChaveIndice>& v)
{
    const size_t n = v.size();
    if (n < 2)
        return;
    if (n < 4096) {
        std::stable_sort(v.begin(), v.end(),
                         [](const ChaveIndice& a, const ChaveIndice& b) { return a.chave < b.chave; });
        return;
    }
    std::uint64_t menor = v[0].chave, maior = v[0].chave;
    for (const ChaveIndice& c : v) {
        menor = std::min(menor, c.chave);
        maior = std::max(maior, c.chave);
    }
    const std::uint64_t faixa = maior - menor;
    std::vector<ChaveIndice> aux(n);
    ChaveIndice* de = v.data();
    ChaveIndice* para = aux.data();
    std::vector<size_t> conta(65536);
    for (int desloc = 0; desloc < 64 && (faixa >> desloc) != 0; desloc += 16) {
        std::fill(conta.begin(), conta.end(), 0);
        for (size_t i = 0; i < n; ++i)
            ++conta[((de[i].chave - menor) >> desloc) & 0xffff];
        size_t soma = 0;
        for (size_t& c : conta) {
            const size_t k = c;
            c = soma;
            soma += k;
        }
        for (size_t i = 0; i < n; ++i)
            para[conta[((de[i].chave - menor) >> desloc) & 0xffff]++] = de[i];
        std::swap(de, para);
    }
    if (de != v.data())
        std::memcpy(v.data(), de, n * sizeof(ChaveIndice));
}

} // namespace Terreno
