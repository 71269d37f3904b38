#include "machines/ui/MecanizacaoTool.h"

#include "host_sdk/KorvHost.h"
#include "machines/Mecanizacao.h"
#include "plugin/Settings.h"

QJsonObject vindraLimitesMaquinas()
{
    return Mecanizacao::lerLimites(vindraSettings()).maquinas;
}

QString vindraMaquinaMecanizacao()
{
    return vindraSettings().value(Mecanizacao::chaveMaquina()).toString().trimmed();
}

void vindraMecanizacao(KorvHost* host)
{
    Q_UNUSED(host);
}
