// The network-file loader under seeded random files: the examples and a network of every kind,
// mutated byte by byte and value by value. Every file is opened: a refused one must say where
// and leave the world exactly as it was; an opened one must save to a text that opens again to
// the same text, and the world it makes must tick and draw.
//
//   FUZZ_RUNS=100000 FUZZ_SEED=1234 netsandbox_file_fuzz    replays one run
#include "file/network_file.h"

#include "gui_harness.h"
#include "scratch_dir.h"
#include "world/world.h"
#include "world/world_internal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {
// An unset or empty variable gives the fallback. Text without leading digits reads as 0, so
// FUZZ_RUNS=abc means no runs at all, and the test's last check then fails.
long env_number(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

// The "id: N" lines of a hundred thousand worlds go nowhere.
struct Silence : std::streambuf {
    // No buffer is ever set, so each character comes through here. Returning it unchanged reports
    // success; returning end-of-file would mark the stream as bad.
    int overflow(int c) override { return c; }
};

// Ports appear both as bare numbers and as objects, so both spellings get mutated. Number 16 is
// left unused on purpose for the token {"id": 16}, while the tokens [2, 5] and [7, 4] name pins
// already linked here.
const char* const every_kind = R"({"netsandbox": 1, "title": "t", "description": "d", "nodes": [
 {"id": 1, "kind": "computer", "name": "A", "at": [40, 60],
  "ports": [{"id": 2, "ipv4": "10.0.1.2/24", "capture": "a.pcapng"}, {"id": 14}], "gateway": "10.0.1.1"},
 {"id": 3, "kind": "tp4", "at": [240, 60], "ports": [4, 5]},
 {"id": 6, "kind": "switch", "name": "Switch", "at": [440, 60], "ports": [{"id": 7}, {"id": 8, "capture": "s"}]},
 {"id": 9, "kind": "router", "name": "R", "at": [640, 60],
  "ports": [{"id": 10, "ipv4": "10.0.1.1/24"}, {"id": 11, "ipv4": "10.0.2.1/24"}],
  "routes": [{"destination": "10.0.3.0/24", "next_hop": "10.0.2.2"}, {"destination": "0.0.0.0/0", "next_hop": "10.0.1.7"}]},
 {"id": 12, "kind": "test cable", "at": [40, 260], "ports": [13, 15]},
 {"id": 17, "kind": "tap", "name": "Door", "device": "nsb0", "at": [640, 260], "ports": [{"id": 18, "capture": "t"}]}],
 "links": [[2, 4], [7, 5], [10, 13], [18, 15]]})";

// Pieces of the format, to splice in where they may meet its checks.
const std::vector<std::string> tokens = {"{",
                                         "}",
                                         "[",
                                         "]",
                                         ",",
                                         ":",
                                         "\"",
                                         "0",
                                         "-1",
                                         "1.5",
                                         "1e9",
                                         "2147483648",
                                         "99999999999999999999",
                                         "null",
                                         "true",
                                         "\"id\"",
                                         "\"kind\"",
                                         "\"ports\"",
                                         "\"at\"",
                                         "\"links\"",
                                         "\"ipv4\"",
                                         "\"gateway\"",
                                         "\"routes\"",
                                         "\"name\"",
                                         "\"capture\"",
                                         "\"tp4\"",
                                         "\"router\"",
                                         "\"switch\"",
                                         "\"computer\"",
                                         "\"test cable\"",
                                         "\"tap\"",
                                         "\"device\"",
                                         "\"nsb 0\"",
                                         "\"10.0.1.3/24\"",
                                         "\"10.0.2.2\"",
                                         "\"0.0.0.0/0\"",
                                         "\"255.255.255.255/32\"",
                                         "\\u0000",
                                         "\\ud800",
                                         "\xff",
                                         "\xc3\xa9",
                                         "\n",
                                         "[[",
                                         "]]",
                                         "{\"id\": 16}",
                                         "[2, 5]",
                                         "[7, 4]"};

// Changes a text either as raw bytes, which mostly tries the parser, or as a JSON tree, which gets
// past the parser. Every choice is drawn from the one generator, so adding or reordering a draw
// changes what a given seed produces.
class Mutator {
public:
    explicit Mutator(unsigned seed) : random(seed) {}

    // One to four rounds, each working on the result of the round before. Once a byte round has
    // broken the JSON, later tree rounds fall back to bytes until the text parses again.
    std::string mutate(std::string text) {
        const int rounds = 1 + int(below(4));
        for (int i = 0; i < rounds; ++i) text = below(2) ? mutate_bytes(std::move(text)) : mutate_tree(text);
        return text;
    }

private:
    // A number from 0 to n - 1. Zero is handled apart because n - 1 would wrap round to the
    // largest size_t.
    std::size_t below(std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    }

    std::string mutate_bytes(std::string t) {
        // The end of the text is a possible position too: insert, erase, substr and resize all
        // accept it, and would not accept one beyond it.
        const std::size_t at = below(t.size() + 1);
        switch (below(5)) {
        case 0: // flip a byte
            // Flips a single bit: '0' (0x30) with bit 0 flipped becomes '1'. The position may be
            // one past the last byte, hence the clamp, and an empty text has no byte to clamp to.
            if (!t.empty()) t[std::min(at, t.size() - 1)] ^= char(1u << below(8));
            break;
        case 1: // a token spliced in
            t.insert(at, tokens[below(tokens.size())]);
            break;
        case 2: // a stretch removed
            t.erase(at, below(16));
            break;
        case 3: { // a stretch repeated
            // Up to 63 bytes, copied out before the insertion, so that the stretch stands twice in
            // a row: "abcd" with "bc" repeated becomes "abcbcd".
            const std::string piece = t.substr(at, below(64));
            t.insert(at, piece);
            break;
        }
        default: // cut short
            t.resize(at);
            break;
        }
        return t;
    }

    // A value of the tree changed, removed or doubled: the text stays JSON, and reaches the checks
    // of the network itself.
    std::string mutate_tree(const std::string& text) {
        // With exceptions off, a text that does not parse comes back as a discarded value instead
        // of throwing.
        nlohmann::json tree = nlohmann::json::parse(text, nullptr, false);
        if (tree.is_discarded()) return mutate_bytes(text);
        std::vector<nlohmann::json*> values;
        collect(tree, values);
        // The root is always collected, so there is at least one value to pick. Only this value is
        // changed below, never its parent, so the reference holds until the dump; the other
        // pointers may dangle after the change.
        nlohmann::json& v = *values[below(values.size())];
        switch (below(6)) {
        case 0:
            // Tokens that are no JSON on their own, such as "{" or "]]", give a discarded value
            // here, which becomes null below.
            v = nlohmann::json::parse(tokens[below(tokens.size())], nullptr, false, true);
            break;
        case 1:
            // From -2 to 17: zero, negatives, and small numbers that often collide with
            // identifiers already in the file.
            v = std::int64_t(below(20)) - 2;
            break;
        case 2:
            if (v.is_array() && !v.empty()) v.erase(below(v.size()));
            if (v.is_object() && !v.empty()) v.erase(std::next(v.begin(), std::ptrdiff_t(below(v.size()))));
            break;
        case 3:
            // Doubling an element makes duplicates: ports [4, 5] may become [4, 5, 4], and a node
            // or a link may appear twice.
            if (v.is_array() && !v.empty()) v.push_back(v[below(v.size())]);
            break;
        case 4:
            if (v.is_object()) v[tokens[below(tokens.size())]] = std::int64_t(below(20));
            break;
        default:
            if (v.is_string()) v = v.get<std::string>() + (below(2) ? "/24" : ".1");
            break;
        }
        // A discarded value left in the tree would be dumped as text that is not JSON.
        if (v.is_discarded()) v = nullptr;
        // Written on one line or indented over many, so that errors fall on different line
        // numbers. The token \xff can become a key above, and the default error handler would
        // throw on such invalid UTF-8.
        return tree.dump(below(2) ? -1 : 2, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    // Lists a value before its children, down the whole tree. Object keys are not values and are
    // not listed. The pointers lead into the tree itself and last only while its containers stay
    // unchanged.
    static void collect(nlohmann::json& v, std::vector<nlohmann::json*>& out) {
        out.push_back(&v);
        if (v.is_structured())
            for (auto& child : v) collect(child, out);
    }

    std::mt19937 random;
};

// The built-in text comes first, so the list is never empty and the test may take a remainder by
// its size.
std::vector<std::string> corpus() {
    std::vector<std::string> texts = {every_kind};
    for (const auto& e : std::filesystem::directory_iterator(NETSANDBOX_EXAMPLES_DIR)) {
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        texts.push_back(s.str());
    }
    return texts;
}
} // namespace

// All runs share one world: each file is opened over whatever the last accepted one left, so a
// refusal is checked against a world with content, not just an empty one.
TEST(NetworkFileFuzz, RandomFilesAreRefusedSayingWhereOrOpenAndSaveAsTheyOpen) {
    const long runs = env_number("FUZZ_RUNS", 2000);
    const unsigned seed = unsigned(env_number("FUZZ_SEED", long(std::time(nullptr))));
    // Printed before the first run, so that the seed is known even if the process dies and the
    // trace below is never shown.
    std::fprintf(stderr, "file fuzz: FUZZ_SEED=%u FUZZ_RUNS=%ld\n", seed, runs);
    SCOPED_TRACE("replay with FUZZ_SEED=" + std::to_string(seed) + " FUZZ_RUNS=" + std::to_string(runs));
    const Harness::Scratch_dir dir(Harness::Scratch_dir::enter);
    Harness::Gui gui([] { World::draw_gui(); });
    Silence silence;
    std::streambuf* const shown = std::cout.rdbuf(&silence);

    const std::vector<std::string> texts = corpus();
    Mutator mutator(seed);
    long opened = 0;
    for (long run = 0; run < runs; ++run) {
        // Takes the corpus texts in turn, each time from the unmutated text, so damage does not
        // pile up from run to run.
        const std::string text = mutator.mutate(texts[std::size_t(run) % texts.size()]);
        const std::string before = Network_file::to_text();
        const std::vector<int> keys = World::Internal::keys();
        const Network_file::Outcome outcome = Network_file::open_text(text, "fuzz.netsandbox");
        if (!outcome) {
            // rfind from position 0 can match only at the start, so this asks whether the message
            // begins with the file's name.
            ASSERT_EQ(outcome.error.rfind("fuzz.netsandbox:", 0), 0u) << outcome.error;
            ASSERT_EQ(outcome.error.find('\n'), std::string::npos) << outcome.error;
            // Used as a UTF-8 check: dump throws on a string with invalid bytes.
            ASSERT_NO_THROW(nlohmann::json(outcome.error).dump())
                << "a message of UTF-8 text: " << outcome.error;
            // The prefix "fuzz.netsandbox:" is 16 characters long, so the line number is read
            // right after it. A text with two newlines has three lines, so 3 is the largest number
            // allowed.
            const std::size_t line = std::strtoul(outcome.error.c_str() + 16, nullptr, 10);
            ASSERT_LE(line, std::size_t(std::count(text.begin(), text.end(), '\n')) + 1) << outcome.error;
            ASSERT_EQ(Network_file::to_text(), before) << text;
            ASSERT_EQ(World::Internal::keys(), keys) << text;
            continue;
        }
        ++opened;
        const std::string saved = Network_file::to_text();
        // The saved text need not equal the mutated one, which may be spaced or ordered
        // differently. What must hold is that saving, opening and saving again changes nothing.
        const Network_file::Outcome again = Network_file::open_text(saved, "saved.netsandbox");
        ASSERT_TRUE(again) << again.error << "\nopened:\n" << text << "\nsaved:\n" << saved;
        ASSERT_EQ(Network_file::to_text(), saved) << text;
        // Comes after the comparison, so the ticks act on the world rebuilt from the saved text
        // and cannot affect what was compared.
        for (int tick = 0; tick < 3; ++tick) World::step();
        if (run % 16 == 0) gui.frame();
    }
    std::cout.rdbuf(shown);
    std::fprintf(stderr, "file fuzz: %ld of %ld files opened\n", opened, runs);
    // If every file were refused, the checks on saving, ticking and drawing would never have run,
    // and the test would pass without them.
    EXPECT_GT(opened, 0);
}
