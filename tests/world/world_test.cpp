// The lookup table, the link table and identifiers. Every test runs in a fresh process, so the
// world starts empty with the counter at 0.
#include "world/world.h"
#include "world/world_internal.h"

#include "world/cable.h"
#include "world/node.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

using World::Internal::Entry;

namespace {
// A node that records when it is stepped and can act from inside the walk.
class Probe : public Cable, public std::enable_shared_from_this<Probe> {
public:
    // Keeps a reference to the log, so the vector must outlive each step of the probe. Without a
    // callback a step only records itself.
    Probe(std::vector<Probe*>& log, std::function<void(Probe&)> on_step = {})
        : log(log), on_step(std::move(on_step)) {}
    void inspect() override {}
    void draw_node() override {}
    void step() override {
        // Recorded before the callback runs, so a probe stands in the log ahead of anything its
        // own callback causes to be stepped.
        log.push_back(this);
        // Calling an empty std::function throws std::bad_function_call, hence the test first.
        if (on_step) on_step(*this);
    }
    // The probe must already be held by a shared_ptr, or shared_from_this() throws
    // std::bad_weak_ptr. The world is handed a weak pointer, so the port entry does not keep the
    // probe alive.
    int add_port() { return World::add_port(std::weak_ptr<Cable>(shared_from_this())); }

private:
    std::vector<Probe*>& log;
    std::function<void(Probe&)> on_step;
};

// Captures cannot be nested, so `body` must not call captured() itself. A body that throws would
// leave the capture running.
std::string captured(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}
} // namespace

//-----------------------------------------------------------------------------
// Identifiers
//-----------------------------------------------------------------------------

TEST(WorldIds, IssuedFromOneUpwardsEachPrintedOnItsOwnLine) {
    std::vector<int> ids;
    const std::string out = captured([&] {
        for (int i = 0; i < 3; ++i) ids.push_back(World::generate_id());
    });
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(out, "id: 1\nid: 2\nid: 3\n");
}

TEST(WorldIds, NodesAndPortsShareTheCounterAndNodeKeysAreFresh) {
    std::vector<Probe*> log;
    auto probe = std::make_shared<Probe>(log);
    int port = 0, key = 0;
    const std::string out = captured([&] {
        World::generate_id(); // the id a cable takes for itself before it is entered
        port = probe->add_port();
        key = World::add_node(probe);
    });
    // Id 1 was drawn by hand, so the port gets 2 and the node entry 3. Id 1 was never entered in
    // the table, which is why it reads as Entry::none below.
    EXPECT_EQ(port, 2);
    EXPECT_EQ(key, 3);
    EXPECT_EQ(out, "id: 1\nid: 2\nid: 3\n");
    EXPECT_EQ(World::Internal::entry_at(1), Entry::none);
    EXPECT_EQ(World::Internal::entry_at(2), Entry::port);
    EXPECT_EQ(World::Internal::entry_at(3), Entry::node);
    EXPECT_EQ(World::Internal::node_at(2), probe); // a port entry leads to the node that owns it
    EXPECT_EQ(World::Internal::node_at(3), probe);
}

TEST(WorldIds, PortEntriesDoNotOwnTheirNode) {
    std::vector<Probe*> log;
    auto probe = std::make_shared<Probe>(log);
    std::weak_ptr<Probe> watch = probe;
    const int port = probe->add_port();
    // The probe was never passed to add_node, so this drops its last owner.
    probe.reset();
    EXPECT_TRUE(watch.expired());
    // The entry outlives its node: the key still reads as a port, but looking up the owner gives
    // null.
    EXPECT_EQ(World::Internal::entry_at(port), Entry::port);
    EXPECT_EQ(World::Internal::node_at(port), nullptr);
}

//-----------------------------------------------------------------------------
// Links
//-----------------------------------------------------------------------------

struct LinkCase {
    const char* name;
    std::map<int, int> before;
    int computer_port, cable_port;
    std::map<int, int> after;
    // Redirecting 5->9 to 5->10 leaves pin 9 unlinked, written {9, 5}. Pin 5 is not listed, as it
    // is linked again.
    std::map<int, int> left_unlinked; // pin -> the other end of the link it lost
};

class WorldAddLink : public testing::TestWithParam<LinkCase> {};

// Builds the table with add_link itself, then applies one more link and compares both the table
// and the record kept for each pin that was linked before.
TEST_P(WorldAddLink, KeepsOneLinkPerPin) {
    const LinkCase& c = GetParam();
    for (const auto& [from, to] : c.before) World::add_link(from, to);
    // Guards the case data: two outputs sharing one input in `before` would already have displaced
    // each other here.
    ASSERT_EQ(World::Internal::links(), c.before);
    World::add_link(c.computer_port, c.cable_port);
    EXPECT_EQ(World::Internal::links(), c.after);

    // Each pin the new link left unlinked knows the link it lost and the one that replaced it.
    for (const auto& [from, to] : c.before)
        for (const int pin : {from, to}) {
            const std::optional<World::Replaced_link> r = World::replaced_link(pin);
            const auto expected = c.left_unlinked.find(pin);
            // Checked both ways: a pin that lost its link must have a record, and one that is
            // still linked must not.
            ASSERT_EQ(r.has_value(), expected != c.left_unlinked.end()) << "pin " << pin;
            if (!r) continue;
            EXPECT_EQ(r->left_unlinked(), pin);
            // The partner is whichever end of the lost link is not `pin`. For pin 9 of the lost
            // link 5->9 that is the output, 5.
            EXPECT_EQ(pin == r->output_pin ? r->input_pin : r->output_pin, expected->second) << "pin " << pin;
            EXPECT_EQ(r->new_output, c.computer_port);
            EXPECT_EQ(r->new_input, c.cable_port);
        }
    // Both ends of the new link are linked now, so neither may carry a record, even if its earlier
    // link was replaced.
    EXPECT_FALSE(World::replaced_link(c.computer_port));
    EXPECT_FALSE(World::replaced_link(c.cable_port));
}

// In BothPinsTaken, adding 5->10 to {5->9, 7->10} drops both old links: 9 loses 5 and 7 loses 10.
// The case names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldAddLink,
    testing::Values(
        LinkCase{"NewLink", {}, 5, 9, {{5, 9}}, {}},
        LinkCase{"InputTakenMovesToNewOutput", {{5, 9}}, 7, 9, {{7, 9}}, {{5, 9}}},
        LinkCase{"OutputRedirected", {{5, 9}}, 5, 10, {{5, 10}}, {{9, 5}}},
        LinkCase{"BothPinsTaken", {{5, 9}, {7, 10}}, 5, 10, {{5, 10}}, {{7, 10}, {9, 5}}},
        LinkCase{"SameLinkAgain", {{5, 9}}, 5, 9, {{5, 9}}, {}},
        LinkCase{"UnissuedIdsAccepted", {}, 0, 12, {{0, 12}}, {}},
        LinkCase{"OthersUntouched", {{1, 2}, {3, 4}, {5, 6}}, 3, 6, {{1, 2}, {3, 6}}, {{4, 3}, {5, 6}}}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// The rule as first written: walk the table for the link into the input pin, drop it, then set
// or add the output pin's link. The world keeps an index instead; both must agree on any sequence.
TEST(WorldAddLinkModel, RandomSequencesMatchTheWalkingRule) {
    std::map<int, int> model;
    unsigned seed = 12345;
    // A fixed seed makes each run repeat the same sequence. Unsigned arithmetic wraps without
    // undefined behaviour, and the result lies in 0 to range - 1, taken from the higher bits
    // because the low ones of such a generator repeat quickly.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(range));
    };
    for (int i = 0; i < 20000; ++i) {
        // Outputs are 0 to 11 and inputs 100 to 111, so the two never mix, and so few pins make
        // replacements frequent.
        const int from = next(12), to = 100 + next(12);
        for (auto it = model.begin(); it != model.end(); ++it)
            if (it->second == to) {
                // Erasing invalidates `it`, so the loop must stop here. One match is enough, since
                // an input has at most one link.
                model.erase(it);
                break;
            }
        // Must follow the erase, which would otherwise remove the link just set. Assigning also
        // replaces the link this output had.
        model[from] = to;
        World::add_link(from, to);
        ASSERT_EQ(World::Internal::links(), model)
            << "after add_link(" << from << ", " << to << "), step " << i;
    }
}

TEST(WorldTransceiverInto, UnlinkedAndNonComputerOutputsHaveNone) {
    EXPECT_EQ(World::transceiver_into(9), nullptr);
    World::add_link(5, 9); // 5 is no computer's port
    EXPECT_EQ(World::transceiver_into(9), nullptr);
}

//-----------------------------------------------------------------------------
// Walks
//-----------------------------------------------------------------------------

TEST(WorldStep, StepsNodeEntriesInKeyOrderAndSkipsPorts) {
    std::vector<Probe*> log;
    auto first = std::make_shared<Probe>(log), second = std::make_shared<Probe>(log);
    World::add_node(first);  // key 1
    second->add_port();      // port entry 2
    World::add_node(second); // key 3
    World::step();
    // Had port entry 2 been stepped as well, `second` would appear twice.
    EXPECT_EQ(log, (std::vector<Probe*>{first.get(), second.get()}));
}

TEST(WorldStep, WalkReachesEntriesInsertedDuringIt) {
    std::vector<Probe*> log;
    std::shared_ptr<Probe> late;
    int late_port = 0;
    auto early = std::make_shared<Probe>(log, [&](Probe& self) {
        // Adds a node in the first walk only; otherwise the second step would add another and the
        // final count would be off.
        if (late) return;
        late_port = self.add_port(); // a port entry, passed over
        late = std::make_shared<Probe>(log);
        World::add_node(late); // a node entry with a larger key, stepped in this same walk
    });
    World::add_node(early);
    World::step();
    EXPECT_EQ(log, (std::vector<Probe*>{early.get(), late.get()}));
    EXPECT_EQ(World::Internal::entry_at(late_port), Entry::port);
    World::step();
    // Two records from the first walk and two from the second, with nothing new added.
    EXPECT_EQ(log.size(), 4u);
}

TEST(WorldStep, SpeedStartsAtOne) {
    EXPECT_EQ(World::simulation_speed(), 1.0f);
}

//-----------------------------------------------------------------------------
// Inspection
//-----------------------------------------------------------------------------

TEST(WorldInspect, NodeKeyBecomesTheInspectedNode) {
    std::vector<Probe*> log;
    auto probe = std::make_shared<Probe>(log);
    const int key = World::add_node(probe);
    EXPECT_EQ(World::Internal::inspected_node(), nullptr);
    World::set_inspect_node(key);
    EXPECT_EQ(World::Internal::inspected_node(), probe);
}

TEST(WorldInspect, PortKeyThrowsAndChangesNothing) {
    std::vector<Probe*> log;
    auto probe = std::make_shared<Probe>(log);
    const int port = probe->add_port();
    const int key = World::add_node(probe);
    World::set_inspect_node(key);
    auto other = std::make_shared<Probe>(log);
    const int other_port = other->add_port();
    World::add_node(other);
    // The port's owner is alive and entered in the world, so it is the kind of entry that makes
    // this throw, not a missing node.
    EXPECT_THROW(World::set_inspect_node(other_port), std::bad_variant_access);
    EXPECT_EQ(World::Internal::inspected_node(), probe);
    (void)port;
}

TEST(WorldInspectDeathTest, MissingKeyAsserts) {
    // The statement runs in a child process, and the pattern is matched against what that prints
    // to stderr, so the parentheses are escaped.
    EXPECT_DEATH(World::set_inspect_node(42), "Lookup_table::nodes_table.contains\\(id\\)");
}
