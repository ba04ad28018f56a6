// A door between a port and a device, without a world: what one poll takes from the device, and
// the tick its frames go out with.
#include "OSI/datalink/door.h"
#include "OSI/datalink/interface.h"

#include "frames.h"

#include <gtest/gtest.h>

#include <deque>

using namespace Datalink;
using namespace Frames;

namespace {
struct Queue_device final : Frame_device {
    std::deque<Bytes> waiting;
    std::size_t read(std::span<std::uint8_t> out) override {
        if (waiting.empty()) return 0;
        const Bytes f = waiting.front();
        waiting.pop_front();
        std::copy_n(f.begin(), std::min(f.size(), out.size()), out.begin());
        return f.size();
    }
    bool write(std::span<const std::uint8_t>) override { return true; }
};

// A frame to everyone of `length` bytes without check sequence.
Bytes frame_of_length(std::size_t length) {
    Bytes f = frame_of(broadcast, port_address(9), Bytes(length - header_bytes, 'x'));
    f.resize(length); // without its check sequence
    return f;
}
} // namespace

TEST(Door, APollTakesAtMostItsShareOfAFloodAndQueuesEachFrameWithTheTickOfTheRead) {
    Interface port(7, nullptr);
    Queue_device device;
    Door door;
    door.open();
    for (int i = 0; i < Door::frames_per_poll + 10; ++i) device.waiting.push_back(frame_of_length(60));
    door.poll(device, port, 5);
    EXPECT_EQ(door.counters().in, std::uint64_t(Door::frames_per_poll));
    EXPECT_EQ(device.waiting.size(), 10u); // left in the device for the next poll
    EXPECT_EQ(port.frames_out(), std::uint64_t(Door::frames_per_poll));
    EXPECT_EQ(port.line().next_level(5), 0.0f); // handed over with tick 5: nothing on the line before 6
    EXPECT_GT(port.line().next_level(6), 0.0f); // the opening flag's start bit
    door.poll(device, port, 6);
    EXPECT_EQ(door.counters().in, std::uint64_t(Door::frames_per_poll) + 10);
    door.open(); // afresh
    EXPECT_EQ(door.counters().in, 0u);
}
