// Profile record, stored list, writers' changes and the exchange file.

#include "machines/Perfis.h"
#include "tests/machines/PerfisApoio.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <random>

namespace {

using PerfisApoio::nomes;
using PerfisApoio::perfil;
using PerfisApoio::u;

// Gives each test a private INI file. cfg() opens it through a new QSettings and arquivo() reads
// its raw bytes, or nothing if it cannot be opened. QSettings may hold changes back until it syncs
// or is destroyed, so tests that look at the file itself close the writer's scope first.
class PerfisTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ini() const { return dir.filePath("Korvendo.ini"); }
    QSettings cfg() const { return QSettings(ini(), QSettings::IniFormat); }
    QByteArray arquivo() const
    {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(PerfisTest, PrimeiraLeituraSemNadaMarcaSemGravarALista)
{
    QSettings c = cfg();
    const Perfis::Leitura l = Perfis::ler(c);
    EXPECT_TRUE(l.perfis.isEmpty());
    EXPECT_FALSE(l.ilegivel);
    // Reading is not free of side effects: the first read sets this flag, which marks the one-time
    // removal of obsolete profiles as done. The list key must stay absent, so that an empty store
    // is not turned into a stored empty list.
    EXPECT_TRUE(c.value("VINDRA/perfisSemPadrao").toBool());
    EXPECT_FALSE(c.contains("VINDRA/perfisImplemento"));
}

TEST_F(PerfisTest, ListaGravadaComoBytesCompactosEIdaEVolta)
{
    const QJsonArray lista { perfil(u("Plantadeira 9 m"), { { "largura", 9.0 }, { "extra", "fica" } }),
        perfil("B") };
    {
        QSettings c = cfg();
        // The settings object dies at the end of this scope, which flushes the list to disk before
        // the raw text is examined.
        ASSERT_TRUE(Perfis::gravar(c, lista));
    }
    // The INI file holds the raw byte-array form of the compact JSON.
    const QByteArray texto = arquivo();
    // The quotes of the JSON appear escaped because QSettings wraps the byte array in a quoted INI
    // string.
    EXPECT_TRUE(texto.contains("perfisImplemento=\"@ByteArray([{\\\"")) << texto.constData();
    {
        QSettings c = cfg();
        EXPECT_EQ(c.value("VINDRA/perfisImplemento").toByteArray(),
            QJsonDocument(lista).toJson(QJsonDocument::Compact));
        // The whole list compares equal, unknown key included, so reading adds no defaults.
        // Filling in missing fields is left to normalizado.
        EXPECT_EQ(Perfis::ler(c).perfis, lista);
    }
    // A value written by hand in the raw byte-array form.
    struct Caso {
        const char* linha;
        QStringList nomes;
    };
    const Caso casos[] = {
        { "perfisImplemento=\"@ByteArray([{\\\"nome\\\":\\\"A\\\"},{\\\"nome\\\":\\\"B\\\"}])\"",
            { "A", "B" } },
    };
    for (const Caso& k : casos) {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The flag is written along with the list, so the read does not start the removal of
        // obsolete profiles and the test covers the parsing alone.
        f.write(QByteArray("[VINDRA]\nperfisSemPadrao=true\n") + k.linha + "\n");
        f.close();
        QSettings c = cfg();
        const Perfis::Leitura l = Perfis::ler(c);
        EXPECT_FALSE(l.ilegivel) << k.linha;
        EXPECT_EQ(nomes(l.perfis), k.nomes) << k.linha;
    }
}

TEST_F(PerfisTest, RemocaoUnicaDosPadroesObsoletos)
{
    const QString pulv = u("Pulverizador autopropelido 30 m");
    // A profile is removed when its name, width and number of passes all match an obsolete default
    // and it has no "tipo" key. The near misses each differ in one of these, because a profile the
    // user has edited must survive.
    const QJsonArray lista {
        perfil(pulv, { { "largura", 30 }, { "bordaduras", 1 } }), // removed
        perfil(pulv, { { "largura", 30 }, { "bordaduras", 1 }, { "tipo", "" } }), // has "tipo"
        perfil(pulv, { { "largura", 30.5 }, { "bordaduras", 1 } }), // other width
        perfil(pulv.toLower(), { { "largura", 30 }, { "bordaduras", 1 } }), // other case
        perfil(u("Plantadeira algodão 12 linhas × 0,76 m"), { { "largura", 9.12 } }), // removed (0 passes)
        QJsonValue(7), // not an object: kept as {}
    };
    {
        QSettings c = cfg();
        c.setValue("VINDRA/perfisImplemento", QJsonDocument(lista).toJson(QJsonDocument::Compact));
        const QJsonArray lidos = Perfis::ler(c).perfis;
        // Six entries less the two obsolete ones. The number 7 is not dropped but becomes an empty
        // object, which is why the last name below is empty.
        ASSERT_EQ(lidos.size(), 4);
        EXPECT_EQ(nomes(lidos), QStringList({ pulv, pulv, pulv.toLower(), QString() }));
        EXPECT_TRUE(lidos.at(3).isObject());
        // The reduced list is also written back by the read, so the stored bytes and the returned
        // list agree from then on.
        EXPECT_EQ(QJsonDocument::fromJson(c.value("VINDRA/perfisImplemento").toByteArray()).array(), lidos);
    }
    // After the flag, an obsolete profile stored later stays.
    QSettings c = cfg();
    // The profile is identical to one removed above. It stays because the flag is now set, so a
    // user who creates it again on purpose does not lose it at the next read.
    Perfis::gravar(c, { perfil(pulv, { { "largura", 30 }, { "bordaduras", 1 } }) });
    EXPECT_EQ(Perfis::ler(c).perfis.size(), 1);
}

TEST_F(PerfisTest, Normalizacao)
{
    const QJsonObject n = Perfis::normalizado(perfil("A", { { "linhas", 4 }, { "outro", "x" } }));
    // Each field of the blank profile must be there after normalizing, so that readers can rely on
    // its presence.
    for (const QString& k : Perfis::emBranco().keys())
        EXPECT_TRUE(n.contains(k)) << k.toStdString();
    EXPECT_EQ(n.value("nome").toString(), "A");
    // The row mode is absent in the input and is derived from the rows: a whole number such as 4
    // turns it on. The cases below show that an explicit false wins over this and that 4.5 rows
    // leave it off.
    EXPECT_TRUE(n.value("porLinhas").toBool());
    EXPECT_EQ(n.value("pular").toInt(), 1);
    // Normalizing only adds and corrects; keys it does not know pass through.
    EXPECT_EQ(n.value("outro").toString(), "x");
    EXPECT_FALSE(
        Perfis::normalizado({ { "linhas", 4 }, { "porLinhas", false } }).value("porLinhas").toBool());
    EXPECT_FALSE(Perfis::normalizado({ { "linhas", 4.5 } }).value("porLinhas").toBool());
    // Manoeuvre types the tools do not know read as automatic.
    struct Caso {
        QJsonValue manobra;
        int esperado;
    };
    const Caso casos[]
        = { { 3, 3 }, { 2, 2 }, { 7, 0 }, { -1, 0 }, { 1.5, 0 }, { "2", 0 }, { QJsonValue(), 0 } };
    // The fallback of -9 tells a stored 0 from a value that is missing or not a whole number: had
    // 1.5 or "2" been left in place, toInt would give -9 and the case would fail.
    for (const Caso& c : casos)
        EXPECT_EQ(Perfis::normalizado({ { "manobra", c.manobra } }).value("manobra").toInt(-9), c.esperado);
}

TEST_F(PerfisTest, NomesLivresSemDistinguirMaiusculas)
{
    const QJsonArray l { perfil("A"), perfil("a (2)"), perfil(u("Arado (cópia)")),
        perfil(u("arado (cópia) (2)")) };
    // "A" already occupies "a", and "a (2)" is taken as well, so 3 is the first free number. The
    // result keeps the spelling that was asked for.
    EXPECT_EQ(Perfis::nomeLivre(l, "a"), "a (3)");
    // The number goes after the whole base, even when that ends in a parenthesis of its own.
    EXPECT_EQ(Perfis::nomeLivre(l, u("Arado (cópia)")), u("Arado (cópia) (3)"));
    EXPECT_EQ(Perfis::nomeLivre(l, "B"), "B");
    // The search ignores case and returns the last match, hence 3 and not the exact "X" at 1. With
    // 1 as the third argument, the match at that position is passed over and 0 is found.
    EXPECT_EQ(Perfis::indiceDoNome({ perfil("x"), perfil("X"), perfil("y"), perfil("x") }, "X"), 3);
    EXPECT_EQ(Perfis::indiceDoNome({ perfil("x"), perfil("X") }, "x", 1), 0);
}

// The free-name rule as written first: the whole list searched again for each candidate.
QString nomeLivreRelendo(const QJsonArray& lista, const QString& base)
{
    QString candidato = base;
    // Ends for any list: the candidates all differ, and a list of k names can block no more than k
    // of them. Numbers begin at 2 because the bare base counts as the first.
    for (int n = 2; Perfis::indiceDoNome(lista, candidato) >= 0; ++n)
        candidato = QStringLiteral("%1 (%2)").arg(base).arg(n);
    return candidato;
}

TEST_F(PerfisTest, JuntarDaOsMesmosNomesQueAReleituraDaLista)
{
    // Few bases in mixed case, some already numbered, so that clashes and gaps abound.
    std::mt19937 gerador(20261227);
    // Bases that already carry a number leave gaps: with "Trator" and "Trator (3)" present, the
    // next two free names are "Trator (2)" and "Trator (4)". An implementation that merely counts
    // up from the highest number would fail.
    const QStringList bases { "Trator", "trator", "TRATOR", u("Pulverizador Ágil"), u("pulverizador ágil"),
        "Trator (3)", "trator (2)", "Grade (2)", "Grade" };
    auto sorteio = [&](int n) {
        QJsonArray l;
        for (int i = 0; i < n; ++i) {
            QString b = bases.at(int(gerador() % bases.size()));
            // About one name in five gets a further suffix from 2 to 7, so doubled ones such as
            // "Grade (2) (4)" occur too.
            if (gerador() % 5 == 0) b += QStringLiteral(" (%1)").arg(2 + gerador() % 6);
            l.append(perfil(b));
        }
        return l;
    };
    // The starting lists have 0, 40, 80 and 120 profiles, so the first round covers joining to an
    // empty list. The generator has a fixed seed, so a failing round can be repeated.
    for (int rodada = 0; rodada < 4; ++rodada) {
        const QJsonArray inicial = sorteio(40 * rodada);
        const QJsonArray importados = sorteio(300);
        QJsonArray esperado = inicial;
        // Each name is resolved against the list as it has grown so far, so imported profiles
        // clash with one another and not just with the initial ones. juntar must reach the same
        // names in the same order.
        for (const QJsonValue& v : importados)
            esperado.append(perfil(nomeLivreRelendo(esperado, Perfis::nome(v.toObject()))));
        QJsonArray lista = inicial;
        EXPECT_EQ(Perfis::juntar(lista, importados), importados.size());
        EXPECT_EQ(nomes(lista), nomes(esperado)) << "rodada " << rodada;
        EXPECT_EQ(Perfis::nomeLivre(lista, "trator"), nomeLivreRelendo(lista, "trator"));
    }
}

TEST_F(PerfisTest, AlteracaoAtingeOPerfilEscolhido)
{
    const QJsonArray lista { perfil("Trator"), perfil("TRATOR"), perfil("Grade") };
    using Perfis::Operacao;
    // A position of -1 means that the caller knows none, and the name alone has to decide.
    struct Caso {
        Operacao operacao;
        const char* nome;
        int posicao;
        QStringList esperado;
    };
    // The exact name decides first, then the position if the name there is alike, then a sole name
    // that is alike. When none of these settles it, deleting changes nothing, since it might hit
    // the wrong profile, while replacing appends the new profile so that the user's edit is not
    // lost.
    const Caso casos[] = {
        { Operacao::Excluir, "Trator", 0, { "TRATOR", "Grade" } },
        { Operacao::Excluir, "Trator", -1, { "TRATOR", "Grade" } },
        { Operacao::Excluir, "Trator", 1, { "TRATOR", "Grade" } }, // the exact name outweighs a stale position
        { Operacao::Excluir, "TRATOR", 1, { "Trator", "Grade" } },
        { Operacao::Excluir, "trator", 1, { "Trator", "Grade" } }, // no exact name: the position
        { Operacao::Excluir, "trator", -1, { "Trator", "TRATOR", "Grade" } }, // two alike and no position
        { Operacao::Excluir, "grade", -1, { "Trator", "TRATOR" } }, // the only one alike
        { Operacao::Excluir, "Arado", 0, { "Trator", "TRATOR", "Grade" } },
        { Operacao::Substituir, "Trator", 0, { "Novo", "TRATOR", "Grade" } },
        { Operacao::Substituir, "TRATOR", -1, { "Trator", "Novo", "Grade" } },
        { Operacao::Substituir, "trator", -1, { "Trator", "TRATOR", "Grade", "Novo" } },
    };
    for (const Caso& c : casos) {
        const Perfis::Alteracao a { c.operacao, c.nome, perfil("Novo"), c.posicao };
        EXPECT_EQ(nomes(Perfis::aplicar(lista, a)), c.esperado) << c.nome << " em " << c.posicao;
    }
    EXPECT_EQ(Perfis::indiceEscolhido(lista, "Trator"), 0);
    EXPECT_EQ(Perfis::indiceEscolhido(lista, "trator", 0), 0);
    // Choosing is more lenient than changing: for a doubtful name this returns the last one alike,
    // whereas aplicar, given the same name and no position, refuses to delete or overwrite either
    // of them.
    EXPECT_EQ(Perfis::indiceEscolhido(lista, "trator"), 1); // alike, no position: the last
    EXPECT_EQ(Perfis::indiceEscolhido(lista, "Arado"), -1);
}

TEST_F(PerfisTest, DoisEscritoresComCopiasAntigasNaoPerdemMudancas)
{
    {
        QSettings c = cfg();
        Perfis::gravar(c, { perfil("A", { { "largura", 1.0 } }), perfil("B") });
    }
    // Two windows read the same list, then each stores its own change.
    QSettings um = cfg(), outro = cfg();
    // Receives the whole list as it stands after each change, so the caller can refresh its own
    // copy without another read.
    QJsonArray r;
    ASSERT_TRUE(
        Perfis::alterar(um, { Perfis::Operacao::Substituir, "a", perfil("A2", { { "largura", 2.0 } }) }, &r));
    // Only the change is handed over, not a list. alterar applies it to the stored list, which is
    // why this insertion does not undo the replacement made through the other object.
    ASSERT_TRUE(Perfis::alterar(outro, { Perfis::Operacao::Inserir, {}, perfil("C") }, &r));
    // The name finds "B" although its case differs, because it is the only one alike.
    ASSERT_TRUE(Perfis::alterar(outro, { Perfis::Operacao::Excluir, "b", {} }, &r));
    EXPECT_EQ(nomes(r), QStringList({ "A2", "C" }));
    QSettings c = cfg();
    EXPECT_EQ(nomes(Perfis::ler(c).perfis), QStringList({ "A2", "C" }));
    // Checks that the replacement brought its contents along and not just the new name.
    EXPECT_EQ(Perfis::ler(c).perfis.at(0).toObject().value("largura").toDouble(), 2.0);
    // Replacing a profile that another writer deleted appends it.
    ASSERT_TRUE(Perfis::alterar(c, { Perfis::Operacao::Substituir, "Z", perfil("Z") }, &r));
    EXPECT_EQ(nomes(r), QStringList({ "A2", "C", "Z" }));
}

TEST_F(PerfisTest, ListaIlegivelGuardadaAntesDeGravar)
{
    {
        QSettings c = cfg();
        c.setValue("VINDRA/perfisImplemento", QByteArray("[{\"nome\": quebrado"));
        const Perfis::Leitura l = Perfis::ler(c);
        EXPECT_TRUE(l.ilegivel);
        EXPECT_TRUE(l.perfis.isEmpty());
        // Reading an unreadable list leaves the store as it was; the copy is made when something
        // is about to overwrite it.
        EXPECT_FALSE(c.contains("VINDRA/perfisImplementoReserva"));
        ASSERT_TRUE(Perfis::gravar(c, { perfil("Novo") }));
        // This second write finds a readable list. It must not touch the reserve, or the damaged
        // original would be replaced by a good list and lost.
        ASSERT_TRUE(Perfis::gravar(c, { perfil("Novo"), perfil("Outro") }));
    }
    QSettings c = cfg();
    EXPECT_EQ(c.value("VINDRA/perfisImplementoReserva").toByteArray(), QByteArray("[{\"nome\": quebrado"));
    EXPECT_EQ(nomes(Perfis::ler(c).perfis), QStringList({ "Novo", "Outro" }));
    // An object where an array belongs is unreadable as well.
    c.setValue("VINDRA/perfisImplemento", QByteArray("{}"));
    EXPECT_TRUE(Perfis::ler(c).ilegivel);
}

TEST_F(PerfisTest, CadaListaIlegivelGuardadaNumaReservaNumerada)
{
    QSettings c = cfg();
    c.setValue("VINDRA/perfisSemPadrao", true);
    // The third value repeats the first. Saving it again would pile up equal copies, so the
    // reserve that already holds those bytes is reused.
    for (const QByteArray& quebrado : { QByteArray("[{um"), QByteArray("[{dois"), QByteArray("[{um") }) {
        c.setValue("VINDRA/perfisImplemento", quebrado);
        ASSERT_TRUE(Perfis::gravar(c, { perfil("A") }));
    }
    EXPECT_EQ(c.value("VINDRA/perfisImplementoReserva").toByteArray(), QByteArray("[{um"));
    EXPECT_EQ(c.value("VINDRA/perfisImplementoReserva2").toByteArray(), QByteArray("[{dois"));
    EXPECT_FALSE(c.contains("VINDRA/perfisImplementoReserva3")); // the same value is kept once
    c.setValue("VINDRA/perfisImplemento", QByteArray("{}"));
    // Asks for the key without writing anything. The first two reserves hold other bytes than
    // "{}", so the next free number is 3; for the value set below, the reserve that already holds
    // it is returned.
    EXPECT_EQ(Perfis::chaveDaReserva(c), "VINDRA/perfisImplementoReserva3");
    c.setValue("VINDRA/perfisImplemento", QByteArray("[{dois"));
    EXPECT_EQ(Perfis::chaveDaReserva(c), "VINDRA/perfisImplementoReserva2");
}

TEST_F(PerfisTest, GravacaoJulgadaPeloQueOArquivoGuarda)
{
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The section header lacks its closing bracket, which QSettings reports as a format error
        // while still reading the valid lines.
        f.write("[VINDRA]\nperfisSemPadrao=true\n[SECAO SEM FIM\n");
    }
    QSettings c = cfg();
    ASSERT_NE(c.status(), QSettings::NoError); // the malformed line leaves its mark on the store
    QString erro;
    // The store reports an error from the start, so relying on status() would make every write
    // look failed. The outcome has to come from whether the file holds the new list.
    EXPECT_TRUE(Perfis::gravar(c, { perfil("A") }, &erro)) << erro.toStdString();
    EXPECT_EQ(nomes(Perfis::ler(c).perfis), QStringList({ "A" }));
    QSettings outro = cfg();
    EXPECT_EQ(nomes(Perfis::ler(outro).perfis), QStringList({ "A" }));
}

TEST_F(PerfisTest, GravacaoQueFalhaERelatada)
{
    QSettings c(dir.filePath("nao-existe/sub/Korvendo.ini"), QSettings::IniFormat);
    QFile bloqueio(dir.filePath("nao-existe"));
    // A regular file in the folder's place stops QSettings from creating the path. Unlike removed
    // permissions, this also holds when the tests run as an administrator.
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly)); // a file where the folder should be
    bloqueio.close();
    QString erro;
    EXPECT_FALSE(Perfis::gravar(c, { perfil("A") }, &erro));
    EXPECT_TRUE(erro.contains(u("Não foi possível gravar"))) << erro.toStdString();
}

TEST_F(PerfisTest, ArquivoDeTrocaIdaEVolta)
{
    // Has an unknown key and a text where a number belongs, both of which must survive the
    // exchange.
    const QJsonArray lista { perfil("A", { { "largura", 9.5 }, { "chave", "de fora" } }),
        perfil("B", { { "linhas", "x" } }) };
    const QByteArray doc = Perfis::documentoDeTroca(lista);
    EXPECT_TRUE(doc.contains("\n    ")); // indented
    const QJsonObject raiz = QJsonDocument::fromJson(doc).object();
    EXPECT_EQ(raiz.value("korvendo").toString(), "perfis-maquina");
    EXPECT_EQ(raiz.value("versao").toInt(), 1);
    const Perfis::Importacao imp = Perfis::lerTroca(doc);
    ASSERT_TRUE(imp.ok);
    // The file is not normalized on import: no defaults are added, and the width of 9.5 is within
    // range, so nothing changes.
    EXPECT_EQ(imp.perfis, lista); // kept as they were, other keys and types included

    QJsonArray atual = lista;
    // The profiles are joined to a list that already has the same names, so both get a number
    // instead of replacing those present. The return value counts the profiles added.
    EXPECT_EQ(Perfis::juntar(atual, imp.perfis), 2);
    EXPECT_EQ(nomes(atual), QStringList({ "A", "B", "A (2)", "B (2)" }));
}

TEST_F(PerfisTest, MarcadorVersaoENomesDoArquivo)
{
    auto doc = [](QJsonObject raiz) { return QJsonDocument(raiz).toJson(); };
    // The name of the first is trimmed. The blank name, the number and the object without a name
    // are dropped, leaving "B" and "b".
    const QJsonArray perfis { perfil("  B  "), perfil("b"), perfil("   "), QJsonValue(3), QJsonObject() };
    // The marker is compared with its case and is required. The next checks refuse a file without
    // it, text that is not JSON and a document whose root is an array.
    EXPECT_FALSE(Perfis::lerTroca(doc({ { "korvendo", "Perfis-Maquina" }, { "perfis", perfis } })).ok);
    EXPECT_FALSE(Perfis::lerTroca(doc({ { "perfis", perfis } })).ok);
    EXPECT_FALSE(Perfis::lerTroca("não é json").ok);
    EXPECT_FALSE(Perfis::lerTroca("[1, 2]").ok);
    // Neither a later version nor a missing one refuses the file; a null here stands for leaving
    // the key out.
    for (const QJsonValue& versao : { QJsonValue(2), QJsonValue() }) {
        QJsonObject raiz { { "korvendo", "perfis-maquina" }, { "perfis", perfis } };
        if (!versao.isNull()) raiz.insert("versao", versao);
        const Perfis::Importacao imp = Perfis::lerTroca(doc(raiz));
        ASSERT_TRUE(imp.ok);
        // Names that differ only in case are both kept by the reading. The clash is settled by
        // juntar, which numbers the second one.
        EXPECT_EQ(nomes(imp.perfis), QStringList({ "B", "b" }));
        QJsonArray l;
        Perfis::juntar(l, imp.perfis);
        EXPECT_EQ(nomes(l), QStringList({ "B", "b (2)" }));
    }
}

TEST_F(PerfisTest, NumerosImportadosConferidos)
{
    // Starts as true, so that the check for false proves that conferido sets it on success as
    // well.
    bool recusado = true;
    const QJsonObject p = Perfis::conferido(
        perfil("X",
            { { "largura", 250.0 }, { "velocidade", -3.0 }, { "pular", 0 }, { "manobra", 9 },
                { "espacamento", 7.5 }, { "tempoManobra", 30.0 }, { "consumo", "muito" } }),
        &recusado);
    EXPECT_FALSE(recusado);
    // Numbers out of range are brought to the nearest bound: 250 becomes 100, -3 becomes 0 and a
    // skip of 0 becomes 1. The manoeuvre is the exception: 9 is an unknown type, so it falls back
    // to 0, automatic, and not to the highest known one.
    EXPECT_EQ(p.value("largura").toDouble(), 100.0);
    EXPECT_EQ(p.value("velocidade").toDouble(), 0.0);
    EXPECT_EQ(p.value("pular").toDouble(), 1.0);
    EXPECT_EQ(p.value("manobra").toInt(), 0);
    EXPECT_EQ(p.value("espacamento").toDouble(), 5.0);
    EXPECT_EQ(
        Perfis::conferido(perfil("L", { { "linhas", 900 } }), &recusado).value("linhas").toDouble(), 200.0);
    EXPECT_EQ(p.value("tempoManobra").toDouble(), 30.0);
    EXPECT_EQ(p.value("consumo").toString(), "muito"); // readers fall back on other types
    // A rows-and-spacing width may exceed the direct field's 100 m.
    EXPECT_EQ(Perfis::conferido(perfil("Y", { { "porLinhas", true }, { "largura", 150.0 } }), &recusado)
                  .value("largura")
                  .toDouble(),
        150.0);

    // A number that is not finite refuses the profile; in a file it does not even parse.
    for (const double ruim : { std::numeric_limits<double>::infinity(), std::nan("") }) {
        // No bound is a sensible replacement for infinity or NaN, so the profile is refused as a
        // whole instead of being adjusted.
        Perfis::conferido(perfil("R", { { "velocidade", ruim } }), &recusado);
        EXPECT_TRUE(recusado);
    }
    // 1e999 exceeds the range of a double, so the JSON itself is rejected and the entire import
    // fails, not just this profile.
    EXPECT_FALSE(Perfis::lerTroca("{\"korvendo\": \"perfis-maquina\", \"perfis\": [{\"nome\": \"ruim\", "
                                  "\"largura\": 1e999}]}")
                     .ok);
}

} // namespace
