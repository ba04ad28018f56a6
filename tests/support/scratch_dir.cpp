/*
 * Makes a directory on construction and deletes it with its contents on destruction.
 */
#include "scratch_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace Harness {

Scratch_dir::Scratch_dir(Mode mode) {
    std::string name = (std::filesystem::temp_directory_path() / "netsandbox-test-XXXXXX").string();
    // mkdtemp() overwrites the X's in name, which then holds the real path.
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a scratch directory from " + name);
    dir = name;
    if (mode == enter) {
        left = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
}

Scratch_dir::~Scratch_dir() {
    // Errors are dropped because a throwing destructor would end the program.
    std::error_code ignored;
    if (!left.empty()) std::filesystem::current_path(left, ignored);
    std::filesystem::remove_all(dir, ignored);
}

} // namespace Harness
