// A learning switch: learning, flooding, filtering, forgetting, and what a full table does.
#include "OSI/datalink/switching.h"
#include "OSI/physical/unipolar.h"

#include "frames.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace Datalink;
using namespace Frames;

namespace {
Address host(int n) {
    return port_address(5000 + n);
}

Bytes frame(const Address& to, const Address& from) {
    return frame_of(to, from, bytes_of("hello \x7E"));
}

constexpr std::size_t port_count = 4;
using Out = std::array<std::vector<Bytes>, port_count>; // the frames each port sent

Out out_on(std::initializer_list<std::size_t> ports, const Bytes& f) {
    Out out;
    for (const std::size_t p : ports) out[p].push_back(f);
    return out;
}

// Four switch ports, all linked unless a test unlinks one.
class SwitchingPorts : public ::testing::Test {
protected:
    SwitchingPorts() {
        for (std::size_t i = 0; i < port_count; ++i) {
            ports[i] = std::make_unique<Interface>(int(100 + i), nullptr);
            egress[i] = {ports[i].get(), true};
        }
    }

    // A good frame that came in on port `in` in tick `tick`.
    void arrive(std::size_t in, const Bytes& f, std::uint64_t tick) {
        switching.forward(in, f, tick, egress);
        last_tick = std::max(last_tick, tick);
    }

    // What the port has sent since the last look, drained off its line and deframed.
    std::vector<Bytes> sent(std::size_t p) {
        Unipolar::Decoder decoder;
        Deframer deframer;
        std::vector<Bytes> frames;
        const std::uint64_t end = last_tick + 100'000; // far more than any test queues
        for (std::uint64_t tick = last_tick + 1; ports[p]->waiting() > 0 && tick < end; ++tick) {
            std::uint8_t byte = 0;
            if (!decoder.feed(ports[p]->line().next_level(tick), &byte)) continue;
            if (deframer.feed(byte) == Deframer::Result::frame)
                frames.emplace_back(deframer.frame().begin(), deframer.frame().end());
        }
        EXPECT_EQ(ports[p]->waiting(), 0u) << "port " << p << " never got its bytes out";
        EXPECT_EQ(deframer.bad_frames(), 0u);
        return frames;
    }
    Out sent_all() {
        Out out;
        for (std::size_t p = 0; p < port_count; ++p) out[p] = sent(p);
        return out;
    }

    std::array<std::unique_ptr<Interface>, port_count> ports;
    std::array<Switching::Egress, port_count> egress{};
    Switching switching;
    std::uint64_t last_tick = 0;
};
} // namespace

TEST_F(SwitchingPorts, LearnsEachSourceBehindThePortItCameIn) {
    arrive(0, frame(broadcast, host(1)), 10);
    arrive(2, frame(broadcast, host(2)), 11);
    EXPECT_EQ(switching.table().port_of(host(1), 12), 0);
    EXPECT_EQ(switching.table().port_of(host(2), 12), 2);

    arrive(3, frame(broadcast, host(1)), 20); // moved
    EXPECT_EQ(switching.table().port_of(host(1), 21), 3);

    arrive(1, frame(host(1), broadcast), 30); // a group source teaches nothing
    EXPECT_EQ(switching.table().size(31), 2u);
    EXPECT_EQ(switching.table().port_of(host(1), 31), 3);
}

TEST_F(SwitchingPorts, FloodsBroadcastAndUnknownDestinationsToEveryOtherLinkedPort) {
    const Address destinations[] = {broadcast, host(9), {0x01, 0x00, 0x5e, 0x00, 0x00, 0x01}};
    std::uint64_t tick = 1;
    for (const Address& to : destinations) {
        SCOPED_TRACE(to_text(to).data());
        const Bytes f = frame(to, host(1));
        arrive(1, f, tick++);
        EXPECT_EQ(sent_all(), out_on({0, 2, 3}, f));
    }
    // Broadcast stays flooded with every port learned.
    arrive(0, frame(broadcast, host(2)), tick++);
    arrive(2, frame(broadcast, host(3)), tick++);
    arrive(3, frame(broadcast, host(4)), tick++);
    sent_all();
    const Bytes f = frame(broadcast, host(1));
    arrive(1, f, tick++);
    EXPECT_EQ(sent_all(), out_on({0, 2, 3}, f));
}

TEST_F(SwitchingPorts, FrameToALearnedAddressGoesOutOnItsPortOnly) {
    arrive(0, frame(broadcast, host(1)), 1);
    arrive(2, frame(broadcast, host(2)), 2);
    sent_all();

    const Bytes to_2 = frame(host(2), host(1));
    arrive(0, to_2, 3);
    EXPECT_EQ(sent_all(), out_on({2}, to_2));
    const Bytes to_1 = frame(host(1), host(3));
    arrive(3, to_1, 4);
    EXPECT_EQ(sent_all(), out_on({0}, to_1));

    // Already on the side it has to go to: dropped.
    arrive(0, frame(host(1), host(4)), 5);
    EXPECT_EQ(sent_all(), Out{});
    EXPECT_EQ(switching.table().port_of(host(4), 6), 0) << "learned from all the same";

    // host(2) moves to port 1: frames follow it.
    arrive(1, frame(broadcast, host(2)), 7);
    sent_all();
    arrive(0, to_2, 8);
    EXPECT_EQ(sent_all(), out_on({1}, to_2));
}

TEST_F(SwitchingPorts, UnlinkedPortsGetNothing) {
    arrive(3, frame(broadcast, host(2)), 1); // host(2) learned behind port 3
    sent_all();
    egress[3].linked = false;

    const Bytes flood = frame(broadcast, host(1));
    arrive(0, flood, 2);
    const Bytes to_gone = frame(host(2), host(1)); // its port unlinked: flooded instead
    arrive(0, to_gone, 3);
    EXPECT_EQ(ports[3]->waiting(), 0u);
    EXPECT_EQ(ports[3]->frames_out(), 0u);
    Out expected = out_on({1, 2}, flood);
    expected[1].push_back(to_gone);
    expected[2].push_back(to_gone);
    EXPECT_EQ(sent_all(), expected);
}

TEST_F(SwitchingPorts, ForgetsAnAddressALifetimeAfterItWasLastHeard) {
    constexpr std::uint64_t learned = 1000, lifetime = Address_table::lifetime;
    arrive(2, frame(broadcast, host(2)), learned);
    sent_all();
    const Bytes f = frame(host(2), host(1));
    arrive(0, f, learned + lifetime - 1);
    EXPECT_EQ(sent_all(), out_on({2}, f)) << "still known";
    arrive(0, f, learned + lifetime); // frames to it do not refresh it
    EXPECT_EQ(sent_all(), out_on({1, 2, 3}, f)) << "forgotten: flooded";
    EXPECT_EQ(switching.table().port_of(host(2), learned + lifetime), std::nullopt);
}

TEST_F(SwitchingPorts, FullTableStillFiltersTheKnownAndFloodsTheRest) {
    // Fill the table from port 1 with the other ports unlinked, so that nothing is queued.
    for (const std::size_t p : {0, 2, 3}) egress[p].linked = false;
    for (int i = 0; i < int(Address_table::capacity); ++i) arrive(1, frame(broadcast, host(100 + i)), 5);
    for (const std::size_t p : {0, 2, 3}) egress[p].linked = true;
    ASSERT_EQ(switching.table().size(6), Address_table::capacity);

    arrive(2, frame(broadcast, host(1)), 6); // no room for host(1)
    sent_all();
    EXPECT_EQ(switching.table().port_of(host(1), 7), std::nullopt);
    const Bytes to_unlearned = frame(host(1), host(2));
    arrive(0, to_unlearned, 7);
    EXPECT_EQ(sent_all(), out_on({1, 2, 3}, to_unlearned));

    const Bytes to_known = frame(host(100 + 17), host(2));
    arrive(3, to_known, 8);
    EXPECT_EQ(sent_all(), out_on({1}, to_known));
}

TEST_F(SwitchingPorts, ForgetAllFloodsWhatWasLearned) {
    arrive(2, frame(broadcast, host(2)), 1);
    arrive(3, frame(broadcast, host(3)), 2);
    sent_all();
    switching.forget_all();
    EXPECT_EQ(switching.table().size(3), 0u);

    const Bytes f = frame(host(2), host(1));
    arrive(0, f, 3);
    EXPECT_EQ(sent_all(), out_on({1, 2, 3}, f));
    EXPECT_EQ(switching.table().port_of(host(1), 4), 0) << "and learns again";
}

TEST_F(SwitchingPorts, FullEgressQueueDropsTheFrameForThatPortAlone) {
    // Bytes sent as they are, as the byte view sends them, fill the queue all the same.
    ASSERT_TRUE(ports[2]->line().transmitter.queue(Bytes(Unipolar::Transmitter::capacity - 10, 0x00)));
    const Bytes f = frame(broadcast, host(1));
    arrive(0, f, 1);
    EXPECT_EQ(ports[2]->frames_dropped(), 1u);
    EXPECT_EQ(ports[2]->waiting(), Unipolar::Transmitter::capacity - 10);
    EXPECT_EQ(sent(1), std::vector<Bytes>{f});
    EXPECT_EQ(sent(3), std::vector<Bytes>{f});
    EXPECT_EQ(ports[1]->frames_dropped() + ports[3]->frames_dropped(), 0u);
}
