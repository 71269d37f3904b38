#pragma once
// Wires the simulated host's contract checks to the running test: each violation fails it.
// Use: `#include "tests/host_sim/SimNoTeste.h"`, then `SimNoTeste::ligar(host)` or a `SimNoTeste::Host`.

#include "host_sim/SimHost.h"

#include <gtest/gtest.h>

namespace SimNoTeste {

inline void ligar(HostSim::SimHost& host)
{
    host.definirTratadorDeFalha(
        [](const QString& m) { ADD_FAILURE() << "host simulado: " << m.toStdString(); });
}

inline void ligar(HostSim::SimDesenho& desenho)
{
    desenho.definirTratadorDeFalha(
        [](const QString& m) { ADD_FAILURE() << "desenho simulado: " << m.toStdString(); });
}

// A host whose violations fail the test, with a new drawing open in `desenho`.
struct Host {
    HostSim::SimHost host;
    HostSim::SimDesenho* desenho = nullptr;
    Host()
    {
        ligar(host);
        desenho = host.novoDesenho();
    }
};

} // namespace SimNoTeste
