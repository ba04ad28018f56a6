// dhcp_client.cpp: a port's DHCP client.
//
// Index of this file:
// [SECTION] Starting and stopping
// [SECTION] Timers
// [SECTION] Answers

#include "OSI/application/dhcp_client.h"

#include <algorithm>

namespace Network::Dhcp {

namespace {
constexpr std::uint64_t never = ~std::uint64_t(0);

// The prefix length of a contiguous mask; a class's length when there is none or it has gaps
// (RFC 1122 3.3.1.1 leaves a host the class when it is told nothing).
int prefix_length(std::optional<Address> subnet_mask, Address a) {
    if (subnet_mask) {
        int length = 0;
        while (length < 32 && (subnet_mask->value & (0x80000000u >> length))) ++length;
        if (mask(length) == subnet_mask->value) return length;
    }
    const std::uint32_t first = a.value >> 24;
    return first < 128 ? 8 : first < 192 ? 16 : 24;
}

std::optional<Address> usable(std::optional<Address> a) {
    return a && next_hop_refusal(*a) == Refusal::none ? a : std::nullopt;
}
} // namespace

const char* name(Client::State s) {
    switch (s) {
    case Client::State::stopped:
        return "off";
    case Client::State::init:
        return "INIT";
    case Client::State::selecting:
        return "SELECTING";
    case Client::State::requesting:
        return "REQUESTING";
    case Client::State::bound:
        return "BOUND";
    case Client::State::renewing:
        return "RENEWING";
    case Client::State::rebinding:
        return "REBINDING";
    }
    return "";
}

//-----------------------------------------------------------------------------
// [SECTION] Starting and stopping
//-----------------------------------------------------------------------------

Client::Client(const Datalink::Address& t_hardware) : hardware(t_hardware) {}

Client::Action Client::start(std::uint64_t tick) {
    const Change change = held ? Change::lost : Change::none;
    held.reset();
    gave_up = false;
    discovers = 0;
    timeout = first_timeout;
    Action a = discover(tick);
    a.change = change;
    return a;
}

Client::Action Client::stop() {
    const Change change = held ? Change::lost : Change::none;
    held.reset();
    now = State::stopped;
    next = never;
    gave_up = false;
    return {std::nullopt, change};
}

// A new xid for every exchange, the same for its retransmissions; the hardware address mixed in,
// so that two clients that start together do not share one.
std::uint32_t Client::new_xid() {
    std::uint32_t x = ++exchanges * 0x9E3779B9u;
    for (const std::uint8_t b : hardware) x = (x ^ b) * 0x01000193u;
    return x;
}

Message Client::message(Type type) const {
    Message m;
    m.op = Op::request;
    m.type = type;
    m.xid = xid;
    m.broadcast = !held;
    m.chaddr = hardware;
    constexpr std::uint8_t asked[] = {Option::subnet_mask, Option::router, Option::dns_server,
                                      Option::lease_time};
    std::copy(std::begin(asked), std::end(asked), m.parameters.begin());
    m.parameter_count = std::size(asked);
    return m;
}

Client::Action Client::discover(std::uint64_t tick) {
    now = State::selecting;
    xid = new_xid();
    ++discovers;
    wait(tick, timeout);
    return {Outgoing{message(Type::discover), unspecified, limited_broadcast}, Change::none};
}

// RFC 2131 4.3.2: in SELECTING the REQUEST names the server and the address offered; renewing and
// rebinding it carries the address in ciaddr alone.
Client::Outgoing Client::request() const {
    Message m = message(Type::request);
    if (now == State::requesting) {
        m.requested_address = offered;
        m.server_id = offer_server;
        return {m, unspecified, limited_broadcast};
    }
    m.ciaddr = held->address.address;
    return {m, held->address.address, now == State::renewing ? held->server : limited_broadcast};
}

//-----------------------------------------------------------------------------
// [SECTION] Timers
//-----------------------------------------------------------------------------

Client::Action Client::timers(std::uint64_t tick) {
    if (tick < next) return {};
    switch (now) {
    case State::stopped:
    case State::init:
        break;
    case State::selecting:
        if (discovers >= max_attempts) {
            now = State::init;
            next = never;
            gave_up = true;
            return {};
        }
        timeout *= 2;
        return discover(tick);
    case State::requesting:
        if (requests >= max_attempts) return discovers >= max_attempts ? give_up() : discover(tick);
        ++requests;
        wait(tick, first_timeout << (requests - 1));
        return {request(), Change::none};
    case State::bound:
        now = State::renewing;
        xid = new_xid();
        asked_at = tick;
        [[fallthrough]];
    case State::renewing:
        if (tick >= held->t2) {
            now = State::rebinding;
            xid = new_xid();
            asked_at = tick;
        }
        [[fallthrough]];
    case State::rebinding: {
        if (tick >= held->expiry) return lose(tick);
        // RFC 2131 4.4.5: half the time left to T2 (renewing) or to the end (rebinding), at least min_retry.
        const std::uint64_t until = now == State::renewing ? held->t2 : held->expiry;
        next = std::min(until, tick + std::max((until - tick) / 2, min_retry));
        return {request(), Change::none};
    }
    }
    return {};
}

Client::Action Client::give_up() {
    now = State::init;
    next = never;
    gave_up = true;
    return {};
}

Client::Action Client::lose(std::uint64_t tick) {
    const Change change = held ? Change::lost : Change::none;
    held.reset();
    discovers = 0;
    timeout = first_timeout;
    Action a = discover(tick);
    a.change = change;
    return a;
}

//-----------------------------------------------------------------------------
// [SECTION] Answers
//-----------------------------------------------------------------------------

Client::Action Client::received(std::span<const std::uint8_t> bytes, std::uint64_t tick) {
    const Decoded d = decode(bytes);
    if (d.verdict != Verdict::ok) {
        ++bad;
        return {};
    }
    const Message& m = d.message;
    // Another client's answers come by broadcast too: only this exchange's are read.
    if (m.op != Op::reply || m.xid != xid || m.chaddr != hardware) return {};
    switch (now) {
    case State::selecting:
        if (m.type != Type::offer || !m.server_id ||
            refusal_of({m.yiaddr, prefix_length(m.subnet_mask, m.yiaddr)}) != Refusal::none)
            return {};
        offered = m.yiaddr;
        offer_server = *m.server_id;
        now = State::requesting;
        requests = 1;
        asked_at = tick;
        wait(tick, first_timeout);
        return {request(), Change::none};
    case State::requesting:
    case State::renewing:
    case State::rebinding:
        if (m.type == Type::ack) return bind(m);
        if (m.type == Type::nak) return lose(tick);
        return {};
    case State::stopped:
    case State::init:
    case State::bound:
        break;
    }
    return {};
}

// An ACK without a lease time, or for an address no port may take, binds nothing (RFC 2131
// table 3: the lease time is a must in an ACK to a REQUEST).
Client::Action Client::bind(const Message& ack) {
    const Port_address address{ack.yiaddr, prefix_length(ack.subnet_mask, ack.yiaddr)};
    if (!ack.lease_time || refusal_of(address) != Refusal::none) {
        ++bad;
        return {};
    }
    Lease l;
    l.address = address;
    l.gateway = usable(ack.router);
    l.dns_server = usable(ack.dns_server);
    l.server = ack.server_id.value_or(held ? held->server : offer_server);
    l.length = *ack.lease_time;
    if (*ack.lease_time == infinite) {
        l.t1 = l.t2 = l.expiry = never;
    } else {
        l.expiry = asked_at + l.length;
        l.t2 = std::min(l.expiry, asked_at + ack.rebinding_time.value_or(std::uint32_t(l.length * 7 / 8)));
        l.t1 = std::min(l.t2, asked_at + ack.renewal_time.value_or(std::uint32_t(l.length / 2)));
    }
    held = l;
    now = State::bound;
    next = l.t1;
    return {std::nullopt, Change::bound};
}

} // namespace Network::Dhcp
