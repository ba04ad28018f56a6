// The address table: learning, refreshing, forgetting, and a full table.
#include "OSI/datalink/address_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <vector>

using namespace Datalink;

namespace {
constexpr std::uint64_t lifetime = Address_table::lifetime;

// Hosts 1, 2, ...: any distinct unicast addresses.
Address host(int n) {
    return port_address(1000 + n);
}

class AddressTable : public ::testing::Test {
protected:
    // Learns hosts first..first+n-1 on `port`.
    void learn_hosts(int first, int n, int port, std::uint64_t tick) {
        for (int i = first; i < first + n; ++i) table.learn(host(i), port, tick);
    }
    std::vector<Address_table::Entry> entries(std::uint64_t tick) const {
        std::vector<Address_table::Entry> out;
        table.for_each(tick, [&](const Address_table::Entry& e) { out.push_back(e); });
        return out;
    }

    Address_table table;
};
} // namespace

TEST_F(AddressTable, LearnsWhereASourceIsAndMovesItWhenHeardElsewhere) {
    EXPECT_EQ(table.port_of(host(1), 0), std::nullopt);
    table.learn(host(1), 3, 10);
    table.learn(host(2), 0, 11);
    EXPECT_EQ(table.port_of(host(1), 12), 3);
    EXPECT_EQ(table.port_of(host(2), 12), 0);
    EXPECT_EQ(table.port_of(host(3), 12), std::nullopt);

    table.learn(host(1), 5, 20); // the host was plugged in elsewhere
    EXPECT_EQ(table.port_of(host(1), 21), 5);
    EXPECT_EQ(table.size(21), 2u) << "refreshed, not added twice";
}

TEST_F(AddressTable, ForgetsLifetimeTicksAfterTheLastRefresh) {
    table.learn(host(1), 1, 5);
    EXPECT_EQ(table.port_of(host(1), 5 + lifetime - 1), 1);
    EXPECT_EQ(table.port_of(host(1), 5 + lifetime), std::nullopt);
    EXPECT_EQ(table.size(5 + lifetime), 0u);

    // Every frame refreshes: the entry lives a lifetime from the last one.
    table.learn(host(2), 2, 0);
    table.learn(host(2), 2, 60'000);
    EXPECT_EQ(table.port_of(host(2), lifetime + 1), 2);
    EXPECT_EQ(table.port_of(host(2), 60'000 + lifetime - 1), 2);
    EXPECT_EQ(table.port_of(host(2), 60'000 + lifetime), std::nullopt);

    // Forgotten, then heard again: known anew.
    table.learn(host(1), 4, 10 * lifetime);
    EXPECT_EQ(table.port_of(host(1), 10 * lifetime + 1), 4);
    EXPECT_EQ(table.size(10 * lifetime + 1), 1u);
}

TEST_F(AddressTable, GroupSourcesAreNeverLearned) {
    table.learn(broadcast, 1, 0);
    table.learn({0x01, 0x00, 0x5e, 0x00, 0x00, 0x01}, 1, 0);
    table.learn({0x03, 0x00, 0x00, 0x00, 0x00, 0x07}, 1, 0);
    EXPECT_EQ(table.size(0), 0u);
    EXPECT_EQ(table.port_of(broadcast, 0), std::nullopt);
}

TEST_F(AddressTable, FullTableLearnsNothingNewUntilAnEntryIsForgotten) {
    table.learn(host(0), 0, 0); // the oldest, forgotten first
    learn_hosts(1, int(Address_table::capacity) - 1, 1, 10);
    ASSERT_EQ(table.size(10), Address_table::capacity);

    table.learn(host(-1), 2, 20);
    EXPECT_EQ(table.port_of(host(-1), 20), std::nullopt) << "no room";
    EXPECT_EQ(table.size(20), Address_table::capacity);
    EXPECT_EQ(table.port_of(host(0), 20), 0) << "nothing pushed out";

    table.learn(host(5), 7, 30); // known ones still refresh and move
    EXPECT_EQ(table.port_of(host(5), 30), 7);

    // host(0) is forgotten at `lifetime`: its room goes to the next new one, and only one.
    table.learn(host(-1), 2, lifetime);
    table.learn(host(-2), 2, lifetime);
    EXPECT_EQ(table.port_of(host(0), lifetime), std::nullopt);
    EXPECT_EQ(table.port_of(host(-1), lifetime), 2);
    EXPECT_EQ(table.port_of(host(-2), lifetime), std::nullopt);
    EXPECT_EQ(table.size(lifetime), Address_table::capacity);

    // Once all are forgotten, a whole table of new ones fits again.
    learn_hosts(2000, int(Address_table::capacity), 3, 10 * lifetime);
    EXPECT_EQ(table.size(10 * lifetime), Address_table::capacity);
    EXPECT_EQ(table.port_of(host(2000 + int(Address_table::capacity) - 1), 10 * lifetime), 3);
}

TEST_F(AddressTable, ForgetAllEmptiesTheTable) {
    learn_hosts(1, int(Address_table::capacity), 1, 100);
    table.forget_all();
    EXPECT_EQ(table.size(100), 0u);
    EXPECT_EQ(table.port_of(host(1), 100), std::nullopt);
    EXPECT_TRUE(entries(100).empty());

    table.learn(host(-1), 2, 101); // and it has room again
    EXPECT_EQ(table.port_of(host(-1), 101), 2);
    EXPECT_EQ(table.port_of(host(1), 101), std::nullopt) << "not brought back by the new entry";
}

TEST_F(AddressTable, ListsTheLiveEntriesOnceEach) {
    table.learn(host(1), 1, 0);
    table.learn(host(2), 2, 10);
    table.learn(host(3), 3, 20);
    table.learn(host(1), 4, 30); // a refresh makes nothing new
    auto list = entries(40);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].address, host(1));
    EXPECT_EQ(list[0].port, 4);
    EXPECT_EQ(list[0].last_seen, 30u);
    EXPECT_EQ(list[1].address, host(2));
    EXPECT_EQ(list[2].address, host(3));

    // host(2) is forgotten and no longer listed; host(4) is, in whichever place.
    table.learn(host(4), 5, 10 + lifetime);
    list = entries(10 + lifetime);
    std::vector<Datalink::Address> listed;
    for (const auto& e : list) listed.push_back(e.address);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<Datalink::Address>{host(1), host(3), host(4)}));
}
