// Display records' helpers: areas, bearings, zones, centre, display order; the storage text decoded
// layer by layer; vertex spacing of curves.
#include "john_deere/JohnDeereGen4.h"

#include "JohnDeereApoio.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <random>

using namespace JohnDeereGen4;
using JdApoio::quadrado;

// Rings with fewer than three points give exactly zero. Three collinear points do go through the
// area computation, so that result is checked with a tolerance.
TEST(JdGeometria, AreasDoAnel)
{
    EXPECT_EQ(areaHa(Anel{}), 0);
    EXPECT_EQ(areaHa(Anel{{1, 1}}), 0);
    EXPECT_EQ(areaHa(Anel{{1, 1}, {2, 2}}), 0);
    EXPECT_NEAR(areaHa(Anel{{0, 0}, {1, 1}, {2, 2}}), 0, 1e-9);
    const Anel eq = quadrado(0, 0, 0.01);
    // A side of 0.01 degree at the equator is about 1113.2 m, and 1113.2 squared is about
    // 1,239,200 square metres, or 123.92 ha.
    EXPECT_NEAR(areaHa(eq), 123.92, 0.005);
    // Reversing the vertices flips the winding; the area must stay positive and identical, so
    // callers need not normalise ring direction.
    Anel horario(eq.rbegin(), eq.rend());
    EXPECT_DOUBLE_EQ(areaHa(horario), areaHa(eq));
    Anel sul = quadrado(0, -60, 0.01);
    // Longitude shrinks with the cosine of latitude, about 0.5 at -60, so the same square covers
    // half the area it has at the equator.
    EXPECT_NEAR(areaHa(sul), 61.970, 0.0006);
    // The expected values fit a scale taken at the mean latitude of the listed vertices. Four
    // corners average -59.995; repeating the first corner moves the mean to -59.996 and lowers the
    // area by about 0.002 ha. The 0.0006 tolerance is tight enough to tell the two results apart.
    sul.push_back(sul.front());
    EXPECT_NEAR(areaHa(sul), 61.968, 0.0006);

    Talhao t;
    // The hole is a hundred times larger than the outer ring, so a plain subtraction would be
    // negative; the plot's area is floored at zero.
    t.exteriores = {quadrado(0, 0, 0.001)};
    t.interiores = {quadrado(0, 0, 0.01)};
    EXPECT_EQ(areaHa(t), 0);
}

TEST(JdGeometria, RumoFusoCentro)
{
    EXPECT_NEAR(rumoAB({-50, -20}, {-50, -19}), 0, 1e-9);
    EXPECT_NEAR(rumoAB({-50, -20}, {-50, -21}), 180, 1e-9);
    // Points are longitude, latitude. Both share latitude -20, yet the bearing is not 90: the
    // great circle between them bows toward the south pole, so it starts about half a degree times
    // sin 20, or 0.171, south of east.
    EXPECT_NEAR(rumoAB({-50, -20}, {-49, -20}), 90.171, 0.001);
    // Identical points have no direction; the agreed answer is 0 rather than NaN.
    EXPECT_EQ(rumoAB({-50, -20}, {-50, -20}), 0);

    // Zones are 6 degrees wide counted from -180, and a boundary belongs to the zone east of it:
    // -54 gives 126 / 6 + 1 = 22, while -54.5 still falls in 21. Longitude 180 would compute to 61
    // and is held at 60; far out of range and NaN inputs end at 1.
    const struct {
        double lon;
        int fuso;
    } casos[] = {{-180, 1}, {179.5, 60}, {180, 60}, {-54.5, 21}, {-54, 22}, {-48, 23}, {-1e9, 1}, {NAN, 1}};
    for (const auto& c : casos)
        EXPECT_EQ(fusoDaLongitude(c.lon), c.fuso) << c.lon;

    Talhao t;
    // A hole alone does not give a plot a centre; without outer rings the result is the origin.
    t.interiores = {quadrado(5, 5, 1)};
    EXPECT_EQ(centro(t), QPointF(0, 0));
    // The empty first ring must be passed over without pulling the centre away from the square's
    // middle.
    t.exteriores = {{}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}};
    EXPECT_EQ(centro(t), QPointF(1, 1));
}

TEST(JdGeometria, OrdemDeExibicaoECopia)
{
    auto t = [](const char* c, const char* f, const char* n, const char* id) {
        Talhao r;
        r.cliente = QString::fromUtf8(c);
        r.fazenda = QString::fromUtf8(f);
        r.nome = QString::fromUtf8(n);
        r.id = QString::fromUtf8(id);
        return r;
    };
    // Client is compared first, then farm, then name: "A0" of farm Z comes after "Z9" of farm Y.
    // The empty client leads, and "Ábaco" must land between "A" and "B", where a plain code point
    // comparison would put it after "B". Plots 3 and 5 tie on all three texts and stay in the
    // order 3, 5.
    std::vector<Talhao> v = {t("B", "X", "A1", "1"), t("A", "Z", "A0", "2"), t("A", "Y", "Z9", "3"),
                             t("", "Q", "Q", "4"),   t("A", "Y", "Z9", "5"), t("Ábaco", "Y", "B", "6")};
    ordenarParaExibicao(v);
    QStringList ids;
    for (const Talhao& x : v)
        ids << x.id;
    EXPECT_EQ(ids.join(','), QStringLiteral("4,3,5,2,6,1"));

    Talhao a = v[0];
    a.exteriores = {quadrado(0, 0, 1)};
    // Copies must be independent: editing a vertex of the copy may not reach the rings of the
    // source.
    Talhao b = a;
    b.exteriores[0][0] = QPointF(9, 9);
    EXPECT_EQ(a.exteriores[0][0], QPointF(0, 0));

    const QString g1 = novoGuid(), g2 = novoGuid();
    EXPECT_NE(g1, g2);
    // The form is lower case, without braces, and with the version digit fixed at 4.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(g1)
                    .hasMatch())
        << g1.toStdString();
}

namespace {

// Shared sample plot. It mixes an accented letter, markup characters, two boundaries, a hole, a
// straight line and a curve of two unequal parts. The first longitude has 13 decimals, so rounding
// shows there; the other coordinates are short enough to survive storage unchanged.
Talhao exemplo()
{
    Talhao t;
    t.cliente = QStringLiteral("Cliente Ç");
    t.fazenda = QStringLiteral("Boa Vista");
    t.nome = QStringLiteral("T-01 & <x>");
    t.clienteId = QStringLiteral("c1");
    t.fazendaId = QStringLiteral("f1");
    t.id = QStringLiteral("t1");
    t.limites = {QStringLiteral("Norte"), QStringLiteral("Sul")};
    t.limiteIds = {QStringLiteral("l1"), QStringLiteral("l2")};
    t.exteriores = {{{-51.1234567891234, -23.5}, {-51.1, -23.5}, {-51.1, -23.4}}};
    t.interiores = {{{-51.11, -23.45}, {-51.105, -23.45}, {-51.105, -23.44}, {-51.11, -23.45}}};
    t.linhas = {Linha{QStringLiteral("AB 1"), QStringLiteral("a1"), true, {{{-51.1, -23.5}, {-51.1, -23.4}}}},
                Linha{QStringLiteral("C"), QStringLiteral("a2"), false, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}}}}};
    return t;
}

// Wraps any bytes in the outer storage layers, compression with its length header and then Base64,
// so a test can present bad or unusual JSON inside an otherwise valid text.
QString guardadoDe(const QByteArray& json)
{
    return QString::fromLatin1(qCompress(json, 9).toBase64());
}

} // namespace

TEST(JdGuardado, IdaEVoltaArredondaA9Casas)
{
    const Talhao t = exemplo();
    const QString s = guardarTalhao(t);
    // The range 33 to 126 rules out spaces, line breaks and non-ASCII characters, even though the
    // sample plot contains an accent.
    for (const QChar c : s)
        ASSERT_TRUE(c.unicode() > 32 && c.unicode() < 127);

    // Decoded independently: Base64, then zlib after the 4-byte big-endian length, then JSON.
    const QByteArray z = QByteArray::fromBase64(s.toLatin1());
    // The uchar casts stop bytes above 0x7f from being sign-extended, and the quint32 cast keeps
    // the shift by 24 out of the sign bit of an int.
    const quint32 n = (quint32(uchar(z[0])) << 24) | (uchar(z[1]) << 16) | (uchar(z[2]) << 8) | uchar(z[3]);
    const QByteArray json = qUncompress(z);
    ASSERT_EQ(quint32(json.size()), n);
    // Members are written in alphabetical order, and each ring is a flat list x, y, x, y rather
    // than nested pairs. The first longitude appears cut to nine decimals.
    EXPECT_TRUE(json.startsWith("{\"cliente\":\"Cliente Ç\",\"clienteId\":\"c1\",\"e\":[[-51.123456789,-23.5,"))
        << json.toStdString();
    EXPECT_TRUE(json.contains("\"l\":[{\"ab\":true,\"id\":\"a1\",\"nome\":\"AB 1\",\"p\":[[-51.1,-23.5,-51.1,-23.4]]}"));
    EXPECT_EQ(QJsonDocument::fromJson(json).object().size(), 11);

    Talhao r;
    ASSERT_TRUE(lerTalhaoGuardado(s, &r));
    EXPECT_EQ(r.nome, t.nome);
    EXPECT_EQ(r.cliente, t.cliente);
    EXPECT_EQ(r.limiteIds, t.limiteIds);
    EXPECT_EQ(r.exteriores[0][0].x(), -51.123456789);
    EXPECT_EQ(r.interiores, t.interiores);
    ASSERT_EQ(r.linhas.size(), 2u);
    EXPECT_TRUE(r.linhas[0].ab);
    EXPECT_EQ(r.linhas[1].partes, t.linhas[1].partes);

    Talhao vazio;
    // An empty plot still has to produce a readable text, although a bare {} is rejected. Reading
    // into r, which holds the sample, also shows that old contents are replaced.
    ASSERT_TRUE(lerTalhaoGuardado(guardarTalhao(vazio), &r));
    EXPECT_TRUE(r.nome.isEmpty() && r.linhas.empty() && r.exteriores.empty());

    // Many plots at once give each plot's own text, in order.
    std::vector<Talhao> varios(40, t);
    // Distinct names make a swapped or repeated result visible, and an empty plot is placed among
    // the full ones.
    for (size_t i = 0; i < varios.size(); ++i)
        varios[i].nome = QString::number(i);
    varios[7] = vazio;
    // The pointers refer to elements of varios, so that vector must not be resized until
    // guardarTalhoes has returned.
    std::vector<const Talhao*> ponteiros;
    for (const Talhao& x : varios)
        ponteiros.push_back(&x);
    const std::vector<QString> textos = guardarTalhoes(ponteiros);
    ASSERT_EQ(textos.size(), varios.size());
    for (size_t i = 0; i < varios.size(); ++i)
        EXPECT_EQ(textos[i], guardarTalhao(varios[i])) << i;
    EXPECT_TRUE(guardarTalhoes({}).empty());
}

TEST(JdGuardado, TextosQueNaoDecodificam)
{
    const Talhao antes = exemplo();
    // Removing the last three bytes cuts into the checksum that ends a zlib stream, so the data is
    // incomplete although the beginning is well formed.
    const QByteArray curto = qCompress("{\"x\":1}");
    QByteArray mentiroso = qCompress(QByteArray(100, 'a'));
    mentiroso[0] = char(0x7f); // a length header far beyond the stream
    // The cases fail at different layers: invalid Base64, JSON that is not an object or has no
    // members, broken JSON, damaged compression, and "AAAA", which decodes to three bytes, fewer
    // than the length header needs.
    const QString casos[] = {
        QString(),
        QStringLiteral("não é base64 !!!"),
        guardadoDe("[]"),
        guardadoDe("{}"),
        guardadoDe("not json"),
        QString::fromLatin1(curto.left(curto.size() - 3).toBase64()),
        QString::fromLatin1(mentiroso.toBase64()),
        QStringLiteral("AAAA"),
    };
    for (const QString& c : casos) {
        // Each case starts from a filled plot, because a failed read must leave the caller's plot
        // as it was.
        Talhao t = antes;
        EXPECT_FALSE(lerTalhaoGuardado(c, &t)) << c.toStdString();
        EXPECT_EQ(t.nome, antes.nome);
    }

    Talhao t = antes;
    // One unknown member is enough for success. Members that are absent come back empty instead of
    // keeping the values the plot held before.
    ASSERT_TRUE(lerTalhaoGuardado(guardadoDe("{\"outro\":1}"), &t));
    EXPECT_TRUE(t.nome.isEmpty() && t.id.isEmpty());

    // Wrong types are tolerated item by item and keep their position: the unpaired 3 is dropped,
    // "x" becomes an empty ring, 5 an empty string, 7 an empty line, and "sim" counts as false
    // because it is not a JSON boolean.
    ASSERT_TRUE(lerTalhaoGuardado(
        guardadoDe("{\"e\":[[1,2,3],\"x\"],\"limites\":[\"a\",5],\"l\":[7,{\"p\":[[1,2,3,4]],\"ab\":\"sim\"}]}"), &t));
    ASSERT_EQ(t.exteriores.size(), 2u);
    EXPECT_EQ(t.exteriores[0], Anel({{1, 2}}));
    EXPECT_TRUE(t.exteriores[1].empty());
    EXPECT_EQ(t.limites, QStringList({QStringLiteral("a"), QString()}));
    ASSERT_EQ(t.linhas.size(), 2u);
    EXPECT_TRUE(t.linhas[0].partes.empty());
    EXPECT_FALSE(t.linhas[1].ab);

    // Base64 characters outside the alphabet are skipped.
    QString comEspacos = guardarTalhao(antes);
    comEspacos.insert(10, QStringLiteral(" \n*"));
    EXPECT_TRUE(lerTalhaoGuardado(comEspacos, &t));
}

namespace {

// The reading rules of the storage text's JSON, through Qt's parser: what the fast reading must match.
bool referencia(const QByteArray& json, Talhao* r)
{
    // A parse error, a top level that is not an object and an empty object all end up as an empty
    // object here, so the next check covers the three.
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    if (o.isEmpty())
        return false;
    const auto aneis = [](const QJsonValue& v) {
        Aneis a;
        for (const QJsonValue& e : v.toArray()) {
            const QJsonArray n = e.toArray();
            Anel anel;
            // Starting at 1 and stepping by 2 visits complete pairs: for [1,2,3] it adds (1,2) and
            // stops at i = 3. A value that is not a number reads as 0.
            for (qsizetype i = 1; i < n.size(); i += 2)
                anel.emplace_back(n.at(i - 1).toDouble(), n.at(i).toDouble());
            a.push_back(anel);
        }
        return a;
    };
    const auto textos = [](const QJsonValue& v) {
        QStringList l;
        for (const QJsonValue& e : v.toArray())
            l << e.toString();
        return l;
    };
    r->id = o.value(QStringLiteral("id")).toString();
    r->nome = o.value(QStringLiteral("nome")).toString();
    r->fazenda = o.value(QStringLiteral("fazenda")).toString();
    r->fazendaId = o.value(QStringLiteral("fazendaId")).toString();
    r->cliente = o.value(QStringLiteral("cliente")).toString();
    r->clienteId = o.value(QStringLiteral("clienteId")).toString();
    r->limites = textos(o.value(QStringLiteral("limites")));
    r->limiteIds = textos(o.value(QStringLiteral("limiteIds")));
    r->exteriores = aneis(o.value(QStringLiteral("e")));
    r->interiores = aneis(o.value(QStringLiteral("i")));
    // Lines are appended, not replaced, so the caller must pass a fresh plot.
    for (const QJsonValue& v : o.value(QStringLiteral("l")).toArray()) {
        const QJsonObject lo = v.toObject();
        r->linhas.push_back(Linha{lo.value(QStringLiteral("nome")).toString(), lo.value(QStringLiteral("id")).toString(),
                                  lo.value(QStringLiteral("ab")).toBool(false), aneis(lo.value(QStringLiteral("p")))});
    }
    return true;
}

// Flattens a plot into one text, so two plots compare with a single check and a mismatch can be
// read in the output. Seventeen significant digits are enough to tell any two different doubles
// apart.
std::string descrever(const Talhao& t)
{
    QString s = QStringList({t.id, t.nome, t.fazenda, t.fazendaId, t.cliente, t.clienteId, t.limites.join(u'|'),
                             t.limiteIds.join(u'|')})
                    .join(u';');
    const auto aneis = [&s](const Aneis& a) {
        for (const Anel& anel : a) {
            s += QStringLiteral("[");
            for (const QPointF& p : anel)
                s += QString::number(p.x(), 'g', 17) + u',' + QString::number(p.y(), 'g', 17) + u' ';
            s += QStringLiteral("]");
        }
        s += u';';
    };
    aneis(t.exteriores);
    aneis(t.interiores);
    for (const Linha& l : t.linhas) {
        s += l.id + u',' + l.nome + (l.ab ? u'A' : u'c');
        aneis(l.partes);
    }
    return s.toStdString();
}

} // namespace

TEST(JdGuardado, LeituraDiretaIgualAoParserDoQt)
{
    const QByteArray base = QJsonDocument::fromJson(qUncompress(QByteArray::fromBase64(guardarTalhao(exemplo()).toLatin1())))
                                .toJson(QJsonDocument::Compact);
    // These probe where a hand-written reader could drift from Qt: spacing, escapes and surrogate
    // pairs, number forms, integers beyond 2^53, an exponent too large for a double, members of
    // the wrong type, a lone surrogate, invalid UTF-8 and trailing text.
    const QByteArray casos[] = {
        base,
        " {\"id\" : \"a\\u00e7\\ud83d\\ude00\\n\\\"\" , \"nome\":5, \"e\":[[1,\"x\",3,true,-0,1e2,2.5E-3],7,{}], \"l\":[3,{\"ab\":1},{\"ab\":true,\"p\":[[1,2]]}],\"z\":{\"w\":[null]}}\r\n",
        "{\"limites\":[\"a\",null,[1],{\"x\":\"y\"}],\"i\":\"nada\",\"l\":{},\"fazenda\":\"S\u00e3o\"}",
        "{\"id\":\"a\",\"id\":\"b\"}",                                 // a member twice: Qt's parser decides
        "{\"e\":[[9007199254740993,123456789012345678901234567890,1e400]]}",
        "{\"x\":\"\\ud800\"}", "{\"x\":\"\xff\"}", "{\"x\":1}x", "[]", "{}", "\"texto\"",
    };
    // Runs both readers on fresh plots. They must agree on acceptance, and contents are compared
    // when both accept. The return value tells whether the direct reading accepted the text.
    const auto comparar = [](const QByteArray& json) {
        Talhao rapido, lento;
        const bool r = lerTalhaoGuardado(QString::fromLatin1(qCompress(json).toBase64()), &rapido);
        const bool q = referencia(json, &lento);
        EXPECT_EQ(r, q) << json.toStdString();
        if (r && q) {
            EXPECT_EQ(descrever(rapido), descrever(lento)) << json.toStdString();
        }
        return r;
    };
    for (const QByteArray& c : casos)
        comparar(c);

    // Mutated texts: the direct reading and Qt's parser agree on every one.
    std::mt19937 rng(27122026);
    static const char* pedacos[] = {"[", "]", "{", "}", ",", ":", "\"", "\\", "\\u", "-", "0", "e", ".", " ", "null", "true", "\"l\":", "\"e\":", "\xc3\xa7"};
    int lidos = 0;
    for (int k = 0; k < 3000; ++k) {
        QByteArray x = base;
        // Applies one to three edits. The empty check matters because the position is taken modulo
        // the size.
        for (int m = 0, n = 1 + int(rng() % 3); m < n && !x.isEmpty(); ++m) {
            const int i = int(rng() % x.size());
            switch (rng() % 3) {
            // Flips a single bit, which can also leave invalid UTF-8 behind.
            case 0: x[i] = char(x[i] ^ (1 << (rng() % 8))); break;
            case 1: x.insert(i, pedacos[rng() % (sizeof pedacos / sizeof *pedacos)]); break;
            default: x.remove(i, 1 + int(rng() % 3)); break;
            }
        }
        lidos += comparar(x);
    }
    // Guards the value of the loop: if nearly every mutation were rejected, agreement would say
    // little about the contents read.
    EXPECT_GT(lidos, 100);
}

TEST(JdEspacar, AfinaEDivide)
{
    // About 1.113 m per 1e-5 degree of latitude at the equator.
    const double m = 1.0 / 111320.0;
    EXPECT_EQ(espacarVertices({}, 1, 10), Anel{});
    EXPECT_EQ(espacarVertices({{0, 0}}, 1, 10), Anel({{0, 0}}));

    const Anel dois{{0, 0}, {0, 25 * m}};
    const Anel d = espacarVertices(dois, 1.5, 10);
    // 25 m with a maximum of 10 needs three equal pieces of 8.33 m, hence two new vertices and
    // four in total.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_NEAR(d[1].y(), 25 * m / 3, 1e-15);
    EXPECT_EQ(d.back(), dois.back());
    // A maximum of 0 turns splitting off; further down, a minimum of 0 turns thinning off.
    EXPECT_EQ(espacarVertices(dois, 1.5, 0).size(), 2u);
    EXPECT_EQ(espacarVertices(Anel{{0, 0}, {0, 10 * m}}, 1, 10).size(), 2u); // exactly max: not split

    const Anel denso{{0, 0}, {0, 0.5 * m}, {0, 1.0 * m}, {0, 3 * m}, {0, 3.5 * m}};
    // With a minimum of 1.5 m, the vertices at 0.5 and 1 m are too near the kept start. The one at
    // 3 m is far enough from the start but 0.5 m from the last vertex, which must be kept.
    EXPECT_EQ(espacarVertices(denso, 1.5, 0), Anel({{0, 0}, {0, 3.5 * m}})); // (0, 3 m) is too near the end
    EXPECT_EQ(espacarVertices(denso, 0, 0), denso);

    // A closed curve starts and ends at the same point; both copies survive, along with the two
    // far corners, so it remains closed.
    const Anel fechada{{0, 0}, {0, 1 * m}, {0, 20 * m}, {20 * m, 20 * m}, {0, 0.5 * m}, {0, 0}};
    const Anel f = espacarVertices(fechada, 1.5, 0);
    EXPECT_EQ(f.size(), 4u); // (0,1m) and (0,0.5m) lie within min of the end

    // Coincident ends are both kept despite the minimum, and a zero length gap gets no new
    // vertices.
    EXPECT_EQ(espacarVertices(Anel{{1, 1}, {1, 1}}, 1, 10), Anel({{1, 1}, {1, 1}}));
}
