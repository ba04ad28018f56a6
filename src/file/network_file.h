// network_file.h: networks kept in files, read and written whole.
//
// A network file (".netsandbox") is UTF-8 JSON holding the world's nodes, their places in the
// editor, names, ports, addresses, gateways, routes, captures' file names and links, under the
// ids the world gave them (docs/network-file.md describes every key). Opening one replaces the
// whole world with it, keeping its ids; saving writes the world as it is now. Ticks, queued
// bytes, caches and tables are not kept, nor the simulation speed.
//
// Everything runs on the main thread, between frames (not while the world draws or steps).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Network_file {
inline constexpr int version = 1;                          // the "netsandbox" key this program writes
inline constexpr const char* extension = ".netsandbox";    // with its dot
inline constexpr std::size_t max_bytes = 16 * 1024 * 1024; // a longer file is refused unread

// How an open or a save went: empty when it succeeded, otherwise one line that says where and
// why, as `network.netsandbox:14: port 7: "10.0.1.300/24" is not an IPv4 address`.
struct Outcome {
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

// Replaces the whole world with the network in the file at `path` (World::replace): its nodes,
// ports and links under the file's ids, the id counter going on after the largest. A file that
// cannot be read, or is refused for any reason, changes nothing: the world stays as it was.
// Messages name the file by `path` as given.
Outcome open(const std::filesystem::path& path);
// The same with the file's text at hand; `name` stands for the file in messages.
Outcome open_text(std::string_view text, std::string_view name);

// Writes the world to `path`: to a temporary file beside it, flushed to the disk, then renamed
// over it, so that `path` holds either the old file or the whole new one, never part of one.
// The world is not changed.
Outcome save(const std::filesystem::path& path);
// The text save writes: keys in a fixed order, two-space indentation, a newline at the end.
// Saving a world opened from a file this program wrote, unchanged, gives that file's bytes.
std::string to_text();

// Replaces the whole world with an empty one, as at start: no nodes, the next id 1.
void new_world();

// The title and one-line description of the network open now (kept from the file that was
// opened, written back by save); empty when it has none (New, or a file without them).
const std::string& title();
const std::string& description();
} // namespace Network_file
