// examples.cpp: finding the example networks.

#include "file/examples.h"

std::filesystem::path Examples::folder() {
    return {};
}

std::vector<Examples::Example> Examples::list(const std::filesystem::path&) {
    return {};
}
