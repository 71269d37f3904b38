#pragma once
// Independent pieces of work (one plot's plan each) spread over the processor's cores.

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace Tiros {

// Runs f(i) for every i in [0, n), handed out one at a time to the cores, and returns when all are done;
// f(i) must write only what belongs to i, so the results do not depend on the threads. Where no thread can
// be started the calling one does the rest. The first exception of a piece is thrown again here, after
// every thread has stopped.
template <class F>
void emParalelo(size_t n, const F& f)
{
    std::atomic<size_t> proximo{0};
    std::atomic<bool> falhou{false};
    std::exception_ptr erro;
    std::atomic_flag guardado = ATOMIC_FLAG_INIT;
    auto trabalho = [&] {
        for (size_t i = proximo++; i < n && !falhou; i = proximo++) {
            try {
                f(i);
            } catch (...) {
                if (!guardado.test_and_set())
                    erro = std::current_exception();
                falhou = true;
            }
        }
    };
    const size_t nucleos = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> outras;
    try {
        for (size_t t = 1; t < std::min(nucleos, n); ++t)
            outras.emplace_back(trabalho);
    } catch (const std::system_error&) {
        // fewer threads: the ones started and this one share the rest
    }
    trabalho();
    for (std::thread& t : outras)
        t.join();
    if (erro)
        std::rethrow_exception(erro);
}

} // namespace Tiros
