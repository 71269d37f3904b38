/*
 * Prepares text for XML output in two independent layers. escapar first drops the characters XML
 * forbids and then replaces the markup characters, while ooxml only rewrites what Office readers
 * would otherwise decode differently. Text that needs both goes through ooxml first, since the
 * underscores and letters it adds pass through escapar unchanged.
 */
#include "formats/Xml.h"

#include <algorithm>

namespace Xml {

namespace {

// Flags both halves of a surrogate pair, even a valid one, so a hit means only that semProibidos
// must look closer.
bool proibido(QChar c)
{
    const ushort u = c.unicode();
    return (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || c.isSurrogate() || u >= 0xFFFE;
}

bool hex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QString semProibidos(const QString& texto)
{
    if (std::none_of(texto.begin(), texto.end(), proibido))
        return texto;
    QString s;
    s.reserve(texto.size());
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c.isHighSurrogate()) {
            // A high surrogate is kept only together with the low one after it; a lone half of
            // either kind is dropped.
            if (i + 1 < n && texto.at(i + 1).isLowSurrogate()) {
                s += c;
                s += texto.at(++i);
            }
            continue;
        }
        if (!proibido(c))
            s += c;
    }
    return s;
}

QString escapar(const QString& texto, bool apostrofo)
{
    const QString limpo = semProibidos(texto);
    QString r;
    r.reserve(limpo.size() + limpo.size() / 8);
    for (const QChar c : limpo) {
        switch (c.unicode()) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        case '"': r += QLatin1String("&quot;"); break;
        case '\'':
            if (apostrofo)
                r += QLatin1String("&apos;");
            else
                r += c;
            break;
        default: r += c;
        }
    }
    return r;
}

QString ooxml(const QString& texto)
{
    if (!texto.contains(QLatin1Char('\r')) && !texto.contains(QLatin1String("_x")))
        return texto;
    QString r;
    r.reserve(texto.size() + 16);
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c == u'\r') {
            r += QLatin1String("_x000D_");
            continue;
        }
        // The seven characters "_x0041_" become "_x005F_x0041_". Only the first underscore is
        // consumed here, so the closing one can still open another sequence, as in
        // "_x0041_x0042_".
        if (c == u'_' && i + 6 < n && texto.at(i + 1) == u'x' && hex(texto.at(i + 2)) && hex(texto.at(i + 3))
            && hex(texto.at(i + 4)) && hex(texto.at(i + 5)) && texto.at(i + 6) == u'_')
            r += QLatin1String("_x005F");
        r += c;
    }
    return r;
}

} // namespace Xml
