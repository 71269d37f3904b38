/*
 * Opens the machine-profile window with the last stored profile already selected; choosing one
 * stores its name with an apply flag and then runs the caller's callback, if there is one.
 */
#include "machines/ui/PerfisMaquina.h"

#include "host_sdk/KorvHost.h"
#include "frame/Formulario.h"
#include "frame/Settings.h"

#include <QDialog>

namespace {

const QString kChaveImplemento = QStringLiteral("VINDRA/tirosImplemento");
const QString kChaveAplicar = QStringLiteral("VINDRA/tirosAplicarPerfil");

} // namespace

void vindraPerfisMaquinaMenu(KorvHost* host, const std::function<void(KorvHost*)>& abrirTiros)
{
    const QString selecionado = vindraSettings().value(kChaveImplemento).toString();
    auto usar = [host, abrirTiros](const QString& nome) {
        {
            // The inner block destroys cfg, which flushes both keys, before abrirTiros runs and
            // may read them.
            QSettings cfg = vindraSettings();
            cfg.setValue(kChaveImplemento, nome);
            cfg.setValue(kChaveAplicar, true);
        }
        if (abrirTiros) abrirTiros(host);
    };
    Formulario::abrirNaTela(host, vindraPerfisMaquinaJanela(host, host->mainWindow(), selecionado, usar));
}

void vindraPerfisMaquinaMenu(KorvHost* host)
{
    vindraPerfisMaquinaMenu(host, {});
}
