/*
 * Measures and judges the traffic of a simulated network. Live traffic is observed by stepping the
 * world tick by tick and watching each computer's station for newly accepted frames, while
 * finished captures are handed to tshark and its fields checked row by row with gtest
 * expectations. The tick arithmetic uses the same stuffing and bit framing as the line, so
 * computed durations can be set against observed ticks.
 */
#include "ip_traffic.h"

#include "OSI/datalink/frame.h"
#include "OSI/physical/unipolar.h"
#include "world/computer.h"
#include "world/world.h"

#include "tshark.h"

#include <gtest/gtest.h>

namespace Harness {

// The frame is stuffed first, since the bytes added for the wire take time too; two frames of
// equal length can therefore differ in ticks.
long ticks_of(const Bytes& frame) {
    Datalink::Wire_buffer wire;
    return long(Datalink::stuff(frame, wire)) * Unipolar::frame_bits;
}

void listen(const std::vector<std::shared_ptr<Computer>>& all, long ticks,
            std::vector<std::vector<Heard>>& heard) {
    const auto station = [](const std::shared_ptr<Computer>& c) -> const Datalink::Station& {
        return c->port(c->port_ids()[0])->station();
    };
    const std::uint64_t start = World::tick_count();
    // Entries already in `heard` are kept and new ones appended, so pass an empty vector to get
    // this call's frames alone.
    heard.resize(all.size());
    std::vector<std::uint64_t> seen(all.size());
    // Taking the counters before the first step keeps frames accepted earlier out of the result.
    for (std::size_t i = 0; i < all.size(); ++i) seen[i] = station(all[i]).accepted();
    for (long t = 1; t <= ticks; ++t) {
        World::step();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Datalink::Station& s = station(all[i]);
            if (s.accepted() == seen[i]) continue;
            seen[i] = s.accepted();
            Bytes last;
            // Each visit overwrites `last`, which leaves the frame visited last. One entry is
            // added per computer and tick in which its counter moved.
            s.for_each_kept(
                [&](const Datalink::Frame_view& f) { last.assign(f.bytes().begin(), f.bytes().end()); });
            heard[i].push_back({long(World::tick_count() - start), last});
        }
    }
}

std::vector<std::string> ping_lines(Computer& c) {
    std::vector<std::string> lines;
    c.network().ping().lines().for_each([&](const char* l) { lines.emplace_back(l); });
    return lines;
}

std::size_t expect_tshark_finds_all_good(const std::string& file) {
    // A computer's messages are bytes of any value; the port they go to by default is registered
    // to another protocol (TAPA), whose dissector would call them malformed.
    const std::string messages_as_data =
        "udp.port==" + std::to_string(Computer_ip::default_message_port) + ",data";
    const Tshark::Run run =
        Tshark::read(file,
                     {"frame.protocols", "eth.fcs.status", "ip.checksum.status", "icmp.checksum.status",
                      "udp.checksum.status", "_ws.malformed", "_ws.expert.severity", "_ws.expert.message"},
                     {"ip.check_checksum:TRUE", "udp.check_checksum:TRUE"}, {messages_as_data});
    // A failed expectation does not stop the function, so the rows that did arrive are still
    // checked and counted. An empty capture passes the loop untouched and returns 0, which the
    // caller has to judge.
    EXPECT_TRUE(run.ok()) << file << ": " << run.errors;
    constexpr const char* good = "1";
    std::size_t frame = 0;
    for (const auto& row : run.rows) {
        SCOPED_TRACE(file + ", frame " + std::to_string(++frame) + ": " + row[0]);
        if (row.size() != 8) {
            ADD_FAILURE() << row.size() << " fields";
            continue;
        }
        const auto has = [&](const char* protocol) {
            // Colons around the whole list let a name match only as a complete element:
            // "eth:ethertype:arp" becomes ":eth:ethertype:arp:", and ":ip:" cannot match inside a
            // longer name such as "ipv6".
            return (":" + row[0] + ":").find(protocol) != std::string::npos;
        };
        EXPECT_TRUE(has(":arp:") || has(":ip:")) << "neither ARP nor IPv4";
        EXPECT_EQ(row[1], good) << "the check sequence";
        // A checksum field must be empty when its protocol is absent, so an ARP frame has to show
        // "" in all three of the following columns.
        EXPECT_EQ(row[2], has(":ip:") ? good : "") << "the IPv4 header checksum";
        EXPECT_EQ(row[3], has(":icmp:") ? good : "") << "the ICMP checksum";
        EXPECT_EQ(row[4], has(":udp:") ? good : "") << "the UDP checksum";
        EXPECT_EQ(row[5], "") << "malformed";
        // Only a note that begins with this text is excused; any other note leaves its severity in
        // row[6] and fails.
        const bool small_ttl = row[7].starts_with("\"Time To Live\" only ");
        EXPECT_EQ(small_ttl ? "" : row[6], "") << "an expert's note: " << row[7];
    }
    return run.rows.size();
}

} // namespace Harness
