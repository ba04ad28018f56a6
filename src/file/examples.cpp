// examples.cpp: finding the example networks.

#include "file/examples.h"

#include "file/json_text.h"
#include "file/network_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {
// The error_code overload does not throw; a missing or unreadable path simply counts as no folder.
bool is_folder(const std::filesystem::path& p) {
    std::error_code e;
    return std::filesystem::is_directory(p, e);
}

// The title and description of the file at `path`, when it has a title; the network is not read.
bool read_heading(const std::filesystem::path& path, Examples::Example& out) {
    std::error_code e;
    const auto size = std::filesystem::file_size(path, e);
    // Checked before reading, so an oversized file is never loaded into memory.
    if (e || size > Network_file::max_bytes) return false;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json tree;
    Json_text::Failure failure;
    // Reading through the buffer iterators leaves the stream's state alone, so `!in` here tells of
    // a failed open, not of the end of the file.
    if (!in || !Json_text::parse(text, tree, failure) || !tree.is_object()) return false;
    const auto title = tree.find("title"), description = tree.find("description");
    if (title == tree.end() || !title->is_string()) return false;
    out.title = title->get<std::string>();
    // Unlike the title, a missing or non-string description does not rule the file out.
    out.description =
        description != tree.end() && description->is_string() ? description->get<std::string>() : "";
    out.path = path;
    return true;
}
} // namespace

std::filesystem::path Examples::folder() {
    std::error_code e;
    // Starting from the program's own path makes the result independent of the working directory.
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", e);
    if (e) return {};
    const std::filesystem::path here = binary.parent_path();
    // The first match wins, beside the program before the installed place: from /usr/bin the
    // second is /usr/share/netsandbox/examples once normalized.
    for (const std::filesystem::path& candidate :
         {here / "examples", here / ".." / "share" / "netsandbox" / "examples"})
        if (is_folder(candidate)) return candidate.lexically_normal();
    return {};
}

std::vector<Examples::Example> Examples::list(const std::filesystem::path& dir) {
    const std::filesystem::path where = dir.empty() ? folder() : dir;
    std::vector<Example> found;
    if (where.empty()) return found;
    std::error_code e;
    std::vector<std::filesystem::path> files;
    // If the folder cannot be opened, the iterator equals the end and the list stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(where, e))
        if (entry.path().extension() == Network_file::extension && entry.is_regular_file(e))
            files.push_back(entry.path());
    // Directory order is unspecified; sorting by path keeps the list the same from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        if (Example example; read_heading(file, example)) found.push_back(std::move(example));
    return found;
}
