// The Gen4 writer: identifiers, a new MasterData.xml or the splice into the one on the drive, and the
// boundary and curve GeoJSON files of SpatialFiles. Works in memory; the caller writes the files.
#include "john_deere/JohnDeereGen4.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace JohnDeereGen4 {

namespace {

const QString kNsSetup = QStringLiteral("urn:schemas-johndeere-com:Setup");
const QString kNsSetupCore = QStringLiteral("urn:schemas-johndeere-com:SetupCore");
const QString kSemSetup = QStringLiteral("O MasterData.xml do pendrive não parece do Gen4 (sem <Setup>).");
const QString kProjecao = QStringLiteral(
    "<SpatialProjection><ProjectionType Representation=\"dtProjectionType\" Value=\"dtiProjectionDeere\" />"
    "<ElevationReferencePoint Representation=\"vrElevation\" Value=\"0\" SourceUnit=\"m\" /></SpatialProjection>");
const QString kSinal = QStringLiteral("<SignalType Representation=\"dtSignalType\" Value=\"dtiSignalTypeRTK\" />");

// Below the space only tab, line feed and carriage return pass; surrogates and U+FFFE/F fall in
// the gaps between the ranges.
bool permitidoEmXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// The name without the characters XML 1.0 forbids (control characters, unpaired surrogates, U+FFFE/F).
QString semProibidos(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A complete pair is copied as two units and the index moves past its low half. Tested one
        // at a time, both halves would be dropped and characters beyond U+FFFF would vanish from
        // names.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            r += c;
            r += s[++i];
        } else if (!c.isSurrogate() && permitidoEmXml(c.unicode())) {
            r += c;
        }
    }
    return r;
}

// The ampersand has to go first: replaced later, it would turn an "&lt;" just written into
// "&amp;lt;". The result fits double-quoted attributes, the only kind the templates here use; an
// apostrophe stays as it is.
QString esc(const QString& s)
{
    QString r = semProibidos(s);
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    r.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    r.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    r.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return r;
}

// Seventeen significant digits are enough for a double to be read back as exactly the same value,
// so coordinates do not drift when a file is read and written again.
QString n17(double v)
{
    return QString::number(v, 'g', 17);
}

// Placeholders replaced in one pass, so a "%1" inside a value is written as it is.
QString preencher(const QString& modelo, const QStringList& valores)
{
    static const QRegularExpression marca(QStringLiteral("%(\\d+)"));
    QString r;
    qsizetype de = 0;
    for (auto it = marca.globalMatch(modelo); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int k = m.captured(1).toInt();
        r += QStringView(modelo).mid(de, m.capturedStart() - de);
        // The pattern takes all the digits it can, so "%11" means the eleventh value and not the
        // first followed by a "1". A number with no matching value stays in the text as written.
        r += (k >= 1 && k <= valores.size()) ? valores[k - 1] : m.captured();
        de = m.capturedEnd();
    }
    r += QStringView(modelo).mid(de);
    return r;
}

// The stamp keeps the offset of the time it is given: -10800 seconds gives m = 180 and the ending
// "-03:00", while a zero offset is written as "Z". The sign is taken separately so that the
// division works on a positive number.
QString carimbo(const QDateTime& t)
{
    const QString base = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const int deslocamento = t.offsetFromUtc();
    if (deslocamento == 0)
        return base + QLatin1Char('Z');
    const int m = std::abs(deslocamento) / 60;
    return base + (deslocamento < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// Shoelace sum, positive for a counterclockwise ring with y to the north: the square (0,0), (1,0),
// (1,1), (0,1) gives 1. Adding the size before subtracting 1 keeps the unsigned index from
// wrapping at i = 0. An empty ring gives 0.
double areaAssinada(const Anel& a)
{
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const QPointF& p = a[(i + a.size() - 1) % a.size()];
        const QPointF& c = a[i];
        s += p.x() * c.y() - p.y() * c.x();
    }
    return s / 2;
}

// Takes the ring by value because it may be reversed and is then closed. The first vertex is
// appended unconditionally, so the ring is expected open. A negative area means clockwise; the
// ring is turned round when that disagrees with the direction asked for.
QJsonArray anelJson(Anel anel, bool horario)
{
    QJsonArray r;
    if (anel.empty())
        return r;
    if ((areaAssinada(anel) < 0) != horario)
        std::reverse(anel.begin(), anel.end());
    anel.push_back(anel.front());
    for (const QPointF& p : anel)
        r.append(QJsonArray{p.x(), p.y()});
    return r;
}

// Even-odd test: each edge crossed by a ray towards greater x flips the answer. Comparing both
// ends with the same strict ">" counts a vertex lying on the ray once, and it also skips
// horizontal edges, so the division never has a zero denominator.
bool dentro(const QPointF& p, const Anel& anel)
{
    bool r = false;
    const size_t n = anel.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& a = anel[i];
        const QPointF& b = anel[j];
        if ((a.y() > p.y()) != (b.y() > p.y()) && p.x() < (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()) + a.x())
            r = !r;
    }
    return r;
}

// Exterior rings are written first and numbered from 0, so the index of a ring in t.exteriores is
// also its feature id. The "parent" of a hole depends on that: writing holes earlier or skipping
// an exterior would make it point at the wrong feature.
QByteArray limiteGeoJson(const Talhao& t)
{
    QJsonArray feicoes;
    int id = 0;
    // Exteriors come out clockwise and holes counterclockwise. For an exterior the pai argument is
    // ignored and "parent" is written as null.
    const auto feicao = [&](const Anel& anel, bool interno, int pai) {
        const QJsonObject props{{QStringLiteral("boundarytype"), interno ? QStringLiteral("Interior") : QStringLiteral("Exterior")},
                                {QStringLiteral("isactive"), true},
                                {QStringLiteral("ispassable"), true},
                                {QStringLiteral("name"), interno ? QJsonValue(QStringLiteral("LIMITE INTERNO")) : QJsonValue()},
                                {QStringLiteral("offsetid"), QJsonValue()},
                                {QStringLiteral("parent"), interno ? QJsonValue(pai) : QJsonValue()},
                                {QStringLiteral("signaltype"), 5131}};
        feicoes.append(QJsonObject{{QStringLiteral("geometry"),
                                    QJsonObject{{QStringLiteral("coordinates"), QJsonArray{anelJson(anel, !interno)}},
                                                {QStringLiteral("type"), QStringLiteral("Polygon")}}},
                                   {QStringLiteral("id"), id++},
                                   {QStringLiteral("properties"), props},
                                   {QStringLiteral("type"), QStringLiteral("Feature")}});
    };
    for (const Anel& e : t.exteriores)
        feicao(e, false, 0);
    for (const Anel& i : t.interiores) {
        // The parent is the exterior ring that holds the hole (the first one when none does).
        int pai = 0;
        // Only the first vertex of the hole is tested, so a hole that crosses a border is assigned
        // by where that vertex lies. The emptiness check in the condition protects i.front(), and
        // rings under three vertices enclose nothing and are passed over.
        for (size_t k = 0; k < t.exteriores.size() && !i.empty(); ++k)
            if (t.exteriores[k].size() >= 3 && dentro(i.front(), t.exteriores[k])) {
                pai = int(k);
                break;
            }
        feicao(i, true, pai);
    }
    const QJsonObject raiz{{QStringLiteral("features"), feicoes}, {QStringLiteral("type"), QStringLiteral("FeatureCollection")}};
    return QJsonDocument(raiz).toJson(QJsonDocument::Compact);
}

// Parts keep their order and direction and are not closed, unlike boundary rings. Each vertex
// becomes four numbers, the last two being the constants 0 and 1.
QByteArray curvaGeoJson(const Linha& l)
{
    QJsonArray partes;
    for (const Anel& p : l.partes) {
        QJsonArray pontos;
        for (const QPointF& q : p)
            pontos.append(QJsonArray{q.x(), q.y(), 0, 1});
        partes.append(pontos);
    }
    const QJsonObject raiz{{QStringLiteral("geometry"), QJsonObject{{QStringLiteral("coordinates"), partes},
                                                                   {QStringLiteral("type"), QStringLiteral("MultiLineString")}}},
                           {QStringLiteral("type"), QStringLiteral("Feature")}};
    return QJsonDocument(raiz).toJson(QJsonDocument::Compact);
}

// ---- the index of an existing text: one XML pass ----

struct Trecho {
    qsizetype inicio = 0, fim = 0; // [inicio, fim) in UTF-16 code units
};

// Positions found in one particular text, with -1 for those not found. They are offsets into that
// exact string, so any edit to it makes the whole index stale and calls for a new indexar.
struct Indice {
    QString erro;
    bool temSetup = false;
    Trecho setupVazio;              // a self-closing <Setup/>, when fim > 0
    qsizetype depoisDoSetup = -1;   // just after the Setup start tag
    qsizetype fimDoSetup = -1;      // start of the Setup end tag
    qsizetype fimCliente = -1;      // end of the last Client element
    qsizetype fimFazenda = -1;      // end of the last Farm record (a Farm element with attributes)
    qsizetype fimTalhao = -1;       // end of the last Field element
    qsizetype fimDeTracks = -1;     // start of the end tag of the first Tracks element that has one
    std::vector<qsizetype> limites; // start of every OperationalBoundary, in order
    qsizetype primeiraFonte = -1;   // start of the first SourceInformation
    QHash<QString, std::vector<Trecho>> elementos; // local name + "|" + StringGuid
    QSet<QString> guids;            // every StringGuid of the text
};

// Deeper than any display writes; a file nested deeper is refused before its cost grows.
constexpr size_t kMaxNiveis = 10000;

// An XML name cannot contain "|", so the first one always separates the name from the identifier
// and two different pairs cannot share a key.
QString chave(QStringView nome, QStringView guid)
{
    return nome.toString() + QLatin1Char('|') + guid.toString();
}

// Keeps a stack of open elements, because an element's full span is known only when its end tag
// arrives. Names are compared without namespace prefix. When erro is set the index is only partly
// filled, so callers look at erro before using a position.
Indice indexar(const QString& texto)
{
    struct Aberto {
        QString nome, guid;
        qsizetype inicio = 0;
        bool comAtributos = false;
    };
    Indice ix;
    QXmlStreamReader x(texto);
    std::vector<Aberto> pilha;
    while (!x.atEnd()) {
        qsizetype antes = qsizetype(x.characterOffset());
        const QXmlStreamReader::TokenType tk = x.readNext();
        const qsizetype depois = qsizetype(x.characterOffset());
        // After text the reader has already taken the next "<": a tag starts at its own "<", the only
        // one inside it (attribute values cannot hold one).
        const bool vazio = tk == QXmlStreamReader::EndElement && depois == antes;
        // In "<A>x</A>" the end tag finishes at 8, and searching back from 7 finds its "<" at 4. A
        // self-closing element yields its end token without consuming text, so there is no end tag
        // to search for and antes stays equal to depois.
        if ((tk == QXmlStreamReader::StartElement || tk == QXmlStreamReader::EndElement) && !vazio)
            antes = texto.lastIndexOf(QLatin1Char('<'), depois - 1);
        // A DTD that declares no entities is let through.
        if (tk == QXmlStreamReader::DTD && !x.entityDeclarations().isEmpty()) {
            ix.erro = QStringLiteral("O MasterData.xml do pendrive declara entidades (DTD), o que o Gen4 não faz.");
            return ix;
        }
        if (tk == QXmlStreamReader::StartElement) {
            if (pilha.size() >= kMaxNiveis) {
                ix.erro = QStringLiteral("O MasterData.xml do pendrive aninha elementos em mais de 10.000 níveis; "
                                         "nada foi gravado.");
                return ix;
            }
            const QXmlStreamAttributes at = x.attributes();
            // The name and identifier are kept as strings of their own, since they are needed
            // again when the element closes, possibly many tokens later.
            Aberto a{x.name().toString(), at.value(QLatin1String("StringGuid")).toString(), antes, !at.isEmpty()};
            if (!a.guid.isEmpty())
                ix.guids.insert(a.guid);
            if (a.nome == QLatin1String("Setup") && !ix.temSetup) {
                ix.temSetup = true;
                ix.depoisDoSetup = depois;
            } else if (a.nome == QLatin1String("OperationalBoundary")) {
                // Start tags arrive in document order, so this list is ascending, which
                // primeiroQueFica relies on.
                ix.limites.push_back(antes);
            } else if (a.nome == QLatin1String("SourceInformation") && ix.primeiraFonte < 0) {
                ix.primeiraFonte = antes;
            }
            pilha.push_back(std::move(a));
        } else if (tk == QXmlStreamReader::EndElement && !pilha.empty()) {
            const Aberto a = std::move(pilha.back());
            pilha.pop_back(); // a self-closing element (vazio) ends without text of its own
            // A self-closing Setup has no inside to insert into; its span is kept so that
            // emendarMasterData can open it up.
            if (a.nome == QLatin1String("Setup") && ix.fimDoSetup < 0) {
                if (vazio)
                    ix.setupVazio = {a.inicio, depois};
                else
                    ix.fimDoSetup = antes;
            } else if (a.nome == QLatin1String("Client")) {
                // Overwritten at each closing tag, so the last one wins. Tracks below does the
                // opposite and keeps the first.
                ix.fimCliente = depois;
            } else if (a.nome == QLatin1String("Farm") && a.comAtributos) {
                // A Field holds its farm as a plain <Farm>id</Farm> reference without attributes.
                // Counting those would move the insertion point for new farms inside a Field.
                ix.fimFazenda = depois;
            } else if (a.nome == QLatin1String("Field")) {
                ix.fimTalhao = depois;
            } else if (a.nome == QLatin1String("Tracks") && !vazio && ix.fimDeTracks < 0) {
                // A self-closing Tracks is passed over because nothing can be inserted before an
                // end tag it does not have.
                ix.fimDeTracks = antes;
            }
            if (!a.guid.isEmpty())
                ix.elementos[chave(a.nome, a.guid)].push_back({a.inicio, depois});
        }
    }
    if (x.hasError())
        ix.erro = QStringLiteral("O MasterData.xml do pendrive está danificado (%1, linha %2); nada foi gravado.")
                      .arg(x.errorString())
                      .arg(x.lineNumber());
    return ix;
}

// The first position that no span to delete covers; -1 when there is none.
qsizetype primeiroQueFica(const std::vector<qsizetype>& posicoes, std::vector<Trecho> apagar)
{
    // Both sequences are walked once, so the spans are sorted and the positions must already be
    // ascending. With boundaries at 100 and 300 and a deletion of [100, 250), coberto becomes 250:
    // 100 is covered and 300 is returned. Taking the maximum keeps a short nested span from
    // shrinking the covered stretch.
    std::sort(apagar.begin(), apagar.end(), [](const Trecho& a, const Trecho& b) { return a.inicio < b.inicio; });
    size_t j = 0;
    qsizetype coberto = -1; // end of the spans started so far
    for (const qsizetype p : posicoes) {
        for (; j < apagar.size() && apagar[j].inicio <= p; ++j)
            coberto = std::max(coberto, apagar[j].fim);
        if (p >= coberto)
            return p;
    }
    return -1;
}

// Text to add at a position of the original string. Several kinds can share one position when the
// file has none of them yet; ordem then decides which comes first.
struct Insercao {
    qsizetype pos = 0;
    int ordem = 0;
    QString texto;
};

// Merges deletions and insertions in a single walk over the original text, so no position needs
// shifting after an edit. An insertion inside a deleted span is kept and lands after it: "abcdef"
// without [2, 4) and with X at 3 becomes "abXef". The stable sort keeps entries with equal
// position and ordem in the order given.
QString reconstruir(const QString& texto, std::vector<Trecho> apagar, std::vector<Insercao> insercoes)
{
    std::sort(apagar.begin(), apagar.end(), [](const Trecho& a, const Trecho& b) { return a.inicio < b.inicio; });
    std::stable_sort(insercoes.begin(), insercoes.end(), [](const Insercao& a, const Insercao& b) {
        return a.pos != b.pos ? a.pos < b.pos : a.ordem < b.ordem;
    });
    QString r;
    qsizetype extra = 0;
    for (const Insercao& i : insercoes)
        extra += i.texto.size();
    r.reserve(texto.size() + extra);
    qsizetype pos = 0;
    size_t ia = 0, ii = 0;
    while (pos < texto.size() || ii < insercoes.size()) {
        // Insertions go out before deletions are looked at, so new text placed where a deleted
        // span begins is written ahead of the jump.
        while (ii < insercoes.size() && insercoes[ii].pos <= pos)
            r += insercoes[ii++].texto;
        // Spans that end at or before the current position are already dealt with, among them
        // those nested in one just skipped. Without this step a nested span would move the
        // position backwards.
        while (ia < apagar.size() && apagar[ia].fim <= pos)
            ++ia;
        if (ia < apagar.size() && apagar[ia].inicio <= pos) {
            pos = apagar[ia].fim; // nested spans fall inside the outer one
            continue;
        }
        qsizetype ate = texto.size();
        if (ia < apagar.size())
            ate = std::min(ate, apagar[ia].inicio);
        if (ii < insercoes.size())
            ate = std::min(ate, insercoes[ii].pos);
        // Reached with the text used up while some insertion lies past its end; the loop after
        // this one writes what is left.
        if (ate <= pos) {
            if (pos >= texto.size())
                break;
            ate = pos + 1;
        }
        r += QStringView(texto).mid(pos, ate - pos);
        pos = ate;
    }
    while (ii < insercoes.size())
        r += insercoes[ii++].texto;
    return r;
}

// The byte order mark is already cut from the bytes before decoding, so this only removes one that
// still leads the decoded text. A U+FEFF further on is kept.
QString semBom(QString s)
{
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

bool finitos(const std::vector<Anel>& aneis)
{
    for (const Anel& a : aneis)
        for (const QPointF& p : a)
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                return false;
    return true;
}

// Covers the rings and every part of every line, including lines that the writer later leaves out.
// Empty lists count as finite.
bool finito(const Talhao& t)
{
    if (!finitos(t.exteriores) || !finitos(t.interiores))
        return false;
    for (const Linha& l : t.linhas)
        if (!finitos(l.partes))
            return false;
    return true;
}

// Checks well-formedness only, reading to the end or to the first error. An empty result means no
// problem was found.
QString verificarXml(const QString& texto)
{
    QXmlStreamReader x(texto);
    while (!x.atEnd())
        x.readNext();
    return x.hasError() ? QStringLiteral("%1 (linha %2)").arg(x.errorString()).arg(x.lineNumber()) : QString();
}

} // namespace

// The encoding comes from the byte order mark, else from the XML declaration, else UTF-8 is
// assumed. *texto is set only on success and must not be null; erro may be.
bool decodificarMasterData(const QByteArray& bytes, QString* texto, QString* erro)
{
    const auto falhar = [erro](const QString& m) {
        if (erro)
            *erro = m;
        return false;
    };
    QStringConverter::Encoding cod = QStringConverter::Utf8;
    QByteArray corpo = bytes;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        corpo = bytes.mid(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // A byte order mark takes precedence: the declaration is then not consulted for decoding,
        // only rewritten at the end.
        cod = bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        corpo = bytes.mid(2);
    } else {
        static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
        // Latin-1 gives a character to every byte, so the declaration can be searched for before
        // the real encoding is known. Only the first 200 bytes are looked at.
        const QRegularExpressionMatch m = decl.match(QString::fromLatin1(bytes.left(200)));
        if (m.hasMatch()) {
            const QString nome = m.captured(1).toLower();
            // ASCII is a subset of UTF-8 and is decoded as such. Any encoding name outside these
            // two groups is refused.
            if (nome == QLatin1String("iso-8859-1") || nome == QLatin1String("latin1") || nome == QLatin1String("latin-1"))
                cod = QStringConverter::Latin1;
            else if (nome == QLatin1String("us-ascii") || nome == QLatin1String("ascii") || nome == QLatin1String("utf-8")
                     || nome == QLatin1String("utf8"))
                cod = QStringConverter::Utf8;
            else
                return falhar(QStringLiteral("O MasterData.xml do pendrive está na codificação %1, que o Korvendo não "
                                             "regrava sem perda; nada foi gravado.")
                                  .arg(m.captured(1)));
        }
    }
    QStringDecoder dec(cod);
    QString s = dec.decode(corpo);
    // Invalid bytes would otherwise come out as replacement characters and be written back to the
    // drive, losing the original content.
    if (dec.hasError())
        return falhar(QStringLiteral("O MasterData.xml do pendrive tem bytes inválidos na sua codificação; nada foi gravado."));
    s = semBom(s);
    // The text goes back as UTF-8: its declaration must say so.
    static const QRegularExpression declTexto(QStringLiteral("^(\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"'])([A-Za-z0-9._-]+)([\"'])"));
    const QRegularExpressionMatch m = declTexto.match(s);
    // Only the encoding name is replaced; its quotes and the rest of the declaration stay. Text
    // without one is left alone, since XML without a declared encoding is read as UTF-8.
    if (m.hasMatch())
        s.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("utf-8"));
    *texto = s;
    return true;
}

// Deletes the listed elements and inserts the new ones by position, so the rest of the text keeps
// its characters, spacing and order instead of being serialised again. An empty result means
// failure, with the reason in *erro when erro is given.
QString emendarMasterData(const QString& existente, const Emenda& e, QString* erro)
{
    QString texto = existente;
    Indice ix = indexar(texto);
    if (ix.erro.isEmpty() && ix.setupVazio.fim > 0) {
        // <Setup/> opened up so that there is an inside to insert into.
        const QString tag = texto.mid(ix.setupVazio.inicio, ix.setupVazio.fim - ix.setupVazio.inicio);
        QString aberto = tag;
        // Cuts the "/>" and the spaces before it, so "<Setup />" becomes "<Setup></Setup>" and any
        // attributes stay. The text has then changed length, hence the second indexar, which also
        // finds the end tag that was missing.
        aberto.chop(2);
        while (aberto.endsWith(QLatin1Char(' ')))
            aberto.chop(1);
        texto.replace(ix.setupVazio.inicio, tag.size(), aberto + QStringLiteral("></Setup>"));
        ix = indexar(texto);
    }
    if (!ix.erro.isEmpty() || !ix.temSetup || ix.fimDoSetup < 0) {
        if (erro)
            *erro = !ix.erro.isEmpty() ? ix.erro : kSemSetup;
        return {};
    }

    std::vector<Trecho> apagar;
    // An identifier absent from the text is ignored. The element name is part of the key, so
    // another kind of element with the same identifier is not deleted.
    const auto marcar = [&](const QString& nome, const QString& guid) {
        const auto it = ix.elementos.constFind(chave(nome, guid));
        if (it != ix.elementos.cend())
            apagar.insert(apagar.end(), it->begin(), it->end());
    };
    for (const QString& g : e.limitesApagar)
        marcar(QStringLiteral("OperationalBoundary"), g);
    for (const QString& g : e.linhasApagar) {
        // A line may have been stored as one kind and now be written as the other. Deleting it
        // under both names avoids leaving two tracks with the same identifier.
        marcar(QStringLiteral("ABLine"), g);
        marcar(QStringLiteral("AdaptiveCurve"), g);
    }

    std::vector<Insercao> ins;
    // Each kind goes after the last of its own, else where the kind before it goes, and clients
    // fall back to just inside Setup. In an empty Setup all three share one position, and ordem 0,
    // 1, 2 puts clients, farms and fields in that order.
    const qsizetype pCliente = ix.fimCliente >= 0 ? ix.fimCliente : ix.depoisDoSetup;
    const qsizetype pFazenda = ix.fimFazenda >= 0 ? ix.fimFazenda : pCliente;
    const qsizetype pTalhao = ix.fimTalhao >= 0 ? ix.fimTalhao : pFazenda;
    ins.push_back({pCliente, 0, e.clientes});
    ins.push_back({pFazenda, 1, e.fazendas});
    ins.push_back({pTalhao, 2, e.talhoes});
    const qsizetype antesDaFonte = ix.primeiraFonte >= 0 ? ix.primeiraFonte : ix.fimDoSetup;
    if (!e.trilhas.isEmpty()) {
        // Before the first boundary that stays, as when the deletions were done first.
        const qsizetype limite = primeiroQueFica(ix.limites, apagar);
        // With an existing Tracks the new lines join it at its end; otherwise they need a Guidance
        // and Tracks wrapper of their own.
        if (ix.fimDeTracks >= 0)
            ins.push_back({ix.fimDeTracks, 3, e.trilhas});
        else
            ins.push_back({limite >= 0 ? limite : antesDaFonte, 3,
                           QStringLiteral("<Guidance><Tracks>") + e.trilhas + QStringLiteral("</Tracks></Guidance>")});
    }
    // When tracks land at this same position, ordem 4 keeps the boundaries after them.
    ins.push_back({antesDaFonte, 4, e.limites});
    return reconstruir(texto, std::move(apagar), std::move(ins));
}

// Works on a copy of the fields: fills in missing identifiers, collects the XML fragments in an
// Emenda and the GeoJSON in espaciais, then builds a new document or splices into the existing
// one. Any failure returns an empty Arquivos and leaves *escritos untouched. Both escritos and
// erro may be null.
Arquivos escreverGen4(const std::vector<Talhao>& talhoes, const QByteArray& existente, std::vector<Talhao>* escritos,
                      QString* erro)
{
    const auto falhar = [erro](const QString& m) {
        if (erro)
            *erro = m;
        return Arquivos();
    };
    // JSON has no such numbers: the reader would take them as 0.
    QStringList naoFinitos;
    // Goes through all the fields before failing, so the message names every affected one at once.
    for (const Talhao& t : talhoes)
        if (!finito(t))
            naoFinitos << QStringLiteral("\"%1\"").arg(t.nome);
    if (!naoFinitos.isEmpty())
        return falhar(QStringLiteral("Vértice que não é um número finito (NaN ou infinito) no(s) talhão(ões) %1; "
                                     "nada foi gravado.")
                          .arg(naoFinitos.join(QStringLiteral(", "))));
    std::vector<Talhao> ts = talhoes;
    QHash<QString, QString> clientePorNome, fazendaPorChave;
    for (Talhao& t : ts) {
        if (t.clienteId.isEmpty()) {
            // Fields without a client identifier but with the same client name share one new
            // identifier. The reference points into the hash, so assigning g also stores it for
            // the next field.
            QString& g = clientePorNome[t.cliente];
            if (g.isEmpty())
                g = novoGuid();
            t.clienteId = g;
        }
        if (t.fazendaId.isEmpty()) {
            // The client identifier is part of the key, so farms of the same name under different
            // clients stay separate.
            QString& g = fazendaPorChave[t.clienteId + QLatin1Char('|') + t.fazenda];
            if (g.isEmpty())
                g = novoGuid();
            t.fazendaId = g;
        }
        if (t.id.isEmpty())
            t.id = novoGuid();
        // A line's identifier becomes part of a file name and is written unescaped into the XML,
        // so one that soHexEHifen does not accept is replaced.
        for (Linha& l : t.linhas)
            if (!soHexEHifen(l.id))
                l.id = novoGuid();
    }

    QString texto;
    bool novo = true;
    Indice ix;
    if (!existente.isEmpty()) {
        QString m;
        if (!decodificarMasterData(existente, &texto, &m))
            return falhar(m);
        // A file holding only white space is treated like an absent one and gets a whole new
        // document.
        novo = texto.trimmed().isEmpty();
        if (!novo) {
            ix = indexar(texto);
            if (!ix.erro.isEmpty())
                return falhar(ix.erro);
            if (!ix.temSetup)
                return falhar(kSemSetup);
        }
    }
    const auto existe = [&](const QString& g) { return !novo && ix.guids.contains(g); };

    // Read once, so every record written in this run carries the same instant.
    const QDateTime agora = QDateTime::currentDateTime();
    const QString quando = carimbo(agora);
    Emenda e;
    QString ab, curvas;
    Arquivos espaciais;
    QSet<QString> listados;
    for (Talhao& t : ts) {
        // A client is written once even when several fields share it, and not at all when its
        // identifier is already in the file. An existing record is therefore not renamed; farms
        // and fields follow the same rule.
        if (!listados.contains(t.clienteId) && !existe(t.clienteId))
            e.clientes += preencher(QStringLiteral("<Client Archived=\"false\" StringGuid=\"%1\" Name=\"%2\" />"),
                                    {t.clienteId, esc(t.cliente)});
        listados.insert(t.clienteId);
        if (!listados.contains(t.fazendaId) && !existe(t.fazendaId))
            e.fazendas += preencher(QStringLiteral("<Farm LastModifiedDate=\"%1\" Archived=\"false\" StringGuid=\"%2\" "
                                                   "Name=\"%3\" Client=\"%4\" />"),
                                    {quando, t.fazendaId, esc(t.fazenda), t.clienteId});
        listados.insert(t.fazendaId);
        if (!existe(t.id))
            e.talhoes += preencher(QStringLiteral("<Field LastModifiedDate=\"%1\" Archived=\"false\" StringGuid=\"%2\" "
                                                  "Name=\"%3\"><Farm>%4</Farm></Field>"),
                                   {quando, t.id, esc(t.nome), t.fazendaId});
        // A field without exterior rings adds nothing to limitesApagar, so a boundary it already
        // has in the file stays.
        if (!t.exteriores.empty()) {
            const QStringList anteriores = t.limiteIds;
            // The first earlier identifier is reused when soHexEHifen accepts it, so the boundary
            // is replaced under the same identity. t.limiteIds then holds just this one, which the
            // caller gets back through escritos.
            const QString g = !anteriores.isEmpty() && soHexEHifen(anteriores.front()) ? anteriores.front() : novoGuid();
            t.limiteIds = QStringList{g};
            const QString arquivo = QStringLiteral("Boundary%1.gjson").arg(g);
            espaciais.emplace_back(QStringLiteral("SpatialFiles/") + arquivo, limiteGeoJson(t));
            e.limites += preencher(
                QStringLiteral("<OperationalBoundary LastModifiedDate=\"%1\" Archived=\"false\" StringGuid=\"%2\" "
                               "TaggedEntity=\"%3\" Name=\"%4\">%5<Geometry><FilenameWithExtension>%6</FilenameWithExtension>"
                               "<Path>./SpatialFiles/</Path></Geometry><VersionDelimiter xmlns=\"%7\">Version 2.19"
                               "</VersionDelimiter><VersionsEnd xmlns=\"%7\">End</VersionsEnd></OperationalBoundary>"),
                {quando, g, t.id, esc(t.limites.isEmpty() ? QStringLiteral("LIMITE EXTERNO") : t.limites.front()), kSinal,
                 arquivo, kNsSetupCore});
            // This includes the reused identifier: its old element is deleted while the new one is
            // inserted, so the two do not end up side by side.
            e.limitesApagar << anteriores;
        }
        for (const Linha& l : t.linhas) {
            // Skipped before its identifier is listed for deletion, so a line too short to write
            // does not erase the one already in the file.
            if (l.partes.empty() || l.partes.front().size() < 2)
                continue;
            e.linhasApagar << l.id;
            const Anel& p = l.partes.front();
            if (l.ab) {
                // Only the ends of the first part define the AB line; vertices in between are not
                // written. In these points y is the latitude and x the longitude.
                const QPointF a = p.front(), b = p.back();
                ab += preencher(QStringLiteral("<ABLine LastModifiedDate=\"%1\" Archived=\"false\" StringGuid=\"%2\" Name=\"%3\" "
                                               "TaggedEntity=\"%4\">%11%5<APoint Latitude=\"%6\" Longitude=\"%7\" />"
                                               "<BPoint Latitude=\"%8\" Longitude=\"%9\" /><SaveMethod "
                                               "Representation=\"dtABLineSaveMethod\" Value=\"dtiABLineMethodBPoint\" />"
                                               "<Heading Representation=\"vrABLineHeading\" Value=\"%10\" "
                                               "SourceUnit=\"arcdeg\" /></ABLine>"),
                                {quando, l.id, esc(l.nome), t.id, kProjecao, n17(a.y()), n17(a.x()), n17(b.y()), n17(b.x()),
                                 n17(rumoAB(a, b)), kSinal});
                continue;
            }
            const QString arquivo = QStringLiteral("AdaptiveCurve%1.gjson").arg(l.id);
            // All parts of a curve go to its GeoJSON file, while the reference point in the XML is
            // the first vertex of the first part.
            espaciais.emplace_back(QStringLiteral("SpatialFiles/") + arquivo, curvaGeoJson(l));
            curvas += preencher(QStringLiteral("<AdaptiveCurve Archived=\"false\" StringGuid=\"%1\" Name=\"%2\" TaggedEntity=\"%3\">"
                                               "%8<Geometry><FilenameWithExtension>%4</FilenameWithExtension>"
                                               "<Path>./SpatialFiles/</Path></Geometry>%5<ReferenceLatitude "
                                               "Representation=\"vrLatitude\" Value=\"%6\" SourceUnit=\"arcdeg\" />"
                                               "<ReferenceLongitude Representation=\"vrLongitude\" Value=\"%7\" "
                                               "SourceUnit=\"arcdeg\" /></AdaptiveCurve>"),
                                {l.id, esc(l.nome), t.id, arquivo, kProjecao, n17(p.front().y()), n17(p.front().x()), kSinal});
        }
    }
    e.trilhas = ab + curvas;

    QString xml;
    if (novo) {
        // Sections follow the same order as the ordem values of the splice. The final arg applies
        // only to the last literal, so a "%1" in a name inserted earlier is not touched.
        xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><SetupFile xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns=\"")
              + kNsSetup
              + QStringLiteral("\"><SourceApp minor=\"0\" major=\"0\" build=\"0\" revision=\"0\" nameSourceApp=\"\" "
                               "SourceAppClientId=\"\" /><FileSchemaVersion nonProductionCode=\"0\"><FileSchemaContentVersion "
                               "major=\"2\" minor=\"19\" /><UnitOfMeasureVersion major=\"1\" minor=\"8\" />"
                               "<RepresentationSystemVersion major=\"3\" minor=\"13\" /></FileSchemaVersion><Setup>")
              + e.clientes + e.fazendas + e.talhoes
              + (e.trilhas.isEmpty() ? QString() : QStringLiteral("<Guidance><Tracks>") + e.trilhas + QStringLiteral("</Tracks></Guidance>"))
              + e.limites
              + QStringLiteral("<SourceInformation><DisplayName /><Version /><SourceApplication /></SourceInformation>"
                               "<CreatedDateTime>%1</CreatedDateTime></Setup></SetupFile>")
                    .arg(carimbo(agora.toUTC()));
    } else {
        QString m;
        // The fragments go in by position; an empty string is the only sign of failure here, and m
        // then holds the reason.
        xml = emendarMasterData(texto, e, &m);
        if (xml.isEmpty())
            return falhar(m);
    }

    // The result is parsed and read again before anyone writes it.
    const QString problema = verificarXml(xml);
    Arquivos r{{QStringLiteral("MasterData.xml"), xml.toUtf8()}};
    r.insert(r.end(), espaciais.begin(), espaciais.end());
    // ler is asked only when the XML is well formed and there is at least one field. It gets the
    // spatial files along with the XML, so the set is read as a whole.
    const QString releitura = problema.isEmpty() && !ts.empty() ? ler(r).erro : QString();
    if (!problema.isEmpty() || !releitura.isEmpty())
        return falhar(QStringLiteral("O MasterData.xml montado não ficou legível (%1); nada foi gravado.")
                          .arg(problema.isEmpty() ? releitura : problema));
    // Handed over only after the checks have passed, with the identifiers assigned above.
    if (escritos)
        *escritos = std::move(ts);
    return r;
}

} // namespace JohnDeereGen4
