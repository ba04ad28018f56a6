// document.cpp: which file the network is, and whether it has changed.

#include "world/document.h"

#include "world/world.h"

#include <cstdint>
#include <filesystem>

namespace {
// take() sets all three fields together, and its callers fill at most one of path and copy_of;
// both empty means a new network.
struct State {
    std::string path;
    std::string copy_of; // an example's file name, while the network is its unsaved copy
    std::uint64_t saved_at = 0;
};
State state;

void take(std::string path, std::string copy_of) {
    state.path = std::move(path);
    state.copy_of = std::move(copy_of);
    // Read at the call, so a load or save must be finished before: a change counted later makes
    // unsaved() true.
    state.saved_at = World::change_count();
}
} // namespace

const std::string& Document::path() {
    return state.path;
}

std::string Document::name() {
    if (!state.path.empty()) return std::filesystem::path(state.path).filename().string();
    return state.copy_of.empty() ? untitled : state.copy_of;
}

bool Document::unsaved() {
    return World::change_count() != state.saved_at;
}

std::string Document::window_title(const char* program) {
    if (state.path.empty() && state.copy_of.empty() && !unsaved()) return program;
    return name() + (unsaved() ? "* - " : " - ") + program;
}

void Document::started_new() {
    take({}, {});
}

void Document::opened(const std::string& file) {
    take(file, {});
}

void Document::opened_copy(const std::string& file_name) {
    take({}, file_name);
}

void Document::saved(const std::string& file) {
    // file may refer to state.path itself, when Save passes path() on; take() has its own copy
    // before it assigns.
    take(file, {});
}
