// The datagrams waiting for ARP: when requests go out, when they are given up, and the bounds.
#include "OSI/network/resolution.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Network;

namespace {
using Bytes = std::vector<std::uint8_t>;
// The tests count in this unit, so they hold for other lengths of the interval as long as the
// offsets they use stay well inside it.
constexpr std::uint64_t interval = Resolution_queue::interval;

Address hop(int n) {
    return {0x0A000000u + std::uint32_t(n)};
}
// Both the length and the fill depend on n: datagram(3) is 23 bytes of 03. A swapped, cut or
// overwritten datagram therefore compares unequal.
Bytes datagram(int n) {
    return Bytes(20 + std::size_t(n), std::uint8_t(n));
}

struct Ran {
    // The next hops a request is due for, in the order the queue named them. The first request
    // does not appear here: add reports that one by returning ask.
    std::vector<Address> asked;
    std::vector<Bytes> dropped;
    std::vector<std::size_t> came_in; // beside dropped
};
Ran run(Resolution_queue& q, std::uint64_t tick) {
    Ran r;
    q.run(
        tick, [&](Address a) { r.asked.push_back(a); },
        [&](std::span<const std::uint8_t> d, std::size_t came_in) {
            // The queue hands out a view, so the bytes are copied to outlive the callback.
            r.dropped.emplace_back(d.begin(), d.end());
            r.came_in.push_back(came_in);
        });
    return r;
}
// Every tick from `from` to `to`, as a host's step runs it.
Ran run(Resolution_queue& q, std::uint64_t from, std::uint64_t to) {
    // Both ends are included. The ticks themselves are lost in the merging, so a test that needs
    // to know when something happened calls the one-tick form in its own loop.
    Ran all;
    for (std::uint64_t t = from; t <= to; ++t) {
        Ran r = run(q, t);
        all.asked.insert(all.asked.end(), r.asked.begin(), r.asked.end());
        all.dropped.insert(all.dropped.end(), r.dropped.begin(), r.dropped.end());
        all.came_in.insert(all.came_in.end(), r.came_in.begin(), r.came_in.end());
    }
    return all;
}
} // namespace

TEST(ResolutionQueue, AsksAtOnceThenEveryIntervalThreeTimesThenGivesUp) {
    Resolution_queue q;
    EXPECT_EQ(q.add(hop(1), datagram(1), 100), Resolution_queue::Added::ask);
    // A second datagram for a next hop already being asked for causes no request of its own and
    // does not move the schedule: it is given up together with the first, counted from 100 and not
    // from 150.
    EXPECT_EQ(q.add(hop(1), datagram(2), 150), Resolution_queue::Added::waiting);
    std::vector<std::uint64_t> asked_at;
    std::vector<Bytes> dropped;
    std::uint64_t dropped_at = 0;
    // Runs one interval past the giving up, so a fourth request or a second drop would be caught.
    for (std::uint64_t t = 101; t <= 100 + 4 * interval; ++t) {
        const Ran r = run(q, t);
        if (!r.asked.empty()) asked_at.push_back(t);
        if (!r.dropped.empty()) dropped_at = t, dropped = r.dropped;
    }
    EXPECT_EQ(asked_at, (std::vector<std::uint64_t>{100 + interval, 100 + 2 * interval}))
        << "the second and third request; the first was the caller's";
    EXPECT_EQ(dropped_at, 100 + 3 * interval);
    EXPECT_EQ(dropped, (std::vector<Bytes>{datagram(1), datagram(2)})) << "oldest first";
    EXPECT_EQ(q.waiting(), 0u);
    // Giving up forgets the next hop altogether; otherwise this would come back as waiting and
    // nobody would send a request.
    EXPECT_EQ(q.add(hop(1), datagram(3), 100 + 4 * interval), Resolution_queue::Added::ask) << "asks afresh";
}

// The latest tick its wait may last, for the inspector to tell: the last next hop's giving up.
TEST(ResolutionQueue, SettledByTheLastNextHopsGivingUp) {
    Resolution_queue q;
    EXPECT_EQ(q.settled_by(), std::nullopt);
    q.add(hop(1), datagram(1), 100);
    EXPECT_EQ(q.settled_by(), 100 + 3 * interval);
    // The second next hop starts half an interval later, so its end, 3.5 intervals after tick 100,
    // lies beyond the first one's 3.
    q.add(hop(2), datagram(2), 100 + interval / 2);
    // Takes the first next hop through its second request. A request sent must not push the end
    // further out.
    run(q, 101, 100 + interval);
    EXPECT_EQ(q.settled_by(), 100 + interval / 2 + 3 * interval)
        << "the later of two, after a second request";
    run(q, 100 + interval + 1, 100 + 3 * interval);
    EXPECT_EQ(q.settled_by(), 100 + interval / 2 + 3 * interval) << "the first given up";
    q.release(hop(2), [](std::span<const std::uint8_t>) {});
    EXPECT_EQ(q.settled_by(), std::nullopt) << "the second known";
}

TEST(ResolutionQueue, ReleasesANextHopsDatagramsInOrderAndNoOthers) {
    Resolution_queue q;
    q.add(hop(1), datagram(1), 0);
    q.add(hop(2), datagram(2), 0);
    // Hop 1's two datagrams have hop 2's between them, so the release has to pick by next hop and
    // still keep the order.
    q.add(hop(1), datagram(3), 0);
    std::vector<Bytes> sent;
    q.release(hop(1), [&](std::span<const std::uint8_t> d) { sent.emplace_back(d.begin(), d.end()); });
    EXPECT_EQ(sent, (std::vector<Bytes>{datagram(1), datagram(3)}));
    EXPECT_EQ(q.waiting(), 1u);
    q.release(hop(3), [&](std::span<const std::uint8_t>) { ADD_FAILURE() << "nothing waits for hop 3"; });
    // Releasing hop 1 leaves hop 2's schedule alone: added at tick 0, it is given up at the third
    // interval.
    EXPECT_TRUE(run(q, 1, 3 * interval).dropped == std::vector<Bytes>{datagram(2)});
}

TEST(ResolutionQueue, EightPerNextHopSixteenNextHopsThirtyTwoDatagrams) {
    Resolution_queue q;
    // The first of the eight returns ask and the others waiting, so only a drop is ruled out.
    for (int i = 0; i < 8; ++i) EXPECT_NE(q.add(hop(0), datagram(i), 0), Resolution_queue::Added::dropped);
    EXPECT_EQ(q.add(hop(0), datagram(8), 0), Resolution_queue::Added::dropped) << "the ninth";
    // One datagram for each of 15 more next hops: 16 next hops and 8 + 15 = 23 datagrams. Nine
    // slots are still free, so the refusal that follows comes from the bound on next hops.
    for (int h = 1; h < 16; ++h) EXPECT_EQ(q.add(hop(h), datagram(h), 0), Resolution_queue::Added::ask);
    EXPECT_EQ(q.add(hop(16), datagram(0), 0), Resolution_queue::Added::dropped) << "a seventeenth next hop";
    // Second datagrams for hops 1 to 9 fill the nine free slots. Hop 5 then has two waiting, well
    // under eight, so its refusal can only come from the total.
    for (int h = 1; h < 16 && q.waiting() < Resolution_queue::slots; ++h) q.add(hop(h), datagram(h), 0);
    EXPECT_EQ(q.waiting(), Resolution_queue::slots);
    EXPECT_EQ(q.add(hop(5), datagram(0), 0), Resolution_queue::Added::dropped) << "every slot taken";
    q.clear();
    EXPECT_EQ(q.waiting(), 0u);
    EXPECT_EQ(q.add(hop(16), datagram(0), 0), Resolution_queue::Added::ask);
}

TEST(ResolutionQueue, ADropMayQueueAgainForTheSameNextHop) {
    // A ping told of its lost request sends the next at once, to the same next hop.
    Resolution_queue q;
    q.add(hop(1), datagram(1), 0);
    q.add(hop(1), datagram(2), 0);
    // Stops one tick before the giving up, so the drop happens inside the run below, whose
    // callback adds to the same queue.
    run(q, 1, 3 * interval - 1);
    std::vector<Bytes> dropped;
    std::vector<Resolution_queue::Added> added;
    q.run(
        3 * interval, [](Address) {},
        [&](std::span<const std::uint8_t> d, std::size_t) {
            dropped.emplace_back(d.begin(), d.end());
            // The queue is changed while it is handing out its drops. The new datagrams must
            // neither overwrite those still to be handed out nor be given up in the same run.
            added.push_back(q.add(hop(1), datagram(9), 3 * interval));
        });
    EXPECT_EQ(dropped, (std::vector<Bytes>{datagram(1), datagram(2)})) << "each given up once, unchanged";
    // The first add finds the next hop forgotten and asks; the second joins it. Had the old entry
    // still stood, both would be waiting.
    EXPECT_EQ(added, (std::vector{Resolution_queue::Added::ask, Resolution_queue::Added::waiting}));
    EXPECT_EQ(q.waiting(), 2u);
    EXPECT_EQ(run(q, 3 * interval + 1, 4 * interval - 1).asked.size(), 0u);
    EXPECT_EQ(run(q, 4 * interval).asked, std::vector<Address>{hop(1)}) << "its own schedule, from its ask";
}

TEST(ResolutionQueue, EachDatagramGivenUpComesBackWithThePortItCameInOn) {
    Resolution_queue q;
    // The last argument is the port it came in on. Port 0 is a real one, so leaving the argument
    // out must give a value distinct from 0.
    q.add(hop(1), datagram(1), 0, 3);
    q.add(hop(1), datagram(2), 0);
    q.add(hop(1), datagram(3), 0, 0);
    const Ran r = run(q, 0, 3 * interval);
    EXPECT_EQ(r.dropped, (std::vector<Bytes>{datagram(1), datagram(2), datagram(3)}));
    EXPECT_EQ(r.came_in, (std::vector<std::size_t>{3, Resolution_queue::none, 0})) << "none: the owner's own";
}
