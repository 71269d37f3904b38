// The plots workbook.

#include "plots/Talhoes.h"

namespace Talhoes {

bool escreverXlsx(const QString&, const std::vector<Talhao>&, QString* erro)
{
    if (erro)
        *erro = QStringLiteral("Gravação de planilha indisponível.");
    return false;
}

} // namespace Talhoes
