#pragma once

#include "Demo.h"

#include <vector>

struct Passo {
    const char* nome;                     // shown in the log and in the picture's file name
    void (*executar)(DemoContexto& ctx);
};

// The tool steps in workflow order.
const std::vector<Passo>& passos();
