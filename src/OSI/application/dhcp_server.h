// dhcp_server.h: a DHCP server on one port (RFC 2131 4.3), its leases in ticks.
//
// It hands out the addresses of its pool, first to last, with the port's prefix, a gateway (the
// port's own address unless told another) and a DNS server (none unless told one). A DISCOVER is
// offered the address the client holds or held (while no other client has taken it since), else
// the one it asks for when that is free, else the first free one; the offer is held for
// offer_hold ticks. A REQUEST that names this server, or one that renews or rebinds a lease this
// server gave, is acknowledged with a lease of `lease_time` ticks, T1 and T2 at half and 7/8;
// one for an address that is not the client's to have is refused with a NAK; one naming another
// server gives up this server's offer. DECLINE takes an address out of the pool for a lease's
// time, RELEASE ends a lease. With the pool exhausted nothing is offered, and that is counted.
//
// A server serves its own link: it answers what came in on its port, and nothing relays DHCP
// here (messages with a giaddr are ignored). Answers go as RFC 2131 4.1 says: a NAK by
// broadcast; to ciaddr when the client has an address; by broadcast when the client asked for it;
// otherwise straight to the client's hardware address, to the address offered.
//
// Pure: it answers each message with what the owner sends from port 67 to port 68. The leases
// are a table of at most `capacity` clients: a lease that ended is kept, for its client to have
// the same address again, until its row is wanted.
#pragma once

#include "OSI/application/dhcp_message.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Network::Dhcp {
class Server {
public:
    static constexpr std::uint32_t default_lease_time = 1'000'000; // ticks
    static constexpr std::uint64_t offer_hold = 100'000;
    static constexpr std::size_t capacity = 256;

    struct Settings {
        Address first, last; // the pool, both in the port's subnet
        std::uint32_t lease_time = default_lease_time;
        std::optional<Address> gateway; // none: the port's own address
        std::optional<Address> dns_server;
        friend bool operator==(const Settings&, const Settings&) = default;
    };
    // Why `s` cannot be served from a port with address `own`, or an empty message.
    static Network::Message refusal(const Settings& s, const Port_address& own);

    struct Lease {
        Datalink::Address client; // zero: an address a client declined
        Address address;
        std::uint64_t expiry = 0; // the tick it ends
        bool offered = false;     // offered, not yet requested
    };
    struct Counters {
        std::uint64_t discovers = 0, offers = 0, requests = 0, acks = 0, naks = 0, exhausted = 0, bad = 0;
    };

    // What the owner sends back: to `destination`, in a frame to `hardware` when there is one (a
    // client without an address yet), otherwise the usual way (broadcast for 255.255.255.255).
    struct Reply {
        Message message;
        Address destination;
        std::optional<Datalink::Address> hardware;
    };

    Server(); // reserves the table: no answer allocates

    const Settings& settings() const { return config; }
    void set(const Settings& s); // the caller checked it with refusal(); the leases are kept

    // Every message that came to port 67 of the server's port, which has address `own`.
    std::optional<Reply> received(std::span<const std::uint8_t> bytes, const Port_address& own,
                                  std::uint64_t tick);

    const std::vector<Lease>& leases() const { return table; } // in the order of their first offer
    const Counters& counters() const { return counts; }

private:
    Lease* lease_of(const Datalink::Address& client);
    bool taken(Address a, const Datalink::Address& by, std::uint64_t tick) const;
    bool in_pool(Address a, const Port_address& own) const;
    std::optional<Address> choose(const Message& m, const Port_address& own, std::uint64_t tick);
    Lease* row_for(const Datalink::Address& client, std::uint64_t tick);
    std::optional<Reply> offer(const Message& m, const Port_address& own, std::uint64_t tick);
    std::optional<Reply> request(const Message& m, const Port_address& own, std::uint64_t tick);
    Reply answer(const Message& m, Type type, Address yiaddr, const Port_address& own) const;
    Reply nak(const Message& m, const Port_address& own);

    Settings config;
    std::vector<Lease> table;
    Counters counts;
};
} // namespace Network::Dhcp
