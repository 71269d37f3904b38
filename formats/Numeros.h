#pragma once
// The two ways numbers become text: shown to users (pt-BR, decimal comma) and written to files
// (a point and a fixed number of decimals). Every caller goes through these.

#include <QString>

namespace Numeros {

// pt-BR locale, fixed notation, with digit grouping ("1.234,5678").
QString br(double valor, int decimais);
// pt-BR locale, fixed notation, no digit grouping ("1234,5678").
QString brSemMilhar(double valor, int decimais);
// C locale, fixed notation: a point and exactly `decimais` decimals, no grouping ("1234.568").
QString fixo(double valor, int decimais);
// C locale, `digitos` significant digits, shortest form ("%.17g").
QString significativo(double valor, int digitos);

} // namespace Numeros
