#include "formats/Inflate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Inflate {

namespace {

constexpr int kMaxBits = 15;

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                   33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtraBits[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kOrdemComprimentos[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The window later back-references may need, and the buffer size beyond which the streaming form
// hands everything but the window to its sink.
constexpr qint64 kJanela = 32768;
constexpr qint64 kLimiarFluxo = 4 * 1024 * 1024 + kJanela - 1;
// Largest growth of the output by one step: a back-reference, or a stored block.
constexpr qint64 kMaiorCopia = 258;
constexpr qint64 kMaiorBlocoGuardado = 65535;
constexpr qint64 kFolga = 16;   // bytes past the end that the wide copies may touch
// One bit of input cannot decode to more than this many bytes (a 1-bit length code of 258 and a 1-bit
// distance code).
constexpr qint64 kMaiorExpansao = 1032;

// Bits least significant first, from a 64-bit buffer; `n` bits of `bits` are valid.
struct BitReader {
    const uint8_t* p = nullptr;
    const uint8_t* fim = nullptr;
    uint64_t bits = 0;
    int n = 0;

    // Afterwards n >= 56 or the input is exhausted.
    inline void encher()
    {
        if (fim - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            bits |= w << n;
            p += (63 - n) >> 3;
            n |= 56;
        } else {
            while (n <= 56 && p < fim) {
                bits |= uint64_t(*p++) << n;
                n += 8;
            }
        }
    }
    // Takes k bits (0 <= k <= 16); false when the input ends first.
    inline bool ler(int k, uint32_t& valor)
    {
        if (n < k) {
            encher();
            if (n < k)
                return false;
        }
        valor = uint32_t(bits & ((uint64_t(1) << k) - 1));
        bits >>= k;
        n -= k;
        return true;
    }
};

// Canonical code in counts-and-symbols form, with a lookup table for codes of up to `raiz` bits.
// Entries: symbol in the low 16 bits, code length above; 0 means "longer code or no code", decoded by
// the canonical rule bit by bit.
struct HuffmanTree {
    int count[kMaxBits + 1] = {};
    std::vector<int> symbol;
    int raiz = 0;
    std::vector<uint32_t> tabela;
};

uint32_t inverter(uint32_t codigo, int comprimento)
{
    uint32_t r = 0;
    for (int i = 0; i < comprimento; ++i) {
        r = (r << 1) | (codigo & 1);
        codigo >>= 1;
    }
    return r;
}

HuffmanTree buildTree(const std::vector<int>& lengths, int raiz)
{
    HuffmanTree t;
    t.raiz = raiz;
    for (int l : lengths)
        if (l > 0 && l <= kMaxBits)
            ++t.count[l];
    int inicio[kMaxBits + 2] = {};
    for (int l = 1; l <= kMaxBits; ++l)
        inicio[l + 1] = inicio[l] + t.count[l];
    t.symbol.assign(size_t(inicio[kMaxBits + 1]), 0);
    for (size_t s = 0; s < lengths.size(); ++s) {
        const int l = lengths[s];
        if (l > 0 && l <= kMaxBits)
            t.symbol[size_t(inicio[l]++)] = int(s);
    }
    // The canonical rule matches, at length L, the codes first..first+count-1 that fit in L bits; a
    // longer prefix is reached only when no shorter code matched, so these fill the table exactly.
    t.tabela.assign(size_t(1) << raiz, 0);
    int64_t first = 0;
    int index = 0;
    for (int l = 1; l <= raiz; ++l) {
        const int c = t.count[l];
        for (int j = 0; j < c; ++j) {
            const int64_t codigo = first + j;
            if (codigo >= (int64_t(1) << l))
                break;
            const uint32_t entrada = uint32_t(t.symbol[size_t(index + j)]) | (uint32_t(l) << 16);
            for (uint32_t k = inverter(uint32_t(codigo), l); k < t.tabela.size(); k += (1u << l))
                t.tabela[k] = entrada;
        }
        index += c;
        first = (first + c) << 1;
    }
    return t;
}

// The canonical rule, one bit at a time; -1 when the input ends or no code of 1 to 15 bits matches.
int decodificarLento(BitReader& r, const HuffmanTree& t)
{
    if (r.n < kMaxBits)
        r.encher();
    int64_t code = 0, first = 0;
    int index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        if (len > r.n)
            return -1;
        code |= int64_t((r.bits >> (len - 1)) & 1);
        const int count = t.count[len];
        if (code - first < count) {
            r.bits >>= len;
            r.n -= len;
            return t.symbol[size_t(index + (code - first))];
        }
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return -1;
}

inline int decodeSymbol(BitReader& r, const HuffmanTree& t)
{
    if (r.n < kMaxBits)
        r.encher();
    if (r.n >= t.raiz) {
        const uint32_t e = t.tabela[size_t(r.bits & ((uint64_t(1) << t.raiz) - 1))];
        if (e != 0) {
            const int len = int(e >> 16);
            r.bits >>= len;
            r.n -= len;
            return int(e & 0xffff);
        }
    }
    return decodificarLento(r, t);
}

constexpr int kRaizLiteral = 11;
constexpr int kRaizDistancia = 9;
constexpr int kRaizComprimentos = 7;

HuffmanTree buildFixedLiteralTree()
{
    std::vector<int> l(288);
    for (int s = 0; s < 288; ++s)
        l[size_t(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return buildTree(l, kRaizLiteral);
}

HuffmanTree buildFixedDistanceTree()
{
    return buildTree(std::vector<int>(30, 5), kRaizDistancia);
}

bool readDynamicTrees(BitReader& r, HuffmanTree& literais, HuffmanTree& distancias)
{
    uint32_t hlit, hdist, hclen;
    if (!r.ler(5, hlit) || !r.ler(5, hdist) || !r.ler(4, hclen))
        return false;
    std::vector<int> cl(19, 0);
    for (uint32_t i = 0; i < hclen + 4; ++i) {
        uint32_t v;
        if (!r.ler(3, v))
            return false;
        cl[size_t(kOrdemComprimentos[i])] = int(v);
    }
    const HuffmanTree codigoDosComprimentos = buildTree(cl, kRaizComprimentos);
    const size_t total = size_t(hlit + hdist + 258);
    std::vector<int> lengths;
    lengths.reserve(total + 138);
    while (lengths.size() < total) {
        const int s = decodeSymbol(r, codigoDosComprimentos);
        if (s < 0)
            return false;
        uint32_t extra;
        if (s < 16) {
            lengths.push_back(s);
        } else if (s == 16) {
            if (lengths.empty() || !r.ler(2, extra))
                return false;
            lengths.insert(lengths.end(), 3 + extra, lengths.back());
        } else if (s == 17) {
            if (!r.ler(3, extra))
                return false;
            lengths.insert(lengths.end(), 3 + extra, 0);
        } else {
            if (!r.ler(7, extra))
                return false;
            lengths.insert(lengths.end(), 11 + extra, 0);
        }
    }
    const auto corte = lengths.begin() + std::ptrdiff_t(hlit + 257);
    literais = buildTree(std::vector<int>(lengths.begin(), corte), kRaizLiteral);
    distancias = buildTree(std::vector<int>(corte, lengths.end()), kRaizDistancia);
    return true;
}

// Decoded bytes in one growing array.
struct SaidaMemoria {
    static constexpr bool kFluxo = false;
    QByteArray dados;
    char* buf = nullptr;
    qint64 len = 0;
    qint64 cap = 0;
    qint64 maxSize = 0;
    bool aborted = false;

    qint64 total() const { return len; }
    void reservar(qint64 n)
    {
        if (n <= 0)
            return;
        dados.resize(n + kFolga);
        buf = dados.data();
        cap = n;
    }
    // Room for `n` more bytes; false when they would pass the limit, so the array never grows past
    // what the limit lets through (nor is copied into a larger one at the limit).
    inline bool garantir(qint64 n)
    {
        if (len + n <= cap)
            return true;
        if (len + n > maxSize)
            return false;
        qint64 novo = std::max(cap * 2, qint64(64 * 1024));
        novo = std::min(novo, maxSize);
        novo = std::max(novo, len + n);
        reservar(novo);
        return true;
    }
    inline void aposSimbolo() {}
    void aposBlocoGuardado() {}
    void terminar() {}
};

// Decoded bytes handed to a sink in chunks; the buffer keeps the last window for back-references.
struct SaidaFluxo {
    static constexpr bool kFluxo = true;
    const std::function<bool(const char*, qint64)>* sink = nullptr;
    QByteArray dados;
    char* buf = nullptr;
    qint64 len = 0;
    qint64 cap = 0;
    qint64 maxSize = 0;
    qint64 entregue = 0;
    bool aborted = false;

    // The buffer never holds more than the input can decode to.
    explicit SaidaFluxo(qint64 tamanhoEntrada)
    {
        cap = std::min(kLimiarFluxo + kMaiorBlocoGuardado + kMaiorCopia + 1,
                       tamanhoEntrada * kMaiorExpansao + kMaiorBlocoGuardado + kMaiorCopia + 1);
        dados.resize(cap + kFolga);
        buf = dados.data();
    }
    qint64 total() const { return entregue + len; }
    inline bool garantir(qint64) { return true; }
    void entregar(qint64 n)
    {
        if (!aborted && !(*sink)(buf, n))
            aborted = true;
        std::memmove(buf, buf + n, size_t(len - n));
        len -= n;
        entregue += n;
    }
    // Tested after every byte of a Huffman block: the buffer crosses the threshold at most once per
    // symbol, and what is handed is the same as if it had been tested byte by byte.
    inline void aposSimbolo()
    {
        if (len > kLimiarFluxo)
            entregar(kLimiarFluxo + 1 - kJanela);
    }
    void aposBlocoGuardado()
    {
        if (len > kLimiarFluxo)
            entregar(len - kJanela);
    }
    void terminar()
    {
        if (len > 0 && !aborted)
            entregar(len);
    }
};

inline void copiar(char* destino, qint64 distancia, int comprimento)
{
    const char* origem = destino - distancia;
    if (distancia >= 8) {
        // Each 8-byte step reads bytes already written; the tail may run into the slack.
        for (int i = 0; i < comprimento; i += 8)
            std::memcpy(destino + i, origem + i, 8);
    } else if (distancia == 1) {
        std::memset(destino, *origem, size_t(comprimento));
    } else {
        for (int i = 0; i < comprimento; ++i)
            destino[i] = origem[i];
    }
}

template <class Saida>
bool inflateBlock(BitReader& r, const HuffmanTree& literais, const HuffmanTree& distancias, Saida& out)
{
    for (;;) {
        if (out.total() > out.maxSize || out.aborted)
            return false;
        const int s = decodeSymbol(r, literais);
        if (s < 256) {
            if (s < 0 || !out.garantir(1))
                return false;
            out.buf[out.len++] = char(s);
            out.aposSimbolo();
            continue;
        }
        if (s == 256)
            return true;
        if (s > 285)
            return false;
        uint32_t extra = 0;
        if (!r.ler(kLengthExtraBits[s - 257], extra))
            return false;
        const int comprimento = kLengthBase[s - 257] + int(extra);
        const int d = decodeSymbol(r, distancias);
        if (d < 0 || d > 29)
            return false;
        if (!r.ler(kDistanceExtraBits[d], extra))
            return false;
        const qint64 distancia = kDistanceBase[d] + qint64(extra);
        if (distancia > out.total() || !out.garantir(comprimento))
            return false;
        copiar(out.buf + out.len, distancia, comprimento);
        out.len += comprimento;
        out.aposSimbolo();
    }
}

template <class Saida>
bool blocoGuardado(BitReader& r, Saida& out)
{
    const int sobra = r.n & 7;
    r.bits >>= sobra;
    r.n -= sobra;
    uint32_t len, nlen;
    if (!r.ler(16, len) || !r.ler(16, nlen))
        return false;
    if (qint64(r.n / 8) + (r.fim - r.p) < qint64(len) || !out.garantir(len))
        return false;
    char* destino = out.buf + out.len;
    uint32_t falta = len;
    while (falta > 0 && r.n >= 8) {
        *destino++ = char(r.bits & 0xff);
        r.bits >>= 8;
        r.n -= 8;
        --falta;
    }
    if (falta > 0) {
        // The buffer is empty: drop its read-ahead before the input pointer moves.
        r.bits = 0;
        std::memcpy(destino, r.p, falta);
        r.p += falta;
    }
    out.len += len;
    out.aposBlocoGuardado();
    return true;
}

template <class Saida>
bool inflar(const QByteArray& data, Saida& out)
{
    static const HuffmanTree kFixedLiteralTree = buildFixedLiteralTree();
    static const HuffmanTree kFixedDistanceTree = buildFixedDistanceTree();
    BitReader r;
    r.p = reinterpret_cast<const uint8_t*>(data.constData());
    r.fim = r.p + data.size();
    HuffmanTree literais, distancias;
    for (;;) {
        uint32_t bfinal, btype;
        if (!r.ler(1, bfinal) || !r.ler(2, btype))
            return false;
        bool ok = false;
        if (btype == 0) {
            ok = blocoGuardado(r, out);
        } else if (btype == 1) {
            ok = inflateBlock(r, kFixedLiteralTree, kFixedDistanceTree, out);
        } else if (btype == 2) {
            ok = readDynamicTrees(r, literais, distancias) && inflateBlock(r, literais, distancias, out);
        }
        if (!ok || out.total() > out.maxSize || out.aborted)
            return false;
        if (bfinal)
            return true;
    }
}

} // namespace

QByteArray rawDeflate(const QByteArray& data, int expectedSize, int maxSize)
{
    SaidaMemoria out;
    out.maxSize = std::max(maxSize, 0);
    if (expectedSize > 0) {
        const qint64 possivel = qint64(data.size()) * kMaiorExpansao + kMaiorBlocoGuardado;
        out.reservar(std::min({qint64(expectedSize), qint64(out.maxSize), possivel}));
    }
    if (!inflar(data, out))
        return {};
    if (out.len == 0)
        return {};
    out.dados.resize(out.len);
    // A declared size larger than the output must not stay reserved with the result.
    if (out.dados.capacity() > out.len + out.len / 8 + 4096)
        out.dados.squeeze();
    return out.dados;
}

bool rawDeflateToSink(const QByteArray& data, const std::function<bool(const char*, qint64)>& sink,
                      qint64 maxSize)
{
    if (!sink)
        return false;
    SaidaFluxo out(data.size());
    out.sink = &sink;
    out.maxSize = std::max<qint64>(maxSize, 0);
    if (!inflar(data, out))
        return false;
    out.terminar();
    return !out.aborted;
}

} // namespace Inflate
