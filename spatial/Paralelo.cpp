#include "spatial/Paralelo.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Espacial {

namespace {

// Set while a thread runs items: an emParalelo inside an item runs its own items on that thread.
thread_local bool t_emItem = false;

} // namespace

int linhasParaItens(int n, int linhas)
{
    if (t_emItem)
        return 1;
    // hardware_concurrency() gives 0 when the count is unknown; one core is then assumed.
    const int nucleos = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int limite = linhas > 0 ? std::min(linhas, nucleos) : nucleos;
    return std::max(1, std::min(n, limite));
}

void emParalelo(int n, const std::function<void(int)>& tarefa, int linhas)
{
    emParaleloPorLinha(n, [&](int i, int) { tarefa(i); }, linhas);
}

void emParaleloPorLinha(int n, const std::function<void(int, int)>& tarefa, int linhas)
{
    if (n <= 0)
        return;
    const int nLinhas = linhasParaItens(n, linhas);
    if (nLinhas == 1) {
        for (int i = 0; i < n; ++i)
            tarefa(i, 0);
        return;
    }
    std::atomic<int> proximo{0};
    std::atomic<bool> parar{false};
    std::exception_ptr erro;
    std::mutex guarda;
    auto trabalhar = [&](int linha) {
        const bool antes = t_emItem;
        t_emItem = true;
        while (!parar.load(std::memory_order_relaxed)) {
            // Each number is drawn once. Relaxed order is enough, because join() makes the items'
            // results visible to the caller.
            const int i = proximo.fetch_add(1, std::memory_order_relaxed);
            if (i >= n)
                break;
            try {
                tarefa(i, linha);
            } catch (...) {
                const std::lock_guard<std::mutex> l(guarda);
                // Later exceptions are dropped, and items already running still finish.
                if (!erro)
                    erro = std::current_exception();
                parar = true;
            }
        }
        t_emItem = antes;
    };
    std::vector<std::thread> outras;
    outras.reserve(static_cast<size_t>(nLinhas - 1));
    try {
        for (int k = 1; k < nLinhas; ++k)
            outras.emplace_back(trabalhar, k);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones started and this one share the items.
    }
    trabalhar(0);
    // The threads use this call's local variables, so they must end before it returns or throws.
    for (std::thread& t : outras)
        t.join();
    if (erro)
        std::rethrow_exception(erro);
}

} // namespace Espacial
