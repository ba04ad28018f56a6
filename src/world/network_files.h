// network_files.h: what the window does with network files: open one into the world, save the
// world to one, replace it with an empty network, and the examples installed with the program.
// Main thread, between frames or inside one.
#pragma once

#include <string>
#include <vector>

namespace Network_files {
struct Outcome {
    bool ok = false;
    std::string message; // why it failed, naming the file and where in it
};
// The world replaced by the file's network; when it cannot be, the world stays as it was.
Outcome open(const std::string& file);
Outcome save(const std::string& file);
void clear(); // an empty network, its captures closed

struct Example {
    std::string title, description, path;
};
std::vector<Example> examples();
} // namespace Network_files
