// network_file.cpp: reading and writing network files.

#include "file/network_file.h"

#include "world/world.h"

namespace {
std::string current_title, current_description;
}

Network_file::Outcome Network_file::open(const std::filesystem::path& path) {
    return {path.string() + ": cannot open network files yet"};
}

Network_file::Outcome Network_file::open_text(std::string_view, std::string_view name) {
    return {std::string(name) + ": cannot open network files yet"};
}

Network_file::Outcome Network_file::save(const std::filesystem::path& path) {
    return {path.string() + ": cannot save network files yet"};
}

std::string Network_file::to_text() {
    return "{\n  \"netsandbox\": 1,\n  \"nodes\": [],\n  \"links\": []\n}\n";
}

void Network_file::new_world() {
    current_title.clear();
    current_description.clear();
    World::replace({});
}

const std::string& Network_file::title() {
    return current_title;
}

const std::string& Network_file::description() {
    return current_description;
}
