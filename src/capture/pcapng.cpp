// pcapng.cpp: the capture file's blocks and how they reach the disk.
//
// Index of this file:
// [SECTION] Blocks
// [SECTION] Open files
// [SECTION] Pcapng_file

#include "capture/pcapng.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

//-----------------------------------------------------------------------------
// [SECTION] Blocks
//-----------------------------------------------------------------------------
// A block: its type, its total length, its body, options, and its total length again; every part
// padded to 32 bits. An option: its code, the length of its value, the value, padding.

namespace {
constexpr std::uint32_t section_header_block = 0x0A0D0D0A;
constexpr std::uint32_t interface_description_block = 1;
constexpr std::uint32_t enhanced_packet_block = 6;
constexpr std::uint32_t byte_order_magic = 0x1A2B3C4D;
constexpr std::uint16_t link_type_ethernet = 1;

constexpr std::uint16_t opt_endofopt = 0;
constexpr std::uint16_t shb_userappl = 4;
constexpr std::uint16_t if_name = 2;
constexpr std::uint16_t if_description = 3;
constexpr std::uint16_t if_tsresol = 9;
constexpr std::uint16_t if_fcslen = 13;
constexpr std::uint16_t epb_flags = 2;
constexpr std::uint8_t microseconds_resolution = 6; // 10^-6 s

constexpr std::size_t padded(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

// The largest packet block: its fixed fields, the padded packet, epb_flags, the end of options and
// the trailing length.
constexpr std::size_t max_packet_block = 8 + 20 + padded(Capture::Pcapng_file::max_packet_bytes) + 8 + 4 + 4;

// Builds a block in a buffer given to it; never writes past the buffer's end, as the sizes of
// every block are bounded above.
class Block_writer {
public:
    Block_writer(std::span<std::uint8_t> t_out, std::uint32_t type) : out(t_out) {
        u32(type);
        u32(0); // the total length, filled in by finish()
    }
    void u16(std::uint16_t v) { put(&v, sizeof v); }
    void u32(std::uint32_t v) { put(&v, sizeof v); }
    void u64(std::uint64_t v) { put(&v, sizeof v); }
    void bytes(std::span<const std::uint8_t> b) {
        put(b.data(), b.size());
        pad();
    }
    void option(std::uint16_t code, std::span<const std::uint8_t> value) {
        u16(code);
        u16(std::uint16_t(value.size()));
        bytes(value);
    }
    void option(std::uint16_t code, std::string_view text) {
        option(code, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    void option_u8(std::uint16_t code, std::uint8_t v) { option(code, std::span(&v, 1)); }
    void option_u32(std::uint16_t code, std::uint32_t v) {
        option(code, std::span(reinterpret_cast<const std::uint8_t*>(&v), sizeof v));
    }
    // Ends the options and the block; returns the whole block.
    std::span<const std::uint8_t> finish() {
        u16(opt_endofopt);
        u16(0);
        const auto total = std::uint32_t(at + 4);
        u32(total);
        std::memcpy(out.data() + 4, &total, sizeof total);
        return out.first(at);
    }

private:
    void put(const void* p, std::size_t n) {
        if (n) std::memcpy(out.data() + at, p, n); // the sizes above keep at + n within out
        at += n;
    }
    void pad() {
        while (at % 4) out[at++] = 0;
    }

    std::span<std::uint8_t> out;
    std::size_t at = 0;
};

std::string_view cut(std::string_view text) {
    return text.substr(0, Capture::Pcapng_file::max_text_bytes);
}

// A FIFO whose reader has gone answers EPIPE and raises SIGPIPE, which would end the program: the
// signal is held back during the write, and taken if the write raised it.
ssize_t write_to_fifo(int fd, std::span<const std::uint8_t> bytes) {
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    const int error = errno;
    if (n < 0 && error == EPIPE && !sigismember(&old, SIGPIPE)) {
        const timespec no_wait{};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return n;
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Open files
//-----------------------------------------------------------------------------
// Every open Pcapng_file, so that one file never takes the blocks of two interleaved: a list
// through the files themselves. A plain pointer has nothing to destroy at exit, so files still
// open then (closed as the world's nodes go) find it whole.

namespace {
Capture::Pcapng_file* first_open = nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] Pcapng_file
//-----------------------------------------------------------------------------

namespace Capture {

Outcome Pcapng_file::open(const char* path, std::string_view interface_name, std::string_view description) {
    close();
    // Not truncated yet: the file may be another capture's. Non-blocking, so that a FIFO with
    // no reader fails instead of hanging the program; writes block again once it is open.
    const int f = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (f < 0) return {Outcome::Kind::cannot_open, errno};
    struct stat st {};
    if (fstat(f, &st) != 0 || fcntl(f, F_SETFL, 0) != 0) {
        const int error = errno;
        ::close(f);
        return {Outcome::Kind::cannot_open, error};
    }
    for (const Pcapng_file* other = first_open; other; other = other->next_open)
        if (other->device == std::uint64_t(st.st_dev) && other->inode == std::uint64_t(st.st_ino)) {
            ::close(f);
            return {Outcome::Kind::in_use, 0};
        }
    regular = S_ISREG(st.st_mode);
    fifo = S_ISFIFO(st.st_mode);
    if (regular && ftruncate(f, 0) != 0) {
        const int error = errno;
        ::close(f);
        return {Outcome::Kind::cannot_open, error};
    }
    fd = f;
    device = std::uint64_t(st.st_dev);
    inode = std::uint64_t(st.st_ino);
    size = written = 0;
    next_open = first_open;
    if (first_open) first_open->previous_open = this;
    first_open = this;

    std::array<std::uint8_t, 64> section;
    Block_writer shb(section, section_header_block);
    shb.u32(byte_order_magic);
    shb.u16(1); // version 1.0
    shb.u16(0);
    shb.u64(~std::uint64_t(0)); // section length not given
    shb.option(shb_userappl, "netsandbox");
    if (Outcome o = write_block(shb.finish()); !o) return o;

    std::array<std::uint8_t, 64 + 2 * padded(max_text_bytes)> interface;
    Block_writer idb(interface, interface_description_block);
    idb.u16(link_type_ethernet);
    idb.u16(0); // reserved
    idb.u32(std::uint32_t(max_packet_bytes));
    idb.option(if_name, cut(interface_name));
    idb.option(if_description, cut(description));
    idb.option_u8(if_tsresol, microseconds_resolution);
    idb.option_u8(if_fcslen, std::uint8_t(fcs_bytes));
    return write_block(idb.finish());
}

Outcome Pcapng_file::write_packet(Direction direction, std::uint32_t link_errors, std::uint64_t microseconds,
                                  std::span<const std::uint8_t> bytes, std::size_t original_length) {
    if (!is_open()) return {Outcome::Kind::cannot_write, EBADF};
    bytes = bytes.first(std::min(bytes.size(), max_packet_bytes));
    std::array<std::uint8_t, max_packet_block> buffer;
    Block_writer epb(buffer, enhanced_packet_block);
    epb.u32(0); // the interface: the file's only one
    epb.u32(std::uint32_t(microseconds >> 32));
    epb.u32(std::uint32_t(microseconds));
    epb.u32(std::uint32_t(bytes.size()));
    epb.u32(std::uint32_t(std::min<std::size_t>(std::max(original_length, bytes.size()), UINT32_MAX)));
    epb.bytes(bytes);
    epb.option_u32(epb_flags, std::uint32_t(direction) | link_errors);
    const Outcome o = write_block(epb.finish());
    if (o) ++written;
    return o;
}

// The block in one write(2) as a rule; the rest of it again after a partial one. A block that
// fails half written is cut off again, so that the file ends with a whole block.
Outcome Pcapng_file::write_block(std::span<const std::uint8_t> block) {
    std::size_t done = 0;
    while (done < block.size()) {
        const ssize_t n = fifo ? write_to_fifo(fd, block.subspan(done))
                               : ::write(fd, block.data() + done, block.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = n < 0 ? errno : EIO;
        if (regular && done > 0) {
            // Should this fail too, nothing is left to try.
            [[maybe_unused]] const int cut = ftruncate(fd, off_t(size));
        }
        close();
        return {Outcome::Kind::cannot_write, error};
    }
    size += block.size();
    return {};
}

void Pcapng_file::close() {
    if (fd < 0) return;
    ::close(fd);
    fd = -1;
    (previous_open ? previous_open->next_open : first_open) = next_open;
    if (next_open) next_open->previous_open = previous_open;
    previous_open = next_open = nullptr;
}

} // namespace Capture
