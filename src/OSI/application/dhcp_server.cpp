// dhcp_server.cpp: a DHCP server on one port.
//
// Index of this file:
// [SECTION] Settings
// [SECTION] The lease table
// [SECTION] Answers

#include "OSI/application/dhcp_server.h"

#include <algorithm>
#include <cstdio>

namespace Network::Dhcp {

namespace {
constexpr Datalink::Address nobody{};
}

Server::Server() {
    table.reserve(capacity);
}

//-----------------------------------------------------------------------------
// [SECTION] Settings
//-----------------------------------------------------------------------------

Network::Message Server::refusal(const Settings& s, const Port_address& own) {
    Network::Message m{};
    const Subnet subnet = own.subnet();
    for (const Address a : {s.first, s.last}) {
        if (!subnet.contains(a)) {
            std::snprintf(m.data(), m.size(), "%s is not in the port's subnet %s", to_text(a).data(),
                          to_text(Port_address{subnet.network, subnet.length}).data());
            return m;
        }
        if (const Refusal r = refusal_of({a, own.length}); r != Refusal::none) return message(r, a, subnet);
    }
    if (s.last < s.first)
        std::snprintf(m.data(), m.size(), "The pool's last address %s comes before its first %s",
                      to_text(s.last).data(), to_text(s.first).data());
    else if (s.lease_time == 0)
        std::snprintf(m.data(), m.size(), "A lease lasts one tick or more");
    return m;
}

void Server::set(const Settings& s) {
    config = s;
}

//-----------------------------------------------------------------------------
// [SECTION] The lease table
//-----------------------------------------------------------------------------

Server::Lease* Server::lease_of(const Datalink::Address& client) {
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const Lease& l) { return l.client == client; });
    return it == table.end() ? nullptr : &*it;
}

// Held by another client (or declined) and not yet ended.
bool Server::taken(Address a, const Datalink::Address& by, std::uint64_t tick) const {
    return std::any_of(table.begin(), table.end(),
                       [&](const Lease& l) { return l.address == a && l.client != by && l.expiry > tick; });
}

bool Server::in_pool(Address a, const Port_address& own) const {
    return a >= config.first && a <= config.last && a != own.address && own.subnet().contains(a) &&
           refusal_of({a, own.length}) == Refusal::none;
}

// RFC 2131 4.3.1: the client's own address, current or past; the one it asks for; the first free.
std::optional<Address> Server::choose(const Message& m, const Port_address& own, std::uint64_t tick) {
    const auto free = [&](Address a) { return in_pool(a, own) && !taken(a, m.chaddr, tick); };
    if (const Lease* l = lease_of(m.chaddr); l && free(l->address)) return l->address;
    if (m.requested_address && free(*m.requested_address)) return m.requested_address;
    // Each address taken has a row, so the walk ends within capacity + 1 steps of a free one.
    for (std::uint64_t a = config.first.value; a <= config.last.value; ++a)
        if (free(Address{std::uint32_t(a)})) return Address{std::uint32_t(a)};
    return std::nullopt;
}

// The client's row, or a new one, or the row of a lease that ended longest ago; none when every
// row holds a lease still running.
Server::Lease* Server::row_for(const Datalink::Address& client, std::uint64_t tick) {
    if (Lease* l = lease_of(client)) return l;
    if (table.size() < capacity) return &table.emplace_back();
    Lease* oldest = nullptr;
    for (Lease& l : table)
        if (l.expiry <= tick && (!oldest || l.expiry < oldest->expiry)) oldest = &l;
    return oldest;
}

//-----------------------------------------------------------------------------
// [SECTION] Answers
//-----------------------------------------------------------------------------

std::optional<Server::Reply> Server::received(std::span<const std::uint8_t> bytes, const Port_address& own,
                                              std::uint64_t tick) {
    const Decoded d = decode(bytes);
    if (d.verdict != Verdict::ok || d.message.op != Op::request) {
        ++counts.bad;
        return std::nullopt;
    }
    const Message& m = d.message;
    if (m.giaddr != unspecified) return std::nullopt; // through a relay: there is none
    switch (m.type) {
    case Type::discover:
        ++counts.discovers;
        return offer(m, own, tick);
    case Type::request:
        ++counts.requests;
        return request(m, own, tick);
    case Type::decline:
        // RFC 2131 4.3.3: the address is in use by someone the server does not know of.
        if (Lease* l = lease_of(m.chaddr);
            l && m.server_id == own.address && m.requested_address == l->address)
            l->client = nobody, l->expiry = tick + config.lease_time, l->offered = false;
        return std::nullopt;
    case Type::release:
        if (Lease* l = lease_of(m.chaddr); l && l->address == m.ciaddr) l->expiry = std::min(l->expiry, tick);
        return std::nullopt;
    default:
        return std::nullopt; // INFORM, and what only servers send
    }
}

std::optional<Server::Reply> Server::offer(const Message& m, const Port_address& own, std::uint64_t tick) {
    const std::optional<Address> a = choose(m, own, tick);
    Lease* row = a ? row_for(m.chaddr, tick) : nullptr;
    if (!row) {
        ++counts.exhausted;
        return std::nullopt;
    }
    // A lease still running stays as it is; an offer holds its address for a while.
    if (row->client != m.chaddr || row->address != *a || row->expiry <= tick)
        *row = {m.chaddr, *a, tick + offer_hold, true};
    ++counts.offers;
    return answer(m, Type::offer, *a, own);
}

// RFC 2131 4.3.2: SELECTING names a server; INIT-REBOOT asks for an address without one; RENEWING
// and REBINDING carry the address in ciaddr.
std::optional<Server::Reply> Server::request(const Message& m, const Port_address& own, std::uint64_t tick) {
    Lease* l = lease_of(m.chaddr);
    if (m.server_id) {
        if (*m.server_id != own.address) { // the client took another server's offer
            if (l && l->offered) l->expiry = std::min(l->expiry, tick);
            return std::nullopt;
        }
        if (!l || !m.requested_address || *m.requested_address != l->address || !in_pool(l->address, own) ||
            taken(l->address, m.chaddr, tick))
            return nak(m, own);
    } else {
        const Address wanted = m.ciaddr != unspecified ? m.ciaddr : m.requested_address.value_or(unspecified);
        if (!own.subnet().contains(wanted))
            return m.ciaddr != unspecified ? std::nullopt : std::optional(nak(m, own));
        if (!l) return std::nullopt; // no record of this client: silent
        if (wanted != l->address || !in_pool(wanted, own) || taken(wanted, m.chaddr, tick))
            return nak(m, own);
    }
    l->expiry = config.lease_time == infinite ? ~std::uint64_t(0) : tick + config.lease_time;
    l->offered = false;
    ++counts.acks;
    return answer(m, Type::ack, l->address, own);
}

Server::Reply Server::answer(const Message& m, Type type, Address yiaddr, const Port_address& own) const {
    Message r;
    r.op = Op::reply;
    r.type = type;
    r.xid = m.xid;
    r.broadcast = m.broadcast;
    r.ciaddr = m.ciaddr;
    r.yiaddr = yiaddr;
    r.chaddr = m.chaddr;
    r.server_id = own.address;
    r.subnet_mask = Address{mask(own.length)};
    r.router = config.gateway.value_or(own.address);
    r.dns_server = config.dns_server;
    r.lease_time = config.lease_time;
    if (config.lease_time != infinite) {
        r.renewal_time = config.lease_time / 2;
        r.rebinding_time = std::uint32_t(std::uint64_t(config.lease_time) * 7 / 8);
    }
    if (m.ciaddr != unspecified) return {r, m.ciaddr, std::nullopt};
    if (m.broadcast) return {r, limited_broadcast, std::nullopt};
    return {r, yiaddr, m.chaddr};
}

Server::Reply Server::nak(const Message& m, const Port_address& own) {
    ++counts.naks;
    Message r;
    r.op = Op::reply;
    r.type = Type::nak;
    r.xid = m.xid;
    r.broadcast = m.broadcast;
    r.chaddr = m.chaddr;
    r.server_id = own.address;
    return {r, limited_broadcast, std::nullopt};
}

} // namespace Network::Dhcp
