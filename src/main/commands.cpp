// commands.cpp: the commands of `netsandbox run`.
//
// Index of this file:
// [SECTION] Words
// [SECTION] Finding nodes and ports
// [SECTION] Printing
// [SECTION] The world and time
// [SECTION] The network layer
// [SECTION] DHCP and DNS
// [SECTION] Fields of the inspector
// [SECTION] Captures
// [SECTION] Doors
// [SECTION] Files
// [SECTION] The run
// [SECTION] The table

#include "main/commands.h"

#include "OSI/application/dhcp_service.h"
#include "OSI/application/dns_resolver.h"
#include "OSI/application/echo_probe.h"
#include "OSI/datalink/interface.h"
#include "OSI/transport/connection_line.h"
#include "cables/TP4.h"
#include "cables/testcable.h"
#include "file/network_file.h"
#include "main/update_world.h"
#include "world/computer.h"
#include "world/node.h"
#include "world/node_name.h"
#include "world/node_text.h"
#include "world/port_inspector.h"
#include "world/port_owner.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/tap.h"
#include "world/world.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

namespace Commands {

bool Session::fail(std::string_view message) {
    err << place << message << '\n';
    err.flush();
    return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Words
//-----------------------------------------------------------------------------

std::optional<std::vector<std::string>> split(std::string_view line, std::string& error) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (true) {
        while (i < line.size() && blank(line[i])) ++i;
        const bool node_id = i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9';
        if (i == line.size() || (line[i] == '#' && !node_id)) return words;
        std::string word;
        while (i < line.size() && !blank(line[i])) {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            for (++i;; ++i) {
                if (i == line.size()) {
                    error = "a quote is not closed";
                    return std::nullopt;
                }
                if (line[i] == '"') break;
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                    ++i;
                word += line[i];
            }
            ++i;
        }
        words.push_back(std::move(word));
    }
}

namespace {
template<class T> std::optional<T> number(std::string_view word) {
    T value{};
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::string in_quotes(std::string_view word) {
    return "\"" + std::string(word) + "\"";
}

// The words from `first` on, as one text with a blank between each two.
std::string rest(Words words, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (i > first) text += ' ';
        text += words[i];
    }
    return text;
}

//-----------------------------------------------------------------------------
// [SECTION] Finding nodes and ports
//-----------------------------------------------------------------------------

// A node as a command names it: its kind and id ("computer 5", "TP4 8"), whatever its name.
std::string kind_and_id(Node& node) {
    if (auto* named = dynamic_cast<Port_owner*>(&node))
        return std::string(named->node_name().kind()) + " " + std::to_string(named->node_name().node_id());
    if (auto* tp4 = dynamic_cast<Cables::TP4*>(&node)) return "TP4 " + std::to_string(tp4->node_id());
    if (auto* test = dynamic_cast<Cables::TestCable*>(&node))
        return "test cable " + std::to_string(test->node_id());
    return "a node";
}

int node_id(Node& node) {
    if (auto* named = dynamic_cast<Port_owner*>(&node)) return named->node_name().node_id();
    if (auto* tp4 = dynamic_cast<Cables::TP4*>(&node)) return tp4->node_id();
    if (auto* test = dynamic_cast<Cables::TestCable*>(&node)) return test->node_id();
    return 0;
}

// The node `word` names, "#5" by its id, otherwise by its name; nullptr, the session told why,
// when none or several fit.
Node* find_node(Session& s, std::string_view word) {
    std::vector<Node*> found;
    if (word.size() > 1 && word[0] == '#') {
        const std::optional<int> id = number<int>(word.substr(1));
        if (!id) return s.fail(in_quotes(word) + " is no node id: write #5 for node 5"), nullptr;
        World::for_each_node([&](int, Node& n) {
            if (node_id(n) == *id) found.push_back(&n);
        });
        if (found.empty()) return s.fail("there is no node " + std::to_string(*id)), nullptr;
        return found[0];
    }
    World::for_each_node([&](int, Node& n) {
        const auto* named = dynamic_cast<Port_owner*>(&n);
        if (named && named->node_name().text() == word) found.push_back(&n);
    });
    if (found.empty()) return s.fail("no node is named " + in_quotes(word)), nullptr;
    if (found.size() == 1) return found[0];
    std::string which;
    for (std::size_t i = 0; i < found.size(); ++i) {
        which += i == 0 ? "" : i + 1 == found.size() ? " and " : ", ";
        which += kind_and_id(*found[i]);
    }
    return s.fail(in_quotes(word) + " names " + std::to_string(found.size()) + " nodes, " + which +
                  ": name one by its id, as #" + std::to_string(node_id(*found[0]))),
           nullptr;
}

// The node `word` names, when it is of kind T; otherwise nullptr, the session told why.
template<class T> T* find(Session& s, std::string_view word, const char* wanted) {
    Node* node = find_node(s, word);
    if (!node) return nullptr;
    if (auto* t = dynamic_cast<T*>(node)) return t;
    return s.fail(in_quotes(word) + " is " + kind_and_id(*node) + ", not " + wanted), nullptr;
}

// Port `word` (its id, as "Port 7" shows it) of `owner`; nullptr, the session told why, when it
// is none of its ports.
Datalink::Interface* find_port(Session& s, Port_owner& owner, std::string_view word) {
    const std::optional<int> id = number<int>(word);
    Datalink::Interface* port = id ? owner.interface(*id) : nullptr;
    if (!port) {
        std::string ports;
        for (std::size_t i = 0; i < owner.port_count(); ++i)
            ports += (i ? ", " : "") + std::to_string(owner.port_at(i).port_id());
        s.fail(in_quotes(word) + " is no port of " + owner.node_name().who().data() +
               (ports.empty() ? ", which has none" : ": its ports are " + ports));
    }
    return port;
}

//-----------------------------------------------------------------------------
// [SECTION] Printing
//-----------------------------------------------------------------------------

// A node's lines: the first at the margin, the others two blanks in, indented ones four.
void print(Session& s, const std::vector<Node_text::Line>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        s.out << (i == 0 ? "" : lines[i].indented ? "    " : "  ") << lines[i].text << '\n';
}

// A table with its columns lined up, two blanks between them.
void print(Session& s, const Node_text::Table& t) {
    std::vector<std::size_t> width;
    for (const char* h : t.headings) width.push_back(std::string_view(h).size());
    for (const auto& row : t.rows)
        for (std::size_t c = 0; c < row.size() && c < width.size(); ++c)
            width[c] = std::max(width[c], row[c].size());
    const auto line = [&](auto cell, std::size_t cells) {
        std::string text;
        for (std::size_t c = 0; c < cells; ++c) {
            const std::string_view v = cell(c);
            text += v;
            if (c + 1 < cells) text += std::string(width[c] - v.size() + 2, ' ');
        }
        s.out << text << '\n';
    };
    line([&](std::size_t c) { return std::string_view(t.headings[c]); }, t.headings.size());
    for (const auto& row : t.rows) line([&](std::size_t c) { return std::string_view(row[c]); }, row.size());
}

// Prints the lines added to `lines` since the last call.
class Line_printer {
public:
    explicit Line_printer(const Network::Lines& t_lines) : lines(t_lines) {}
    void print_new(Session& s) {
        const std::uint64_t added = lines.count() - printed;
        const std::uint64_t skip = added >= lines.size() ? 0 : lines.size() - added; // printed before
        std::uint64_t i = 0;
        lines.for_each([&](const char* line) {
            if (i++ >= skip) s.out << line << '\n';
        });
        printed = lines.count();
    }

private:
    const Network::Lines& lines;
    std::uint64_t printed = 0;
};

// Runs ticks until `probe` is no longer running, printing its lines as they come; false, the
// session told why, when it still runs after `limit` ticks.
template<class Probe> bool wait_for(Session& s, const Probe& probe, std::uint64_t limit) {
    Line_printer lines(probe.lines());
    lines.print_new(s);
    run_ticks_until(
        [&] {
            lines.print_new(s);
            return !probe.running();
        },
        limit);
    lines.print_new(s);
    s.out.flush();
    return !probe.running() || s.fail("still no answer after " + std::to_string(limit) + " ticks");
}

//-----------------------------------------------------------------------------
// [SECTION] The world and time
//-----------------------------------------------------------------------------

bool nodes(Session& s, Words) {
    World::for_each_node([&](int, Node& n) {
        if (auto* named = dynamic_cast<Port_owner*>(&n))
            print(s, Node_text::describe(*named));
        else if (auto* tp4 = dynamic_cast<Cables::TP4*>(&n))
            print(s, Node_text::describe(*tp4));
        else if (auto* test = dynamic_cast<Cables::TestCable*>(&n))
            print(s, Node_text::describe(*test));
    });
    return true;
}

bool ticks(Session& s, Words w) {
    const std::optional<std::uint64_t> n = number<std::uint64_t>(w[0]);
    if (!n) return s.fail(in_quotes(w[0]) + " is no count of ticks");
    run_ticks_until([] { return false; }, *n);
    return true;
}

// A pass of fast forward as long as asked, announced nowhere: at least one tick.
bool run_for(Session& s, Words w) {
    constexpr double max_seconds = 24 * 3600;
    char* end = nullptr;
    const double seconds = std::strtod(w[0].c_str(), &end);
    if (end == w[0].c_str() || *end != '\0' || !(seconds >= 0) || seconds > max_seconds)
        return s.fail(in_quotes(w[0]) + " is no number of seconds from 0 to 86400");
    std::ostream nowhere(nullptr); // no buffer: what is written to it goes nowhere
    run_ticks(nowhere, std::numeric_limits<std::int64_t>::max(),
              std::chrono::duration_cast<Wall_clock::duration>(std::chrono::duration<double>(seconds)));
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] The network layer
//-----------------------------------------------------------------------------

// A ping's requests settle one after the other, each within the probe's timeout.
// A DEST that is a name is looked up first: ticks run until the lookup ends, then its line
// ("PING bob.lan (10.0.0.101)"), or its failure as the session's.
bool looked_up(Session& s, Computer_ip& ip) {
    run_ticks_until([&] { return !ip.resolving(); },
                    Network::Dns::Resolver::timeout * Network::Dns::Resolver::attempts + 1);
    if (ip.lookup_failed()) return s.fail(ip.lookup_line().data());
    if (ip.lookup_line()[0] != '\0') s.out << ip.lookup_line().data() << '\n';
    return true;
}

bool ping(Session& s, Words w) {
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    std::uint16_t requests = Network::Ping::count;
    if (w.size() == 3) {
        const std::optional<std::uint16_t> n = number<std::uint16_t>(w[2]);
        if (!n || *n == 0) return s.fail(in_quotes(w[2]) + " is no count of requests from 1 to 65535");
        requests = *n;
    }
    Computer_ip& ip = c->network();
    if (const Network::Message m = ip.start_ping(w[1], World::tick_count(), requests); m[0] != '\0')
        return s.fail(m.data());
    if (!looked_up(s, ip)) return false;
    if (!wait_for(s, ip.ping(), (std::uint64_t(requests) + 1) * Network::Echo_probe::timeout)) return false;
    return ip.ping().replies() > 0 || s.fail("ping: no reply to any request");
}

bool traceroute(Session& s, Words w) {
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    Computer_ip& ip = c->network();
    if (const Network::Message m = ip.start_trace_route(w[1], World::tick_count()); m[0] != '\0')
        return s.fail(m.data());
    if (!looked_up(s, ip)) return false;
    return wait_for(s, ip.trace_route(),
                    (std::uint64_t(Network::Trace_route::max_hops) + 1) * Network::Echo_probe::timeout);
}

bool send(Session& s, Words w) {
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    const std::optional<int> port = number<int>(w[2]);
    const std::string text = rest(w, 3);
    if (text.size() > Computer_ip::text_field_bytes)
        return s.fail("the text is " + std::to_string(text.size()) + " bytes, more than the " +
                      std::to_string(Computer_ip::text_field_bytes) + " of the inspector's field");
    Computer_ip& ip = c->network();
    const std::uint16_t from = ip.next_source_port();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const Network::Message m =
        ip.send_message(w[1], port.value_or(0), std::span(bytes, text.size()), World::tick_count());
    if (m[0] != '\0') return s.fail(m.data());
    if (!looked_up(s, ip)) return false;
    s.out << "Sent from port " << from << '\n';
    return true;
}

bool messages(Session& s, Words w) {
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    const Network::Inbox& inbox = c->network().inbox();
    s.out << Node_text::messages_heading(inbox) << '\n';
    inbox.for_each([&](const Network::Inbox::Message& m) { s.out << Node_text::message_line(m) << '\n'; });
    return true;
}

// What the inspector lists under "TCP connections:": the listening ports, then a line a
// connection, as ss shows them.
bool connections(Session& s, Words w) {
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    const Tcp::Stack& tcp = c->network().transport();
    s.out << "TCP connections:\n";
    for (const std::uint16_t port : tcp.listening_ports()) s.out << Tcp::listening_line(port).data() << '\n';
    tcp.for_each([&](Tcp::Stack::Handle, const Tcp::Connection& connection) {
        s.out << Tcp::line_of(connection).data() << '\n';
    });
    return true;
}

// A port's ARP cache, under the line that names the port, as the inspector shows them; ports that
// never had an address have none.
bool arp(Session& s, Words w) {
    Node* node = find_node(s, w[0]);
    if (!node) return false;
    auto* owner = dynamic_cast<Port_owner*>(node);
    if (!owner || dynamic_cast<Switch*>(node))
        return s.fail(in_quotes(w[0]) + " is " + kind_and_id(*node) + ": it keeps no ARP cache");
    const Network::Host* host = owner->host_stack();
    const std::uint64_t now = World::tick_count();
    for (std::size_t i = 0; host && i < owner->port_count(); ++i) {
        const Datalink::Interface& port = owner->port_at(i);
        const Network::Host::Port* state = host->port(port);
        if (!state) continue;
        s.out << Node_text::port_line(port.port_id()) << '\n' << Node_text::arp_heading(*state, now) << '\n';
        if (state->arp.size(now) != 0) print(s, Node_text::arp_table(*state, now));
    }
    return true;
}

bool routes(Session& s, Words w) {
    Router* r = find<Router>(s, w[0], "a router");
    if (!r) return false;
    const Network::Routing_table& table = r->network().host().routes();
    s.out << Node_text::routes_heading(table) << '\n';
    print(s, Node_text::routes_table(table));
    return true;
}

// TEXT is the rest of the line, "\n" in it a line break.
bool serve(Session& s, Words w) {
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    std::string text = rest(w, 2);
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    Computer_ip& ip = c->network();
    if (const std::string why = ip.web_server().set_page(w[1], text); !why.empty()) return s.fail(why);
    if (!ip.web_server().running()) ip.start_web_server(Web::Server::default_port, World::tick_count());
    s.out << "Serving " << w[1] << " (" << text.size() << " bytes) on port " << ip.web_server().port()
          << '\n';
    return true;
}

// The response as curl -i prints it: the status line, the header fields, a blank line, the body.
// It fails, as curl --fail does, when no response came or its status is 400 or above.
bool fetch(Session& s, Words w) {
    // Beyond what TCP waits before it gives up on a connection (6 SYNs, 10 tries of data).
    constexpr std::uint64_t limit = 20'000'000;
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    Computer_ip& ip = c->network();
    ip.fetch(w[1], World::tick_count());
    const Web::Fetch& f = ip.last_fetch();
    run_ticks_until([&] { return !ip.resolving() && !f.running(); }, limit); // a host name first
    if (f.running()) return s.fail("fetch: no whole response after " + std::to_string(limit) + " ticks");
    if (f.phase() == Web::Fetch::Phase::failed) return s.fail("fetch: " + f.error());
    std::string head(f.head().status_line);
    head += "\n";
    for (std::string_view fields = f.head().fields; !fields.empty();) {
        const std::size_t end = fields.find('\n');
        std::string_view line = fields.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        head.append(line).append("\n");
        fields = end == std::string_view::npos ? std::string_view{} : fields.substr(end + 1);
    }
    const std::string_view body = f.body();
    s.out << head << body << (body.empty() || body.back() == '\n' ? "" : "\n");
    s.out.flush();
    return f.head().status < 400 || s.fail("fetch: the server answered " + std::string(f.head().status_line));
}

//-----------------------------------------------------------------------------
// [SECTION] DHCP and DNS
//-----------------------------------------------------------------------------

// dhcp NODE PORT: the port obtains its address; ticks run until it is BOUND or the client gave up.
bool dhcp(Session& s, Words w) {
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    Datalink::Interface* port = find_port(s, *c, w[1]);
    if (!port) return false;
    Network::Dhcp::Service& dhcp = c->network().dhcp();
    dhcp.obtain(*port, true, World::tick_count());
    using State = Network::Dhcp::Client::State;
    const auto settled = [&] {
        return dhcp.client(*port)->state() == State::bound || dhcp.client(*port)->failed();
    };
    run_ticks_until(settled, 16 * Network::Dhcp::Client::first_timeout * Network::Dhcp::Client::max_attempts);
    const Network::Dhcp::Client& client = *dhcp.client(*port);
    if (client.state() != State::bound) return s.fail("no DHCP server answered");
    const Network::Dhcp::Client::Lease& l = *client.lease();
    const auto or_none = [](const std::optional<Network::Address>& a) {
        return a ? std::string(Network::to_text(*a).data()) : std::string("none");
    };
    s.out << Network::to_text(l.address).data() << " from " << Network::to_text(l.server).data()
          << ", gateway " << or_none(l.gateway) << ", DNS server " << or_none(l.dns_server) << ", lease "
          << l.length << " ticks\n";
    return true;
}

// dhcp-server NODE PORT FIRST LAST, or NODE PORT dns|gateway ADDRESS on a server already running.
bool dhcp_server(Session& s, Words w) {
    Node* node = find_node(s, w[0]);
    if (!node) return false;
    Network::Dhcp::Service* dhcp = nullptr;
    if (auto* c = dynamic_cast<Computer*>(node)) dhcp = &c->network().dhcp();
    if (auto* r = dynamic_cast<Router*>(node)) dhcp = &r->network().dhcp();
    if (!dhcp)
        return s.fail(in_quotes(w[0]) + " is " + kind_and_id(*node) +
                      ": only computers and routers serve DHCP");
    Datalink::Interface* port = find_port(s, dynamic_cast<Port_owner&>(*node), w[1]);
    if (!port) return false;
    const std::optional<Network::Address> a = Network::parse_address(w[3]);
    if (!a) return s.fail(Network::message(Network::Refusal::not_an_address, {}).data());
    Network::Dhcp::Server::Settings settings;
    if (w[2] == "dns" || w[2] == "gateway") {
        const Network::Dhcp::Server* server = dhcp->server(*port);
        if (!server) return s.fail("port " + w[1] + " serves no DHCP: give it a pool first");
        settings = server->settings();
        (w[2] == "dns" ? settings.dns_server : settings.gateway) = *a;
    } else {
        const std::optional<Network::Address> first = Network::parse_address(w[2]);
        if (!first) return s.fail(Network::message(Network::Refusal::not_an_address, {}).data());
        if (const Network::Dhcp::Server* server = dhcp->server(*port)) settings = server->settings();
        settings.first = *first;
        settings.last = *a;
    }
    const Network::Message m = dhcp->serve(*port, settings);
    return m[0] == '\0' || s.fail(Port_inspector::nothing_changed(m).data());
}

bool dns_server(Session& s, Words w) {
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    if (w[1] != "on" && w[1] != "off") return s.fail("dns-server NODE on, or off");
    c->network().serve_names(w[1] == "on");
    return true;
}

bool dns_record(Session& s, Words w) {
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    const Network::Message m = c->network().dns_server().add(w[1], w[2]);
    return m[0] == '\0' || s.fail(Port_inspector::nothing_changed(m).data());
}

// resolve NODE NAME: "alice.lan has address 10.0.0.2", as host prints it, or why not.
bool resolve(Session& s, Words w) {
    Computer* c = find<Computer>(s, w[0], "a computer");
    if (!c) return false;
    Computer_ip& ip = c->network();
    if (const Network::Message m = ip.resolve(w[1], World::tick_count()); m[0] != '\0')
        return s.fail(m.data());
    return looked_up(s, ip);
}

//-----------------------------------------------------------------------------
// [SECTION] Fields of the inspector
//-----------------------------------------------------------------------------

bool refused(Session& s, const Port_inspector::Refusal_line& line) {
    return line[0] == '\0' || s.fail(line.data());
}

// set NODE PORT ipv4 ADDR, set NODE gateway ADDR, set NODE name NAME
bool set(Session& s, Words w) {
    Node* node = find_node(s, w[0]);
    if (!node) return false;
    auto* owner = dynamic_cast<Port_owner*>(node);
    if (!owner) return s.fail(in_quotes(w[0]) + " is " + kind_and_id(*node) + ": it has no fields to set");
    const std::string& field = w[w.size() == 4 ? 2 : 1];
    if (w.size() == 4 && field == "ipv4") {
        Datalink::Interface* port = find_port(s, *owner, w[1]);
        if (!port) return false;
        if (auto* c = dynamic_cast<Computer*>(node))
            return refused(s, Port_inspector::set_ipv4_address(c->network().host(), *port, w[3]));
        if (auto* r = dynamic_cast<Router*>(node))
            return refused(s, Port_inspector::set_ipv4_address(r->network().host(), *port, w[3]));
        return s.fail(in_quotes(w[0]) + " is " + kind_and_id(*node) + ": its ports have no IPv4 address");
    }
    if (w.size() == 3 && field == "gateway") {
        auto* c = dynamic_cast<Computer*>(node);
        if (!c)
            return s.fail(in_quotes(w[0]) + " is " + kind_and_id(*node) + ": only a computer has a gateway");
        const Network::Message m = c->network().set_gateway(w[2]);
        return m[0] == '\0' || s.fail(Port_inspector::nothing_changed(m).data());
    }
    if (w.size() == 3 && field == "dns") {
        auto* c = dynamic_cast<Computer*>(node);
        if (!c)
            return s.fail(in_quotes(w[0]) + " is " + kind_and_id(*node) +
                          ": only a computer asks a DNS server");
        const Network::Message m = c->network().set_name_server(w[2]);
        return m[0] == '\0' || s.fail(Port_inspector::nothing_changed(m).data());
    }
    if (w.size() == 3 && field == "name") {
        if (const Name_text why = Node_name::refusal(w[2]); why[0] != '\0')
            return s.fail(std::string(why.data()) + ": nothing changed");
        return owner->node_name().rename(w[2]);
    }
    return s.fail("set what? set NODE PORT ipv4 ADDR, set NODE gateway ADDR or set NODE name NAME");
}

bool route(Session& s, Words w) {
    Router* r = find<Router>(s, w[0], "a router");
    if (!r) return false;
    const Network::Message m = r->network().add_route(w[1], w[2]);
    return m[0] == '\0' || s.fail(Port_inspector::nothing_changed(m).data());
}

//-----------------------------------------------------------------------------
// [SECTION] Captures
//-----------------------------------------------------------------------------

bool capture(Session& s, Words w) {
    auto* owner = find<Port_owner>(s, w[0], "a computer, switch, router or tap");
    if (!owner) return false;
    Datalink::Interface* port = find_port(s, *owner, w[1]);
    if (!port) return false;
    Port_inspector::Capture_section& section = *owner->capture_section(port->port_id());
    if (w[2] == "off") {
        section.stop();
        return true;
    }
    if (w[2].size() > Port_inspector::Capture_section::file_field_bytes)
        return s.fail("the file name is longer than the " +
                      std::to_string(Port_inspector::Capture_section::file_field_bytes) +
                      " bytes of the inspector's field");
    section.start(*port, w[2]);
    const Port_inspector::Capture_section::Status said = section.status();
    if (said.error) return s.fail(said.text);
    s.out << said.text << '\n';
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Doors
//-----------------------------------------------------------------------------
// As the tap's "Open" and "Close": the status line the inspector shows, or why it cannot open.

bool open_tap(Session& s, Words w) {
    Tap* tap = find<Tap>(s, w[0], "a tap");
    if (!tap) return false;
    if (!tap->open()) return s.fail(tap->reason());
    s.out << tap->status().data() << '\n';
    return true;
}

bool close_tap(Session& s, Words w) {
    Tap* tap = find<Tap>(s, w[0], "a tap");
    if (!tap) return false;
    tap->close();
    s.out << tap->status().data() << '\n';
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Files
//-----------------------------------------------------------------------------

bool save(Session& s, Words w) {
    const Network_file::Outcome saved = Network_file::save(w[0]);
    return saved || s.fail(saved.error);
}

//-----------------------------------------------------------------------------
// [SECTION] The run
//-----------------------------------------------------------------------------

bool help(Session& s, Words) {
    std::size_t width = 0;
    for (const Command& c : table())
        width = std::max(width, std::string_view(c.name).size() + 1 + std::string_view(c.parameters).size());
    for (const Command& c : table()) {
        std::string usage = std::string(c.name) + (c.parameters[0] ? " " : "") + c.parameters;
        s.out << usage << std::string(width - usage.size() + 2, ' ') << c.help << '\n';
    }
    s.out << "NODE is a node's name, or its id as #5; PORT a port's id.\n";
    return true;
}

bool quit(Session& s, Words) {
    s.quit = true;
    return true;
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] The table
//-----------------------------------------------------------------------------

namespace {
constexpr std::size_t any = SIZE_MAX; // of words: the last parameter takes the rest of the line

constexpr Command commands[] = {
    {"nodes", "", "a line per node, and its ports' lines below it", 0, 0, nodes},
    {"ticks", "N", "runs N ticks as fast as it can", 1, 1, ticks},
    {"run", "SECONDS", "runs ticks as fast as it can for that much wall-clock time", 1, 1, run_for},
    {"ping", "NODE DEST [COUNT]", "pings DEST, COUNT requests (4 at first): its lines, then the summary", 2,
     3, ping},
    {"traceroute", "NODE DEST", "traces the route to DEST: its lines", 2, 2, traceroute},
    {"send", "NODE DEST PORT TEXT", "sends TEXT in one UDP datagram to DEST's port PORT", 4, any, send},
    {"messages", "NODE", "the datagrams the computer received", 1, 1, messages},
    {"connections", "NODE", "the computer's TCP connections, as ss shows them", 1, 1, connections},
    {"serve", "NODE PATH TEXT",
     "sets the web server's page PATH to TEXT (\\n a line break), starting it on port 80", 2, any, serve},
    {"fetch", "NODE URL", "fetches URL: the status line, the header fields, a blank line, the body", 2, 2,
     fetch},
    {"arp", "NODE", "the ARP cache of each port that has an IPv4 address", 1, 1, arp},
    {"routes", "NODE", "the router's routing table", 1, 1, routes},
    {"capture", "NODE PORT FILE|off", "captures the port's frames to FILE, or stops", 3, 3, capture},
    {"open", "NODE", "opens the tap's door onto its device, as its \"Open\": its status line", 1, 1,
     open_tap},
    {"close", "NODE", "closes the tap's door, as its \"Close\"", 1, 1, close_tap},
    {"set", "NODE PORT ipv4 ADDR", "sets the port's IPv4 address (\"\" clears it)", 3, 4, set},
    {"set", "NODE gateway ADDR", "sets the computer's gateway (\"\" clears it)", 3, 4, set},
    {"set", "NODE name NAME", "renames the node", 3, 4, set},
    {"route", "NODE DEST VIA", "adds the route to DEST through VIA to the router's table", 3, 3, route},
    {"set", "NODE dns ADDR", "sets the DNS server the computer asks (\"\" clears it)", 3, 3, set},
    {"dhcp", "NODE PORT", "the port obtains its address by DHCP: the lease, once BOUND", 2, 2, dhcp},
    {"dhcp-server", "NODE PORT FIRST LAST", "serves that pool by DHCP on the port", 4, 4, dhcp_server},
    {"dhcp-server", "NODE PORT dns|gateway ADDR", "the DNS server or gateway the port's pool hands out", 4, 4,
     dhcp_server},
    {"dns-server", "NODE on|off", "the computer answers DNS queries for its records, or stops", 2, 2,
     dns_server},
    {"dns-record", "NODE NAME ADDR", "adds the A record NAME to the computer's DNS server", 3, 3, dns_record},
    {"resolve", "NODE NAME", "looks NAME up through the computer's DNS server, as host does", 2, 2, resolve},
    {"save", "FILE", "saves the network as it is now", 1, 1, save},
    {"help", "", "lists the commands", 0, 0, help},
    {"quit", "", "ends the run (as the end of the script does)", 0, 0, quit},
};
} // namespace

std::span<const Command> table() {
    return commands;
}

bool execute(Session& s, std::string_view line) {
    std::string error;
    const std::optional<std::vector<std::string>> words = split(line, error);
    if (!words) return s.fail(error);
    if (words->empty()) return true;
    const std::string& name = words->front();
    const Words args = Words(*words).subspan(1);
    const Command* found = nullptr;
    for (const Command& c : table())
        if (name == c.name) {
            found = &c;
            break;
        }
    if (!found) return s.fail("unknown command " + in_quotes(name) + ": \"help\" lists the commands");
    if (args.size() < found->min_words || args.size() > found->max_words) {
        std::string usage;
        for (const Command& c : table())
            if (name == c.name)
                usage += std::string(usage.empty() ? "usage: " : " or ") + c.name +
                         (c.parameters[0] ? " " : "") + c.parameters;
        return s.fail(usage);
    }
    return found->run(s, args);
}

} // namespace Commands
