#include "formats/Gravacao.h"

#include <QDir>
#include <QFileInfo>

namespace Gravacao {

QString erroAoCriar(const QFileDevice& f)
{
    const QString pasta = QDir::toNativeSeparators(QFileInfo(f.fileName()).absolutePath());
    return QStringLiteral("Não foi possível criar o arquivo: %1 (pasta %2)").arg(f.errorString(), pasta);
}

bool abrir(QSaveFile& f, QString* err)
{
    f.setDirectWriteFallback(true);
    if (f.open(QIODevice::WriteOnly))
        return true;
    if (err)
        *err = erroAoCriar(f);
    return false;
}

} // namespace Gravacao
