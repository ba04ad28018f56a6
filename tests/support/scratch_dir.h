// scratch_dir.h: a fresh directory for the files a test makes, removed with everything in it when
// the test ends.
//
//   Harness::Scratch_dir dir;                       // under the system's temporary directory
//   Harness::Scratch_dir here(Harness::Scratch_dir::enter); // also the working directory meanwhile
#pragma once

#include <filesystem>
#include <string>

namespace Harness {
class Scratch_dir {
public:
    enum Mode { stay, enter };

    explicit Scratch_dir(Mode mode = stay);
    ~Scratch_dir();
    Scratch_dir(const Scratch_dir&) = delete;
    Scratch_dir& operator=(const Scratch_dir&) = delete;

    const std::filesystem::path& path() const { return dir; }
    std::string file(const std::string& name) const { return (dir / name).string(); }

private:
    std::filesystem::path dir;
    std::filesystem::path left; // the working directory before, when entered
};
} // namespace Harness
