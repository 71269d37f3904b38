#pragma once
// A fast pull reader of UTF-8 XML for large setup files, for the subset that such files use: an XML
// declaration (UTF-8 only), elements, attributes, text with the predefined and character references,
// comments and processing instructions, default namespaces and declared prefixes. Anything else (a
// DOCTYPE, CDATA, another encoding) and anything malformed stops it with `Fora`: the caller then reads
// the document with Qt's stream reader, which gives the same tokens on the subset and the exact error
// elsewhere.

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QXmlStreamReader>

#include <utility>
#include <vector>

namespace XmlRapido {

class Leitor {
public:
    enum Token { Inicio, Fim, Acabou, Fora };

    explicit Leitor(const QByteArray& bytes);

    // The next start or end of an element, the end of a well-formed document, or `Fora`.
    Token proximo();
    // The local name of the element just started or ended (ASCII).
    QLatin1String nome() const { return QLatin1String(m_nome.first, m_nome.second); }
    // An attribute of the element just started, decoded and normalised as XML says; empty when absent.
    bool temAtributo(QLatin1String nome) const;
    QString atributo(QLatin1String nome) const;
    // The text of the element just started, through its end (which it consumes); `false` (and the
    // reader `Fora`) when the element holds child elements.
    bool textoDoElemento(QString* texto);
    // Reads through the end of the element just started.
    void pularElemento();
    bool fora() const { return m_fora; }

private:
    using Trecho = std::pair<const char*, int>;
    struct Atributo {
        Trecho nome, valor;
    };

    Token sair();
    bool declaracao();
    bool pularComentario();
    bool espaco() const;
    bool lerNome(Trecho* nome);
    bool valorEntreAspas(const char** fim);
    bool referencia(const char*& p, const char* fim) const;
    bool textoValido(const char* p, const char* fim) const;
    bool abrirElemento();
    bool fecharElemento();
    bool prefixoDeclarado(const Trecho& prefixo) const;
    const Atributo* atributoDe(QLatin1String nome) const;

    const char* m_p = nullptr;
    const char* m_fim = nullptr;
    bool m_fora = false;
    bool m_raizLida = false;
    bool m_fimPendente = false;
    Trecho m_nome{nullptr, 0};
    std::vector<Trecho> m_pilha;                  // qualified names of the open elements
    std::vector<std::pair<Trecho, int>> m_prefixos; // declared prefixes and the depth that declared them
    std::vector<Atributo> m_atributos;
};

// Qt's stream reader behind the same calls, for the documents the fast reader leaves.
class LeitorQt {
public:
    explicit LeitorQt(const QByteArray& bytes) : x(bytes) {}
    Leitor::Token proximo()
    {
        while (!x.atEnd()) {
            const QXmlStreamReader::TokenType tk = x.readNext();
            if (tk == QXmlStreamReader::StartElement) {
                at = x.attributes();
                return Leitor::Inicio;
            }
            if (tk == QXmlStreamReader::EndElement)
                return Leitor::Fim;
        }
        return x.hasError() ? Leitor::Fora : Leitor::Acabou;
    }
    QStringView nome() const { return x.name(); }
    bool temAtributo(QLatin1String n) const { return at.hasAttribute(n); }
    QString atributo(QLatin1String n) const { return at.value(n).toString(); }
    bool textoDoElemento(QString* t)
    {
        *t = x.readElementText(QXmlStreamReader::SkipChildElements);
        return !x.hasError();
    }
    void pularElemento() { x.skipCurrentElement(); }

    QXmlStreamReader x;
    QXmlStreamAttributes at;
};

} // namespace XmlRapido
