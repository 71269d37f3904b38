/*
 * Builds raw DEFLATE streams bit by bit and decodes them slowly but plainly. On the writing side,
 * Codigo turns code lengths into canonical codes and sends them through a BitWriter; after
 * cabecalhoDinamico the caller emits the block's symbols with its own Codigo objects. On the
 * reading side, decodificar fills one Estado and inflar walks the blocks, with dinamico building
 * the trees of a dynamic block and bloco decoding its symbols. All output goes through
 * Estado::saida, which in streaming form is handed off in pieces while its last 32768 bytes stay
 * for back references.
 */
#pragma once
// Test helpers for raw DEFLATE: a bit writer to craft streams by hand, and a plain bit-by-bit decoder
// that follows the canonical rule literally (no tables), used as the reference of the real decoder.

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <vector>

namespace DeflateRef {

// Bits least significant first, as DEFLATE packs them.
struct BitWriter {
    QByteArray out;
    // Holds the n pending bits from bit 0 upward; n is 0 to 7 between calls.
    uint32_t acc = 0;
    int n = 0;
    // Takes the k low bits of v and ignores the rest. On an empty writer bits(5, 3) leaves acc = 5
    // and n = 3.
    void bits(uint32_t v, int k)
    {
        for (int i = 0; i < k; ++i) {
            acc |= ((v >> i) & 1u) << n;
            if (++n == 8) {
                out.append(char(acc));
                acc = 0;
                n = 0;
            }
        }
    }
    // A Huffman code, most significant bit first.
    void code(uint32_t c, int len)
    {
        // Code 110 of length 3 goes out as 1, 1, 0, so on an empty writer acc becomes binary 011.
        for (int i = len - 1; i >= 0; --i)
            bits((c >> i) & 1u, 1);
    }
    // Pads with zero bits up to the next byte, as a stored block needs before its length. Without
    // the test, an aligned writer would gain a whole zero byte.
    void alinhar()
    {
        if (n > 0)
            bits(0, 8 - n);
    }
    // Pending bits are not in out until this pads them, so reading out directly could lose the end
    // of the stream.
    QByteArray fim()
    {
        alinhar();
        return out;
    }
};

// The code the canonical rule gives symbol s of a length set (also for over-subscribed sets); -1 when
// that code is unreachable.
struct Codigo {
    std::vector<int> lengths;
    std::vector<int64_t> codes;
    // Lengths must not exceed 15. For {2, 1, 3, 3}, symbol 1 gets 0, symbol 0 gets 10, and symbols
    // 2 and 3 get 110 and 111: first goes 0, 2, 6 as the length grows.
    explicit Codigo(const std::vector<int>& l) : lengths(l), codes(l.size(), -1)
    {
        int count[16] = {};
        for (int v : l)
            if (v > 0)
                ++count[v];
        int64_t first = 0;
        for (int len = 1; len <= 15; ++len) {
            int64_t j = 0;
            for (size_t s = 0; s < l.size(); ++s)
                if (l[s] == len) {
                    const int64_t c = first + j++;
                    // With three symbols of length 1, the third would get code 2, which does not
                    // fit in one bit, so it keeps -1.
                    if (c < (int64_t(1) << len))
                        codes[s] = c;
                }
            first = (first + count[len]) << 1;
        }
    }
    // The symbol needs a real code: length 0 writes no bits, and nothing here reports it.
    void emitir(BitWriter& w, int s) const { w.code(uint32_t(codes[size_t(s)]), lengths[size_t(s)]); }
};

// Writes a dynamic block header for the given literal/length and distance code lengths; the code-length
// code gives every one of its 19 symbols 5 bits, and every length is sent literally.
inline void cabecalhoDinamico(BitWriter& w, bool final, const std::vector<int>& lit, const std::vector<int>& dist)
{
    w.bits(final ? 1 : 0, 1);
    w.bits(2, 2);
    // Hence lit must have 257 to 288 entries and dist 1 to 32, or the 5-bit fields cannot hold the
    // counts.
    w.bits(uint32_t(lit.size() - 257), 5);
    w.bits(uint32_t(dist.size() - 1), 5);
    // The field holds the count minus 4, so 15 announces all 19 lengths. They are all equal, so
    // their special sending order does not matter.
    w.bits(15, 4);
    for (int i = 0; i < 19; ++i)
        w.bits(5, 3);
    // With equal lengths each code is the symbol's own number: a length of 7 goes out as 00111.
    const Codigo cl(std::vector<int>(19, 5));
    for (int v : lit)
        cl.emitir(w, v);
    for (int v : dist)
        cl.emitir(w, v);
}

// Only one of the two outputs is filled, depending on the form asked for; memoria stays empty on
// failure.
struct Resultado {
    bool ok = false;
    QByteArray memoria;                // memory form
    std::vector<QByteArray> pedacos;   // what the streaming form handed, call by call
};

namespace detalhe {

// A canonical code without the codes themselves: count[len] says how many symbols have each
// length, and symbol lists them by length, then by number. Lengths {2, 1, 3, 3} give symbol = {1,
// 0, 2, 3}.
struct Arvore {
    int count[16] = {};
    std::vector<int> symbol;
};

inline Arvore construir(const std::vector<int>& l)
{
    Arvore t;
    for (int v : l)
        if (v > 0)
            ++t.count[v];
    for (int len = 1; len <= 15; ++len)
        for (size_t s = 0; s < l.size(); ++s)
            if (l[s] == len)
                t.symbol.push_back(int(s));
    return t;
}

struct Estado {
    const QByteArray* in = nullptr;
    qint64 pos = 0;    // next byte
    uint32_t buf = 0;  // bit buffer
    int cnt = 0;
    // output
    bool fluxo = false;
    QByteArray saida;
    // Bytes already handed off and removed from saida; total() adds them back so limits and
    // distances see the whole output.
    qint64 entregue = 0;
    qint64 maxSize = 0;
    bool abortado = false;
    int recusa = -1;
    std::vector<QByteArray>* pedacos = nullptr;

    // Loads a byte only when the buffer is empty, so pos always points just past the byte in use.
    // The stored block code relies on this.
    bool bit(int& b)
    {
        if (cnt == 0) {
            if (pos >= in->size())
                return false;
            buf = uint8_t(in->at(pos++));
            cnt = 8;
        }
        b = int(buf & 1);
        buf >>= 1;
        --cnt;
        return true;
    }
    // With k = 0 it reads nothing and succeeds with v = 0, which suits length and distance symbols
    // without extra bits.
    bool bits(int k, int& v)
    {
        v = 0;
        for (int i = 0; i < k; ++i) {
            int b;
            if (!bit(b))
                return false;
            v |= b << i;
        }
        return true;
    }
    qint64 total() const { return entregue + saida.size(); }
    void entregar(qint64 n)
    {
        if (!abortado) {
            // The number of pieces so far is the 0-based index of this call. After a refusal later
            // pieces are not recorded, but their bytes still leave saida and still count.
            if (int(pedacos->size()) == recusa)
                abortado = true;
            pedacos->push_back(saida.left(n));
            if (abortado)
                pedacos->back() = QByteArray("RECUSADO");
        }
        saida.remove(0, n);
        entregue += n;
    }
    void byte(char c, bool huffman)
    {
        saida.append(c);
        // Fires at 4227072 bytes, handing off 4194304 and keeping 32768, the farthest a distance
        // can reach (24577 + 8191). Stored bytes pass false, as inflar hands them off after the
        // whole block.
        if (fluxo && huffman && saida.size() > 4227071)
            entregar(saida.size() - 32768);
    }
    // Keeps the first code of the current length in first and its position in symbol in index.
    // With lengths {2, 1, 3, 3}, bits 1, 1, 0 reach length 3 with code 6, first 6 and index 2,
    // giving symbol 2. Returns -1 at the end of input or when 15 bits match no code.
    int simbolo(const Arvore& t)
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= 15; ++len) {
            int b;
            if (!bit(b))
                return -1;
            code |= b;
            const int count = t.count[len];
            if (code - count < first)
                return t.symbol[size_t(index + (code - first))];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }
};

inline bool bloco(Estado& s, const Arvore& lit, const Arvore& dist)
{
    static const int lb[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int le[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int db[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int de[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
        // Tested before every symbol, the end mark included, so output of exactly maxSize passes,
        // and one byte more fails even if the block ends right after it.
        if (s.total() > s.maxSize || s.abortado)
            return false;
        const int sym = s.simbolo(lit);
        if (sym < 0)
            return false;
        if (sym < 256) {
            s.byte(char(sym), true);
            continue;
        }
        if (sym == 256)
            return true;
        // The fixed code has 288 symbols, but 286 and 287 have no length in the tables.
        if (sym > 285)
            return false;
        int extra;
        if (!s.bits(le[sym - 257], extra))
            return false;
        // Symbol 266 has base 13 and one extra bit, so it means 13 or 14.
        const int len = lb[sym - 257] + extra;
        const int d = s.simbolo(dist);
        if (d < 0 || d > 29)
            return false;
        if (!s.bits(de[d], extra))
            return false;
        const qint64 distancia = db[d] + extra;
        if (distancia > s.total())
            return false;
        // Goes byte by byte because a match may overlap its own output: after "ab", length 5 at
        // distance 2 adds "ababa". The size is read anew each time since byte() may hand off the
        // front of saida.
        for (int i = 0; i < len; ++i)
            s.byte(s.saida.at(s.saida.size() - distancia), true);
    }
}

inline bool dinamico(Estado& s, Arvore& lit, Arvore& dist)
{
    static const int ordem[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int hlit, hdist, hclen;
    if (!s.bits(5, hlit) || !s.bits(5, hdist) || !s.bits(4, hclen))
        return false;
    std::vector<int> cl(19, 0);
    for (int i = 0; i < hclen + 4; ++i)
        if (!s.bits(3, cl[size_t(ordem[i])]))
            return false;
    const Arvore clt = construir(cl);
    std::vector<int> l;
    // Literal/length and distance lengths, hlit + 257 and hdist + 1, are read as one run, so a
    // repeat may cross from one set into the other.
    const size_t total = size_t(hlit + hdist + 258);
    while (l.size() < total) {
        const int sym = s.simbolo(clt);
        if (sym < 0)
            return false;
        int e;
        if (sym < 16) {
            l.push_back(sym);
        } else if (sym == 16) {
            // Symbol 16 repeats the previous length, so it cannot come first.
            if (l.empty() || !s.bits(2, e))
                return false;
            const int v = l.back();
            for (int i = 0; i < 3 + e; ++i)
                l.push_back(v);
        } else if (sym == 17) {
            if (!s.bits(3, e))
                return false;
            l.insert(l.end(), size_t(3 + e), 0);
        } else {
            if (!s.bits(7, e))
                return false;
            l.insert(l.end(), size_t(11 + e), 0);
        }
    }
    lit = construir(std::vector<int>(l.begin(), l.begin() + hlit + 257));
    dist = construir(std::vector<int>(l.begin() + hlit + 257, l.end()));
    return true;
}

inline bool inflar(Estado& s)
{
    std::vector<int> fl(288);
    for (int i = 0; i < 288; ++i)
        fl[size_t(i)] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    // Distance codes 30 and 31 are left out here, so simbolo gives -1 for them.
    const Arvore fixaLit = construir(fl), fixaDist = construir(std::vector<int>(30, 5));
    for (;;) {
        int bfinal, btype;
        if (!s.bits(1, bfinal) || !s.bits(2, btype))
            return false;
        if (btype == 0) {
            // Stored data starts on a byte boundary. Only the rest of the current byte is
            // buffered, so dropping it is enough.
            s.buf = 0;
            s.cnt = 0;
            if (s.pos + 4 > s.in->size())
                return false;
            const int len = uint8_t(s.in->at(s.pos)) | (uint8_t(s.in->at(s.pos + 1)) << 8);
            s.pos += 4;
            if (s.pos + len > s.in->size())
                return false;
            for (int i = 0; i < len; ++i)
                s.byte(s.in->at(s.pos + i), false);
            s.pos += len;
            if (s.fluxo && s.saida.size() > 4227071)
                s.entregar(s.saida.size() - 32768);
            // Stored blocks do not pass through bloco's limit test, so a final one needs its own.
            if (s.total() > s.maxSize)
                return false;
        } else if (btype == 1) {
            if (!bloco(s, fixaLit, fixaDist))
                return false;
        } else if (btype == 2) {
            Arvore lit, dist;
            if (!dinamico(s, lit, dist) || !bloco(s, lit, dist))
                return false;
        } else {
            return false;
        }
        // Catches a refusal in the handoff after a stored block, even the last one; bloco notices
        // its own.
        if (s.abortado)
            return false;
        if (bfinal)
            return true;
    }
}

} // namespace detalhe

// The reference: the memory form's result, or the streaming form's result and calls with a sink that
// refuses call `recusa` (0-based; -1 never; a refused call is recorded as "RECUSADO").
inline Resultado decodificar(const QByteArray& dados, qint64 maxSize, bool fluxo, int recusa = -1)
{
    Resultado r;
    detalhe::Estado s;
    s.in = &dados;
    s.fluxo = fluxo;
    s.maxSize = maxSize;
    s.recusa = recusa;
    s.pedacos = &r.pedacos;
    r.ok = detalhe::inflar(s);
    if (fluxo) {
        // The remainder is handed off only on success, and the sink may refuse this call too.
        // After a failure, the pieces already recorded stay.
        if (r.ok && !s.saida.isEmpty())
            s.entregar(s.saida.size());
        r.ok = r.ok && !s.abortado;
    } else {
        r.memoria = r.ok ? s.saida : QByteArray();
        // The memory form counts empty output as failure, so a valid stream of zero bytes gives ok
        // = false here but true, with no pieces, in streaming form.
        if (r.memoria.isEmpty())
            r.ok = false;
    }
    return r;
}

} // namespace DeflateRef
