/*
 * Turns a drawing's content into one JSON object and back. Writing walks the layers, entities,
 * rasters and tool data and reports no failure. Reading checks the format name and version, then
 * builds a separate Conteudo and hands it over at the very end, so a rejected file leaves the
 * caller's content untouched. Layers are read first, because the entities after them look up their
 * layer in the same set of names and add it when it is new. Malformed geometry or colours reject
 * the whole file with a message naming the entity, while missing texts and flags take defaults.
 */
#include "host_sim/DesenhoJson.h"

#include <QBuffer>
#include <QJsonArray>
#include <QSet>

#include <limits>

namespace HostSim {
namespace {

const QString kFormato = QStringLiteral("vindra-host-sim/desenho");
constexpr int kVersao = 1;

// An invalid colour becomes an empty text, which lerCor turns back into an invalid colour. The
// alpha is written only when it matters: opaque red is #ff0000, red with alpha 128 is #80ff0000.
QString corTexto(const QColor& c)
{
    if (!c.isValid())
        return {};
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

QJsonArray ponto(const QPointF& p)
{
    return QJsonArray{p.x(), p.y()};
}

QJsonArray pontos(const std::vector<QPointF>& v)
{
    QJsonArray a;
    for (const QPointF& p : v)
        a.append(ponto(p));
    return a;
}

QJsonArray lista(const QStringList& l)
{
    return QJsonArray::fromStringList(l);
}

// Reading: each helper returns false on a malformed value; the caller names the entity.
struct Leitor {
    QString* erro;
    // Returns false so that a check can report and leave in one statement. A null erro just drops
    // the message.
    bool falhar(const QString& onde, const QString& oque)
    {
        if (erro)
            *erro = QStringLiteral("Desenho inválido: %1 %2.").arg(onde, oque);
        return false;
    }
};

// JSON has no NaN: a coordinate that is not a number is written as null and read back as NaN.
bool lerCoordenada(const QJsonValue& v, double* r)
{
    // Qt writes infinity as null too, so it also comes back as NaN.
    if (v.isNull()) {
        *r = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (!v.isDouble())
        return false;
    *r = v.toDouble();
    return true;
}

// Exactly two entries are accepted, so a point with a third coordinate is malformed. The target is
// written only when both have passed.
bool lerPonto(const QJsonValue& v, QPointF* p)
{
    const QJsonArray a = v.toArray();
    double x = 0, y = 0;
    if (!v.isArray() || a.size() != 2 || !lerCoordenada(a[0], &x) || !lerCoordenada(a[1], &y))
        return false;
    *p = QPointF(x, y);
    return true;
}

// An empty array is valid and gives no points. After a bad point the target holds those read
// before it, so the caller has to discard it.
bool lerPontos(const QJsonValue& v, std::vector<QPointF>* r)
{
    if (!v.isArray())
        return false;
    const QJsonArray a = v.toArray();
    r->clear();
    r->reserve(size_t(a.size()));
    for (const QJsonValue& e : a) {
        QPointF p;
        if (!lerPonto(e, &p))
            return false;
        r->push_back(p);
    }
    return true;
}

// A missing, null or empty value means "no colour" and succeeds. Another type, or a text Qt does
// not know as a colour, fails.
bool lerCor(const QJsonValue& v, QColor* c)
{
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty())) {
        *c = QColor();
        return true;
    }
    if (!v.isString())
        return false;
    *c = QColor::fromString(v.toString());
    return c->isValid();
}

// Only a missing key takes the default. Null fails here, unlike in lerCoordenada, where it stands
// for NaN.
bool lerNumero(const QJsonObject& o, const char* chave, double padrao, double* r)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isUndefined()) {
        *r = padrao;
        return true;
    }
    if (!v.isDouble())
        return false;
    *r = v.toDouble();
    return true;
}

// Both keys are required, though either may hold null. The point stays unchanged on failure.
bool lerXY(const QJsonObject& o, QPointF* p)
{
    double x = 0, y = 0;
    if (!o.contains("x") || !o.contains("y") || !lerCoordenada(o.value("x"), &x) || !lerCoordenada(o.value("y"), &y))
        return false;
    *p = QPointF(x, y);
    return true;
}

// Lenient on purpose of shape: a value that is no array gives an empty list, and an entry that is
// no string gives an empty text, so later cells keep their column.
QStringList lerTextos(const QJsonValue& v)
{
    QStringList r;
    for (const QJsonValue& e : v.toArray())
        r << e.toString();
    return r;
}

} // namespace

// The keys and value types here must stay in step with conteudoDeJson, which looks them up by the
// same literals. Each array keeps the order of its list, and reading restores that order.
QJsonObject conteudoParaJson(const Conteudo& c)
{
    QJsonObject o;
    o["formato"] = kFormato;
    o["versao"] = kVersao;
    o["fuso"] = c.fuso;
    o["camadaAtual"] = c.camadaAtual;

    QJsonArray camadas;
    for (const Camada& k : c.camadas)
        camadas.append(QJsonObject{{"nome", k.nome}, {"cor", corTexto(k.cor)}, {"visivel", k.visivel}});
    o["camadas"] = camadas;

    QJsonArray polilinhas;
    for (const Polilinha& p : c.polilinhas) {
        QJsonObject e{{"camada", p.camada}, {"estilo", p.estilo}, {"pontos", pontos(p.pontos)}};
        // Colour and label are left out when the polyline has none; the reader turns the missing
        // keys back into an invalid colour and an empty text.
        if (p.cor.isValid())
            e["cor"] = corTexto(p.cor);
        if (!p.etiqueta.isEmpty())
            e["etiqueta"] = p.etiqueta;
        polilinhas.append(e);
    }
    o["polilinhas"] = polilinhas;

    QJsonArray pts;
    for (const KorvPonto& p : c.pontos)
        pts.append(QJsonObject{{"nome", p.nome}, {"x", p.posicao.x()}, {"y", p.posicao.y()}, {"cota", p.cota},
                               {"camada", p.camada}});
    o["pontos"] = pts;

    QJsonArray textos;
    for (const KorvTexto& t : c.textos)
        textos.append(QJsonObject{{"texto", t.texto}, {"x", t.posicao.x()}, {"y", t.posicao.y()},
                                  {"altura", t.altura}, {"angulo", t.angulo}, {"camada", t.camada},
                                  {"cor", corTexto(t.cor)}, {"alinhamentoH", t.alinhamentoH},
                                  {"alinhamentoV", t.alinhamentoV}});
    o["textos"] = textos;

    QJsonArray hachuras;
    for (const KorvHachura& h : c.hachuras)
        hachuras.append(QJsonObject{{"camada", h.camada}, {"cor", corTexto(h.cor)}, {"contorno", pontos(h.contorno)}});
    o["hachuras"] = hachuras;

    QJsonArray imagens;
    for (const Imagem& i : c.imagens) {
        QByteArray png;
        // The picture travels inside the JSON text as a Base64 PNG. The buffer writes into png, so
        // save() has to run before toBase64().
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        i.imagem.save(&buf, "PNG");
        imagens.append(QJsonObject{{"camada", i.camada}, {"centro", ponto(i.centro)}, {"largura", i.largura},
                                   {"altura", i.altura}, {"png", QString::fromLatin1(png.toBase64())}});
    }
    o["imagens"] = imagens;

    QJsonArray marcadores;
    for (const KorvMarcador& m : c.marcadores)
        marcadores.append(QJsonObject{{"nome", m.nome}, {"x", m.posicao.x()}, {"y", m.posicao.y()},
                                      {"cota", m.cota}, {"camada", m.camada}, {"cor", corTexto(m.cor)},
                                      {"tamanho", m.tamanho}, {"alturaTexto", m.alturaTexto},
                                      {"opcoes", int(m.opcoes)}});
    o["marcadores"] = marcadores;

    QJsonArray tabelas;
    for (const Tabela& t : c.tabelas) {
        QJsonArray linhas;
        for (const QStringList& l : t.linhas)
            linhas.append(lista(l));
        tabelas.append(QJsonObject{{"titulo", t.titulo}, {"cabecalhos", lista(t.cabecalhos)}, {"linhas", linhas},
                                   {"alturaTexto", t.alturaTexto}, {"x", t.posicao.x()}, {"y", t.posicao.y()}});
    }
    o["tabelas"] = tabelas;

    QJsonArray rasters;
    for (const KorvRaster& r : c.rasters)
        rasters.append(QJsonObject{{"nome", r.nome}, {"caminho", r.caminho}, {"epsg", r.epsg},
                                   {"deslocamento", ponto(r.deslocamento)}, {"elevacao", r.elevacao}});
    o["rasters"] = rasters;

    QJsonObject dados;
    for (auto it = c.dados.begin(); it != c.dados.end(); ++it)
        dados[it.key()] = it.value();
    o["dados"] = dados;
    return o;
}

// saida must not be null, while erro may be. A missing section, or one of the wrong type, reads as
// empty: an object holding just the format and version gives a drawing with the single black layer
// "0".
bool conteudoDeJson(const QJsonObject& o, Conteudo* saida, QString* erro)
{
    Leitor l{erro};
    if (o.value("formato").toString() != kFormato)
        return l.falhar(QStringLiteral("o arquivo"), QStringLiteral("não é um desenho do host simulado"));
    // A missing version, or one that is no whole number, reads as 0 and is refused as well.
    if (o.value("versao").toInt() != kVersao)
        return l.falhar(QStringLiteral("a versão"), QString::number(o.value("versao").toInt()) +
                                                        QStringLiteral(" não é suportada"));
    Conteudo c;
    c.fuso = o.value("fuso").toInt();

    // Names of the layers in c.camadas. The duplicate test, the lookup for entities and the check
    // of the current layer rely on it, so a layer added for an entity must be entered here too.
    QSet<QString> nomes;
    int i = 0;
    for (const QJsonValue& v : o.value("camadas").toArray()) {
        const QJsonObject e = v.toObject();
        Camada k;
        k.nome = e.value("nome").toString();
        // Counted from 0: "camada 2" is the third entry of the array.
        const QString onde = QStringLiteral("camada %1").arg(i++);
        // Entities refer to a layer by name alone, so a second layer of the same name could not be
        // told apart.
        if (k.nome.isEmpty() || nomes.contains(k.nome))
            return l.falhar(onde, QStringLiteral("sem nome ou repetida"));
        if (!lerCor(e.value("cor"), &k.cor))
            return l.falhar(onde, QStringLiteral("tem cor inválida"));
        // A layer without a colour becomes black, whereas an entity without one keeps its invalid
        // colour.
        if (!k.cor.isValid())
            k.cor = QColor(Qt::black);
        k.visivel = e.value("visivel").toBool(true);
        nomes.insert(k.nome);
        c.camadas.push_back(k);
    }
    // Entities name their layer; one the list lacks is created, as the host does on adding.
    auto camada = [&](const QJsonObject& e) {
        QString n = e.value("camada").toString();
        // An entity without a layer name goes to layer "0", which is created on first use like any
        // other.
        if (n.isEmpty())
            n = QStringLiteral("0");
        if (!nomes.contains(n)) {
            nomes.insert(n);
            c.camadas.push_back({n, QColor(Qt::black), true});
        }
        return n;
    };

    // The counter restarts for each kind of entity, so a message gives the position within that
    // section's array.
    i = 0;
    for (const QJsonValue& v : o.value("polilinhas").toArray()) {
        const QJsonObject e = v.toObject();
        const QString onde = QStringLiteral("polilinha %1").arg(i++);
        Polilinha p;
        if (!lerPontos(e.value("pontos"), &p.pontos))
            return l.falhar(onde, QStringLiteral("tem vértices malformados"));
        if (!lerCor(e.value("cor"), &p.cor))
            return l.falhar(onde, QStringLiteral("tem cor inválida"));
        p.estilo = e.value("estilo").toInt(1);
        p.etiqueta = e.value("etiqueta").toString();
        p.camada = camada(e);
        c.polilinhas.push_back(std::move(p));
    }

    i = 0;
    for (const QJsonValue& v : o.value("pontos").toArray()) {
        const QJsonObject e = v.toObject();
        const QString onde = QStringLiteral("ponto %1").arg(i++);
        KorvPonto p;
        // The coordinates must be present, but the elevation may be missing and is then 0, which
        // KorvPonto defines as no elevation.
        if (!lerXY(e, &p.posicao) || !lerNumero(e, "cota", 0.0, &p.cota))
            return l.falhar(onde, QStringLiteral("tem coordenadas malformadas"));
        p.nome = e.value("nome").toString();
        p.camada = camada(e);
        c.pontos.push_back(std::move(p));
    }

    i = 0;
    for (const QJsonValue& v : o.value("textos").toArray()) {
        const QJsonObject e = v.toObject();
        const QString onde = QStringLiteral("texto %1").arg(i++);
        KorvTexto t;
        // Height 1 and angle 0 are the defaults of KorvTexto, so a missing key gives the same text
        // as an unset member.
        if (!lerXY(e, &t.posicao) || !lerNumero(e, "altura", 1.0, &t.altura)
            || !lerNumero(e, "angulo", 0.0, &t.angulo))
            return l.falhar(onde, QStringLiteral("tem posição ou tamanho malformados"));
        if (!lerCor(e.value("cor"), &t.cor))
            return l.falhar(onde, QStringLiteral("tem cor inválida"));
        t.texto = e.value("texto").toString();
        t.alinhamentoH = e.value("alinhamentoH").toInt();
        t.alinhamentoV = e.value("alinhamentoV").toInt();
        t.camada = camada(e);
        c.textos.push_back(std::move(t));
    }

    i = 0;
    for (const QJsonValue& v : o.value("hachuras").toArray()) {
        const QJsonObject e = v.toObject();
        const QString onde = QStringLiteral("hachura %1").arg(i++);
        KorvHachura h;
        if (!lerPontos(e.value("contorno"), &h.contorno))
            return l.falhar(onde, QStringLiteral("tem contorno malformado"));
        if (!lerCor(e.value("cor"), &h.cor))
            return l.falhar(onde, QStringLiteral("tem cor inválida"));
        h.camada = camada(e);
        c.hachuras.push_back(std::move(h));
    }

    i = 0;
    for (const QJsonValue& v : o.value("imagens").toArray()) {
        const QJsonObject e = v.toObject();
        const QString onde = QStringLiteral("imagem %1").arg(i++);
        Imagem im;
        // The default of 0 makes a missing width or height fail the size test, and the negated
        // comparisons reject NaN along with zero and negative sizes.
        if (!lerPonto(e.value("centro"), &im.centro) || !lerNumero(e, "largura", 0.0, &im.largura)
            || !lerNumero(e, "altura", 0.0, &im.altura) || !(im.largura > 0) || !(im.altura > 0))
            return l.falhar(onde, QStringLiteral("tem posição ou tamanho malformados"));
        // fromBase64 skips characters outside its alphabet, so a damaged or missing picture is
        // noticed only when the decoding fails.
        if (!im.imagem.loadFromData(QByteArray::fromBase64(e.value("png").toString().toLatin1()), "PNG"))
            return l.falhar(onde, QStringLiteral("não tem um PNG legível"));
        im.camada = camada(e);
        c.imagens.push_back(std::move(im));
    }

    i = 0;
    for (const QJsonValue& v : o.value("marcadores").toArray()) {
        const QJsonObject e = v.toObject();
        const QString onde = QStringLiteral("marcador %1").arg(i++);
        KorvMarcador m;
        if (!lerXY(e, &m.posicao) || !lerNumero(e, "cota", 0.0, &m.cota)
            || !lerNumero(e, "tamanho", 1.0, &m.tamanho) || !lerNumero(e, "alturaTexto", 1.0, &m.alturaTexto))
            return l.falhar(onde, QStringLiteral("tem posição ou tamanho malformados"));
        if (!lerCor(e.value("cor"), &m.cor))
            return l.falhar(onde, QStringLiteral("tem cor inválida"));
        m.nome = e.value("nome").toString();
        // The writer stores a 16-bit value. A larger number in the file keeps its low 16 bits:
        // 65537 becomes 1.
        m.opcoes = quint16(e.value("opcoes").toInt());
        m.camada = camada(e);
        c.marcadores.push_back(std::move(m));
    }

    i = 0;
    for (const QJsonValue& v : o.value("tabelas").toArray()) {
        const QJsonObject e = v.toObject();
        const QString onde = QStringLiteral("quadro %1").arg(i++);
        Tabela t;
        // A missing text height becomes 1 and passes, while a stored 0 or negative one rejects the
        // file.
        if (!lerXY(e, &t.posicao) || !lerNumero(e, "alturaTexto", 1.0, &t.alturaTexto) || !(t.alturaTexto > 0))
            return l.falhar(onde, QStringLiteral("tem posição ou altura malformadas"));
        t.titulo = e.value("titulo").toString();
        t.cabecalhos = lerTextos(e.value("cabecalhos"));
        // Row lengths are not compared with the headers, so code using the table must not assume
        // that they match.
        for (const QJsonValue& linha : e.value("linhas").toArray())
            t.linhas.push_back(lerTextos(linha));
        c.tabelas.push_back(std::move(t));
    }

    for (const QJsonValue& v : o.value("rasters").toArray()) {
        const QJsonObject e = v.toObject();
        KorvRaster r;
        r.nome = e.value("nome").toString();
        r.caminho = e.value("caminho").toString();
        r.epsg = e.value("epsg").toInt();
        // An offset that is missing or malformed does not reject the file: lerPonto writes only on
        // success, so it stays at (0, 0).
        lerPonto(e.value("deslocamento"), &r.deslocamento);
        r.elevacao = e.value("elevacao").toBool();
        c.rasters.push_back(std::move(r));
    }

    const QJsonObject dados = o.value("dados").toObject();
    // A value that is no object is kept under its key as an empty object.
    for (auto it = dados.begin(); it != dados.end(); ++it)
        c.dados.insert(it.key(), it.value().toObject());

    // At least one layer must exist from here on, since the fallback for the current layer takes
    // front().
    if (c.camadas.empty())
        c.camadas.push_back({QStringLiteral("0"), QColor(Qt::black), true});
    c.camadaAtual = o.value("camadaAtual").toString();
    // An unknown or missing current layer falls back to the first one. A "0" added just above is
    // not in nomes, but it is then the only layer, so the fallback picks it.
    if (!nomes.contains(c.camadaAtual))
        c.camadaAtual = c.camadas.front().nome;
    *saida = std::move(c);
    return true;
}

} // namespace HostSim
