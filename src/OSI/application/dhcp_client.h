// dhcp_client.h: a port's DHCP client (RFC 2131 4.4), its timers in ticks.
//
// INIT sends DISCOVER by broadcast from 0.0.0.0 and waits in SELECTING; the first OFFER for it
// (its xid and hardware address, an address a port may take) is asked for by a broadcast REQUEST
// naming the server (REQUESTING); an ACK binds the address, its prefix, gateway and DNS server
// (BOUND). At T1 (half the lease, or option 58) the client asks the server that gave the lease to
// extend it, unicast from its address (RENEWING); at T2 (7/8, or option 59) any server, by
// broadcast (REBINDING); at the lease's end the address is lost and the client starts again. A
// NAK starts it again at once, the address lost. A message unanswered is sent again after
// first_timeout ticks, then twice as long each time (RFC 2131 4.1, without the random part: a
// run repeats itself); after max_attempts DISCOVERs the client stops: "no DHCP server answered".
// While renewing or rebinding it asks again after half the time left to T2 or to the lease's end,
// never sooner than min_retry.
//
// The client asks for its answers by broadcast (the flags' broadcast bit), as a host that cannot
// take a unicast datagram before it has an address must (RFC 2131 4.1).
//
// Pure: it tells its owner what to send and what changed; the owner sends and applies.
#pragma once

#include "OSI/application/dhcp_message.h"

#include <cstdint>
#include <optional>

namespace Network::Dhcp {
class Client {
public:
    static constexpr std::uint64_t first_timeout = 40'000; // ticks: well past an exchange through a switch
    static constexpr int max_attempts = 4;                 // DISCOVERs, each waited for twice as long
    static constexpr std::uint64_t min_retry = 20'000;

    enum class State : std::uint8_t { stopped, init, selecting, requesting, bound, renewing, rebinding };

    struct Lease {
        Port_address address;
        std::optional<Address> gateway, dns_server;
        Address server;
        std::uint64_t length = 0;                 // ticks, as given
        std::uint64_t t1 = 0, t2 = 0, expiry = 0; // ticks at which they fall
    };

    // What the owner sends, as a UDP datagram from port 68 to port 67: from `source` (0.0.0.0 while
    // the port has no address) to `destination` (255.255.255.255: a broadcast out of the port).
    struct Outgoing {
        Message message;
        Address source, destination;
    };
    enum class Change : std::uint8_t { none, bound, lost }; // the lease to apply, or to take away
    struct Action {
        std::optional<Outgoing> send;
        Change change = Change::none;
    };

    explicit Client(const Datalink::Address& hardware);

    // From INIT, a lease held forgotten (Change::lost when there was one); stop() leaves the
    // address where the owner put it to the owner.
    Action start(std::uint64_t tick);
    Action stop();

    State state() const { return now; }
    bool failed() const { return gave_up; } // the last DISCOVER went unanswered: INIT, no timer
    const std::optional<Lease>& lease() const { return held; }
    std::uint64_t due() const { return next; } // the tick of the next timer; ~0 for none
    std::uint64_t bad_messages() const { return bad; }

    // The owner's events: every tick's timers, and every message that came to port 68 of this
    // port (decoded or not: the bad ones are counted).
    Action timers(std::uint64_t tick);
    Action received(std::span<const std::uint8_t> bytes, std::uint64_t tick);

private:
    std::uint32_t new_xid();
    Message message(Type type) const;
    Outgoing request() const; // the REQUEST of the state now
    Action discover(std::uint64_t tick);
    Action bind(const Message& ack);
    Action lose(std::uint64_t tick); // the lease lost, or the REQUEST refused: INIT again, at once
    Action give_up();
    void wait(std::uint64_t tick, std::uint64_t ticks) { next = tick + ticks; }

    State now = State::stopped; // with `next`, first: read on every tick
    std::uint64_t next = ~std::uint64_t(0);
    Datalink::Address hardware;
    std::uint32_t xid = 0;
    std::uint32_t exchanges = 0; // xids issued, to tell them apart
    int discovers = 0;           // DISCOVERs since the start, or since the lease was lost
    int requests = 0;            // sends of the REQUEST while REQUESTING
    std::uint64_t timeout = first_timeout;
    std::uint64_t asked_at =
        0; // the first send of the REQUEST now: the lease counts from it (RFC 2131 4.4.1)
    Address offered, offer_server; // while REQUESTING
    std::optional<Lease> held;
    bool gave_up = false;
    std::uint64_t bad = 0;
};

const char* name(Client::State s); // "INIT", "SELECTING", ...
} // namespace Network::Dhcp
