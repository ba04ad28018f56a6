// pcapng.h: a capture file in the pcapng format, of one Ethernet interface.
//
// The file holds one Section Header Block, one Interface Description Block (link type 1,
// Ethernet; its name and description; timestamps in microseconds; frames with their 4-byte
// check sequence) and an Enhanced Packet Block per frame, with its direction and link-layer
// error bits in epb_flags. Blocks are in the machine's byte order, as pcapng allows.
//
// Each block goes to the file whole, in one write(2), and nothing is buffered in the process:
// whenever and however the process stops, the file is valid up to its last block. A packet block
// is built in a fixed buffer: writing one allocates nothing.
//
// Two open files never write the same file: opening one that another open Pcapng_file writes
// (under the same name or another) is refused before anything is truncated. A FIFO works too (a
// live capture into Wireshark): one without a reader is refused rather than waited for, and one
// whose reader goes away fails the write, without the signal that would end the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Capture {
enum class Direction : std::uint32_t { inbound = 1, outbound = 2 };

// The link-layer error bits of epb_flags (bits 16 to 31), as pcapng defines them.
namespace Link_error {
constexpr std::uint32_t none = 0;
constexpr std::uint32_t crc = 1u << 24;
constexpr std::uint32_t too_long = 1u << 25;
constexpr std::uint32_t too_short = 1u << 26;
constexpr std::uint32_t symbol = 1u << 31;
} // namespace Link_error

// How an open or a write went. `error` is errno's value for cannot_open and cannot_write.
struct Outcome {
    enum class Kind { ok, in_use, cannot_open, cannot_write } kind = Kind::ok;
    int error = 0;
    explicit operator bool() const { return kind == Kind::ok; }
};

class Pcapng_file {
public:
    // The snapshot length: of a longer packet the first this many bytes are written, and its
    // whole length is recorded beside them.
    static constexpr std::size_t max_packet_bytes = 1518;
    static constexpr std::uint32_t fcs_bytes = 4;
    static constexpr std::size_t max_text_bytes = 255; // of the interface's name and description

    Pcapng_file() = default;
    Pcapng_file(const Pcapng_file&) = delete;
    Pcapng_file& operator=(const Pcapng_file&) = delete;
    ~Pcapng_file() { close(); }

    // Creates `path` (or truncates it) and writes the section header and the interface's
    // description; name and description are cut to max_text_bytes. On anything but ok the file is
    // closed again (a file that took the header blocks' write only in part is emptied).
    Outcome open(const char* path, std::string_view interface_name, std::string_view description);
    // Appends a packet of `original_length` bytes, of which `bytes` (at most max_packet_bytes) are
    // kept, at `microseconds`. On failure the file is cut back to its last whole block and closed.
    Outcome write_packet(Direction direction, std::uint32_t link_errors, std::uint64_t microseconds,
                         std::span<const std::uint8_t> bytes, std::size_t original_length);
    void close();

    bool is_open() const { return fd >= 0; }
    std::uint64_t packets() const { return written; } // since the last open

private:
    Outcome write_block(std::span<const std::uint8_t> block);

    int fd = -1;
    bool regular = false;     // a regular file, which can be cut back after a failed write
    bool fifo = false;        // a FIFO, whose reader may go away
    std::uint64_t size = 0;   // of the whole blocks written
    std::uint64_t device = 0; // the file's identity, to refuse it to another open Pcapng_file
    std::uint64_t inode = 0;
    std::uint64_t written = 0;
    Pcapng_file* previous_open = nullptr; // the other open files
    Pcapng_file* next_open = nullptr;
};
} // namespace Capture
