/*
 * Formats doubles as text by two routes: the display forms go through a Brazilian Portuguese
 * QLocale built on each call, and the others through QString::number, which ignores the default
 * locale.
 */
#include "formats/Numeros.h"

#include <QLocale>

namespace Numeros {

namespace {
QLocale ptBR(bool milhar)
{
    QLocale l(QLocale::Portuguese, QLocale::Brazil);
    l.setNumberOptions(milhar ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    return l;
}
} // namespace

QString br(double valor, int decimais)
{
    return ptBR(true).toString(valor, 'f', decimais);
}

QString brSemMilhar(double valor, int decimais)
{
    return ptBR(false).toString(valor, 'f', decimais);
}

QString fixo(double valor, int decimais)
{
    return QString::number(valor, 'f', decimais);
}

QString significativo(double valor, int digitos)
{
    return QString::number(valor, 'g', digitos);
}

} // namespace Numeros
