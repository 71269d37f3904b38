// The fast XML reader against Qt's stream reader: the same tokens on the subset it reads, and a refusal
// (so that Qt's reader reads the document) on everything else, malformed documents above all.
#include "formats/XmlRapido.h"

#include "formats/XmlRapidoComparar.h"
#include "fuzz/Mutacoes.h"

#include <gtest/gtest.h>

#include <random>

using XmlRapido::Leitor;

namespace {

// Packs the accepted constructs into one document: BOM, declaration, comments, processing
// instructions, default and prefixed namespaces, references, CRLF, and empty elements in both
// forms. The literal is split after \xA7 because a hex escape takes every hex digit that follows,
// so the "a" of "alho" would join it.
const QByteArray kRico =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes'?>\r\n<!-- cabe\xC3\xA7""alho -->\n"
    "<?display versao=\"1\"?>\n<SetupFile xmlns=\"urn:x\" xmlns:jd=\"urn:jd\" xml:lang=\"pt\">\r\n"
    "  <jd:Field StringGuid=\"{a1}\" Name=\"Talh&#xE3;o &amp; &#227; &lt;1&gt; &quot;q&quot; &apos;\" Archived = 'false'>\n"
    "    <T>  f1\r\n&amp;<!-- nota --> x<?pi y?>&#10;</T>\n"
    "    <T/>\n"
    "    <Pula a=\"1\"><b><c/></b>texto</Pula>\n"
    "    <P Latitude=\"-23.5\" a=\"linha1\r\nlinha2\ttab&#9;&#10;\"/>\n"
    "  </jd:Field>\n"
    "  <Vazio></Vazio>\n"
    "</SetupFile>\n<!-- fim -->\n";

struct Caso {
    const char* nome;
    QByteArray xml;
};

} // namespace

TEST(XmlRapido, MesmosPassosQueOLeitorDoQt)
{
    const Caso casos[] = {
        {"rico", kRico},
        {"sem declaracao", "<R><T>a</T></R>"},
        {"so a raiz", "<R/>"},
        {"prefixo redeclarado", "<a:R xmlns:a=\"u\"><a:S xmlns:a=\"v\"><a:T>x</a:T></a:S></a:R>"},
    };
    for (const Caso& c : casos) {
        Leitor rapido(c.xml);
        XmlRapido::LeitorQt qt(c.xml);
        const QString r = XmlComparar::passos(rapido), q = XmlComparar::passos(qt);
        // A refusal has to fail here on its own, because in use it only means a fall back to Qt's
        // reader and would hide that the fast path was lost.
        EXPECT_FALSE(rapido.fora()) << c.nome;
        EXPECT_EQ(r, q) << c.nome;
        // Two readers that stop early at the same token would still give equal strings, so the
        // trace must also end in '$'.
        EXPECT_TRUE(r.endsWith(QLatin1Char('$'))) << c.nome << " " << r.toStdString();
    }
}

TEST(XmlRapido, ForaDoSubconjuntoOuMalFormadoFicaParaOQt)
{
    // Some cases sit right on a boundary: &#x110000; is one past the last code point 0x10FFFF, C0
    // AF is a two-byte form of '/' (0x2F), and ED A0 80 would decode to the surrogate U+D800.
    const Caso casos[] = {
        // Well formed, but read by Qt's reader.
        {"doctype", "<!DOCTYPE R [<!ENTITY e \"x\">]><R>&e;</R>"},
        {"cdata", "<R><T><![CDATA[<x>]]></T></R>"},
        {"latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R a=\"\xE3\"/>"},
        {"filho no texto", "<R><T>a<b/>c</T></R>"},
        {"atributo com prefixo", "<R xmlns:p=\"u\" p:a=\"1\"/>"},
        // Malformed.
        {"vazio", ""},
        {"so espacos", "  \n"},
        {"tags trocadas", "<R><S></R></S>"},
        {"sem fim", "<R><S/>"},
        {"duas raizes", "<R/><S/>"},
        {"texto depois da raiz", "<R/>x"},
        {"texto antes da raiz", "x<R/>"},
        {"atributo repetido", "<R a=\"1\" a=\"2\"/>"},
        {"menor no atributo", "<R a=\"<\"/>"},
        {"sem aspas", "<R a=1/>"},
        {"atributos colados", "<R a=\"1\"b=\"2\"/>"},
        {"entidade desconhecida", "<R>&nada;</R>"},
        {"e comercial solto", "<R a=\"x & y\"/>"},
        {"referencia invalida", "<R>&#0;</R>"},
        {"referencia grande", "<R>&#x110000;</R>"},
        {"referencia sem digitos", "<R>&#x;</R>"},
        {"fim de cdata no texto", "<R>a]]>b</R>"},
        {"comentario com dois hifens", "<R><!-- a -- b --></R>"},
        {"comentario com tres hifens", "<R><!-- a ---></R>"},
        {"prefixo nao declarado", "<p:R/>"},
        {"declaracao sem versao", "<?xml encoding=\"utf-8\"?><R/>"},
        {"declaracao versao 1.1", "<?xml version=\"1.1\"?><R/>"},
        {"declaracao no meio", "<R><?xml version=\"1.0\"?></R>"},
        {"utf8 invalido", "<R a=\"\xC3\"/>"},
        {"utf8 longo demais", "<R>\xC0\xAF</R>"},
        {"surrogate", "<R>\xED\xA0\x80</R>"},
        {"controle", "<R>\x01</R>"},
        {"nome com digito", "<1R/>"},
        {"fim sem inicio", "</R>"},
        {"xmlns vazio com prefixo", "<R xmlns:p=\"\"/>"},
    };
    for (const Caso& c : casos) {
        Leitor rapido(c.xml);
        // The reader has to be driven through the whole document before fora() is asked: in
        // "<R/>x" or "<R/><S/>" the fault comes after a complete root element.
        const QString r = XmlComparar::passos(rapido);
        EXPECT_TRUE(rapido.fora()) << c.nome << " " << r.toStdString();
    }
}

TEST(XmlRapido, DocumentosMutadosDaoOsMesmosPassosOuFicamParaOQt)
{
    // The fixed seed gives the same generator sequence in each run, so a failure can be
    // reproduced.
    std::mt19937 rng(20261227);
    // Fragments that open, close or split tokens when they land at random places. 0xFF is a byte
    // that can never occur in UTF-8.
    static const char* pedacos[] = {"<", ">", "/>", "</T>", "&", "&amp;", "&#", "\"", "'", "=", " ", "\r", "\n", ":",
                                    "xmlns:q=\"u\" ", "q:", "<!--", "-->", "<?", "?>", "]]>", "<T>", "\xC3\xA3", "\xFF"};
    int lidosPeloRapido = 0;
    for (int k = 0; k < 4000; ++k) {
        QByteArray x = kRico;
        // One to three mutations per document. The isEmpty() test guards the "% x.size()" below,
        // which would divide by zero once a removal had emptied the array.
        for (int m = 0, n = 1 + int(rng() % 3); m < n && !x.isEmpty(); ++m) {
            switch (rng() % 3) {
            case 0:
                Mutacoes::virarBits(x, rng);
                break;
            case 1:
                x.insert(int(rng() % x.size()), pedacos[rng() % (sizeof pedacos / sizeof *pedacos)]);
                break;
            default:
                x.remove(int(rng() % x.size()), 1 + int(rng() % 4));
                break;
            }
        }
        Leitor rapido(x);
        XmlRapido::LeitorQt qt(x);
        const QString r = XmlComparar::passos(rapido), q = XmlComparar::passos(qt);
        // A refused document has nothing to compare, since Qt's reader would read it instead. Only
        // what the fast reader claims to have read must match.
        if (rapido.fora())
            continue;
        ++lidosPeloRapido;
        ASSERT_EQ(r.toStdString(), q.toStdString()) << x.toStdString();
        // The fast reader must not accept a malformed document, even when the tokens before the
        // error agree.
        ASSERT_FALSE(qt.x.hasError()) << x.toStdString();
    }
    // Keeps the loop from passing emptily: if nearly every mutant were refused, the comparisons
    // above would hardly run.
    EXPECT_GT(lidosPeloRapido, 100);
}
