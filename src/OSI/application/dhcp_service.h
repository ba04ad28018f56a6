// dhcp_service.h: a node's DHCP on its host stack: a client or a server on each port that has one,
// on UDP ports 68 and 67.
//
// A client's port is opened on the stack before it has an address (Host::open), so that it can
// send from 0.0.0.0 by broadcast and take the answers; the lease's address and prefix go on the
// port at ACK, its gateway becomes the host's default route, and both go again when the lease is
// lost or the client stopped. A server answers what came in on its own port only: a router does
// not pass DHCP between its links. Both computers and routers use it, through their Host_user.
//
// Made when a user first turns a client or a server on; nothing allocates after that.
#pragma once

#include "OSI/application/dhcp_client.h"
#include "OSI/application/dhcp_server.h"
#include "OSI/network/host.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Network::Dhcp {
class Service {
public:
    explicit Service(Host& host) : stack(host) {}

    // The client of `link`: started (the port's address left to it) or stopped (the address it set
    // taken away).
    void obtain(Datalink::Interface& link, bool on, std::uint64_t tick);
    const Client* client(const Datalink::Interface& link) const; // nullptr: not running
    // The server of `link`, settings checked against the port's address (Server::refusal): an
    // empty message when taken; nullopt stops it, its leases kept for a start again.
    Network::Message serve(Datalink::Interface& link, std::optional<Server::Settings> settings);
    const Server* server(const Datalink::Interface& link) const; // nullptr: not serving

    // The DNS server of the first bound lease that gives one.
    std::optional<Address> dns_server() const;
    // Whether `gateway` is the default route a lease put in.
    bool gateway_set(Address gateway) const;

    // The host user's events. udp() takes the datagrams of DHCP's ports (true), and leaves the rest.
    bool udp(std::size_t port, const Ipv4::Header& ip, const Udp::Datagram& d, std::uint64_t tick);
    void timers(std::uint64_t tick);
    std::uint64_t due() const; // the tick of the clients' next timer; ~0 for none

private:
    struct On_port {
        Datalink::Interface* link;
        std::optional<Client> client;
        bool serving = false;
        Server server;                      // kept when it stops: its leases stand
        std::optional<Address> gateway_set; // the default route the lease put in
    };
    On_port* find(const Datalink::Interface& link);
    const On_port* find(const Datalink::Interface& link) const;
    On_port& made(Datalink::Interface& link);
    void apply(On_port& p, const Client::Action& a, std::uint64_t tick);
    void send(const On_port& p, const Message& m, Address source, Address destination,
              const Datalink::Address& hardware, std::uint16_t from, std::uint16_t to, std::uint64_t tick);
    void answer(On_port& p, std::span<const std::uint8_t> bytes, std::uint64_t tick);

    Host& stack;
    std::vector<std::unique_ptr<On_port>> ports; // each made by a user's action
};
} // namespace Network::Dhcp
