// allocation_counter.h: counts heap allocations, so that benchmarks can report them per frame.
// Both C++ allocations (operator new is replaced for the whole benchmark program) and Dear ImGui's
// own (ImVector and friends go through ImGui::MemAlloc, once count_imgui_allocations() is called).
#pragma once

namespace Bench {
long allocations();             // allocations since the program started
void count_imgui_allocations(); // routes the current ImGui allocator through the counter
} // namespace Bench
