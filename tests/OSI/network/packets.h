// packets.h: frames of the network layer as tests build them, and the frames a port queued, read
// off its line bit by bit as a cable would, without a world.
#pragma once

#include "../datalink/frames.h"

#include "OSI/datalink/interface.h"
#include "OSI/network/arp.h"
#include "OSI/network/icmp.h"
#include "OSI/network/ipv4.h"
#include "OSI/transport/udp.h"
#include "OSI/physical/unipolar.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Packets {
using Frames::Bytes;

constexpr Network::Address ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return {a << 24 | b << 16 | c << 8 | d};
}

inline Bytes arp_frame(Network::Arp::Operation op, const Datalink::Address& from, Network::Address sender,
                       Network::Address target, const Datalink::Address& to = Datalink::broadcast,
                       const Datalink::Address& target_hardware = {}) {
    const auto packet = Network::Arp::encode({op, from, sender, target_hardware, target});
    return Frames::frame_of(to, from, Bytes(packet.begin(), packet.end()), Network::Arp::frame_type);
}

// A datagram of `protocol` carrying `payload`.
inline Bytes datagram(Network::Address source, Network::Address destination, std::uint8_t protocol,
                      const Bytes& payload, std::uint8_t ttl = 64, std::uint16_t id = 0) {
    Bytes d(Network::Ipv4::header_bytes + payload.size());
    std::copy(payload.begin(), payload.end(), d.begin() + Network::Ipv4::header_bytes);
    Network::Ipv4::write_header({id, ttl, protocol, source, destination}, d);
    return d;
}

inline Bytes icmp(const Network::Icmp::Message& m) {
    Bytes out(Network::Icmp::header_bytes + m.body.size());
    Network::Icmp::write(m, out);
    return out;
}

inline Bytes udp(Network::Address source, Network::Address destination, std::uint16_t from_port,
                 std::uint16_t to_port, const Bytes& data) {
    Bytes out(Network::Udp::header_bytes + data.size());
    Network::Udp::write({from_port, to_port, data}, source, destination, out);
    return out;
}

inline Bytes ipv4_frame(const Datalink::Address& to, const Datalink::Address& from, const Bytes& datagram) {
    return Frames::frame_of(to, from, datagram, Network::Ipv4::frame_type);
}

// Everything `port` has queued, read off its line from tick `tick` + 1 on; `tick` ends at the tick
// of the last bit, and `first_bit`, when given, is set to the tick of the first (0: none).
inline std::vector<Bytes> take_frames(Datalink::Interface& port, std::uint64_t& tick,
                                      std::uint64_t* first_bit = nullptr) {
    Unipolar::Decoder decoder;
    Datalink::Deframer deframer;
    std::vector<Bytes> frames;
    if (first_bit) *first_bit = 0;
    while (port.waiting() > 0 || decoder.in_byte()) {
        std::uint8_t byte = 0;
        const float level = port.line().next_level(++tick);
        if (first_bit && *first_bit == 0 && level > Unipolar::threshold) *first_bit = tick;
        if (decoder.feed(level, &byte) && deframer.feed(byte) == Datalink::Deframer::Result::frame)
            frames.emplace_back(deframer.frame().begin(), deframer.frame().end());
    }
    return frames;
}
} // namespace Packets
