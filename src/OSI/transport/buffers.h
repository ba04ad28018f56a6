// buffers.h: a connection's two byte buffers, each of fixed size, allocated with the connection.
//
// Send_buffer: the bytes the application wrote that are not yet acknowledged, oldest first; the
// first of them is the byte at SND.UNA. Receive_buffer: the bytes received in order that the
// application has not read, and beyond them the out-of-order pieces that fit the window, kept
// until the bytes before them come; a byte is delivered once, however often it arrives.
#pragma once

#include "OSI/transport/sequence.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Tcp {
constexpr std::size_t buffer_bytes = 64 * 1024;

class Send_buffer {
public:
    Send_buffer() : ring(buffer_bytes) {}
    std::size_t write(std::span<const std::uint8_t> bytes); // as many as fit; returns how many
    // Copies the bytes from `offset` (from the oldest) into `out`, as many as there are.
    std::size_t copy(std::size_t offset, std::span<std::uint8_t> out) const;
    void drop(std::size_t bytes); // acknowledged
    std::size_t size() const { return count; }
    std::size_t room() const { return ring.size() - count; }

private:
    std::vector<std::uint8_t> ring;
    std::size_t head = 0, count = 0;
};

class Receive_buffer {
public:
    static constexpr std::size_t max_pieces = 16; // out of order; a piece beyond them is dropped

    explicit Receive_buffer(Seq next) : ring(buffer_bytes), expected(next) {}

    // Takes what of `data`, whose first byte is `seq`, lies in the window; returns how far RCV.NXT
    // moved (the bytes now readable in order that were not before).
    std::size_t take(Seq seq, std::span<const std::uint8_t> data);
    std::size_t read(std::span<std::uint8_t> out); // the oldest readable bytes; returns how many
    void skip(std::uint32_t n) { expected += n; }  // a SYN or FIN: sequence space without data

    Seq next() const { return expected; } // RCV.NXT
    std::size_t readable() const { return ready; }
    std::size_t window() const { return ring.size() - ready; } // RCV.WND
    std::size_t out_of_order() const;                          // bytes held beyond a hole

private:
    struct Piece {
        Seq first, end; // [first, end)
    };
    void store(Seq seq, std::span<const std::uint8_t> data);
    void add_piece(Seq first, Seq end);

    std::vector<std::uint8_t> ring;
    std::size_t head = 0, ready = 0;
    Seq expected;
    std::array<Piece, max_pieces> pieces{}; // sorted, disjoint, none touching another
    std::size_t piece_count = 0;
};
} // namespace Tcp
