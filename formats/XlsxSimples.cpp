#include "formats/XlsxSimples.h"

namespace XlsxSimples {

bool escrever(const QString&, const std::vector<Aba>&, QString*) { return false; }
QStringList nomesDasAbas(const std::vector<Aba>&) { return {}; }
QString semCaracteresProibidos(const QString& texto) { return texto; }

} // namespace XlsxSimples
