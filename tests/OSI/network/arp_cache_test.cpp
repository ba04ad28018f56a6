// The ARP cache: writing and refreshing, forgetting, and a full cache.
#include "OSI/network/arp_cache.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Network;

namespace {
// Drives an ARP cache with numbered hosts and explicit ticks, so that entries age without any
// waiting. Writing enters or renews an entry, refreshing changes only one that is still known, and
// every lookup is told the tick at which it is made.
constexpr std::uint64_t lifetime = Arp_cache::lifetime;

Address host(int n) {
    return {0x0A000000u + std::uint32_t(n)};
}
Datalink::Address hardware(int n) {
    return Datalink::port_address(1000 + n);
}
std::vector<Address> addresses(const Arp_cache& cache, std::uint64_t tick) {
    std::vector<Address> out;
    cache.for_each(tick, [&](const Arp_cache::Entry& e) { out.push_back(e.address); });
    return out;
}
} // namespace

TEST(ArpCache, WritesRefreshesAndOnlyRefreshesWhatItKnows) {
    Arp_cache cache;
    EXPECT_EQ(cache.find(host(1), 0), std::nullopt);
    EXPECT_FALSE(cache.refresh(host(1), hardware(1), 5)) << "unknown: not entered";
    EXPECT_EQ(cache.size(5), 0u);

    cache.write(host(1), hardware(1), 10);
    cache.write(host(2), hardware(2), 11);
    EXPECT_EQ(cache.find(host(1), 12), hardware(1));
    EXPECT_TRUE(cache.refresh(host(1), hardware(7), 20)) << "a new card behind the same address";
    EXPECT_EQ(cache.find(host(1), 21), hardware(7));
    cache.write(host(2), hardware(2), 30);
    EXPECT_EQ(cache.size(31), 2u) << "written twice, entered once";
}

TEST(ArpCache, ForgetsAnEntryItsLifetimeAfterItWasLastWritten) {
    Arp_cache cache;
    cache.write(host(1), hardware(1), 100);
    // An entry written at tick 100 is found up to 100 + lifetime - 1 and is gone at 100 + lifetime
    // exactly.
    EXPECT_EQ(cache.find(host(1), 100 + lifetime - 1), hardware(1));
    EXPECT_EQ(cache.find(host(1), 100 + lifetime), std::nullopt);
    EXPECT_FALSE(cache.refresh(host(1), hardware(1), 100 + lifetime)) << "forgotten is unknown";

    cache.write(host(2), hardware(2), 0);
    cache.write(host(2), hardware(2), 150'000);
    // The write at tick 0 is more than a lifetime old by now, so only the second one can keep the
    // entry.
    EXPECT_EQ(cache.find(host(2), 150'000 + lifetime - 1), hardware(2)) << "from the last write";

    cache.write(host(3), hardware(3), 150'000 + lifetime);
    EXPECT_EQ(addresses(cache, 150'000 + lifetime), std::vector<Address>{host(3)})
        << "host 3 took the slot host 1 left";
}

TEST(ArpCache, AFullCacheDropsItsOldestEntry) {
    Arp_cache cache;
    // Each write has its own tick, so that exactly one entry is the oldest.
    for (int i = 0; i < int(Arp_cache::capacity); ++i)
        cache.write(host(i), hardware(i), 1000 + std::uint64_t(i));
    cache.write(host(0), hardware(0), 5000); // host 1 is the oldest now
    // Asserted first, because a cache with room left would take the newcomer without dropping any
    // entry.
    ASSERT_EQ(cache.size(5000), Arp_cache::capacity);

    cache.write(host(999), hardware(999), 5001);
    EXPECT_EQ(cache.size(5001), Arp_cache::capacity);
    EXPECT_EQ(cache.find(host(999), 5001), hardware(999));
    EXPECT_EQ(cache.find(host(1), 5001), std::nullopt) << "the oldest went";
    EXPECT_EQ(cache.find(host(0), 5001), hardware(0)) << "refreshed, so kept";
    EXPECT_EQ(cache.find(host(2), 5001), hardware(2));

    cache.clear();
    EXPECT_EQ(cache.size(5001), 0u);
}
