// ip_traffic.h: what tests of networks speaking IP read off them: the frames a computer accepted,
// with their ticks, and tshark's verdict on every frame of a capture.
#pragma once

#include "../OSI/datalink/frames.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

class Computer;

namespace Harness {
using Frames::Bytes;

// A frame a computer's first port accepted, and the tick its closing flag arrived in, counted
// from a start.
struct Heard {
    long tick;
    Bytes frame;
    bool operator==(const Heard&) const = default;
    friend void PrintTo(const Heard& h, std::ostream* os) {
        *os << "tick " << h.tick << ":";
        for (const std::uint8_t b : h.frame) *os << ' ' << std::hex << int(b) << std::dec;
    }
};

// Ticks `frame` takes on a line.
long ticks_of(const Bytes& frame);

// Every frame each computer's first port accepts from now on, with its tick counted from now,
// until `ticks` have passed; heard[i] is all[i]'s.
void listen(const std::vector<std::shared_ptr<Computer>>& all, long ticks,
            std::vector<std::vector<Heard>>& heard);

// The lines of the computer's ping, oldest first.
std::vector<std::string> ping_lines(Computer& c);

// What tshark makes of every frame in a capture, with the checks of the IPv4 and UDP checksums on
// (ICMP's it always makes): ARP or IPv4, nothing malformed, every check sequence and checksum
// good, no expert's note but on a small time to live (a trace route's requests carry one on
// purpose). UDP to the messages' port is read as plain data. Returns the number of frames.
std::size_t expect_tshark_finds_all_good(const std::string& file);
} // namespace Harness
