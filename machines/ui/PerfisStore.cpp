/*
 * Ties the machine-profile functions to Perfis: those that read or write open the settings afresh
 * for each call and hand them over, so this layer keeps no profiles of its own between calls.
 */
#include "machines/Perfis.h"
#include "machines/ui/PerfisMaquina.h"
#include "frame/Settings.h"

QJsonArray vindraPerfisMaquina()
{
    QSettings cfg = vindraSettings();
    return Perfis::ler(cfg).perfis;
}

bool vindraSalvarPerfisMaquina(const QJsonArray& perfis, QString* erro)
{
    QSettings cfg = vindraSettings();
    return Perfis::gravar(cfg, perfis, erro);
}

bool vindraGravarPerfilMaquina(
    const QString& nomeAnterior, const QJsonObject& perfil, QJsonArray* resultado, QString* erro)
{
    QSettings cfg = vindraSettings();
    return Perfis::alterar(cfg, { Perfis::Operacao::Substituir, nomeAnterior, perfil }, resultado, erro);
}

QJsonObject vindraPerfilNormalizado(const QJsonObject& perfil)
{
    return Perfis::normalizado(perfil);
}
