// The raw DEFLATE decoder: hand-made streams for each rule, zlib's streams of every level and strategy,
// and the table-driven decoder against the plain bit-by-bit reference on random and mutated streams.
#include "formats/Inflate.h"

#include "formats/DeflateRef.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

using DeflateRef::BitWriter;
using DeflateRef::Codigo;

namespace {

constexpr int kSemLimite = 1 << 30;

std::vector<int> fixaLiterais()
{
    std::vector<int> l(288);
    for (int i = 0; i < 288; ++i)
        l[size_t(i)] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    return l;
}

// A fixed-code block writer: literals and (length, distance) pairs with their extra bits.
struct Fixo {
    BitWriter w;
    Codigo lit{fixaLiterais()};
    Codigo dist{std::vector<int>(30, 5)};
    explicit Fixo(bool final = true)
    {
        w.bits(final ? 1 : 0, 1);
        w.bits(1, 2);
    }
    void literal(int c) { lit.emitir(w, c); }
    void par(int comprimento, int distancia)
    {
        static const int lb[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int le[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const int db[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                   33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const int de[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        int s = 28;
        while (lb[s] > comprimento)
            --s;
        lit.emitir(w, 257 + s);
        w.bits(uint32_t(comprimento - lb[s]), le[s]);
        int d = 29;
        while (db[d] > distancia)
            --d;
        dist.emitir(w, d);
        w.bits(uint32_t(distancia - db[d]), de[d]);
    }
    QByteArray fim()
    {
        lit.emitir(w, 256);
        return w.fim();
    }
};

QByteArray guardado(const QByteArray& dados, bool final = true, bool nlenErrado = false)
{
    QByteArray s;
    s.append(char(final ? 1 : 0));
    const quint16 len = quint16(dados.size());
    const quint16 nlen = nlenErrado ? 0x1234 : quint16(~len);
    s.append(char(len & 0xff)).append(char(len >> 8)).append(char(nlen & 0xff)).append(char(nlen >> 8));
    return s + dados;
}

// Raw DEFLATE from Qt's zlib: the zlib stream without its 2-byte header and 4-byte checksum.
QByteArray deflateZlib(const QByteArray& dados, int nivel)
{
    const QByteArray z = qCompress(dados, nivel);
    return z.mid(6, z.size() - 10);
}

QByteArray textoDeTalhoes(int bytes, unsigned semente)
{
    std::mt19937 rng(semente);
    QByteArray t;
    t.reserve(bytes + 200);
    while (t.size() < bytes)
        t += "<row r=\"" + QByteArray::number(int(rng() % 100000)) + "\"><c t=\"inlineStr\"><is><t>Talhão " +
             QByteArray::number(int(rng() % 97)) + "</t></is></c><c s=\"2\"><v>" +
             QByteArray::number(double(rng() % 1000000) / 1000.0, 'f', 6) + "</v></c></row>\n";
    t.truncate(bytes);
    return t;
}

struct Pedacos {
    std::vector<QByteArray> recebidos;
    int recusa = -1;
    std::function<bool(const char*, qint64)> sink()
    {
        return [this](const char* p, qint64 n) {
            const bool aceita = int(recebidos.size()) != recusa;
            recebidos.push_back(aceita ? QByteArray(p, n) : QByteArray("RECUSADO"));
            return aceita;
        };
    }
};

// The start of a final dynamic block with 257 literal/length codes, one distance code and all 19
// code-length codes, of the lengths cl gives (indexed by code-length symbol).
void cabecalhoDosComprimentos(BitWriter& w, const std::vector<int>& cl)
{
    static const int ordem[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w.bits(1, 1);
    w.bits(2, 2);
    w.bits(0, 5);
    w.bits(0, 5);
    w.bits(15, 4);
    for (int i = 0; i < 19; ++i)
        w.bits(uint32_t(cl[size_t(ordem[i])]), 3);
}

} // namespace

// Each rule of the format, in both output forms.
TEST(Inflate, RegrasDoFormato)
{
    struct Caso {
        const char* nome;
        QByteArray stream;
        int maxSize;
        bool ok;
        QByteArray esperado;
    };
    std::vector<Caso> casos;
    casos.push_back({"entrada vazia", QByteArray(), kSemLimite, false, {}});
    casos.push_back({"guardado de comprimento 0", guardado(QByteArray()), kSemLimite, true, {}});
    casos.push_back({"NLEN que não é o complemento", guardado("abc", true, true), kSemLimite, true, "abc"});
    casos.push_back({"guardado truncado", guardado("abcdef").left(7), kSemLimite, false, {}});
    casos.push_back({"guardado sem LEN", QByteArray(1, char(1)) + QByteArray(1, char(5)), kSemLimite, false, {}});
    casos.push_back({"bytes depois do bloco final", guardado("xy") + "lixo que não é lido", kSemLimite, true, "xy"});
    casos.push_back({"dois blocos, o segundo final", guardado("ab", false) + guardado("cd"), kSemLimite, true, "abcd"});
    casos.push_back({"sem bloco final", guardado("ab", false), kSemLimite, false, {}});
    {
        BitWriter w;
        w.bits(1, 1);
        w.bits(3, 2);
        casos.push_back({"BTYPE 3", w.fim(), kSemLimite, false, {}});
        BitWriter w2;
        w2.bits(0, 1);
        w2.bits(1, 2);
        Codigo(fixaLiterais()).emitir(w2, 256);
        w2.bits(1, 1);
        w2.bits(3, 2);
        casos.push_back({"BTYPE 3 no segundo bloco", w2.fim(), kSemLimite, false, {}});
    }
    {
        Fixo f;
        f.literal('a');
        f.literal('b');
        f.literal('c');
        f.par(6, 3);
        casos.push_back({"distância igual à saída", f.fim(), kSemLimite, true, "abcabcabc"});
        Fixo g;
        g.literal('a');
        g.literal('b');
        g.literal('c');
        g.par(3, 4);
        casos.push_back({"distância um byte além", g.fim(), kSemLimite, false, {}});
        Fixo h;
        h.literal('z');
        h.par(258, 1);
        casos.push_back({"cópia sobreposta", h.fim(), kSemLimite, true, QByteArray(259, 'z')});
    }
    {
        Fixo f;
        for (char c : QByteArray("0123456789"))
            f.literal(c);
        const QByteArray s = f.fim();
        casos.push_back({"saída de exatamente maxSize", s, 10, true, "0123456789"});
        casos.push_back({"saída de um byte além de maxSize", s, 9, false, {}});
        casos.push_back({"guardado além de maxSize", guardado("0123456789"), 9, false, {}});
        casos.push_back({"fluxo truncado", s.left(s.size() - 2), kSemLimite, false, {}});
    }
    {
        // Symbols 286/287 and distances 30/31 exist in the fixed code but fail when used.
        Fixo f;
        f.literal('a');
        f.lit.emitir(f.w, 286);
        casos.push_back({"símbolo de comprimento 286", f.fim(), kSemLimite, false, {}});
        Fixo g;
        g.literal('a');
        g.lit.emitir(g.w, 257);
        g.dist.emitir(g.w, 0);
        casos.push_back({"controle: distância 1", g.fim(), kSemLimite, true, "aaaa"});
    }
    {
        // Literal/length code with 'a', 'b' and end of block; the distance lengths are sent by a
        // repeat that runs past HLIT + HDIST + 258: the extra lengths join the distance code.
        BitWriter w;
        w.bits(1, 1);
        w.bits(2, 2);
        w.bits(0, 5);    // HLIT 257
        w.bits(0, 5);    // HDIST 1
        w.bits(15, 4);
        for (int i = 0; i < 19; ++i)
            w.bits(5, 3);
        const Codigo cl(std::vector<int>(19, 5));
        std::vector<int> lit(257, 0);
        lit['a'] = 2;
        lit['b'] = 2;
        lit[256] = 2;
        for (int v : lit)
            cl.emitir(w, v);
        cl.emitir(w, 17);   // 10 zeros for the distance code where 1 was announced
        w.bits(7, 3);
        const Codigo c(lit);
        c.emitir(w, 'a');
        c.emitir(w, 'b');
        c.emitir(w, 256);
        casos.push_back({"repetição além do total", w.fim(), kSemLimite, true, "ab"});
    }
    {
        BitWriter w;
        cabecalhoDosComprimentos(w, std::vector<int>(19, 5));
        Codigo(std::vector<int>(19, 5)).emitir(w, 16);
        w.bits(0, 2);
        casos.push_back({"repetição 16 sem comprimento anterior", w.fim(), kSemLimite, false, {}});
    }
    {
        // Over-subscribed: three codes of one bit; the canonical rule decodes 0 -> 'x', 1 -> 'y'.
        std::vector<int> lit(257, 0);
        lit['x'] = 1;
        lit['y'] = 1;
        lit[256] = 1;
        std::vector<int> dist(1, 1);
        BitWriter w;
        DeflateRef::cabecalhoDinamico(w, true, lit, dist);
        w.bits(0, 1);
        w.bits(1, 1);
        w.bits(0, 1);
        casos.push_back({"código sobrecarregado sem fim de bloco", w.fim(), kSemLimite, false, {}});
        // Incomplete: 'x' = 0, end of block = 10; the code 11 has no symbol.
        std::vector<int> lit2(257, 0);
        lit2['x'] = 1;
        lit2[256] = 2;
        BitWriter w2;
        DeflateRef::cabecalhoDinamico(w2, true, lit2, dist);
        w2.code(0, 1);
        w2.code(0, 1);
        w2.code(2, 2);
        casos.push_back({"código incompleto", w2.fim(), kSemLimite, true, "xx"});
        BitWriter w3;
        DeflateRef::cabecalhoDinamico(w3, true, lit2, dist);
        w3.code(0, 1);
        w3.code(3, 2);
        casos.push_back({"código sem símbolo", w3.fim(), kSemLimite, false, {}});
    }

    {
        // The code-length code itself, built on purpose: over-subscribed (19 codes of one bit: only
        // "0" -> length 0 and "1" -> length 1 are reachable), and incomplete (only length 1, as "0").
        std::vector<int> lit(257, 0);
        lit['a'] = 1;
        lit[256] = 1;
        BitWriter w;
        const std::vector<int> sobre(19, 1);
        cabecalhoDosComprimentos(w, sobre);
        const Codigo cl(sobre);
        for (int v : lit)
            cl.emitir(w, v);
        cl.emitir(w, 1); // the one distance code
        const Codigo c(lit);
        c.emitir(w, 'a');
        c.emitir(w, 256);
        casos.push_back({"código dos comprimentos sobrecarregado", w.fim(), kSemLimite, true, "a"});

        std::vector<int> incompleto(19, 0);
        incompleto[1] = 1;
        BitWriter w2;
        cabecalhoDosComprimentos(w2, incompleto);
        w2.code(0, 1);
        w2.code(1, 1); // no code-length symbol has the code "1"
        casos.push_back({"código dos comprimentos incompleto", w2.fim(), kSemLimite, false, {}});

        BitWriter w3;
        cabecalhoDosComprimentos(w3, std::vector<int>(19, 5));
        Codigo(std::vector<int>(19, 5)).emitir(w3, 17);
        w3.bits(1, 2); // input ends inside the 3 extra bits of a zero run
        casos.push_back({"repetição 17 truncada", w3.out, kSemLimite, false, {}});
    }
    {
        // Codes longer than the lookup table's 11 bits are decoded by the canonical rule bit by bit:
        // 'a' 1 bit, 'b' 2, ... 'n' 14 bits, end of block and 'z' 15 bits (a complete set). Without 'z'
        // the set is incomplete: the end of block takes the code of 'z', and its old code matches nothing.
        std::vector<int> lit(257, 0);
        for (int k = 0; k < 14; ++k)
            lit[size_t('a' + k)] = k + 1;
        lit[256] = 15;
        lit['z'] = 15;
        const Codigo c(lit);
        BitWriter w;
        DeflateRef::cabecalhoDinamico(w, true, lit, std::vector<int>(1, 1));
        for (int s : {int('n'), int('a'), int('z'), int('m'), 256})
            c.emitir(w, s);
        casos.push_back({"códigos longos pelo caminho lento", w.fim(), kSemLimite, true, "nazm"});
        std::vector<int> semZ = lit;
        semZ['z'] = 0;
        BitWriter w2;
        DeflateRef::cabecalhoDinamico(w2, true, semZ, std::vector<int>(1, 1));
        c.emitir(w2, 'n');
        c.emitir(w2, 256);
        casos.push_back({"código longo sem símbolo", w2.fim(), kSemLimite, false, {}});
    }

    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QByteArray r = Inflate::rawDeflate(c.stream, 100, c.maxSize);
        EXPECT_EQ(r, c.ok ? c.esperado : QByteArray());
        Pedacos p;
        const bool ok = Inflate::rawDeflateToSink(c.stream, p.sink(), c.maxSize);
        EXPECT_EQ(ok, c.ok);
        QByteArray junto;
        for (const QByteArray& b : p.recebidos)
            junto += b;
        if (c.ok) {
            EXPECT_EQ(junto, c.esperado);
        }
        const DeflateRef::Resultado ref = DeflateRef::decodificar(c.stream, c.maxSize, true);
        EXPECT_EQ(ref.ok, c.ok) << "a referência discorda do caso";
    }
}

// Every stream zlib makes, each level and strategy, plain and split by every kind of flush.
TEST(Inflate, FluxosDoZlib)
{
    QTemporaryDir dir;
    const auto s = TestSupport::rodarOraculo("deflate_oracle.py", {dir.path(), "7"});
    ASSERT_EQ(s.codigo, 0) << qPrintable(s.err);
    const int n = s.out.trimmed().toInt();
    ASSERT_GT(n, 500);
    for (int k = 0; k < n; ++k) {
        QFile fi(dir.filePath(QString::number(k) + ".in")), fz(dir.filePath(QString::number(k) + ".z"));
        ASSERT_TRUE(fi.open(QIODevice::ReadOnly) && fz.open(QIODevice::ReadOnly));
        const QByteArray original = fi.readAll(), z = fz.readAll();
        EXPECT_EQ(Inflate::rawDeflate(z, original.size(), kSemLimite), original) << "caso " << k;
        QByteArray junto;
        const bool ok = Inflate::rawDeflateToSink(
            z, [&](const char* p, qint64 m) { junto.append(p, m); return true; }, kSemLimite);
        EXPECT_TRUE(ok) << "caso " << k;
        EXPECT_EQ(junto, original) << "caso " << k;
    }
}

// The table-driven decoder returns what the bit-by-bit rule returns, for valid, truncated and mutated
// streams and for output limits around the true size.
TEST(Inflate, IgualAoDecodificadorBitABit)
{
    std::mt19937 rng(20261221);
    std::vector<QByteArray> bases;
    for (int nivel : {0, 1, 6, 9}) {
        bases.push_back(deflateZlib(textoDeTalhoes(30000, unsigned(nivel)), nivel));
        QByteArray aleatorio(5000, '\0');
        for (char& c : aleatorio)
            c = char(rng() % 7);
        bases.push_back(deflateZlib(aleatorio, nivel));
    }
    for (int rodada = 0; rodada < 3000; ++rodada) {
        QByteArray s = bases[size_t(rng() % bases.size())];
        switch (rodada % 4) {
        case 0:
            break;
        case 1:
            s.truncate(int(rng() % (s.size() + 1)));
            break;
        case 2:
            for (int k = 0, n = 1 + int(rng() % 4); k < n; ++k) {
                const int i = int(rng() % s.size());
                s[i] = char(s[i] ^ (1 << (rng() % 8)));
            }
            break;
        default:
            s = s.left(int(rng() % 40));
            for (int k = 0; k < 200; ++k)
                s.append(char(rng()));
            break;
        }
        const QByteArray verdadeiro = DeflateRef::decodificar(s, kSemLimite, false).memoria;
        const qint64 limite = rodada % 3 == 0 ? verdadeiro.size() - qint64(rng() % 3) : kSemLimite;
        const DeflateRef::Resultado ref = DeflateRef::decodificar(s, limite, false);
        ASSERT_EQ(Inflate::rawDeflate(s, int(rng() % 50000), int(limite)), ref.memoria)
            << "rodada " << rodada << " limite " << limite;
        if (rodada % 5 == 0) {
            const DeflateRef::Resultado refFluxo = DeflateRef::decodificar(s, limite, true);
            Pedacos p;
            ASSERT_EQ(Inflate::rawDeflateToSink(s, p.sink(), limite), refFluxo.ok) << "rodada " << rodada;
            ASSERT_EQ(p.recebidos, refFluxo.pedacos) << "rodada " << rodada;
        }
    }
}

// Streamed output arrives in chunks of exactly 4 MiB from Huffman blocks, with the window held back.
TEST(Inflate, FluxoEmPedacosDeQuatroMiB)
{
    const QByteArray original = textoDeTalhoes(10000000, 3);
    const QByteArray z = deflateZlib(original, 6);
    Pedacos p;
    ASSERT_TRUE(Inflate::rawDeflateToSink(z, p.sink(), qint64(1) << 33));
    ASSERT_EQ(p.recebidos.size(), 3u);
    EXPECT_EQ(p.recebidos[0].size(), 4194304);
    EXPECT_EQ(p.recebidos[1].size(), 4194304);
    EXPECT_EQ(p.recebidos[2].size(), 1611392);
    EXPECT_EQ(p.recebidos[0] + p.recebidos[1] + p.recebidos[2], original);

    const DeflateRef::Resultado ref = DeflateRef::decodificar(z, qint64(1) << 33, true);
    ASSERT_TRUE(ref.ok);
    EXPECT_EQ(ref.pedacos, p.recebidos);

    // Stored blocks hand everything but the window after each whole block.
    QByteArray guardados;
    const QByteArray bloco = original.left(65535);
    for (int i = 0; i < 80; ++i)
        guardados += guardado(bloco, i == 79);
    Pedacos g;
    ASSERT_TRUE(Inflate::rawDeflateToSink(guardados, g.sink(), qint64(1) << 33));
    EXPECT_EQ(g.recebidos, DeflateRef::decodificar(guardados, qint64(1) << 33, true).pedacos);
    ASSERT_GE(g.recebidos.size(), 2u);
    EXPECT_EQ(g.recebidos[0].size(), 65 * 65535 - 32768);
}

// A sink that refuses ends the decoding: false, and no further call; the limit counts handed bytes.
TEST(Inflate, SinkQueRecusaELimiteNoFluxo)
{
    const QByteArray original = textoDeTalhoes(9000000, 5);
    const QByteArray z = deflateZlib(original, 1);
    for (int recusa : {0, 1, 2}) {
        SCOPED_TRACE(recusa);
        Pedacos p;
        p.recusa = recusa;
        EXPECT_FALSE(Inflate::rawDeflateToSink(z, p.sink(), qint64(1) << 33));
        EXPECT_EQ(int(p.recebidos.size()), recusa + 1);
        EXPECT_EQ(p.recebidos, DeflateRef::decodificar(z, qint64(1) << 33, true, recusa).pedacos);
    }
    for (qint64 limite : {qint64(original.size()), qint64(original.size()) - 1, qint64(5000000)}) {
        SCOPED_TRACE(limite);
        Pedacos p;
        const bool ok = Inflate::rawDeflateToSink(z, p.sink(), limite);
        const DeflateRef::Resultado ref = DeflateRef::decodificar(z, limite, true);
        EXPECT_EQ(ok, limite >= original.size());
        EXPECT_EQ(ok, ref.ok);
        EXPECT_EQ(p.recebidos, ref.pedacos);
    }
    EXPECT_FALSE(Inflate::rawDeflateToSink(z, {}, 100));
}
