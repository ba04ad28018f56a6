// tcp.h: a host's TCP: its listening ports and connections, and the segments between them and the
// host stack.
//
// A good segment for one of the host's addresses goes to the connection of its four numbers, or to
// a listener on its port (a SYN there makes a connection in SYN-RECEIVED, accepted by the
// application once established), or to none: then the host stack answers with reset_for.
//
// Initial sequence numbers (RFC 9293, section 3.4.1, a clock and a counter): ISN = base + 4 x tick
// + 64,000 x (the connections this host opened before), modulo 2^32, the base given per host. Two
// connections of one host never share one, even opened in the same tick, and a connection opened
// anew to the same peer starts far from where the last one's numbers were.
//
// At most max_connections at once; a SYN beyond them is answered with RST, a connect refused. A
// connection's slot is freed once it is closed and the application has released it (a passive one
// never accepted, as soon as it closes). Each connection's buffers are made when it is: nothing
// grows afterwards.
#pragma once

#include "OSI/transport/connection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Tcp {
// The host side: segments out from `from` to `to`, checksummed over their pseudo-header there.
class Datagram_out {
public:
    virtual bool send(Network::Address from, Network::Address to, const Segment& s, std::uint64_t tick) = 0;

protected:
    ~Datagram_out() = default;
};

class Stack final : Segment_out {
public:
    static constexpr std::size_t max_connections = 32;
    static constexpr std::uint16_t first_ephemeral = 49152;
    using Handle = std::size_t;

    struct Counters {
        std::uint64_t segments_in = 0; // good, for a connection or a listener
        std::uint64_t refused = 0;     // SYNs beyond max_connections
    };

    explicit Stack(Datagram_out& out, Seq isn_base);
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

    void listen(std::uint16_t port);
    void stop_listening(std::uint16_t port);
    bool listening(std::uint16_t port) const;
    std::span<const std::uint16_t> listening_ports() const { return listeners; } // in the order opened

    // An active open from `local` (the address the route to `remote` leaves by) and the next free
    // ephemeral port; none when max_connections are open.
    std::optional<Handle> connect(Network::Address local, Endpoint remote, std::uint64_t tick);
    // The oldest connection a listener on `port` made that was established and not yet accepted.
    std::optional<Handle> accept(std::uint16_t port);
    Connection* connection(Handle h);
    const Connection* connection(Handle h) const;
    void release(Handle h); // the application is done with it; it closes on its own

    // A good segment to `destination`, one of the host's addresses. False when nothing here takes
    // it: the host answers with reset_for(s).
    bool arrived(Network::Address source, Network::Address destination, const Segment& s, std::uint64_t tick);
    void timers(std::uint64_t tick);
    bool due(std::uint64_t tick) const; // a connection's timer is due, or one waits for the line

    const Counters& counters() const { return counts; }
    // Whether a port listens here, or a connection was ever made: until then a computer shows no TCP.
    bool used() const { return opened > 0 || !listeners.empty(); }
    // f(Handle, const Connection&) for every connection, in the order of their slots.
    template<class F> void for_each(F f) const {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].connection) f(i, *slots[i].connection);
    }

private:
    struct Slot {
        std::unique_ptr<Connection> connection;
        bool released = false, accepted = false;
        std::uint64_t opened = 0; // the order connections were made in, for accept
    };
    bool send(const Connection& from, const Segment& s, std::uint64_t tick) override;
    Segment_out& self() { return *this; }
    std::optional<std::size_t> free_slot() const;
    Seq next_isn(std::uint64_t tick);
    bool port_in_use(std::uint16_t port) const;
    void tidy(std::size_t slot);

    Datagram_out& out;
    Seq isn_base;
    std::uint32_t opened = 0;
    std::uint16_t next_port = first_ephemeral;
    std::vector<Slot> slots;
    std::vector<std::uint16_t> listeners;
    Counters counts;
};
} // namespace Tcp
