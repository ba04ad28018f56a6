// A computer port's filter: what it accepts, what it keeps, whom it has heard.
#include "OSI/datalink/station.h"

#include "frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Datalink;
using namespace Frames;

namespace {
const Address own = port_address(42);

std::vector<std::string> kept_payloads(const Station& station) {
    std::vector<std::string> out;
    station.for_each_kept(
        [&](const Frame_view& v) { out.emplace_back(v.payload().begin(), v.payload().end()); });
    return out;
}
} // namespace

TEST(Station, AcceptsFramesToItsOwnAddressOrBroadcastOnly) {
    struct Case {
        Address to;
        bool accepted;
    };
    const Case cases[] = {
        {own, true},
        {broadcast, true},
        {port_address(43), false},
        {port_address(42 << 8), false},                // its id in the wrong place
        {{0x03, 0x00, 0x00, 0x00, 0x00, 0x2a}, false}, // its address with the group bit set
        {{0x01, 0x00, 0x5e, 0x00, 0x00, 0x01}, false}, // a multicast group it never joined
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xfe}, false},
    };
    for (const Case& c : cases) {
        Station station(own);
        station.take(frame_of(c.to, port_address(7), bytes_of("x")));
        EXPECT_EQ(station.accepted(), c.accepted ? 1u : 0u) << to_text(c.to).data();
        EXPECT_EQ(station.for_others(), c.accepted ? 0u : 1u) << to_text(c.to).data();
        EXPECT_EQ(kept_payloads(station).size(), c.accepted ? 1u : 0u) << to_text(c.to).data();
    }
}

TEST(Station, KeepsTheLastAcceptedFramesOldestFirst) {
    Station station(own);
    EXPECT_TRUE(kept_payloads(station).empty());
    std::vector<std::string> expected;
    const int total = int(Station::kept) + 5;
    for (int i = 0; i < total; ++i) {
        const std::string text = "frame " + std::to_string(i);
        station.take(frame_of(i % 2 ? own : broadcast, port_address(7), bytes_of(text)));
        station.take(frame_of(port_address(99), port_address(7), bytes_of("not mine"))); // never kept
        expected.push_back(text);
        if (expected.size() > Station::kept) expected.erase(expected.begin());
        ASSERT_EQ(kept_payloads(station), expected) << "after " << i + 1;
    }
    EXPECT_EQ(station.accepted(), std::uint64_t(total));
    EXPECT_EQ(station.for_others(), std::uint64_t(total));

    // The whole frame is kept, not only its payload.
    Station one(own);
    const Bytes frame = frame_of(own, port_address(8), Bytes(max_payload, 0x7E), 0x1234);
    one.take(frame);
    std::vector<Bytes> seen;
    one.for_each_kept([&](const Frame_view& v) { seen.emplace_back(v.bytes().begin(), v.bytes().end()); });
    EXPECT_EQ(seen, std::vector<Bytes>{frame});
}

TEST(Station, HeardSourcesMostRecentFirstAndBounded) {
    Station station(own);
    const auto heard = [&] { return std::vector<Address>(station.heard().begin(), station.heard().end()); };
    const auto from = [&](int n) { station.take(frame_of(own, port_address(n), {})); };
    EXPECT_TRUE(station.heard().empty());

    from(1);
    from(2);
    from(3);
    EXPECT_EQ(heard(), (std::vector<Address>{port_address(3), port_address(2), port_address(1)}));
    from(1); // heard again: to the front, not twice
    EXPECT_EQ(heard(), (std::vector<Address>{port_address(1), port_address(3), port_address(2)}));
    from(1);
    EXPECT_EQ(heard(), (std::vector<Address>{port_address(1), port_address(3), port_address(2)}));

    station.take(frame_of(own, broadcast, {})); // a group source is no one
    EXPECT_EQ(heard().size(), 3u);

    // More sources than are kept: the least recent go.
    for (int n = 10; n < 10 + int(Station::heard_kept) + 2; ++n) from(n);
    std::vector<Address> expected;
    for (int n = 10 + int(Station::heard_kept) + 1; n >= 12; --n) expected.push_back(port_address(n));
    EXPECT_EQ(heard(), expected);

    from(13); // from the middle of a full list to the front, the rest in order
    expected.erase(std::find(expected.begin(), expected.end(), port_address(13)));
    expected.insert(expected.begin(), port_address(13));
    EXPECT_EQ(heard(), expected);
    EXPECT_EQ(heard().size(), Station::heard_kept);
}
