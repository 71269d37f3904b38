#pragma once
// The drawing file: one JSON object (see README.md).

#include "host_sim/SimDesenho.h"

#include <QJsonObject>

namespace HostSim {

QJsonObject conteudoParaJson(const Conteudo& c);
// False with a message when the object is not a drawing file or an entity is malformed.
bool conteudoDeJson(const QJsonObject& json, Conteudo* c, QString* erro = nullptr);

} // namespace HostSim
