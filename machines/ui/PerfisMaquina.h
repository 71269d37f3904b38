#pragma once
// The stored machine profiles as the tools use them, the profiles window and the profiles command.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

class KorvHost;
class QDialog;
class QWidget;

// The stored list ("VINDRA/perfisImplemento"); the first read removes the obsolete default profiles.
QJsonArray vindraPerfisMaquina();
// Replaces the stored list whole; false with a message when the settings store reports a failure.
bool vindraSalvarPerfisMaquina(const QJsonArray& perfis, QString* erro = nullptr);
// Stores one profile against the list as stored now: replaces the profile named `nomeAnterior`
// (ignoring case) or appends it when there is none, so that other windows' changes are kept.
// The list as stored through `resultado`; false with a message when the settings store fails.
bool vindraGravarPerfilMaquina(const QString& nomeAnterior, const QJsonObject& perfil,
    QJsonArray* resultado = nullptr, QString* erro = nullptr);
// The profile with every key of the record present ("manobra" outside 0 to 3 reads as 0).
QJsonObject vindraPerfilNormalizado(const QJsonObject& perfil);

// Builds the profiles window (not shown) with `parent`; `selecionado` names the profile shown first.
// `aoUsar`, when set, receives the profile's stored name after "Usar nos Tiros" has closed the window.
QDialog* vindraPerfisMaquinaJanela(
    KorvHost* host, QWidget* parent, const QString& selecionado, std::function<void(const QString&)> aoUsar);

// The profiles command: the window over the main window, the passes tool's profile selected. Its use
// link stores the profile as the passes tool's ("VINDRA/tirosImplemento", "VINDRA/tirosAplicarPerfil")
// and then calls `abrirTiros` with the host, when set.
void vindraPerfisMaquinaMenu(KorvHost* host, const std::function<void(KorvHost*)>& abrirTiros);
// The command without a passes tool to open: the use link only stores the settings.
void vindraPerfisMaquinaMenu(KorvHost* host);
