// buffers.cpp: the send and the receive buffer.
//
// Index of this file:
// [SECTION] Send buffer
// [SECTION] Receive buffer

#include "OSI/transport/buffers.h"

#include <algorithm>
#include <cassert>

namespace Tcp {

//-----------------------------------------------------------------------------
// [SECTION] Send buffer
//-----------------------------------------------------------------------------

std::size_t Send_buffer::write(std::span<const std::uint8_t> bytes) {
    // The held bytes fill count slots from head, wrapping at the end of the ring, so new ones
    // start at head + count. A full ring takes nothing and returns 0.
    const std::size_t n = std::min(bytes.size(), room());
    for (std::size_t i = 0; i < n; ++i) ring[(head + count + i) % ring.size()] = bytes[i];
    count += n;
    return n;
}

std::size_t Send_buffer::copy(std::size_t offset, std::span<std::uint8_t> out) const {
    // Also keeps count - offset below from wrapping around.
    if (offset >= count) return 0;
    const std::size_t n = std::min(out.size(), count - offset);
    for (std::size_t i = 0; i < n; ++i) out[i] = ring[(head + offset + i) % ring.size()];
    return n;
}

void Send_buffer::drop(std::size_t bytes) {
    assert(bytes <= count && "Acknowledged more than was written");
    // The next byte becomes the oldest, so offsets given to copy() count from it after this.
    head = (head + bytes) % ring.size();
    count -= bytes;
}

//-----------------------------------------------------------------------------
// [SECTION] Receive buffer
//-----------------------------------------------------------------------------

// The window is [RCV.NXT, RCV.NXT + RCV.WND): bytes before it were delivered already, bytes past it
// have no room.
std::size_t Receive_buffer::take(Seq seq, std::span<const std::uint8_t> data) {
    const std::uint32_t wnd = std::uint32_t(window());
    // Bytes already delivered are cut from the front: with expected 100, 25 bytes from 90 become
    // 15 from 100. If nothing new is left, the segment changes nothing.
    if (before(seq, expected)) {
        const std::uint32_t old = std::uint32_t(distance(seq, expected));
        if (old >= data.size()) return 0;
        data = data.subspan(old);
        seq = expected;
    }
    const std::uint32_t at = std::uint32_t(distance(expected, seq));
    if (at >= wnd) return 0;
    data = data.first(std::min<std::size_t>(data.size(), wnd - at));
    if (data.empty()) return 0;
    // Must come before expected and ready move, since store() works out the slot from both.
    store(seq, data);
    if (seq != expected) {
        add_piece(seq, seq + std::uint32_t(data.size()));
        return 0;
    }
    Seq end = seq + std::uint32_t(data.size());
    // Pieces that the new bytes reach join them.
    std::size_t joined = 0;
    // Pieces are sorted, so the first one beyond end stops the search. With expected 100, 50 new
    // bytes and pieces [150, 180) and [200, 220), end becomes 180, moved is 80 and the second
    // piece stays.
    while (joined < piece_count && at_or_before(pieces[joined].first, end)) {
        end = later(end, pieces[joined].end);
        ++joined;
    }
    std::copy(pieces.begin() + std::ptrdiff_t(joined), pieces.begin() + std::ptrdiff_t(piece_count),
              pieces.begin());
    piece_count -= joined;
    const std::size_t moved = std::uint32_t(distance(expected, end));
    // ready and expected advance by the same amount, which keeps head + ready the slot of the byte
    // at expected.
    ready += moved;
    expected = end;
    return moved;
}

void Receive_buffer::store(Seq seq, std::span<const std::uint8_t> data) {
    const std::size_t start = head + ready + std::uint32_t(distance(expected, seq));
    for (std::size_t i = 0; i < data.size(); ++i) ring[(start + i) % ring.size()] = data[i];
}

// Kept sorted and merged; a piece that would need a slot beyond the last is not remembered (its
// bytes come again).
void Receive_buffer::add_piece(Seq first, Seq end) {
    // Only pieces that end strictly before first are passed over; one that touches it is merged.
    // Adding [20, 30) to [10, 20) and [30, 40) gives i = 0, j = 2 and the single piece [10, 40).
    std::size_t i = 0;
    while (i < piece_count && before(pieces[i].end, first)) ++i;
    std::size_t j = i;
    while (j < piece_count && at_or_before(pieces[j].first, end)) {
        first = before(pieces[j].first, first) ? pieces[j].first : first;
        end = later(end, pieces[j].end);
        ++j;
    }
    // A merge needs no new slot, so a full table refuses only a piece that stands alone.
    if (i == j && piece_count == max_pieces) return;
    // pieces[i, j) merge into one at i.
    const std::size_t removed = j - i;
    if (removed == 0) {
        // Copied from the back because the ranges overlap when shifting right.
        std::copy_backward(pieces.begin() + std::ptrdiff_t(i), pieces.begin() + std::ptrdiff_t(piece_count),
                           pieces.begin() + std::ptrdiff_t(piece_count + 1));
        ++piece_count;
    } else {
        std::copy(pieces.begin() + std::ptrdiff_t(j), pieces.begin() + std::ptrdiff_t(piece_count),
                  pieces.begin() + std::ptrdiff_t(i + 1));
        piece_count -= removed - 1;
    }
    pieces[i] = {first, end};
}

std::size_t Receive_buffer::read(std::span<std::uint8_t> out) {
    const std::size_t n = std::min(out.size(), ready);
    for (std::size_t i = 0; i < n; ++i) out[i] = ring[(head + i) % ring.size()];
    // head gains what ready loses, so head + ready names the same slot and out-of-order bytes stay
    // in place.
    head = (head + n) % ring.size();
    ready -= n;
    return n;
}

std::size_t Receive_buffer::out_of_order() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < piece_count; ++i)
        n += std::uint32_t(distance(pieces[i].first, pieces[i].end));
    return n;
}

} // namespace Tcp
