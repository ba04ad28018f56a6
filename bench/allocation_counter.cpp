/*
 * Replaced operator new and ImGui's allocation callback raise one shared counter; frees never
 * lower it, so callers take the difference of two readings.
 */
#include "allocation_counter.h"

#include "imgui.h"

#include <cstdlib>
#include <new>

namespace {
long g_allocations = 0;

void* counting_alloc(size_t size, void*) {
    g_allocations++;
    return std::malloc(size);
}
void counting_free(void* p, void*) {
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) {
    g_allocations++;
    // malloc(0) may return null, which would pass for exhaustion here, so a request for 0 bytes
    // asks for 1.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace Bench {
long allocations() {
    return g_allocations;
}

void count_imgui_allocations() {
    ImGui::SetAllocatorFunctions(counting_alloc,
                                 counting_free); // both wrap malloc: safe to switch at any time
}
} // namespace Bench
