// dns_server.h: an authoritative DNS server of A records (RFC 1034 4.3.2, RFC 1035 4.1).
//
// A standard query (opcode 0) of one question, class IN, is answered as authoritative: a name it
// holds with its A record (TTL `ttl`) for type A or ANY, and an empty answer (NOERROR) for other
// types; a name it does not hold with NXDOMAIN. Other opcodes get NOTIMP; a query of no question
// or several, or one whose body cannot be read, FORMERR (with its question when that was read);
// a message too short for a header, or a response, nothing. A query with an OPT record (RFC 6891)
// is answered with one, this server's payload size in it; one of an EDNS version above 0 gets
// BADVERS (7.2.3); more than one OPT record is a format error (6.1.1). Recursion is not offered.
//
// Pure: the owner hands it each datagram that came to port 53 and sends back what it writes.
#pragma once

#include "OSI/application/dns_message.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Network::Dns {
class Server {
public:
    static constexpr std::uint32_t ttl = 3600; // ticks
    static constexpr std::uint16_t payload_size = 1232;
    static constexpr std::size_t capacity = 64; // records, room for all made by the first

    struct Record {
        Name name;
        Address address;
    };
    struct Counters {
        std::uint64_t queries = 0, answered = 0, nxdomain = 0, formerr = 0, other = 0, dropped = 0;
    };

    // A record typed by the user: replaces the address of a name it holds. An empty message when
    // taken, otherwise why not (nothing changed).
    Network::Message add(std::string_view name, std::string_view address);
    void remove(std::size_t index);
    const std::vector<Record>& records() const { return table; }
    const Record* find(const Name& n) const;

    // The answer to `query`, written into `out` (at least max_udp_bytes); its length, or 0 for none.
    std::size_t answer(std::span<const std::uint8_t> query, std::span<std::uint8_t> out);
    const Counters& counters() const { return counts; }

private:
    std::vector<Record> table;
    Counters counts;
};
} // namespace Network::Dns
