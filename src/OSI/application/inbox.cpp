/*
 * Copies each datagram taken into the next slot of a ring, over the oldest once it is full,
 * cutting data beyond max_data.
 */
#include "OSI/application/inbox.h"

#include <algorithm>

namespace Network {

void Inbox::take(const Ipv4::Header& ip, const Udp::Datagram& d) {
    if (ring.empty()) ring.resize(kept);
    Message& m = ring[std::size_t(count++ % kept)];
    m.source = ip.source;
    m.source_port = d.source_port;
    m.destination_port = d.destination_port;
    m.length = std::min(d.data.size(), max_data);
    std::copy_n(d.data.begin(), m.length, m.bytes.begin());
}

} // namespace Network
