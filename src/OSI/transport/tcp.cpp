// tcp.cpp: a host's TCP.
//
// Index of this file:
// [SECTION] Ports and connections
// [SECTION] Segments and timers

#include "OSI/transport/tcp.h"

#include <algorithm>

namespace Tcp {

// All slots are made here and none is added or removed later, so a Handle, which is an index,
// stays good until its slot is emptied and used again.
Stack::Stack(Datagram_out& t_out, Seq t_isn_base)
    : out(t_out), isn_base(t_isn_base), slots(max_connections) {}

//-----------------------------------------------------------------------------
// [SECTION] Ports and connections
//-----------------------------------------------------------------------------

void Stack::listen(std::uint16_t port) {
    if (!listening(port)) listeners.push_back(port);
}

void Stack::stop_listening(std::uint16_t port) {
    // Connections already opened through this port stay in their slots and go on.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), port), listeners.end());
}

bool Stack::listening(std::uint16_t port) const {
    return std::find(listeners.begin(), listeners.end(), port) != listeners.end();
}

std::optional<std::size_t> Stack::free_slot() const {
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].connection) return i;
    return std::nullopt;
}

Seq Stack::next_isn(std::uint64_t tick) {
    // Moves on by 4 a tick and by 64,000 an open, modulo 2^32: with opened at 1 and tick 1,000 it
    // is isn_base + 68,000. It also counts the open, so callers copy `opened` into the slot before
    // calling it.
    return isn_base + Seq(4 * tick) + 64'000u * opened++;
}

bool Stack::port_in_use(std::uint16_t port) const {
    if (listening(port)) return true;
    // A closed connection still counts until its slot is emptied.
    return std::any_of(slots.begin(), slots.end(),
                       [&](const Slot& s) { return s.connection && s.connection->local().port == port; });
}

std::optional<Stack::Handle> Stack::connect(Network::Address local, Endpoint remote, std::uint64_t tick) {
    const std::optional<std::size_t> slot = free_slot();
    if (!slot) return std::nullopt;
    // 65,535 is followed by first_ephemeral; the count of tries keeps the search from running for
    // ever.
    for (int tries = 0; port_in_use(next_port) && tries < 0x4000; ++tries)
        next_port = next_port == 0xFFFF ? first_ephemeral : std::uint16_t(next_port + 1);
    const Endpoint near{local, next_port};
    // Steps past the port just taken, so that the next connect starts its search at another one.
    next_port = next_port == 0xFFFF ? first_ephemeral : std::uint16_t(next_port + 1);
    slots[*slot] = {};
    slots[*slot].opened = opened;
    slots[*slot].accepted = true;
    slots[*slot].connection = std::make_unique<Connection>(self(), near, remote, next_isn(tick), tick);
    return slot;
}

// Hands out the passive connection of this port with the lowest `opened`, so in the order their
// SYNs came, whatever slots they landed in. Marking it accepted makes the next call find the next
// one. A connection whose peer has already sent its FIN is still handed out, so its data can be
// read.
std::optional<Stack::Handle> Stack::accept(std::uint16_t port) {
    std::optional<std::size_t> oldest;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Slot& s = slots[i];
        if (!s.connection || s.accepted || !s.connection->passive() || s.connection->local().port != port)
            continue;
        const State st = s.connection->state();
        if (st == State::syn_received || (st == State::closed && s.connection->vanished())) continue;
        if (!oldest || s.opened < slots[*oldest].opened) oldest = i;
    }
    if (oldest) slots[*oldest].accepted = true;
    return oldest;
}

Connection* Stack::connection(Handle h) {
    return h < slots.size() ? slots[h].connection.get() : nullptr;
}

const Connection* Stack::connection(Handle h) const {
    return h < slots.size() ? slots[h].connection.get() : nullptr;
}

// Does not close the connection: one still open keeps its slot and runs on, and is removed by the
// tidy() after the segment or timer that closes it.
void Stack::release(Handle h) {
    if (h >= slots.size() || !slots[h].connection) return;
    slots[h].released = true;
    tidy(h);
}

// A closed connection goes when the application is done with it, or never had it.
void Stack::tidy(std::size_t slot) {
    Slot& s = slots[slot];
    if (!s.connection || s.connection->state() != State::closed) return;
    // Nobody holds a handle to an unaccepted passive connection, so nobody would release it. One
    // the application opened or accepted stays until release(), so that its error and last bytes
    // can be read. Emptying the slot destroys the connection, and pointers to it with it.
    if (s.released || (!s.accepted && s.connection->passive())) s = {};
}

//-----------------------------------------------------------------------------
// [SECTION] Segments and timers
//-----------------------------------------------------------------------------

bool Stack::arrived(Network::Address source, Network::Address destination, const Segment& s,
                    std::uint64_t tick) {
    const Endpoint near{destination, s.destination_port}, far{source, s.source_port};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Connection* c = slots[i].connection.get();
        // Closed connections are passed over, so one waiting for its release does not keep a new
        // SYN with the same addresses and ports from the listener below.
        if (!c || c->state() == State::closed || c->local() != near || c->remote() != far) continue;
        ++counts.segments_in;
        c->arrived(s, tick);
        tidy(i);
        return true;
    }
    if (!listening(s.destination_port)) return false;
    // RFC 9293, section 3.10.7.2: in LISTEN a RST is ignored, an ACK answered with RST, a SYN opens.
    if (s.has(Flag::rst)) return true;
    // False leaves an ACK unclaimed, as at a port nobody listens on; a segment with neither ACK
    // nor SYN is dropped by claiming it.
    if (s.has(Flag::ack) || !s.has(Flag::syn)) return s.has(Flag::ack) ? false : true;
    const std::optional<std::size_t> slot = free_slot();
    if (!slot) {
        ++counts.refused;
        return false;
    }
    ++counts.segments_in;
    slots[*slot] = {};
    slots[*slot].opened = opened;
    // `accepted` stays false, which is how accept() finds this connection once its handshake is
    // over.
    slots[*slot].connection = std::make_unique<Connection>(self(), near, far, next_isn(tick), s, tick);
    return true;
}

void Stack::timers(std::uint64_t tick) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Connection* c = slots[i].connection.get();
        if (!c || c->due() > tick) continue;
        c->timers(tick);
        // A timer may have closed the connection; emptying its slot moves no other, so the loop's
        // index still holds.
        tidy(i);
    }
}

bool Stack::due(std::uint64_t tick) const {
    return std::any_of(slots.begin(), slots.end(),
                       [&](const Slot& s) { return s.connection && s.connection->due() <= tick; });
}

bool Stack::send(const Connection& from, const Segment& s, std::uint64_t tick) {
    // A segment carries only ports, so the addresses come from the connection. A refusal goes back
    // to it as false, and it tries again later.
    return out.send(from.local().address, from.remote().address, s, tick);
}

} // namespace Tcp
