/*
 * Reads XML in place: the constructor checks the encoding of the whole buffer and the declaration,
 * then proximo moves m_p forward and reports element starts and ends. Names and attribute values
 * are pointers into the caller's bytes, which must therefore outlive the reader unchanged. Text
 * and references are checked as they are passed, but decoded only when atributo or textoDoElemento
 * asks for them. m_pilha holds the open elements, and its size is the depth by which m_prefixos
 * drops namespace prefixes. A failure while reading sets m_fora, which is not cleared again.
 */
#include "formats/XmlRapido.h"

#include <cstring>
#include <string_view>

namespace XmlRapido {

namespace {

inline bool ehEspaco(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

inline bool inicioDeNome(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

inline bool letraDeNome(char c)
{
    return inicioDeNome(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool caractereXml(quint32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Checks the remaining length before the bytes, so utf8Valido can read p[1] and p[2] after it
// succeeds without passing the end.
inline bool continuacao(const unsigned char* p, const unsigned char* fim, int n)
{
    if (fim - p < n)
        return false;
    for (int i = 0; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return false;
    return true;
}

// UTF-8 that holds only characters XML allows (no surrogates, no U+FFFE or U+FFFF, no controls but tab
// and line ends).
bool utf8Valido(const char* inicio, const char* fim)
{
    const auto* p = reinterpret_cast<const unsigned char*>(inicio);
    const auto* f = reinterpret_cast<const unsigned char*>(fim);
    // kUm * 0x20 puts 0x20 in each byte. Subtracting it sets the high bit of a byte below 0x20
    // (0x1F gives 0xFF), and w itself shows bytes from 0x80 up. A borrow can mark a neighbouring
    // byte too, but only when a low byte was there already; the block then just takes the slower
    // path, where tabs and line ends are accepted.
    constexpr quint64 kUm = 0x0101010101010101ull, kAlto = 0x8080808080808080ull;
    while (p < f) {
        if (f - p >= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            // No byte at or above 0x80 and none below 0x20: plain text, taken eight at a time.
            if (((w | ((w - kUm * 0x20) & ~w)) & kAlto) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // Lead bytes 0xC0 and 0xC1 match no branch, because they could only encode ASCII in an
            // overlong form.
            if (!continuacao(p + 1, f, 1))
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (!continuacao(p + 1, f, 2))
                return false;
            const unsigned char c1 = p[1];
            // In order: overlong forms below U+0800, the surrogates from U+D800 to U+DFFF, and
            // U+FFFE and U+FFFF, which are EF BF BE and EF BF BF.
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xEF && c1 == 0xBF && p[2] >= 0xBE))
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (!continuacao(p + 1, f, 3))
                return false;
            const unsigned char c1 = p[1];
            // Refuses overlong forms below U+10000 and code points above U+10FFFF.
            if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

bool iguais(const std::pair<const char*, int>& a, const std::pair<const char*, int>& b)
{
    return a.second == b.second && std::memcmp(a.first, b.first, size_t(a.second)) == 0;
}

bool iguais(const std::pair<const char*, int>& a, QLatin1String b)
{
    return a.second == int(b.size()) && std::memcmp(a.first, b.data(), size_t(a.second)) == 0;
}

bool comeca(const char* p, const char* fim, const char* s)
{
    const size_t n = std::strlen(s);
    return size_t(fim - p) >= n && std::memcmp(p, s, n) == 0;
}

// Searches a range bounded by fim rather than by a terminating zero, so a match cannot reach into
// the bytes after it.
const char* achar(const char* p, const char* fim, const char* s)
{
    const std::string_view v(p, size_t(fim - p));
    const size_t i = v.find(s);
    return i == std::string_view::npos ? nullptr : p + i;
}

// The code point of a reference starting after its "&", and the position after its ";"; 0 when it is not
// a predefined or character reference.
quint32 codigoDaReferencia(const char*& p, const char* fim)
{
    // The names include the semicolon, so "&lt" without one is not recognised. On failure p may
    // already have moved, and callers must not go on from it.
    static const std::pair<const char*, char> kPredefinidas[] = {
        {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& [texto, c] : kPredefinidas)
        if (comeca(p, fim, texto)) {
            p += std::strlen(texto);
            return quint32(uchar(c));
        }
    if (p == fim || *p != '#')
        return 0;
    ++p;
    const bool hexa = p < fim && *p == 'x';
    if (hexa)
        ++p;
    quint64 v = 0;
    int digitos = 0;
    for (; p < fim && *p != ';'; ++p, ++digitos) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hexa && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hexa && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return 0;
        v = v * (hexa ? 16 : 10) + quint64(d);
        // Testing after each digit keeps v far from overflow however long the reference is, while
        // leading zeros still pass. For "#x41;" v goes 4, then 4 * 16 + 5 - 4 = 65, the letter A.
        if (v > 0x10FFFF)
            return 0;
    }
    // Refuses a missing semicolon, "&#;" and code points XML does not allow. Zero is among these,
    // which is what frees 0 to mean failure.
    if (p == fim || digitos == 0 || !caractereXml(quint32(v)))
        return 0;
    ++p;
    return quint32(v);
}

// Encodes without checking the range; codigoDaReferencia has already limited it. U+00E9 becomes
// 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void anexarUtf8(QByteArray& b, quint32 c)
{
    if (c < 0x80) {
        b += char(c);
    } else if (c < 0x800) {
        b += char(0xC0 | (c >> 6));
        b += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        b += char(0xE0 | (c >> 12));
        b += char(0x80 | ((c >> 6) & 0x3F));
        b += char(0x80 | (c & 0x3F));
    } else {
        b += char(0xF0 | (c >> 18));
        b += char(0x80 | ((c >> 12) & 0x3F));
        b += char(0x80 | ((c >> 6) & 0x3F));
        b += char(0x80 | (c & 0x3F));
    }
}

// Text or an attribute value with its references resolved and its line ends normalised (an attribute's
// white space, too, becomes a blank). The references were checked when the text was read.
QByteArray decodificar(const char* p, const char* fim, bool atributo, QByteArray b = {})
{
    // A reference is longer than the UTF-8 it stands for, so the source length is enough room. The
    // buffer comes in by value so that textoDoElemento can move it through several calls and
    // append to it.
    b.reserve(b.size() + (fim - p));
    while (p < fim) {
        const char c = *p++;
        if (c == '&') {
            // The resolved character bypasses the line end handling below, so a CR written as
            // "&#13;" stays a CR.
            anexarUtf8(b, codigoDaReferencia(p, fim));
        } else if (c == '\r') {
            // CR LF counts as one line end: "a\r\nb" gives one LF in text and one blank in an
            // attribute.
            b += atributo ? ' ' : '\n';
            if (p < fim && *p == '\n')
                ++p;
        } else if (atributo && (c == '\n' || c == '\t')) {
            b += ' ';
        } else {
            b += c;
        }
    }
    return b;
}

// Converts straight from the source when nothing needs decoding, which saves the intermediate
// buffer.
QString texto(const char* p, const char* fim, bool atributo)
{
    for (const char* q = p; q < fim; ++q)
        if (*q == '&' || *q == '\r' || (atributo && (*q == '\n' || *q == '\t')))
            return QString::fromUtf8(decodificar(p, fim, atributo));
    return QString::fromUtf8(p, fim - p);
}

} // namespace

// Keeps pointers into bytes, not a copy. The order matters: the byte order mark is skipped first,
// since the declaration must come right after it, and declaracao runs only on bytes that passed
// the UTF-8 check. A failure shows at the first call of proximo.
Leitor::Leitor(const QByteArray& bytes)
    : m_p(bytes.constData()), m_fim(bytes.constData() + bytes.size())
{
    if (comeca(m_p, m_fim, "\xEF\xBB\xBF"))
        m_p += 3;
    m_fora = !utf8Valido(m_p, m_fim) || !declaracao();
}

// Makes the failure permanent: proximo tests m_fora before anything else.
Leitor::Token Leitor::sair()
{
    m_fora = true;
    return Fora;
}

bool Leitor::espaco() const
{
    return m_p < m_fim && ehEspaco(*m_p);
}

// Takes ASCII names only, colon included, so the result is the qualified name. A name with other
// letters ends as Fora.
bool Leitor::lerNome(Trecho* nome)
{
    const char* inicio = m_p;
    if (m_p == m_fim || !inicioDeNome(*m_p))
        return false;
    while (m_p < m_fim && letraDeNome(*m_p))
        ++m_p;
    *nome = {inicio, int(m_p - inicio)};
    return true;
}

// After an attribute's name: `= "value"` or `= 'value'`, blanks allowed around "="; leaves m_p at the
// value's first character and *fim at its closing quote.
bool Leitor::valorEntreAspas(const char** fim)
{
    while (espaco())
        ++m_p;
    if (m_p == m_fim || *m_p != '=')
        return false;
    ++m_p;
    while (espaco())
        ++m_p;
    if (m_p == m_fim || (*m_p != '"' && *m_p != '\''))
        return false;
    // The value ends at the same kind of quote that opened it, so "it's" may hold an apostrophe.
    // The search runs to the end of the document; abrirElemento refuses a value that crossed a
    // "<".
    const char aspa = *m_p++;
    *fim = static_cast<const char*>(std::memchr(m_p, aspa, size_t(m_fim - m_p)));
    return *fim != nullptr;
}

// The XML declaration, when there is one: version 1.0, UTF-8 or no encoding, and the standalone flag.
bool Leitor::declaracao()
{
    // "<?xml-stylesheet" begins the same way but is an ordinary processing instruction. It is left
    // unread for proximo, as is a document without a declaration.
    if (!comeca(m_p, m_fim, "<?xml") || (m_fim - m_p > 5 && !ehEspaco(m_p[5]) && m_p[5] != '?'))
        return true;
    m_p += 5;
    const auto pseudoAtributo = [this](const char* nome, std::string_view* valor) {
        // The position is restored when the name is not there, so an optional item can be tried
        // and the next one read from the same place. At least one blank must come before each.
        const char* volta = m_p;
        while (espaco())
            ++m_p;
        if (m_p == volta || !comeca(m_p, m_fim, nome)) {
            m_p = volta;
            return false;
        }
        m_p += std::strlen(nome);
        const char* fim = nullptr;
        if (!valorEntreAspas(&fim))
            return false;
        *valor = std::string_view(m_p, size_t(fim - m_p));
        m_p = fim + 1;
        return true;
    };
    std::string_view v;
    if (!pseudoAtributo("version", &v) || v != "1.0")
        return false;
    if (pseudoAtributo("encoding", &v) && QLatin1String(v.data(), qsizetype(v.size())).compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0)
        return false;
    if (pseudoAtributo("standalone", &v) && v != "yes" && v != "no")
        return false;
    while (espaco())
        ++m_p;
    if (!comeca(m_p, m_fim, "?>"))
        return false;
    m_p += 2;
    return true;
}

// After its "&": a predefined or character reference.
bool Leitor::referencia(const char*& p, const char* fim) const
{
    return codigoDaReferencia(p, fim) != 0;
}

// Used for element text and for attribute values alike, so "]]>" in either ends as Fora.
// decodificar relies on this check and does not test its references again.
bool Leitor::textoValido(const char* p, const char* fim) const
{
    if (achar(p, fim, "]]>"))
        return false;
    while ((p = static_cast<const char*>(std::memchr(p, '&', size_t(fim - p))))) {
        ++p;
        if (!referencia(p, fim))
            return false;
    }
    return true;
}

bool Leitor::prefixoDeclarado(const Trecho& prefixo) const
{
    // No depth test is needed: prefixes are removed when their element ends, so those still listed
    // are in scope.
    for (const auto& [p, nivel] : m_prefixos)
        if (iguais(p, prefixo))
            return true;
    return false;
}

// A start tag, its "<" read: the name, the attributes, the namespaces it declares.
bool Leitor::abrirElemento()
{
    // A document has one root; a second one is refused.
    if (m_raizLida && m_pilha.empty())
        return false;
    Trecho qnome;
    if (!lerNome(&qnome))
        return false;
    m_atributos.clear();
    for (;;) {
        // Remembers where the blanks began, so that attributes with none between them, as in
        // a="1"b="2", are refused.
        const char* antes = m_p;
        while (espaco())
            ++m_p;
        if (m_p == m_fim)
            return false;
        if (*m_p == '>' || *m_p == '/')
            break;
        Atributo a;
        if (m_p == antes || !lerNome(&a.nome))
            return false;
        const char* fim = nullptr;
        if (!valorEntreAspas(&fim) || std::memchr(m_p, '<', size_t(fim - m_p)) || !textoValido(m_p, fim))
            return false;
        // The value is stored raw, with its references unresolved, until atributo decodes it.
        a.valor = {m_p, int(fim - m_p)};
        m_p = fim + 1;
        for (const Atributo& b : m_atributos)
            if (iguais(a.nome, b.nome))
                return false;
        m_atributos.push_back(a);
    }
    if (*m_p == '/') {
        if (m_fim - m_p < 2 || m_p[1] != '>')
            return false;
        // An empty element such as <a/> is reported as Inicio now and as Fim by the next call, so
        // callers see the same pair as for <a></a>.
        m_fimPendente = true;
        m_p += 2;
    } else {
        ++m_p;
    }
    // The element is not on the stack yet, hence the 1: the root's prefixes get depth 1. They must
    // be registered before the element's own name is checked, because <a:b xmlns:a="u"> uses the
    // prefix it declares.
    const int nivel = int(m_pilha.size()) + 1;
    for (const Atributo& a : m_atributos) {
        const std::string_view n(a.nome.first, size_t(a.nome.second));
        if (n == "xmlns")
            continue;
        const size_t doisPontos = n.find(':');
        if (doisPontos == std::string_view::npos)
            continue;
        const std::string_view prefixo = n.substr(0, doisPontos), local = n.substr(doisPontos + 1);
        if (local.empty() || local.find(':') != std::string_view::npos)
            return false;
        if (prefixo == "xmlns") {
            if (local == "xml" || local == "xmlns" || a.valor.second == 0)
                return false;
            m_prefixos.push_back({{a.nome.first + doisPontos + 1, int(local.size())}, nivel});
        } else if (prefixo != "xml") {
            return false; // attributes in other namespaces are left to Qt's reader
        }
    }
    m_nome = qnome;
    const std::string_view n(qnome.first, size_t(qnome.second));
    const size_t doisPontos = n.find(':');
    if (doisPontos != std::string_view::npos) {
        const Trecho prefixo{qnome.first, int(doisPontos)};
        // Refuses ":b", "a:", "a:b:c" and undeclared prefixes.
        if (doisPontos == 0 || doisPontos + 1 == n.size() || n.find(':', doisPontos + 1) != std::string_view::npos
            || !prefixoDeclarado(prefixo) || iguais(prefixo, QLatin1String("xmlns")))
            return false;
        m_nome = {qnome.first + doisPontos + 1, int(n.size() - doisPontos - 1)};
    }
    // The stack keeps the name with its prefix, so <a:b> cannot be closed by </c:b>, though nome
    // gives "b" for it.
    m_pilha.push_back(qnome);
    return true;
}

// An end tag, its "</" read.
bool Leitor::fecharElemento()
{
    Trecho qnome;
    if (m_pilha.empty() || !lerNome(&qnome))
        return false;
    while (espaco())
        ++m_p;
    if (m_p == m_fim || *m_p != '>' || !iguais(qnome, m_pilha.back()))
        return false;
    ++m_p;
    // The depth is taken before the pop, so it equals the one abrirElemento recorded. Prefixes
    // were added in order of depth, which puts this element's at the back.
    const int nivel = int(m_pilha.size());
    while (!m_prefixos.empty() && m_prefixos.back().second == nivel)
        m_prefixos.pop_back();
    m_pilha.pop_back();
    const char* doisPontos = static_cast<const char*>(std::memchr(qnome.first, ':', size_t(qnome.second)));
    m_nome = doisPontos ? Trecho{doisPontos + 1, int(qnome.first + qnome.second - doisPontos - 1)} : qnome;
    if (m_pilha.empty())
        m_raizLida = true;
    return true;
}

// A comment or a processing instruction at the reader's position.
bool Leitor::pularComentario()
{
    if (comeca(m_p, m_fim, "<!--")) {
        // XML forbids "--" inside a comment, so the first one found must be the start of "-->".
        const char* fim = achar(m_p + 4, m_fim, "--");
        if (!fim || fim + 2 >= m_fim || fim[2] != '>')
            return false;
        m_p = fim + 3;
        return true;
    }
    m_p += 2;
    Trecho alvo;
    // The target "xml" in any case is refused, which also rules out a declaration anywhere but at
    // the start.
    if (!lerNome(&alvo) || std::memchr(alvo.first, ':', size_t(alvo.second))
        || QLatin1String(alvo.first, alvo.second).compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0
        || (!espaco() && !comeca(m_p, m_fim, "?>")))
        return false;
    const char* fim = achar(m_p, m_fim, "?>");
    if (!fim)
        return false;
    m_p = fim + 2;
    return true;
}

Leitor::Token Leitor::proximo()
{
    if (m_fora)
        return Fora;
    // Ends an empty element with the same clean-up as fecharElemento, whose work is not done for
    // it because there is no end tag to read.
    if (m_fimPendente) {
        m_fimPendente = false;
        const int nivel = int(m_pilha.size());
        while (!m_prefixos.empty() && m_prefixos.back().second == nivel)
            m_prefixos.pop_back();
        m_pilha.pop_back();
        if (m_pilha.empty())
            m_raizLida = true;
        return Fim; // m_nome is still the element's
    }
    while (m_p < m_fim) {
        if (*m_p != '<') {
            const char* lt = static_cast<const char*>(std::memchr(m_p, '<', size_t(m_fim - m_p)));
            const char* fim = lt ? lt : m_fim;
            // Outside the root only blanks may stand. Inside it, text is checked and passed over,
            // so a caller that wants it must call textoDoElemento right after Inicio.
            if (m_pilha.empty()) {
                for (const char* q = m_p; q < fim; ++q)
                    if (!ehEspaco(*q))
                        return sair();
            } else if (!textoValido(m_p, fim)) {
                return sair();
            }
            m_p = fim;
            continue;
        }
        // Comments must be tested before the "<!" branch below, which would otherwise refuse them.
        if (comeca(m_p, m_fim, "<!--") || comeca(m_p, m_fim, "<?")) {
            if (!pularComentario())
                return sair();
        } else if (comeca(m_p, m_fim, "</")) {
            m_p += 2;
            return fecharElemento() ? Fim : sair();
        } else if (comeca(m_p, m_fim, "<!")) {
            return sair(); // DOCTYPE, CDATA
        } else {
            ++m_p;
            return abrirElemento() ? Inicio : sair();
        }
    }
    // An empty document or one with elements still open ends as Fora, not as Acabou.
    return m_pilha.empty() && m_raizLida ? Acabou : sair();
}

// Compares the name as written, prefix included. The list lasts until the next start tag is read,
// so attributes must be fetched before then.
const Leitor::Atributo* Leitor::atributoDe(QLatin1String nome) const
{
    for (const Atributo& a : m_atributos)
        if (iguais(a.nome, nome))
            return &a;
    return nullptr;
}

bool Leitor::temAtributo(QLatin1String nome) const
{
    return atributoDe(nome) != nullptr;
}

// An absent attribute and an empty value both read as empty text; temAtributo tells them apart.
QString Leitor::atributo(QLatin1String nome) const
{
    const Atributo* a = atributoDe(nome);
    return a ? texto(a->valor.first, a->valor.first + a->valor.second, true) : QString();
}

// Must follow the Inicio of the element. Pieces split by comments are joined: "ab<!-- x -->cd"
// gives "abcd". The result is filled only once the end tag matches, and stays empty on failure.
bool Leitor::textoDoElemento(QString* resultado)
{
    resultado->clear();
    // For <a/> the text is empty, and this call consumes the pending end.
    if (m_fimPendente) {
        proximo();
        return true;
    }
    QByteArray b;
    while (!m_fora && m_p < m_fim) {
        if (*m_p != '<') {
            const char* lt = static_cast<const char*>(std::memchr(m_p, '<', size_t(m_fim - m_p)));
            const char* fim = lt ? lt : m_fim;
            if (!textoValido(m_p, fim)) {
                sair();
                return false;
            }
            b = decodificar(m_p, fim, false, std::move(b));
            m_p = fim;
            continue;
        }
        if (comeca(m_p, m_fim, "</")) {
            m_p += 2;
            if (!fecharElemento())
                break;
            *resultado = QString::fromUtf8(b);
            return true;
        }
        if ((!comeca(m_p, m_fim, "<!--") && !comeca(m_p, m_fim, "<?")) || !pularComentario())
            break; // a child element, CDATA: left to Qt's reader
    }
    sair();
    return false;
}

void Leitor::pularElemento()
{
    // The element just started is on the stack, even an empty one with its end pending. At depth 3
    // the target is 2, so the ends of nested elements do not stop the loop.
    const size_t alvo = m_pilha.size() - 1;
    while (m_pilha.size() > alvo) {
        const Token t = proximo();
        if (t == Fora || t == Acabou) {
            sair();
            return;
        }
    }
}

} // namespace XmlRapido
