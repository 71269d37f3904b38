// What a drawing, a stored setting or a receiver log can hand the pass engine: numbers that are not
// finite or far out of range, outlines that cross themselves. Every plan comes back at once, without
// an exception, either planned with the numbers brought into range or empty with the reason.
#include "passes/LimiteTrabalho.h"
#include "passes/Tiros.h"

#include "PassesApoio.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>

using namespace PassesApoio;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool finito(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Every number and point of the plan is finite.
void esperarFinito(const Tiros::Resultado& r, const char* caso)
{
    for (double v : {r.direcao, r.areaTalhao, r.areaCabeceira, r.comprimentoTiros, r.comprimentoCabeceira,
                     r.tiroMenor, r.tiroMedio, r.tiroMaior, r.horas, r.haPorHora, r.litros, r.comprimentoPercurso,
                     r.distanciaManobras, r.deslocamentoFase})
        EXPECT_TRUE(std::isfinite(v)) << caso;
    for (const auto& t : r.tiros)
        for (const QPointF& q : t)
            EXPECT_TRUE(finito(q)) << caso;
    for (const QPointF& q : r.percurso)
        EXPECT_TRUE(finito(q)) << caso;
}

// A 400 m × 300 m plot at UTM magnitudes.
Anel talhao() { return retangulo(600000, 7400000, 400, 300); }

// Plano expects a plan with no warning and a turn type from 1 to 3; VazioComAviso expects no
// passes, no route, zero plot area and a reason in aviso.
enum class Espera { Plano, VazioComAviso };

// mudar spoils a valid ring or default parameters in place, so a case names just the values it is
// about. conferir is optional and adds checks on the numbers the plan ends up with.
struct Caso {
    const char* nome;
    std::function<void(Anel&, Tiros::Parametros&)> mudar;
    Espera espera;
    std::function<void(const Tiros::Resultado&)> conferir = {};
};

const Caso kCasos[] = {
    {"largura infinita", [](Anel&, Tiros::Parametros& p) { p.largura = kInf; }, Espera::VazioComAviso},
    {"largura 1e300", [](Anel&, Tiros::Parametros& p) { p.largura = 1e300; }, Espera::VazioComAviso},
    {"largura NaN", [](Anel&, Tiros::Parametros& p) { p.largura = kNaN; }, Espera::VazioComAviso},
    {"vértice NaN", [](Anel& a, Tiros::Parametros&) { a[2].setX(kNaN); }, Espera::VazioComAviso},
    {"vértice infinito", [](Anel& a, Tiros::Parametros&) { a[1].setY(kInf); }, Espera::VazioComAviso},
    {"vértice em 1e300", [](Anel& a, Tiros::Parametros&) { a[1] = QPointF(1e300, 1e300); }, Espera::VazioComAviso},
    {"contorno em gravata-borboleta",
     [](Anel& a, Tiros::Parametros&) {
         // The edges cross at the middle, (600200, 7400150), leaving two triangles of 30 000 m²
         // wound in opposite directions. Their signed areas cancel to zero, although each
         // coordinate is finite and ordinary.
         a = {{600000, 7400000}, {600400, 7400300}, {600400, 7400000}, {600000, 7400300}, {600000, 7400000}};
     },
     Espera::VazioComAviso},
    {"raio de giro NaN na manobra automática",
     [](Anel&, Tiros::Parametros& p) {
         // A radius that is not finite must end in turn type 1, while the finite 1e300 further
         // down is brought to 50 m and ends in type 3. The two kinds of bad number take different
         // paths.
         p.raioGiro = kNaN;
         p.tipoManobra = 0;
     },
     Espera::Plano, [](const Tiros::Resultado& r) { EXPECT_EQ(r.tipoManobra, 1); }},
    {"raio de giro infinito na manobra automática", [](Anel&, Tiros::Parametros& p) { p.raioGiro = kInf; },
     Espera::Plano, [](const Tiros::Resultado& r) { EXPECT_EQ(r.tipoManobra, 1); }},
    {"raio de giro 1e300 na manobra automática",
     [](Anel&, Tiros::Parametros& p) { p.raioGiro = 1e300; },
     Espera::Plano,
     [](const Tiros::Resultado& r) {
         EXPECT_EQ(r.tipoManobra, 3);
         // Skipping 8 lines puts neighbouring passes 9 × 12 = 108 m apart, enough for a turn 100 m
         // across; 8 × 12 = 96 m would fall short.
         EXPECT_EQ(r.pularLinhas, 8); // the dialog's 50 m radius at 12 m
     }},
    {"pular 2^31-1 linhas",
     [](Anel&, Tiros::Parametros& p) {
         p.tipoManobra = 3;
         // Adding one to INT_MAX overflows an int, so the value has to be limited before any such
         // sum. The limit expected for a requested skip is 6, lower than the 8 the automatic
         // choice reaches above.
         p.pularLinhas = INT_MAX;
     },
     Espera::Plano, [](const Tiros::Resultado& r) { EXPECT_EQ(r.pularLinhas, 6); }},
    {"tipo de manobra fora da lista", [](Anel&, Tiros::Parametros& p) { p.tipoManobra = -7; }, Espera::Plano,
     [](const Tiros::Resultado& r) { EXPECT_EQ(r.tipoManobra, 1); }},
    {"velocidades, tempo e consumo fora do intervalo",
     [](Anel&, Tiros::Parametros& p) {
         // 60 km/h is 60 000 m per hour, hence the divisor in the check: 12 km of passes and
         // headland take 0.2 h. The infinite turning speed and the negative turn time must add
         // nothing to that.
         p.velocidade = 1e300;
         p.velocidadeManobra = kInf;
         p.consumo = kNaN;
         p.tempoManobra = -1e300;
     },
     Espera::Plano,
     [](const Tiros::Resultado& r) {
         // 60 km/h, turns at no time, no fuel.
         EXPECT_NEAR(r.horas, (r.comprimentoTiros + r.comprimentoCabeceira) / 60000, 1e-9);
         EXPECT_EQ(r.litros, 0);
     }},
    {"ângulo, início e fase não finitos",
     [](Anel&, Tiros::Parametros& p) {
         // With the search for the best direction off, the NaN angle is the one requested, and it
         // must count as 0. The start has a bad x and the phase a bad y, so both coordinates get
         // exercised.
         p.melhor = false;
         p.angulo = kNaN;
         p.temInicio = true;
         p.inicio = QPointF(kInf, 0);
         p.temFase = true;
         p.fase = QPointF(0, kNaN);
         p.deslocamentoFase = kInf;
     },
     Espera::Plano,
     [](const Tiros::Resultado& r) {
         EXPECT_EQ(r.direcao, 0);
         EXPECT_FALSE(r.tiros.empty());
     }},
};

} // namespace

TEST(TirosEntradasHostis, NumerosForaDoIntervaloENaoFinitos)
{
    for (const Caso& c : kCasos) {
        Anel anel = talhao();
        Tiros::Parametros p;
        c.mudar(anel, p);
        std::vector<Tiros::Resultado> planos;
        // push_back sits inside the macro so that a throwing call adds no plan and the checks
        // below still run on those that did come back.
        EXPECT_NO_THROW(planos.push_back(Tiros::calcular(anel, p))) << c.nome;
        // The given pass is built from the ring's own vertices after mudar has run, so the NaN put
        // in vertex 2 reaches the passes as well as the outline.
        EXPECT_NO_THROW(planos.push_back(Tiros::calcularComPassadas(anel, p, {{anel[0], anel[2]}}))) << c.nome;
        QPainterPath limite;
        QString avisoLimite;
        // limite receives the ring but not p, so a bad width cannot affect it. The single side
        // starts and ends at vertex 0 and asks for a 10 m band inside.
        EXPECT_NO_THROW(limite = LimiteTrabalho::limite(anel, {LimiteTrabalho::Lado{0, 0, 1, 10}}, {}, &avisoLimite))
            << c.nome;
        // This plan starts from the boundary just made, which is empty for a bad ring, so it is
        // laid only where a plan is expected.
        if (c.espera == Espera::Plano) {
            EXPECT_NO_THROW(planos.push_back(Tiros::calcularNoLimite(limite, 0, p, false))) << c.nome;
        }
        for (const Tiros::Resultado& r : planos) {
            esperarFinito(r, c.nome);
            if (c.espera == Espera::VazioComAviso) {
                EXPECT_TRUE(r.tiros.empty()) << c.nome;
                EXPECT_TRUE(r.percurso.empty()) << c.nome;
                EXPECT_EQ(r.areaTalhao, 0) << c.nome;
                EXPECT_FALSE(r.aviso.isEmpty()) << c.nome;
            } else {
                EXPECT_TRUE(r.aviso.isEmpty()) << c.nome << " " << r.aviso.toStdString();
                EXPECT_GE(r.tipoManobra, 1) << c.nome;
                EXPECT_LE(r.tipoManobra, 3) << c.nome;
                // An empty std::function throws when called, hence the first test. The sign of
                // direcao then tells the plans apart, because the checks on direction and turns
                // hold for passes the engine laid itself.
                if (c.conferir && r.direcao >= 0) // laid passes, not the given ones
                    c.conferir(r);
            }
        }
        // The boundary of a ring that cannot be planned is empty with the same kind of reason.
        const bool anelRuim = c.espera == Espera::VazioComAviso && p.largura == 12;
        // anelRuim relies on the default width of 12: an empty-plan case that leaves it alone must
        // have spoiled the ring. A new case should not change both, and NaN == 12 is false, so the
        // NaN width lands on the right side.
        EXPECT_EQ(limite.isEmpty(), anelRuim) << c.nome;
        EXPECT_EQ(avisoLimite.isEmpty(), !anelRuim) << c.nome;
    }
}

TEST(TirosEntradasHostis, DeslocamentosComDistanciaAbsurdaNaoLancam)
{
    const QPainterPath q = caminho(talhao());
    // The values of 1e300 pass std::isfinite, so they cover what a finiteness test alone would let
    // through. The test asks only that nothing throws; r just receives the results.
    for (double d : {kInf, -kInf, kNaN, 1e300, -1e300}) {
        QPainterPath r;
        EXPECT_NO_THROW(r = LimiteTrabalho::deslocar(q, d)) << d;
        EXPECT_NO_THROW(r = LimiteTrabalho::deslocarRedondo(q, d)) << d;
        EXPECT_NO_THROW(r = Tiros::areaInterna(talhao(), d)) << d;
        // Here d is the width of a round, not an offset: two rounds have their centre lines at 0.5
        // d and 1.5 d, so the extreme value also goes through that product.
        EXPECT_NO_THROW(LimiteTrabalho::linhasDeCabeceira(q, d, 2, true)) << d;
    }
}
