/*
 * Guards tool code against a drawing or window that has gone away. A tool gets its drawing, builds
 * its window with novaJanela, and then asks janelaAtiva in each handler before touching either.
 */
#include "frame/DesenhoVivo.h"

#include "host_sdk/KorvHost.h"

#include <QDialog>

bool desenhoAindaAberto(const JanelaDeDesenho& j)
{
    if (!j.host)
        return false;
    // Only the addresses are compared, since the stored drawing may already be destroyed. The null
    // test keeps "no drawing" from matching a host without one.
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
    // The failure is remembered, so later calls return at once without reaching the warning again.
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

KorvDesenho* desenhoParaFerramenta(KorvHost* host, const QString& titulo)
{
    KorvDesenho* d = host->drawing();
    if (!d)
        host->warning(nullptr, titulo, QStringLiteral("Abra um desenho primeiro."));
    return d;
}

QDialog* novaJanela(JanelaDeDesenho& j, const QString& objeto, const QString& tituloDaJanela)
{
    auto* dlg = new QDialog(j.host->mainWindow());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setObjectName(objeto);
    dlg->setWindowTitle(tituloDaJanela);
    j.janela = dlg;
    return dlg;
}
