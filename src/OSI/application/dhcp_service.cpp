// dhcp_service.cpp: a node's DHCP on its host stack.
//
// Index of this file:
// [SECTION] Clients and servers
// [SECTION] Events
// [SECTION] Sending

#include "OSI/application/dhcp_service.h"

#include "OSI/datalink/interface.h"

#include <algorithm>
#include <cstdio>

namespace Network::Dhcp {

//-----------------------------------------------------------------------------
// [SECTION] Clients and servers
//-----------------------------------------------------------------------------

Service::On_port* Service::find(const Datalink::Interface& link) {
    // The match is by identity: the entry holds a pointer to the Interface object, so a link must
    // stay where it is in memory for as long as its entry is used.
    for (const auto& p : ports)
        if (p->link == &link) return p.get();
    return nullptr;
}

const Service::On_port* Service::find(const Datalink::Interface& link) const {
    for (const auto& p : ports)
        if (p->link == &link) return p.get();
    return nullptr;
}

Service::On_port& Service::made(Datalink::Interface& link) {
    // A port gets at most one entry, shared by its client and its server. Entries sit behind
    // unique_ptr, so an On_port reference stays good when `ports` grows.
    if (On_port* p = find(link)) return *p;
    ports.push_back(std::make_unique<On_port>(On_port{&link, std::nullopt, false, Server{}, std::nullopt}));
    return *ports.back();
}

void Service::obtain(Datalink::Interface& link, bool on, std::uint64_t tick) {
    On_port& p = made(link);
    // Asking for the state the port is already in does nothing, so a second "on" does not restart
    // a running client or drop its lease.
    if (on == p.client.has_value()) return;
    if (!on) {
        // The client is destroyed last, since apply() works on the entry with its client still in
        // place.
        apply(p, p.client->stop(), tick);
        p.client.reset();
        return;
    }
    stack.open(link);
    stack.set_address(link, std::nullopt); // a typed address gives way to the lease
    p.serving = false;                     // and a server needs an address of its own
    // The client must be in the entry before its first action is applied: apply() reads p.client
    // when a lease is bound.
    p.client.emplace(link.address());
    apply(p, p.client->start(tick), tick);
}

const Client* Service::client(const Datalink::Interface& link) const {
    const On_port* p = find(link);
    // The pointer leads into the entry's optional, so it dangles once obtain() turns the client
    // off.
    return p && p->client ? &*p->client : nullptr;
}

Network::Message Service::serve(Datalink::Interface& link, std::optional<Server::Settings> settings) {
    if (!settings) {
        // find() and not made(): stopping a server on a port that never had one leaves no entry
        // behind.
        if (On_port* p = find(link)) p->serving = false;
        return {};
    }
    // Both checks come before anything is changed, so a refused call leaves a running server with
    // its old settings.
    const Host::Port* state = stack.port(link);
    if (!state || !state->address) {
        Network::Message m{};
        std::snprintf(m.data(), m.size(), "A DHCP server needs the port's own address first");
        return m;
    }
    if (const Network::Message m = Server::refusal(*settings, *state->address); m[0] != '\0') return m;
    On_port& p = made(link);
    // Only the settings are replaced. Leases from an earlier pool stay in the table, and the
    // server checks them against the new pool when their clients ask.
    p.server.set(*settings);
    p.serving = true;
    return {};
}

const Server* Service::server(const Datalink::Interface& link) const {
    const On_port* p = find(link);
    // The Server object exists even while stopped, so the flag, not the object, tells whether it
    // runs.
    return p && p->serving ? &p->server : nullptr;
}

std::optional<Address> Service::dns_server() const {
    // Ports are tried in the order their entries were made, not in the order of the stack's ports.
    for (const auto& p : ports)
        if (p->client && p->client->lease() && p->client->lease()->dns_server)
            return p->client->lease()->dns_server;
    return std::nullopt;
}

bool Service::gateway_set(Address gateway) const {
    return std::any_of(ports.begin(), ports.end(), [&](const auto& p) { return p->gateway_set == gateway; });
}

std::uint64_t Service::due() const {
    // The highest value stands for no timer, so any client's tick wins over it: clients due at 500
    // and 300 give 300.
    std::uint64_t next = ~std::uint64_t(0);
    for (const auto& p : ports)
        if (p->client) next = std::min(next, p->client->due());
    return next;
}

//-----------------------------------------------------------------------------
// [SECTION] Events
//-----------------------------------------------------------------------------

bool Service::udp(std::size_t port, const Ipv4::Header&, const Udp::Datagram& d, std::uint64_t tick) {
    // A client takes only what comes from the server port, while a server takes any source port.
    // The destination differs, so a datagram is never for both.
    const bool to_client = d.destination_port == client_port && d.source_port == server_port;
    const bool to_server = d.destination_port == server_port;
    if (!to_client && !to_server) return false;
    // `port` is an index into the stack's ports and is not checked here.
    On_port* p = find(*stack.ports()[port]->link);
    if (!p) return true; // DHCP's, on a port with neither: nothing to do
    if (to_client && p->client) apply(*p, p->client->received(d.data, tick), tick);
    if (to_server && p->serving) answer(*p, d.data, tick);
    return true;
}

void Service::timers(std::uint64_t tick) {
    for (const auto& p : ports)
        if (p->client && tick >= p->client->due()) apply(*p, p->client->timers(tick), tick);
}

// The lease onto the port and the routing table, or off them; then what the client sends.
void Service::apply(On_port& p, const Client::Action& a, std::uint64_t tick) {
    if (a.change == Client::Change::lost || a.change == Client::Change::bound) {
        if (p.gateway_set && stack.gateway() == p.gateway_set) stack.set_gateway(std::nullopt);
        p.gateway_set.reset();
    }
    if (a.change == Client::Change::lost) stack.set_address(*p.link, std::nullopt);
    if (a.change == Client::Change::bound) {
        const Client::Lease& l = *p.client->lease();
        stack.set_address(*p.link, l.address);
        // The gateway is recorded only when it lies in the leased subnet and the stack accepted
        // it, so gateway_set never names a route that was refused.
        if (l.gateway && l.address.subnet().contains(*l.gateway) &&
            stack.set_gateway(l.gateway) == Refusal::none)
            p.gateway_set = l.gateway;
    }
    if (!a.send) return;
    // Broadcasts name the hardware address outright, which makes send() use this very port. The
    // empty address in the other branch leaves the choice to the stack.
    if (a.send->destination == limited_broadcast)
        send(p, a.send->message, a.send->source, limited_broadcast, Datalink::broadcast, client_port,
             server_port, tick);
    else
        send(p, a.send->message, a.send->source, a.send->destination, {}, client_port, server_port, tick);
}

void Service::answer(On_port& p, std::span<const std::uint8_t> bytes, std::uint64_t tick) {
    const Host::Port* state = stack.port(*p.link);
    // The address may have gone since serve() checked it. The server then stays silent but keeps
    // `serving`, and answers again once the port has an address.
    if (!state || !state->address) return;
    const std::optional<Server::Reply> r = p.server.received(bytes, *state->address, tick);
    if (!r) return;
    const Address own = state->address->address;
    // Hardware comes first: this client does not have the offered address yet, so it could not be
    // found by ARP.
    if (r->hardware)
        send(p, r->message, own, r->destination, *r->hardware, server_port, client_port, tick);
    else if (r->destination == limited_broadcast)
        send(p, r->message, own, limited_broadcast, Datalink::broadcast, server_port, client_port, tick);
    else
        send(p, r->message, own, r->destination, {}, server_port, client_port, tick);
}

//-----------------------------------------------------------------------------
// [SECTION] Sending
//-----------------------------------------------------------------------------

// With a hardware address, straight out of the port; without one, the usual way (a unicast to a
// host with an address: ARP and the routing table).
void Service::send(const On_port& p, const Message& m, Address source, Address destination,
                   const Datalink::Address& hardware, std::uint16_t from, std::uint16_t to,
                   std::uint64_t tick) {
    // The buffer is not cleared, so only the first `length` bytes that write() reports are handed
    // on.
    std::array<std::uint8_t, max_bytes> bytes;
    const std::size_t length = write(m, bytes);
    const Udp::Datagram d{from, to, std::span(bytes).first(length)};
    // An all-zero address means none was given. `source` and the port matter only on the other
    // path.
    if (hardware == Datalink::Address{})
        stack.send_udp(destination, d, tick);
    else
        stack.send_udp_on(*p.link, source, destination, hardware, d, tick);
}

} // namespace Network::Dhcp
