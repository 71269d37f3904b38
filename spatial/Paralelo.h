#pragma once
// Independent work items spread over the machine's cores. Each item must write only its own outputs,
// so the results do not depend on how the items were shared out.

#include <functional>

namespace Espacial {

// Runs tarefa(i) once for every i in [0, n), on up to `linhas` threads (0: one per core), the calling
// thread among them; returns when all are done. An exception of an item is thrown again here after the
// other threads stop (items not yet started are then skipped). Called from inside an item, it runs its
// items on that item's thread.
void emParalelo(int n, const std::function<void(int)>& tarefa, int linhas = 0);

// emParalelo with the number of the thread that runs each item, in [0, linhasParaItens(n, linhas)):
// items that share a thread run one after another, so they may share its scratch memory.
void emParaleloPorLinha(int n, const std::function<void(int item, int linha)>& tarefa, int linhas = 0);

// The number of threads emParalelo uses for n items and the given limit (1 inside an item).
int linhasParaItens(int n, int linhas = 0);

} // namespace Espacial
