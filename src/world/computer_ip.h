// computer_ip.h: a computer's network layer: its host stack, ping, trace route, messages, TCP, its
// web server and fetch, DHCP, its DNS resolver and server, and their part of "Inspect Node"
// ("Gateway", "DNS server", "Ping", "Trace route", "Send message" and what arrived, the connections
// with a plot of one, "Web server" and "Fetch", the DNS server's records and the resolver's cache).
//
// Every destination field takes a name too: it is resolved first (through the DNS server typed,
// or else the one DHCP gave), and the action starts on the answer.
//
// Made when the computer is first inspected, or first used so: most computers of a large world
// never speak IP, and pay nothing for it.
#pragma once

#include "OSI/application/dhcp_service.h"
#include "OSI/application/dns_resolver.h"
#include "OSI/application/dns_server.h"
#include "OSI/application/fetch.h"
#include "OSI/application/inbox.h"
#include "OSI/application/ping.h"
#include "OSI/application/trace_route.h"
#include "OSI/application/web_server.h"
#include "OSI/network/host.h"
#include "OSI/transport/tcp.h"
#include "world/connection_plot.h"
#include "world/port_inspector.h"
#include "world/web_inspector.h"

#include <array>
#include <cstdint>
#include <span>

class Computer_ip final : Network::Host_user, Tcp::Datagram_out, Network::Dns::Resolver_user {
public:
    // `isn_base`: where this computer's initial sequence numbers start (Tcp::Stack).
    explicit Computer_ip(Tcp::Seq isn_base = 0);

    static constexpr std::uint16_t first_ephemeral_port = 49152;
    static constexpr int default_message_port = 5000;
    static constexpr int text_field_bytes = 255;

    Network::Host& host() { return stack; }
    const Network::Host& host() const { return stack; }
    const Network::Ping& ping() const { return pinger; }
    const Network::Trace_route& trace_route() const { return tracer; }
    const Network::Inbox& inbox() const { return received; }
    Network::Dhcp::Service& dhcp() { return dhcp_ports; }
    const Network::Dhcp::Service& dhcp() const { return dhcp_ports; }
    Network::Dns::Server& dns_server() { return names; }
    const Network::Dns::Server& dns_server() const { return names; }
    const Network::Dns::Resolver& resolver() const { return lookups; }
    // Messages the far end refused with destination unreachable (a closed port: "10.0.9.1 port
    // 7001: port unreachable (from 10.0.9.1)"), and the line of the last one; empty before any.
    std::uint64_t messages_refused() const { return refused_messages; }
    const Network::Message& last_message_refusal() const { return last_refused; }
    std::uint16_t next_source_port() const { return next_port; } // of the next message sent
    Tcp::Stack& transport() { return tcp; }
    const Tcp::Stack& transport() const { return tcp; }
    // The stack's step, when it, the ping, the trace route or a connection has a timer running, or
    // DHCP's or the resolver's is due: most ticks of most computers have nothing to do.
    void step(std::uint64_t tick) {
        if (pinger.running() || tracer.running() || stack.due(tick) || tcp.due(tick) ||
            tick >= dhcp_ports.due() || tick >= lookups.due())
            stack.step(tick);
    }
    // A connection to `to` from the address the route leaves by; none without a route, or when
    // the computer has as many connections as it may.
    std::optional<Tcp::Stack::Handle> connect(Network::Address to, std::uint16_t port, std::uint64_t tick);

    // The DNS server this computer asks: the one typed, or else the one of its DHCP lease.
    std::optional<Network::Address> name_server() const {
        return typed_dns ? typed_dns : dhcp_ports.dns_server();
    }
    Network::Message set_name_server(std::string_view text); // empty text: none typed
    std::optional<Network::Address> typed_name_server() const { return typed_dns; }
    bool serving_names() const { return serving; }
    void serve_names(bool on) { serving = on; }
    // The last outcome of a lookup: "alice.lan has address 10.0.0.2", "alice.lan: name not found".
    const Network::Dns::Result_text& lookup_line() const { return resolved_line; }
    bool lookup_failed() const { return lookup_failure; }
    // A lookup of its own, as host does it (the runner's resolve): its outcome in lookup_line().
    Network::Message resolve(std::string_view name, std::uint64_t tick);
    bool resolving() const { return lookups.running(); }

    // The web server on TCP port `port`; stopping it lets its connections finish what they send.
    Web::Server& web_server() { return web; }
    const Web::Server& web_server() const { return web; }
    void start_web_server(std::uint16_t port, std::uint64_t tick) { web.start(tcp, port, tick); }
    void stop_web_server(std::uint64_t tick) { web.stop(tcp, tick); }
    // A GET of `url` ("http://10.0.2.2/", or a host name, resolved first), replacing the last
    // fetch; a URL that cannot be fetched fails it with the reason (a name's lookup line).
    void fetch(std::string_view url, std::uint64_t tick);
    const Web::Fetch& last_fetch() const { return fetcher; }
    const Connection_plot& connection_plot() const { return plot; } // as last drawn

    // What the inspector's buttons do, checked as they check it; the refusal's message, or an
    // empty one when it was taken. A ping and a trace route share the lines view: starting one
    // stops the other.
    Network::Message start_ping(std::string_view to, std::uint64_t tick,
                                std::uint16_t requests = Network::Ping::count);
    Network::Message start_trace_route(std::string_view to, std::uint64_t tick);
    // A message goes from the next ephemeral port; one that was not sent gives its port back.
    Network::Message send_message(std::string_view to, int port, std::span<const std::uint8_t> text,
                                  std::uint64_t tick);
    // The gateway typed by the user, checked as a router checks a next hop (Host::next_hop_check);
    // blank clears it.
    Network::Message set_gateway(std::string_view typed);
    // Why the gateway set leads nowhere now that a port's address changed ("10.0.2.1 is in no
    // subnet of this computer's ports"), or an empty Message.
    Network::Message gateway_problem() const;

    void inspect(); // the gateway, the ping and trace route, and the messages, into the current window

private:
    // Network::Host_user
    void timers(std::uint64_t tick) override;
    void icmp_received(const Network::Ipv4::Header& ip, const Network::Icmp::Message& m,
                       std::uint64_t tick) override;
    void udp_received(const Network::Ipv4::Header& ip, const Network::Udp::Datagram& d,
                      std::uint64_t tick) override;
    void udp_received_on(std::size_t port, const Network::Ipv4::Header& ip, const Network::Udp::Datagram& d,
                         std::uint64_t tick) override;
    // Network::Dns::Resolver_user
    void send_query(Network::Address server, std::uint16_t from_port, std::span<const std::uint8_t> query,
                    std::uint64_t tick) override;
    void resolved(const Network::Dns::Result& r, std::uint64_t tick) override;
    void gave_up(std::span<const std::uint8_t> datagram, std::size_t came_in, std::uint64_t tick) override;
    void not_for_host(std::size_t port, const Network::Ipv4::Decoded& d, std::uint64_t tick) override;
    bool tcp_received(const Network::Ipv4::Header& ip, const Tcp::Segment& s, std::uint64_t tick) override;
    // Tcp::Datagram_out: false only when the line's queue is full (the connection tries again);
    // a segment without a route, or without room to wait for ARP, is lost as on a line.
    bool send(Network::Address from, Network::Address to, const Tcp::Segment& s, std::uint64_t tick) override;

    // A destination typed by the user, or why it cannot be one; a name to resolve first.
    struct Destination {
        Network::Address address;
        Network::Message refusal{};
        std::optional<Network::Dns::Name> name;
    };
    Destination destination(std::string_view text) const;
    Destination checked(Network::Address a) const;
    // What waits for a name: the action of each lookup tag.
    enum Tag : int { ping_tag = 1, trace_tag, message_tag, own_tag, fetch_tag };
    void start_lookup(const Network::Dns::Name& name, Tag tag, std::uint64_t tick);
    Network::Message send_to(Network::Address to, int port, std::span<const std::uint8_t> text,
                             std::uint64_t tick);
    void fetch_from(Network::Address to, const Web::Url& url, std::uint64_t tick);

    void inspect_gateway();
    void inspect_ping();
    void inspect_messages();
    void inspect_name_server();
    void inspect_dns();
    void draw_lookup_line() const;
    void message_refused(const Network::Ipv4::Header& ip, const Network::Icmp::Message& m);
    void inspect_connections();
    void gateway_entered();
    void applications(std::uint64_t tick) { // after every segment and on the timers
        web.poll(tcp, tick);
        fetcher.poll(tcp, tick);
    }

    Network::Host stack{*this};
    Tcp::Stack tcp;
    Network::Ping pinger;
    Network::Trace_route tracer;
    // The identifier of the last ping or trace route: one space, so that no answer to one settles
    // the other's request.
    std::uint16_t probes = 0;
    bool tracing = false; // the lines view shows the trace route's, not the ping's
    Network::Inbox received;
    std::uint64_t refused_messages = 0;
    Network::Message last_refused{};
    Web::Server web;
    Web::Fetch fetcher;
    Web_inspector web_view;
    Connection_plot plot;
    std::uint16_t next_port = first_ephemeral_port;
    Network::Dhcp::Service dhcp_ports{stack};
    Network::Dns::Server names;
    bool serving = false;
    Network::Dns::Resolver lookups{*this};
    std::optional<Network::Address> typed_dns;
    Network::Dns::Result_text resolved_line{};
    bool lookup_failure = false;
    std::uint16_t waiting_requests = Network::Ping::count; // of a ping waiting for its name
    // A message waiting for its destination's name.
    std::array<std::uint8_t, text_field_bytes> waiting_text{};
    std::size_t waiting_length = 0;
    int waiting_port = 0;
    Web::Url waiting_url; // of a fetch waiting for its host's name

    // The inspector's fields and what their last action said.
    std::array<char, 32> gateway_field{}, dns_field{};
    std::array<char, Network::Dns::max_text_bytes + 2> ping_field{}, message_to{};
    std::array<char, Network::Dns::max_text_bytes + 2> record_name{};
    std::array<char, 32> record_address{};
    Port_inspector::Refusal_line dns_status{}, record_status{};
    // The gateway the field last showed: one set elsewhere (a network file opened, a DHCP lease)
    // shows anew.
    std::optional<Network::Address> shown_gateway;
    int message_port = default_message_port;
    std::array<char, text_field_bytes + 1> message_text{};
    Port_inspector::Refusal_line gateway_status{};
    Network::Message ping_status{}, message_status{};
    bool message_sent = false; // message_status tells where it went, not what was refused
    std::uint64_t shown_ping_lines = 0, shown_messages = 0; // the views scroll to the end on news
    bool shown_wait_notice = false;                         // news too, for the ping's view
};
