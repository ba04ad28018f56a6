// network_files.cpp: until the network file lands, nothing can be opened or saved.

#include "world/network_files.h"

Network_files::Outcome Network_files::open(const std::string& file) {
    return {false, file + ": cannot be opened"};
}

Network_files::Outcome Network_files::save(const std::string& file) {
    return {false, file + ": cannot be saved"};
}

void Network_files::clear() {}

std::vector<Network_files::Example> Network_files::examples() {
    return {};
}
