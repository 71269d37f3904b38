// Geometry helpers, display order, plot storage text and vertex spacing.
#include "john_deere/JohnDeereGen4.h"

#include "formats/Inflate.h"
#include "spatial/Paralelo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace JohnDeereGen4 {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kGrau = 0.017453292519943295;
// areaHa scales by this value, while distancia uses the one below, so changing either shifts areas
// or moves the distances espacarVertices compares.
constexpr double kMetrosPorGrau = 111319.49079327357;
constexpr double kMetrosPorGrauCurva = 111320.0;
// A storage text never holds a plot anywhere near this; a header claiming more is damage.
constexpr quint32 kMaiorTextoGuardado = 256u * 1024 * 1024;

// Nine decimals of a degree are about 0.1 mm on the ground, so rounding shortens the stored text
// without visible loss. A plot read back can differ from the original in the digits beyond that.
double arredondar9(double v)
{
    return std::round(v * 1e9) / 1e9;
}

// Each ring is flattened to x, y, x, y: the points (1,2) and (3,4) become [1,2,3,4]. Both readers,
// aneisDe and JsonDoTalhao::aneis, depend on this order.
QJsonArray listaDeAneis(const Aneis& aneis)
{
    QJsonArray r;
    for (const Anel& anel : aneis) {
        QJsonArray a;
        for (const QPointF& p : anel) {
            a.append(arredondar9(p.x()));
            a.append(arredondar9(p.y()));
        }
        r.append(a);
    }
    return r;
}

// Inverse of listaDeAneis. An element that is not an array still yields an empty ring, so later
// rings keep their positions.
Aneis aneisDe(const QJsonArray& lista)
{
    Aneis r;
    r.reserve(size_t(lista.size()));
    for (const QJsonValue& v : lista) {
        const QJsonArray a = v.toArray();
        Anel anel;
        anel.reserve(size_t(a.size() / 2));
        // Starting at the second number of each pair drops an unpaired last one: five numbers give
        // two points.
        for (qsizetype i = 1; i < a.size(); i += 2)
            anel.emplace_back(a.at(i - 1).toDouble(), a.at(i).toDouble());
        r.push_back(std::move(anel));
    }
    return r;
}

// A value that is not an array gives an empty list, and an element that is not a string gives an
// empty text in its place.
QStringList textos(const QJsonValue& v)
{
    QStringList r;
    for (const QJsonValue& x : v.toArray())
        r << x.toString();
    return r;
}

// The seed 1 is the start value the zlib format defines, so the result can be compared directly
// with a stream's trailer.
quint32 adler32(const QByteArray& b)
{
    return libdeflate_adler32(1, b.constData(), size_t(b.size()));
}

// Reads four bytes without a bounds check, so the caller guarantees them. Going through uchar
// matters where char is signed: a byte 0xFF would otherwise widen to 0xFFFFFFFF and swamp the
// other three.
quint32 be32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

// qCompress's layout (4-byte big-endian length, zlib stream) decoded without ever producing more than
// the length the header gives, so a damaged or hostile text cannot make the decoder run away.
QByteArray descomprimir(const QByteArray& z)
{
    // Four length bytes, two of zlib header and four of checksum are the least that the fixed
    // offsets below may touch.
    if (z.size() < 4 + 2 + 4)
        return {};
    const quint32 n = be32(z.constData());
    const auto cmf = uchar(z[4]), flg = uchar(z[5]);
    // The zlib header must name deflate (low nibble 8) and be a multiple of 31 as a 16-bit number:
    // 0x78DA is 30938, or 31 * 998. Flag 0x20 announces a preset dictionary, which would put extra
    // bytes before the data. The cap on n also keeps the int conversions below in range.
    if (n == 0 || n > kMaiorTextoGuardado || (cmf & 0x0f) != 8 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20))
        return {};
    // Drops the length and zlib header in front and the checksum behind, leaving the bare deflate
    // data.
    const QByteArray corpo = z.mid(6, z.size() - 6 - 4);
    QByteArray r = Inflate::rawDeflate(corpo, int(n), int(n));
    // Length and checksum must both agree with the text. Every failure comes out as an empty
    // array, which is unambiguous because a length of zero was already refused.
    if (r.size() != int(n) || adler32(r) != be32(z.constData() + z.size() - 4))
        return {};
    return r;
}

// The storage text's compression: libdeflate at this level matches zlib's level 9 in size at several
// times its speed.
constexpr int kNivelCompressao = 9;

// qCompress's layout (4-byte big-endian length of the input, then a zlib stream), which qUncompress,
// any zlib reader and our decoder read back.
QByteArray comprimir(const QByteArray& dados)
{
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c(
        libdeflate_alloc_compressor(kNivelCompressao), &libdeflate_free_compressor);
    // qCompress writes the same layout, so a failed allocation costs only speed and readers notice
    // no difference.
    if (!c)
        return qCompress(dados, 9);
    const size_t n = size_t(dados.size());
    // Sized for the worst case libdeflate can produce, plus the length prefix. The bytes start
    // uninitialized because the ones kept are all written below.
    QByteArray z(qsizetype(4 + libdeflate_zlib_compress_bound(c.get(), n)), Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(n), z.data());
    const size_t feito = libdeflate_zlib_compress(c.get(), dados.constData(), n, z.data() + 4, size_t(z.size()) - 4);
    if (feito == 0)
        return qCompress(dados, 9);
    // The unused tail has to go: descomprimir takes the checksum from the last four bytes of the
    // text.
    z.truncate(qsizetype(4 + feito));
    return z;
}

// The plot of a storage text parsed by Qt; false for an empty object.
bool talhaoDoJson(const QJsonObject& o, Talhao* r)
{
    // QJsonDocument::object() is also empty for malformed JSON and for a top level that is not an
    // object, so this one test covers those cases too.
    if (o.isEmpty())
        return false;
    r->id = o.value(QStringLiteral("id")).toString();
    r->nome = o.value(QStringLiteral("nome")).toString();
    r->fazenda = o.value(QStringLiteral("fazenda")).toString();
    r->fazendaId = o.value(QStringLiteral("fazendaId")).toString();
    r->cliente = o.value(QStringLiteral("cliente")).toString();
    r->clienteId = o.value(QStringLiteral("clienteId")).toString();
    r->limites = textos(o.value(QStringLiteral("limites")));
    r->limiteIds = textos(o.value(QStringLiteral("limiteIds")));
    r->exteriores = aneisDe(o.value(QStringLiteral("e")).toArray());
    r->interiores = aneisDe(o.value(QStringLiteral("i")).toArray());
    for (const QJsonValue& v : o.value(QStringLiteral("l")).toArray()) {
        const QJsonObject lo = v.toObject();
        Linha l;
        l.id = lo.value(QStringLiteral("id")).toString();
        l.nome = lo.value(QStringLiteral("nome")).toString();
        // Anything but a JSON boolean reads as false; the fast reader does the same.
        l.ab = lo.value(QStringLiteral("ab")).toBool(false);
        l.partes = aneisDe(lo.value(QStringLiteral("p")).toArray());
        r->linhas.push_back(std::move(l));
    }
    return true;
}

// A storage text's JSON read straight into the plot, in one pass and without a document in between, by
// the same rules as talhaoDoJson. It leaves to Qt's parser (`fora`) what is malformed and the corners
// where Qt's parser decides: a known member given twice, deep nesting, numbers beyond a double, text
// that is not clean UTF-8, unescaped controls.
class JsonDoTalhao {
public:
    // Keeps only pointers into `json`, so the array must outlive the reader and stay unmodified
    // while it runs.
    explicit JsonDoTalhao(const QByteArray& json) : m_p(json.constData()), m_fim(json.constData() + json.size()) {}
    // Once true it stays true, and the plot given to ler may then be half filled. The caller must
    // discard it and parse again with Qt.
    bool fora() const { return m_fora; }

    // False for a text whose top level is not an object with members.
    bool ler(Talhao* t)
    {
        espacos();
        if (m_p == m_fim)
            return false; // blanks only: not JSON
        // The value is still walked, so that damage in it sets m_fora and a well-formed one simply
        // gives false.
        if (*m_p != '{') {
            pular();
            return false;
        }
        int membros = 0;
        // One bit for each known key, by its index in kChaves: "fazendaId" is index 3 and sets bit
        // value 8.
        unsigned vistos = 0;
        objeto([&](const QByteArray& chave) {
            ++membros;
            static const char* const kChaves[] = {"id",     "nome",      "fazenda", "fazendaId", "cliente", "clienteId",
                                                  "limites", "limiteIds", "e",       "i",         "l"};
            // The index found here selects the case below, so the table, the limit 11 and the case
            // numbers must change together. An unknown key ends at 11 and its value is skipped.
            int k = 0;
            while (k < 11 && chave != kChaves[k])
                ++k;
            // Returning without consuming the value is fine here, because primeiraVez has set
            // m_fora and objeto stops on it.
            if (k < 11 && !primeiraVez(vistos, k))
                return;
            switch (k) {
            case 0: texto(&t->id); break;
            case 1: texto(&t->nome); break;
            case 2: texto(&t->fazenda); break;
            case 3: texto(&t->fazendaId); break;
            case 4: texto(&t->cliente); break;
            case 5: texto(&t->clienteId); break;
            case 6: listaDeTextos(&t->limites); break;
            case 7: listaDeTextos(&t->limiteIds); break;
            case 8: aneis(&t->exteriores); break;
            case 9: aneis(&t->interiores); break;
            case 10: linhas(&t->linhas); break;
            default: pular(); break;
            }
        });
        espacos();
        // Only blanks may follow the closing brace.
        if (m_p != m_fim)
            m_fora = true;
        // Unknown members count too, so {"x":1} is accepted as a plot with empty fields, just as
        // talhaoDoJson accepts any object that is not empty.
        return !m_fora && membros > 0;
    }

private:
    // pular, objeto and lista call one another, so nesting costs stack. 64 levels are read here
    // and the 65th sets m_fora.
    static constexpr int kMaisFundo = 64;

    bool primeiraVez(unsigned& vistos, int k)
    {
        if (vistos & (1u << k)) {
            m_fora = true;
            return false;
        }
        vistos |= 1u << k;
        return true;
    }
    void espacos()
    {
        while (m_p < m_fim && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // Consumes the character when it is next after blanks; em below only looks. Blanks are
    // consumed either way.
    bool ve(char c)
    {
        espacos();
        if (m_p < m_fim && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    // Leaves the reader on the character, which is where objeto, lista and cadeia must start: they
    // step over their opening character without checking it.
    bool em(char c)
    {
        espacos();
        return m_p < m_fim && *m_p == c;
    }
    // The members of an object (at its "{"), each handed to `membro` with the reader on its value.
    template <class F>
    void objeto(F&& membro)
    {
        ++m_p;
        if (++m_fundo > kMaisFundo)
            m_fora = true;
        // The empty object is settled before the loop, so after each comma a key is required and
        // {"a":1,} sets m_fora.
        if (!m_fora && !ve('}')) {
            do {
                QByteArray chave;
                if (!em('"') || !cadeia(&chave) || !ve(':')) {
                    m_fora = true;
                    break;
                }
                // The callback must consume exactly one value or set m_fora; otherwise the comma
                // test below looks at the wrong byte.
                membro(chave);
            } while (!m_fora && ve(','));
            if (!m_fora && !ve('}'))
                m_fora = true;
        }
        --m_fundo;
    }
    // The elements of an array (at its "["), each handed to `elemento`.
    template <class F>
    void lista(F&& elemento)
    {
        ++m_p;
        if (++m_fundo > kMaisFundo)
            m_fora = true;
        // A trailing comma as in [1,] is caught by the element reader, since "]" does not start a
        // value.
        if (!m_fora && !ve(']')) {
            do
                elemento();
            while (!m_fora && ve(','));
            if (!m_fora && !ve(']'))
                m_fora = true;
        }
        // Undone on failure as well as success, so m_fundo measures nesting and not the number of
        // arrays met.
        --m_fundo;
    }
    // A string (at its opening quote) as UTF-8.
    bool cadeia(QByteArray* r)
    {
        ++m_p;
        const char* inicio = m_p;
        // `escapes` decides between a plain copy and decoding; `largos` notes bytes beyond ASCII,
        // the only ones that need the UTF-8 check at the end.
        bool escapes = false, largos = false;
        while (m_p < m_fim && *m_p != '"') {
            const uchar c = uchar(*m_p);
            if (c < 0x20)
                return false;
            largos |= c >= 0x80;
            if (c == '\\') {
                escapes = true;
                // Steps onto the escaped character so that the shared increment below passes it
                // too. Without this, \" would end the string early.
                if (++m_p == m_fim)
                    return false;
            }
            ++m_p;
        }
        if (m_p == m_fim)
            return false;
        const char* fim = m_p++;
        if (!escapes) {
            *r = QByteArray(inicio, fim - inicio);
        } else {
            r->clear();
            for (const char* q = inicio; q < fim; ++q) {
                if (*q != '\\') {
                    *r += *q;
                    continue;
                }
                const char e = *++q;
                static const char kDe[] = "\"\\/bfnrt", kPara[] = "\"\\/\b\f\n\r\t";
                // The two tables match by position: "n" is at index 5 in kDe and the newline at
                // index 5 in kPara. strchr also finds the terminating zero, so `&& e` keeps a zero
                // byte from passing as an escape.
                if (const char* k = std::strchr(kDe, e); k && e) {
                    *r += kPara[k - kDe];
                    continue;
                }
                quint32 u = 0;
                if (e != 'u' || !hexa4(q + 1, fim, &u))
                    return false;
                // Leaves q on the last hex digit; the loop's own increment moves on to the next
                // character.
                q += 4;
                if (u >= 0xD800 && u <= 0xDBFF) {
                    quint32 baixo = 0;
                    if (fim - q < 7 || q[1] != '\\' || q[2] != 'u' || !hexa4(q + 3, fim, &baixo) || baixo < 0xDC00 || baixo > 0xDFFF)
                        return false;
                    q += 6;
                    u = 0x10000 + ((u - 0xD800) << 10) + (baixo - 0xDC00);
                } else if (u >= 0xDC00 && u <= 0xDFFF) {
                    return false;
                }
                *r += QString::fromUcs4(reinterpret_cast<const char32_t*>(&u), 1).toUtf8();
            }
        }
        // Text that is not clean UTF-8 comes back with replacement characters: Qt's parser decides.
        return !largos || !QString::fromUtf8(*r).contains(QChar::ReplacementCharacter);
    }
    // Exactly four digits in either case: "00e9" gives 233. On failure `*u` may hold a partial
    // value, so callers must test the result.
    static bool hexa4(const char* q, const char* fim, quint32* u)
    {
        if (fim - q < 4)
            return false;
        *u = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = q[i];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0)
                return false;
            *u = *u * 16 + quint32(d);
        }
        return true;
    }
    // A number by the JSON grammar: integers as Qt keeps them (a 64-bit integer, so -0 is 0), the rest
    // correctly rounded.
    bool numero(double* v)
    {
        // The grammar is checked by hand first because from_chars is laxer than JSON: it would
        // accept "1." or "007".
        const char* inicio = m_p;
        const char* q = m_p;
        if (q < m_fim && *q == '-')
            ++q;
        if (q == m_fim || !(*q >= '0' && *q <= '9'))
            return false;
        // A leading zero stands alone. For "01" only the 0 is consumed, and the caller then finds
        // a 1 where a comma or bracket belongs.
        if (*q == '0')
            ++q;
        else
            while (q < m_fim && *q >= '0' && *q <= '9')
                ++q;
        bool inteiro = true;
        if (q < m_fim && *q == '.') {
            inteiro = false;
            const char* d = ++q;
            while (q < m_fim && *q >= '0' && *q <= '9')
                ++q;
            if (q == d)
                return false;
        }
        if (q < m_fim && (*q == 'e' || *q == 'E')) {
            inteiro = false;
            ++q;
            if (q < m_fim && (*q == '+' || *q == '-'))
                ++q;
            const char* d = q;
            while (q < m_fim && *q >= '0' && *q <= '9')
                ++q;
            if (q == d)
                return false;
        }
        m_p = q;
        if (inteiro) {
            long long i = 0;
            // An integer too large for 64 bits fails here and falls through to the double
            // conversion below.
            const auto [fim, ec] = std::from_chars(inicio, q, i);
            if (ec == std::errc() && fim == q) {
                *v = double(i);
                return true;
            }
        }
        // A value such as 1e999 is reported as out of range, so the caller sets m_fora and Qt
        // decides.
        const auto [fim, ec] = std::from_chars(inicio, q, *v);
        return ec == std::errc() && fim == q && std::isfinite(*v);
    }
    // Any value, checked and dropped.
    void pular()
    {
        espacos();
        if (m_p == m_fim) {
            m_fora = true;
            return;
        }
        double d;
        QByteArray s;
        // Skipped values go through the same readers as kept ones, so damage inside an unknown
        // member also sends the whole text to Qt.
        switch (*m_p) {
        case '{': objeto([this](const QByteArray&) { pular(); }); return;
        case '[': lista([this] { pular(); }); return;
        case '"':
            if (!cadeia(&s))
                m_fora = true;
            return;
        case 't': palavra("true"); return;
        case 'f': palavra("false"); return;
        case 'n': palavra("null"); return;
        default:
            if (!numero(&d))
                m_fora = true;
        }
    }
    bool palavra(const char* p)
    {
        const size_t n = std::strlen(p);
        // The remaining length is compared first so memcmp cannot read past the end. For "truex"
        // the word matches, and the leftover x fails the caller's separator test.
        if (size_t(m_fim - m_p) < n || std::memcmp(m_p, p, n) != 0) {
            m_fora = true;
            return false;
        }
        m_p += n;
        return true;
    }
    // A string member; another value gives an empty text.
    void texto(QString* r)
    {
        QByteArray s;
        if (!em('"')) {
            pular();
            r->clear();
        } else if (cadeia(&s)) {
            *r = QString::fromUtf8(s);
        } else {
            m_fora = true;
        }
    }
    // Follows the rules of textos, so both parsers give the same list for the same input.
    void listaDeTextos(QStringList* r)
    {
        r->clear();
        if (!em('[')) {
            pular();
            return;
        }
        lista([&] {
            QString s;
            texto(&s);
            r->append(s);
        });
    }
    // An array of flat number arrays; an element that is not an array is an empty ring, a value that is
    // not a number reads as 0, a trailing unpaired number is dropped.
    void aneis(Aneis* r)
    {
        r->clear();
        if (!em('[')) {
            pular();
            return;
        }
        // Declared outside the callback so that its capacity is reused from ring to ring.
        std::vector<double> v;
        lista([&] {
            Anel anel;
            if (em('[')) {
                v.clear();
                lista([&] {
                    double d = 0;
                    espacos();
                    if (m_p < m_fim && (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))) {
                        if (!numero(&d))
                            m_fora = true;
                    } else {
                        pular();
                    }
                    // Pushed even when the element was not a number, so the pairing does not
                    // shift: [1,null,3,4] gives (1,0) and (3,4).
                    v.push_back(d);
                });
                anel.reserve(v.size() / 2);
                for (size_t i = 1; i < v.size(); i += 2)
                    anel.emplace_back(v[i - 1], v[i]);
            } else {
                pular();
            }
            r->push_back(std::move(anel));
        });
    }
    void linhas(std::vector<Linha>* r)
    {
        r->clear();
        if (!em('[')) {
            pular();
            return;
        }
        lista([&] {
            Linha l;
            if (em('{')) {
                // A fresh mask for each line, since every line has its own "id" and "nome".
                unsigned vistos = 0;
                objeto([&](const QByteArray& chave) {
                    static const char* const kChaves[] = {"id", "nome", "ab", "p"};
                    int k = 0;
                    while (k < 4 && chave != kChaves[k])
                        ++k;
                    if (k < 4 && !primeiraVez(vistos, k))
                        return;
                    switch (k) {
                    case 0: texto(&l.id); break;
                    case 1: texto(&l.nome); break;
                    case 2:
                        // em has already skipped the blanks, which palavra does not do itself. If
                        // the word turns out wrong, m_fora is set and the value stored here is
                        // discarded with the plot.
                        if (em('t'))
                            l.ab = palavra("true");
                        else if (em('f'))
                            l.ab = !palavra("false");
                        else {
                            pular();
                            l.ab = false;
                        }
                        break;
                    case 3: aneis(&l.partes); break;
                    default: pular(); break;
                    }
                });
            } else {
                pular();
            }
            // An element that is not an object still adds an entry, as in talhaoDoJson.
            r->push_back(std::move(l));
        });
    }

    const char* m_p;
    const char* m_fim;
    // Doubles as the stop signal: the loops in objeto and lista test it, so one failure unwinds
    // the whole nesting.
    bool m_fora = false;
    int m_fundo = 0;
};

// Flat-earth distance in metres between longitude/latitude points, for short spans. `kx` is the
// cosine of the latitude, computed once by the caller: 0.001 degree is 111.32 m northwards, but
// 55.66 m eastwards at latitude 60.
double distancia(const QPointF& a, const QPointF& b, double kx)
{
    const double dx = (b.x() - a.x()) * kx * kMetrosPorGrauCurva;
    const double dy = (b.y() - a.y()) * kMetrosPorGrauCurva;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

QString novoGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Initial great-circle bearing from a to b in degrees clockwise from north, with x as longitude
// and y as latitude.
double rumoAB(const QPointF& a, const QPointF& b)
{
    const double f1 = a.y() * kPi / 180, f2 = b.y() * kPi / 180, dl = (b.x() - a.x()) * kPi / 180;
    const double t = std::atan2(std::sin(dl) * std::cos(f2),
                                std::cos(f1) * std::sin(f2) - std::sin(f1) * std::cos(f2) * std::cos(dl));
    // atan2 gives -180 to 180; adding a turn and taking the remainder maps it to 0 up to 360, so
    // -90 (west) becomes 270.
    return std::fmod(t * 180 / kPi + 360, 360);
}

// Shoelace formula on coordinates scaled to metres at the ring's mean latitude, so it suits
// plot-sized rings. Fewer than three points have no area.
double areaHa(const Anel& anel)
{
    const size_t n = anel.size();
    if (n < 3)
        return 0;
    double lat = 0;
    for (const QPointF& p : anel)
        lat += p.y();
    lat /= double(n);
    const double kx = std::cos(lat * kGrau) * kMetrosPorGrau, ky = kMetrosPorGrau;
    double s = 0;
    for (size_t i = 0; i < n; ++i) {
        const QPointF& a = anel[i];
        // The modulo joins the last vertex to the first, so the ring need not repeat its first
        // point.
        const QPointF& b = anel[(i + 1) % n];
        s += (a.x() * kx) * (b.y() * ky) - (b.x() * kx) * (a.y() * ky);
    }
    // The absolute value makes the winding direction irrelevant. A square of 100 m by 100 m sums
    // to 20000 in size, giving 1 ha.
    return 0.5 * std::abs(s) / 10000;
}

double areaHa(const Talhao& t)
{
    double a = 0;
    for (const Anel& e : t.exteriores)
        a += areaHa(e);
    for (const Anel& i : t.interiores)
        a -= areaHa(i);
    // Holes are subtracted without checking that they lie inside an exterior, so the result is
    // held at zero.
    return std::max(0.0, a);
}

// UTM zone, 1 to 60: longitude -47 gives floor(133 / 6) + 1 = 23.
int fusoDaLongitude(double longitude)
{
    const double z = std::floor((longitude + 180) / 6) + 1;
    // Written as a negation so that NaN, for which every comparison is false, also lands in zone 1
    // and never reaches the int conversion. Longitude 180 computes to 61 and is held at 60.
    if (!(z > 0))
        return 1;
    return z > 60 ? 60 : int(z);
}

// Mean of the exterior vertices, not the centroid of the area: a side with many points pulls it
// closer. Without vertices it returns (0,0).
QPointF centro(const Talhao& t)
{
    double x = 0, y = 0;
    size_t n = 0;
    for (const Anel& e : t.exteriores)
        for (const QPointF& p : e) {
            x += p.x();
            y += p.y();
            ++n;
        }
    return n ? QPointF(x / double(n), y / double(n)) : QPointF();
}

bool soHexEHifen(const QString& s)
{
    // all_of is true for an empty range, so the empty text has to be refused separately. Only the
    // characters are checked, not the grouping of a GUID.
    if (s.isEmpty())
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        const ushort u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || u == '-';
    });
}

// Collation follows the current locale, so the order can differ between machines. The equality
// test in `chave` spares the collation call for the many plots that share a client or farm.
void ordenarParaExibicao(std::vector<Talhao>& talhoes)
{
    // Lexicographic on the three keys, each by collation: names that collate as equal fall through to
    // the next key, which keeps the ordering strict weak; full ties keep their reading order.
    const auto chave = [](const QString& a, const QString& b) { return a == b ? 0 : QString::localeAwareCompare(a, b); };
    std::stable_sort(talhoes.begin(), talhoes.end(), [&](const Talhao& a, const Talhao& b) {
        if (const int c = chave(a.cliente, b.cliente))
            return c < 0;
        if (const int c = chave(a.fazenda, b.fazenda))
            return c < 0;
        return chave(a.nome, b.nome) < 0;
    });
}

// The key names are a contract with kChaves in JsonDoTalhao and with talhaoDoJson; a renamed key
// would read back as an empty field.
QString guardarTalhao(const Talhao& t)
{
    QJsonArray linhas;
    for (const Linha& l : t.linhas)
        linhas.append(QJsonObject{{QStringLiteral("id"), l.id},
                                  {QStringLiteral("nome"), l.nome},
                                  {QStringLiteral("ab"), l.ab},
                                  {QStringLiteral("p"), listaDeAneis(l.partes)}});
    const QJsonObject o{
        {QStringLiteral("id"), t.id},
        {QStringLiteral("nome"), t.nome},
        {QStringLiteral("fazenda"), t.fazenda},
        {QStringLiteral("fazendaId"), t.fazendaId},
        {QStringLiteral("cliente"), t.cliente},
        {QStringLiteral("clienteId"), t.clienteId},
        {QStringLiteral("limites"), QJsonArray::fromStringList(t.limites)},
        {QStringLiteral("limiteIds"), QJsonArray::fromStringList(t.limiteIds)},
        {QStringLiteral("e"), listaDeAneis(t.exteriores)},
        {QStringLiteral("i"), listaDeAneis(t.interiores)},
        {QStringLiteral("l"), linhas},
    };
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(comprimir(json).toBase64());
}

std::vector<QString> guardarTalhoes(const std::vector<const Talhao*>& talhoes)
{
    // Compressing is nearly all of an import's time and each text stands alone.
    constexpr int kMaisLinhas = 8;
    // Sized up front so that each task writes only its own element, which needs no lock and keeps
    // the results in input order. The pointers are dereferenced unchecked, so none may be null.
    std::vector<QString> r(talhoes.size());
    Espacial::emParalelo(
        static_cast<int>(talhoes.size()), [&](int i) { r[size_t(i)] = guardarTalhao(*talhoes[size_t(i)]); },
        kMaisLinhas);
    return r;
}

bool lerTalhaoGuardado(const QString& texto, Talhao* t)
{
    const QByteArray json = descomprimir(QByteArray::fromBase64(texto.toLatin1()));
    if (json.isEmpty())
        return false;
    // Filled locally and moved out only on success, so `*t` keeps its old contents whenever this
    // returns false.
    Talhao r;
    JsonDoTalhao rapido(json);
    bool ok = rapido.ler(&r);
    if (rapido.fora()) {
        // The fast reader may have filled some fields before giving up, and talhaoDoJson appends
        // to `linhas`, so it must start from an empty plot.
        r = Talhao();
        ok = talhaoDoJson(QJsonDocument::fromJson(json).object(), &r);
    }
    if (!ok)
        return false;
    *t = std::move(r);
    return true;
}

// Works in two passes: the first drops inner points closer than `minimo` to the last kept point or
// to the end, the second splits segments longer than `maximo`. Points at 0, 1, 5, 9.5 and 10 m
// with limits 2 and 3 thin to 0, 5, 10 and then become 0, 2.5, 5, 7.5, 10.
Anel espacarVertices(const Anel& pontos, double minimo, double maximo)
{
    const size_t n = pontos.size();
    if (n < 2)
        return pontos;
    double lat = 0;
    for (const QPointF& p : pontos)
        lat += p.y();
    const double kx = std::cos(lat / double(n) * kPi / 180);

    Anel ralo{pontos.front()};
    for (size_t i = 1; i + 1 < n; ++i)
        if (distancia(ralo.back(), pontos[i], kx) >= minimo && distancia(pontos[i], pontos.back(), kx) >= minimo)
            ralo.push_back(pontos[i]);
    // Both ends are kept even when they lie closer together than `minimo`.
    ralo.push_back(pontos.back());
    // Zero or less turns splitting off, which also protects the division below.
    if (maximo <= 0)
        return ralo;

    Anel r{ralo.front()};
    for (size_t i = 1; i < ralo.size(); ++i) {
        const QPointF a = ralo[i - 1], b = ralo[i];
        // The small subtraction absorbs rounding: a ratio of 2.0000000001 stays at two steps
        // instead of becoming three.
        const double q = std::ceil(distancia(a, b, kx) / maximo - 1e-9);
        // A NaN or absurd step count (a degenerate coordinate) splits nothing rather than loop forever.
        const long long k = (q >= 1 && q < 1e7) ? (long long)q : 1;
        // The last step appends b itself instead of an interpolated value, so the kept vertices
        // stay bit for bit the same.
        for (long long j = 1; j <= k; ++j)
            r.push_back(j == k ? b : a + (b - a) * (double(j) / double(k)));
    }
    return r;
}

} // namespace JohnDeereGen4
