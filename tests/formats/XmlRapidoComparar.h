#pragma once
// The tokens a reader gives for a document, written out so that the fast reader and Qt's stream reader
// can be compared: starts with the attributes the display readers ask for, ends, the text of elements
// named T and the skipping of elements named Pula.

#include "formats/XmlRapido.h"

#include <QString>

namespace XmlComparar {

template <class L>
QString passos(L& x)
{
    static const char* const nomes[] = {"StringGuid", "Name", "Archived", "a", "b", "xml:lang", "Latitude"};
    QString r;
    for (int n = 0; n < 100000; ++n) {
        const XmlRapido::Leitor::Token t = x.proximo();
        if (t == XmlRapido::Leitor::Inicio) {
            const QString nome = x.nome().toString();
            r += QLatin1Char('<') + nome;
            for (const char* a : nomes)
                if (x.temAtributo(QLatin1String(a)))
                    r += QLatin1Char(' ') + QLatin1String(a) + QStringLiteral("=[") + x.atributo(QLatin1String(a)) + QLatin1Char(']');
            r += QLatin1Char('>');
            if (nome == QLatin1String("T")) {
                QString texto;
                if (!x.textoDoElemento(&texto))
                    return r + QLatin1Char('!');
                r += QStringLiteral("texto[") + texto + QStringLiteral("]");
            } else if (nome == QLatin1String("Pula")) {
                x.pularElemento();
                r += QStringLiteral("{pulou}");
            }
        } else if (t == XmlRapido::Leitor::Fim) {
            r += QStringLiteral("</") + x.nome().toString() + QLatin1Char('>');
        } else {
            return r + (t == XmlRapido::Leitor::Acabou ? QLatin1Char('$') : QLatin1Char('!'));
        }
    }
    return r;
}

} // namespace XmlComparar
