/*
 * Checks that a remembered drawing is still the host's current one; on a mismatch the user is
 * warned and the tool's window, if it still exists, is closed.
 */
#include "plugin/DesenhoVivo.h"

#include "host_sdk/KorvHost.h"

bool desenhoAindaAberto(const JanelaDeDesenho& j)
{
    if (!j.host)
        return false;
    if (j.desenho && j.host->drawing() == j.desenho)
        return !j.janela.isNull();
    QWidget* janela = j.janela.data();
    j.host->warning(janela ? janela : j.host->mainWindow(), j.titulo, QStringLiteral("Abra um desenho primeiro."));
    if (janela)
        janela->close();
    return false;
}

bool janelaAtiva(JanelaDeDesenho& j)
{
    if (j.encerrado)
        return false;
    if (desenhoAindaAberto(j))
        return true;
    // Latches the failure, so later calls return false at once and the warning is not repeated.
    j.encerrado = true;
    return false;
}

bool desenhoDaFerramenta(KorvHost* host, const KorvDesenho* d, const QString& titulo)
{
    if (d && host->drawing() == d)
        return true;
    host->warning(host->mainWindow(), titulo, QStringLiteral("Abra um desenho primeiro."));
    return false;
}
