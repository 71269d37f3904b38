#include "machines/ui/PerfisMaquina.h"

#include "host_sdk/KorvHost.h"

#include <QDialog>

QDialog* vindraPerfisMaquinaJanela(KorvHost* host, QWidget* parent, const QString& selecionado,
                                   std::function<void(const QString&)> aoUsar)
{
    Q_UNUSED(host);
    Q_UNUSED(selecionado);
    Q_UNUSED(aoUsar);
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("vindraPerfisDialog"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    return d;
}
