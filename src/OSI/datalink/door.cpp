// door.cpp: frames between a port and a device outside the canvas.

#include "OSI/datalink/door.h"

#include "OSI/datalink/crc32.h"
#include "OSI/datalink/interface.h"

#include <algorithm>
#include <cassert>

namespace Datalink {

void Door::open() {
    if (!buffer) buffer = std::make_unique<std::uint8_t[]>(read_buffer_bytes);
    counts = {};
}

void Door::poll(Frame_device& device, Interface& port, std::uint64_t tick) {
    assert(buffer && "A door polled before it was opened");
    for (int i = 0; i < frames_per_poll; ++i) {
        const std::size_t length = device.read(std::span(buffer.get(), read_buffer_bytes));
        if (length == 0) return;
        if (length > read_buffer_bytes) { // cut: surely too long
            ++counts.too_long;
            continue;
        }
        carry(std::span(buffer.get(), length), port, tick);
    }
}

void Door::carry(std::span<const std::uint8_t> frame, Interface& port, std::uint64_t tick) {
    if (frame.size() < min_frame_bytes - check_bytes) {
        ++counts.too_short;
        return;
    }
    if (frame.size() > max_frame_bytes - check_bytes) {
        ++counts.too_long;
        return;
    }
    Frame_buffer whole;
    std::copy(frame.begin(), frame.end(), whole.begin());
    const std::uint32_t fcs = crc32(frame);
    for (std::size_t i = 0; i < check_bytes; ++i) // least significant byte first, as frame.h has it
        whole[frame.size() + i] = std::uint8_t(fcs >> (8 * i));
    if (!port.forward(std::span(whole.data(), frame.size() + check_bytes), tick)) {
        ++counts.queue_full;
        return;
    }
    ++counts.in;
}

void Door::received(Frame_device& device, std::span<const std::uint8_t> frame) {
    if (device.write(frame.first(frame.size() - check_bytes)))
        ++counts.out;
    else
        ++counts.not_written;
}

} // namespace Datalink
