#include "support/BenchSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};

} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace bench {

std::size_t allocationCount() { return allocations.load(); }

simhost::Host& fullHdHost() {
    static simhost::Host& configured = []() -> simhost::Host& {
        simhost::HostOptions options;
        options.width = 1920;
        options.height = 1080;
        simhost::Host::instance().configure(options);
        return simhost::Host::instance();
    }();
    return configured;
}

void runHostFrames(benchmark::State& state) {
    fullHdHost().runFrames(3);
    countAllocationsPerIteration(state, [&] {
        for (auto _ : state) {
            fullHdHost().runFrame();
        }
    });
}

} // namespace bench
