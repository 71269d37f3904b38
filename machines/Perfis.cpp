/*
 * Keeps a list of implement profiles as a JSON array in the settings, changes single entries of
 * it, and writes and reads the document used to exchange profiles. A change re-reads the stored
 * list, finds its entry by name and position, and writes the whole list back. Reading can itself
 * write: the first read drops the obsolete built-in profiles and sets a flag so that this is not
 * repeated. An import first has its numbers checked and its names made unique in memory, so the
 * joined list still has to be saved.
 */
#include "machines/Perfis.h"

#include "formats/Configuracoes.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Perfis {

namespace {

// Written by documentoDeTroca() and required by lerTroca(); with another value, documents exported
// before would be refused.
const char* const kMarcador = "perfis-maquina";

// Name, width and bordaduras must all match, so a profile whose width or bordaduras were edited is
// kept.
struct Obsoleto {
    const char* nome;
    double largura;
    int bordaduras;
};

const Obsoleto kObsoletos[] = {
    { "Plantadeira soja 18 linhas × 0,50 m", 9.0, 2 },
    { "Plantadeira algodão 12 linhas × 0,76 m", 9.12, 0 },
    { "Plantadeira milho 18 linhas × 0,50 m", 9.0, 2 },
    { "Pulverizador autopropelido 30 m", 30.0, 1 },
    { "Distribuidor a lanço 24 m", 24.0, 1 },
};

// Ranges of the profiles form, which an imported number is clamped to.
struct Faixa {
    const char* chave;
    double minimo;
    double maximo;
};

// Both ends are inclusive. "manobra" is not listed because a value outside its range goes back to
// 0 instead of to the nearest end.
const Faixa kFaixas[] = {
    { "linhas", 0, 200 },
    { "espacamento", 0, 5 },
    { "bordaduras", 0, 10 },
    { "velocidade", 0, 60 },
    { "velocidadeManobra", 0, 30 },
    { "consumo", 0, 500 },
    { "raioGiro", 0, 50 },
    { "pular", 1, 6 },
    { "tempoManobra", 0, 600 },
};
// Width: the direct-width field's range, or rows × spacing of the form at most.
constexpr double kLarguraDireta = 100;
// The product of the upper ends of "linhas" and "espacamento" in kFaixas; it has to follow them if
// they change.
constexpr double kLarguraPorLinhas = 200 * 5;

// An integral JSON number as int; `padrao` otherwise.
int inteiro(const QJsonValue& v, int padrao)
{
    if (!v.isDouble()) return padrao;
    const double d = v.toDouble();
    // The 1e9 bound keeps the conversion to int within range. 3.0 gives 3, while 3.5 gives padrao.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e9) return padrao;
    return int(d);
}

bool obsoleto(const QJsonObject& o)
{
    // The mere presence of "tipo", even empty, protects a profile; one completed by normalizado()
    // has it.
    if (o.contains(QLatin1String("tipo"))) return false;
    const QString n = o.value(QLatin1String("nome")).toString();
    const double largura = o.value(QLatin1String("largura")).toDouble(0);
    const int bordaduras = inteiro(o.value(QLatin1String("bordaduras")), 0);
    for (const Obsoleto& x : kObsoletos) {
        if (n == QString::fromUtf8(x.nome) && std::fabs(largura - x.largura) < 1e-6
            && bordaduras == x.bordaduras)
            return true;
    }
    return false;
}

// The stored bytes; null when absent.
QByteArray bruto(const QSettings& cfg)
{
    const QVariant v = cfg.value(chaveLista());
    return v.isValid() ? v.toByteArray() : QByteArray();
}

Leitura interpretar(const QByteArray& bytes)
{
    Leitura l;
    if (bytes.isNull()) return l;
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &e);
    if (e.error != QJsonParseError::NoError || !doc.isArray()) {
        l.ilegivel = true;
        return l;
    }
    l.perfis = doc.array();
    return l;
}

// The names of a list ignoring case, and for each base the number its next copy is tried with: names
// are only added, so a number found taken stays taken and the search goes on from there.
class NomesTomados {
public:
    explicit NomesTomados(const QJsonArray& lista)
    {
        tomados_.reserve(lista.size());
        for (int i = 0; i < lista.size(); ++i)
            tomados_.insert(nome(objeto(lista, i)).toCaseFolded());
    }

    // Returns the base itself when free, else the first free numbered copy, and marks the result
    // as taken. With "Trator" in the list, two calls for "trator" give "trator (2)" and "trator
    // (3)".
    QString livre(const QString& base)
    {
        const QString chave = base.toCaseFolded();
        if (!tomados_.contains(chave)) return tomar(base);
        // A new entry starts at 0 and is raised to 2 below. The reference stays valid because only
        // tomados_ is changed while it is in use.
        int& n = proximo_[chave];
        n = std::max(n, 2);
        QString candidato = QStringLiteral("%1 (%2)").arg(base).arg(n);
        while (tomados_.contains(candidato.toCaseFolded()))
            candidato = QStringLiteral("%1 (%2)").arg(base).arg(++n);
        ++n;
        return tomar(candidato);
    }

private:
    QString tomar(const QString& n)
    {
        tomados_.insert(n.toCaseFolded());
        return n;
    }

    QSet<QString> tomados_;
    QHash<QString, int> proximo_;
};

// The entry a change refers to: the stored name exactly (at `posicao` first), else the profile at
// `posicao` or the only one with that name ignoring case; -1 when none.
int indiceDaAlteracao(const QJsonArray& lista, const QString& n, int posicao)
{
    auto exato = [&](int i) { return nome(objeto(lista, i)) == n; };
    auto parecido = [&](int i) { return nome(objeto(lista, i)).compare(n, Qt::CaseInsensitive) == 0; };
    const bool temPosicao = posicao >= 0 && posicao < lista.size();
    // Exact duplicates are possible, and the position tells which one was meant; the loop alone
    // would return the first.
    if (temPosicao && exato(posicao)) return posicao;
    int parecidos = 0, ultimoParecido = -1;
    // The whole list is searched for an exact name before a match that ignores case is accepted,
    // even one at posicao.
    for (int i = 0; i < lista.size(); ++i) {
        if (exato(i)) return i;
        if (parecido(i)) {
            ++parecidos;
            ultimoParecido = i;
        }
    }
    if (temPosicao && parecido(posicao)) return posicao;
    // With "Trator" and "TRATOR" stored, "trator" without a position is ambiguous and gives -1, so
    // no entry is changed by guesswork.
    return parecidos == 1 ? ultimoParecido : -1;
}

} // namespace

QString chaveLista()
{
    return QStringLiteral("VINDRA/perfisImplemento");
}

QString chaveSemPadrao()
{
    return QStringLiteral("VINDRA/perfisSemPadrao");
}

QString chaveReserva()
{
    return QStringLiteral("VINDRA/perfisImplementoReserva");
}

QString chaveDaReserva(const QSettings& cfg)
{
    return Configuracoes::chaveDaReserva(cfg, chaveReserva(), bruto(cfg));
}

QJsonObject emBranco()
{
    return QJsonObject {
        { QStringLiteral("tipo"), QString() },
        { QStringLiteral("cultura"), QString() },
        { QStringLiteral("marca"), QString() },
        { QStringLiteral("porLinhas"), false },
        { QStringLiteral("linhas"), 0 },
        { QStringLiteral("espacamento"), 0.0 },
        { QStringLiteral("largura"), 0.0 },
        { QStringLiteral("bordaduras"), 0 },
        { QStringLiteral("velocidade"), 0.0 },
        { QStringLiteral("velocidadeManobra"), 0.0 },
        { QStringLiteral("consumo"), 0.0 },
        { QStringLiteral("raioGiro"), 0.0 },
        { QStringLiteral("manobra"), 0 },
        { QStringLiteral("pular"), 1 },
        { QStringLiteral("tempoManobra"), 0.0 },
        { QStringLiteral("obs"), QString() },
    };
}

QJsonObject normalizado(const QJsonObject& perfil)
{
    QJsonObject p = emBranco();
    // The profile's own members replace the defaults, and members unknown to emBranco() are kept.
    for (auto it = perfil.begin(); it != perfil.end(); ++it)
        p.insert(it.key(), it.value());
    // Tests perfil, not p, which already has the default false. Without the member, 18 linhas
    // gives true, and 0 or none gives false.
    if (!perfil.contains(QLatin1String("porLinhas")))
        p.insert(QStringLiteral("porLinhas"), inteiro(perfil.value(QLatin1String("linhas")), 0) > 0);
    // A manoeuvre type the form and the passes tool do not know reads as automatic.
    const int manobra = inteiro(p.value(QLatin1String("manobra")), -1);
    if (manobra < 0 || manobra > 3) p.insert(QStringLiteral("manobra"), 0);
    return p;
}

QJsonObject objeto(const QJsonArray& lista, int i)
{
    return i >= 0 && i < lista.size() ? lista.at(i).toObject() : QJsonObject();
}

QString nome(const QJsonObject& perfil)
{
    return perfil.value(QLatin1String("nome")).toString();
}

int indiceDoNome(const QJsonArray& lista, const QString& n, int excluido)
{
    // The search runs to the end, so the last of several matches wins.
    int achado = -1;
    for (int i = 0; i < lista.size(); ++i) {
        if (i != excluido && nome(objeto(lista, i)).compare(n, Qt::CaseInsensitive) == 0) achado = i;
    }
    return achado;
}

int indiceEscolhido(const QJsonArray& lista, const QString& n, int posicao)
{
    const int i = indiceDaAlteracao(lista, n, posicao);
    // More lenient than the lookup used for changes: where several names differ only in case and
    // none is exact, it settles for the last one instead of -1.
    return i >= 0 ? i : indiceDoNome(lista, n);
}

QString nomeLivre(const QJsonArray& lista, const QString& base)
{
    // Builds the set of names anew on each call; juntar() keeps one instance for its whole run
    // instead.
    return NomesTomados(lista).livre(base);
}

QJsonArray semObsoletos(const QJsonArray& lista)
{
    QJsonArray out;
    for (const QJsonValue& v : lista) {
        const QJsonObject o = v.toObject();
        // An entry that is no object becomes an empty one instead of being dropped, so a shorter
        // list always means that obsolete profiles were removed, which ler() relies on.
        if (!obsoleto(o)) out.append(v.isObject() ? v : QJsonValue(QJsonObject()));
    }
    return out;
}

Leitura ler(QSettings& cfg)
{
    Leitura l = interpretar(bruto(cfg));
    // Once the flag is set nothing is filtered, so a profile equal to an obsolete one that is
    // added later stays.
    if (cfg.value(chaveSemPadrao(), false).toBool()) return l;
    const QJsonArray mantidos = semObsoletos(l.perfis);
    // An unreadable value gives an empty list, which cannot shrink, so its bytes stay in place for
    // gravar() to copy aside.
    if (mantidos.size() < l.perfis.size()) {
        cfg.setValue(chaveLista(), QJsonDocument(mantidos).toJson(QJsonDocument::Compact));
        l.perfis = mantidos;
    }
    cfg.setValue(chaveSemPadrao(), true);
    return l;
}

bool gravar(QSettings& cfg, const QJsonArray& lista, QString* erro)
{
    const QByteArray antes = bruto(cfg);
    Configuracoes::Valores valores;
    // The stored value is parsed again only to learn whether it is unreadable; if so, its bytes go
    // to the spare key, since the list replaces them.
    if (interpretar(antes).ilegivel) valores.append({ chaveDaReserva(cfg), antes });
    valores.append({ chaveLista(), QJsonDocument(lista).toJson(QJsonDocument::Compact) });
    return Configuracoes::gravar(cfg, valores, erro);
}

QJsonArray aplicar(const QJsonArray& lista, const Alteracao& a)
{
    QJsonArray out = lista;
    const int i = a.operacao == Operacao::Inserir ? -1 : indiceDaAlteracao(lista, a.nome, a.posicao);
    switch (a.operacao) {
    case Operacao::Inserir:
        out.append(a.perfil);
        break;
    case Operacao::Substituir:
        // A profile no longer found, for example removed meanwhile by another window, is appended
        // so that the edit is not lost; Excluir does nothing in that case.
        if (i >= 0)
            out.replace(i, a.perfil);
        else
            out.append(a.perfil);
        break;
    case Operacao::Excluir:
        if (i >= 0) out.removeAt(i);
        break;
    }
    return out;
}

bool alterar(QSettings& cfg, const Alteracao& a, QJsonArray* resultado, QString* erro)
{
    // Brings in changes made elsewhere before the list is read. The caller's position may
    // therefore be out of date, which is why aplicar() checks it against the name.
    cfg.sync();
    const QJsonArray nova = aplicar(ler(cfg).perfis, a);
    const bool ok = gravar(cfg, nova, erro);
    // Set whether or not the write succeeded; only the return value tells.
    if (resultado) *resultado = nova;
    return ok;
}

QByteArray documentoDeTroca(const QJsonArray& lista)
{
    const QJsonObject raiz {
        { QStringLiteral("korvendo"), QString::fromLatin1(kMarcador) },
        { QStringLiteral("versao"), 1 },
        { QStringLiteral("perfis"), lista },
    };
    return QJsonDocument(raiz).toJson(QJsonDocument::Indented);
}

QJsonObject conferido(const QJsonObject& perfil, bool* recusado)
{
    QJsonObject p = perfil;
    bool ruim = false;
    auto limitar = [&](const QString& chave, double minimo, double maximo) {
        const QJsonValue v = p.value(chave);
        // Missing members and members of another type pass unchanged; only numbers are clamped.
        if (!v.isDouble()) return;
        const double d = v.toDouble();
        if (!std::isfinite(d)) {
            ruim = true;
            return;
        }
        if (d < minimo || d > maximo) p.insert(chave, std::clamp(d, minimo, maximo));
    };
    // Must run before porLinhas is worked out, which may depend on "linhas": without a porLinhas
    // member, -5 linhas is first clamped to 0 and the width then gets the direct limit.
    for (const Faixa& f : kFaixas)
        limitar(QString::fromLatin1(f.chave), f.minimo, f.maximo);
    const bool porLinhas = normalizado(p).value(QLatin1String("porLinhas")).toBool();
    // A width of 120 is cut to 100 when entered directly but kept when it comes from rows.
    limitar(QStringLiteral("largura"), 0, porLinhas ? kLarguraPorLinhas : kLarguraDireta);
    const QJsonValue m = p.value(QLatin1String("manobra"));
    // inteiro() turns 1.5 into -1, which differs from its clamped 0, so it is reset. 7 also
    // differs from its clamped 3 and becomes 0, not 3, while 2 is left alone.
    if (m.isDouble() && std::isfinite(m.toDouble()) && inteiro(m, -1) != std::clamp(inteiro(m, -1), 0, 3))
        p.insert(QStringLiteral("manobra"), 0);
    if (recusado) *recusado = ruim;
    return p;
}

Importacao lerTroca(const QByteArray& bytes)
{
    Importacao imp;
    // Bytes that do not parse give an empty object, so the marker test below fails and ok keeps
    // its initial value.
    const QJsonObject raiz = QJsonDocument::fromJson(bytes).object();
    if (raiz.value(QLatin1String("korvendo")).toString() != QLatin1String(kMarcador)) return imp;
    imp.ok = true;
    for (const QJsonValue& v : raiz.value(QLatin1String("perfis")).toArray()) {
        QJsonObject o = v.toObject();
        const QString n = nome(o).trimmed();
        // Entries without a name are skipped and not counted in recusados.
        if (n.isEmpty()) continue;
        bool recusado = false;
        o = conferido(o, &recusado);
        if (recusado) {
            ++imp.recusados;
            continue;
        }
        o.insert(QStringLiteral("nome"), n);
        imp.perfis.append(o);
    }
    return imp;
}

int juntar(QJsonArray& lista, const QJsonArray& importados)
{
    int n = 0;
    // One instance for the whole import, so names also stay unique among the imported profiles:
    // two called "Trator" joined to an empty list become "Trator" and "Trator (2)".
    NomesTomados tomados(lista);
    for (const QJsonValue& v : importados) {
        QJsonObject o = v.toObject();
        o.insert(QStringLiteral("nome"), tomados.livre(nome(o)));
        lista.append(o);
        ++n;
    }
    return n;
}

} // namespace Perfis
