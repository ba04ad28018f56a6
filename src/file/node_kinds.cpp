// node_kinds.cpp: the kinds of node a network file holds.
//
// Index of this file:
// [SECTION] Ids and members
// [SECTION] What every kind shares
// [SECTION] DHCP and DNS
// [SECTION] Computers
// [SECTION] Switches
// [SECTION] Routers
// [SECTION] Taps
// [SECTION] Cables
// [SECTION] The kinds

#include "file/node_kinds.h"

#include "OSI/application/dhcp_service.h"
#include "OSI/application/dns_server.h"
#include "OSI/application/inbox.h"
#include "OSI/application/lines.h"
#include "OSI/datalink/address_table.h"
#include "OSI/network/address.h"
#include "OSI/network/arp_cache.h"
#include "OSI/network/host.h"
#include "OSI/network/resolution.h"
#include "OSI/network/router.h"
#include "cables/TP4.h"
#include "cables/testcable.h"
#include "device/tap_device.h"
#include "world/computer.h"
#include "world/node_name.h"
#include "world/port_inspector.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/tap.h"

#include <array>
#include <optional>

namespace Node_kinds {
using File_reading::Cursor;

//-----------------------------------------------------------------------------
// [SECTION] Ids and members
//-----------------------------------------------------------------------------

int Ids::take(const Cursor& id, Use use) {
    // The bounds go to the reader together with the value, so the number is held to 1 through
    // max_id before it is narrowed to int.
    const int n = int(id.integer(1, max_id, "\"id\""));
    // emplace leaves an existing entry alone and reports false, so one call both claims the id and
    // detects a duplicate. Ports of every kind of node are claimed through here: with one Ids
    // passed along, a switch's port 7 and a cable's port 7 clash.
    if (!used.emplace(n, use).second) id.refuse("id " + std::to_string(n) + " is used twice");
    // Ids may come in any order, so this keeps the largest rather than the latest: after 3, 9 and
    // 5 it is 9.
    last = std::max(last, n);
    return n;
}

// Gives null for an id nobody claimed. The pointer leads into the table itself, so it must not
// outlive the Ids it came from.
const Use* Ids::find(int id) const {
    const auto it = used.find(id);
    return it == used.end() ? nullptr : &it->second;
}

// The value is finished JSON text, not a raw string: callers pass `true`, a number, or a string
// already in quotes and escaped. The closing false marks a single value, the counterpart of
// array_member's true.
Member member(std::string key, std::string value) {
    return {std::move(key), std::move(value), {}, false};
}

// Each element is finished JSON text as well. The flag marks an array even when there are no
// elements, so a computer without ports still gets a "ports" array instead of an empty value.
Member array_member(std::string key, std::vector<std::string> elements) {
    return {std::move(key), {}, std::move(elements), true};
}

//-----------------------------------------------------------------------------
// [SECTION] What every kind shares
//-----------------------------------------------------------------------------

namespace {
// Read functions pass this to Cursor::about, so that a refusal further down can say "port 7" and
// not only give a position in the list.
std::string port_subject(int id) {
    return "port " + std::to_string(id);
}

// A name as the inspector's "Name" field takes it.
void read_name(const Cursor& node, Node_name& name) {
    // Without the key the node keeps the name it was constructed with.
    const auto field = node.find("name");
    if (!field) return;
    const std::string& text = field->text("\"name\"");
    // rename both checks the name and sets it. It reports only success or failure, so the reason
    // is asked for separately afterwards.
    if (!name.rename(text)) {
        const Name_text why = Node_name::refusal(text);
        // An empty reason stands for the blank name, which has no wording of its own; the fallback
        // text covers it.
        field->refuse("name " + Json_text::quoted(text) + ": " +
                      (why[0] ? why.data() : "a name cannot be blank"));
    }
}

// An address as the port's "IPv4 address" field takes it (a file has no use for a blank one).
void read_address(const Cursor& ipv4, Network::Host& host, Datalink::Interface& port) {
    const std::string& typed = ipv4.text("\"ipv4\"");
    const Network::Typed_port_address a = Network::read_port_address(typed);
    // These two refusals mean the text itself could not be read as address and prefix length, so
    // there is no usable a.address yet and the messages are built from the typed text.
    if (a.refusal == Network::Refusal::not_a_port_address || a.refusal == Network::Refusal::not_an_address) {
        if (const auto bare = Network::parse_address(typed))
            ipv4.refuse(Json_text::quoted(typed) + " has no prefix length: write it as " +
                        Network::to_text(*bare).data() + "/24");
        // Reached only when the bare parse failed too, because refuse does not return.
        ipv4.refuse(Json_text::quoted(typed) + " is not an IPv4 address");
    }
    // A refusal other than the two above is carried on as it is. The host is asked to take the
    // address only when the text had no fault, and may then refuse it for reasons of its own; both
    // cases share the message below.
    Network::Refusal r = a.refusal;
    if (r == Network::Refusal::none) r = host.set_address(port, a.address);
    if (r != Network::Refusal::none) ipv4.refuse(host.message(r, port, a.address).data());
}

// A capture's file name as its field takes it.
void read_capture(const Cursor& port, Port_inspector::Capture_section& capture) {
    // Without the key the section keeps its default file name, which matches port_object leaving a
    // default name out.
    const auto field = port.find("capture");
    if (!field) return;
    const std::string& name = field->text("\"capture\"");
    if (!capture.set_file_name(name))
        field->refuse("capture file name " + Json_text::quoted(name) + " refused: 1 to " +
                      std::to_string(Port_inspector::Capture_section::file_field_bytes) + " bytes");
}

// The ids of a node's "ports", in order; with `objects`, each port is an object with its "id".
std::vector<int> read_port_ids(const Cursor& node, Ids& ids, Use use, bool objects) {
    const Cursor ports = node.at("ports");
    // Entry i of the result belongs to element i of "ports". The callers walk both lists side by
    // side and rely on that order.
    std::vector<int> taken;
    taken.reserve(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const Cursor port = ports.element(i);
        // {"id": 7} with `objects` and a plain 7 without it both yield 7. Every id of the node is
        // claimed here, before the caller makes its first port, so a duplicate is refused early.
        taken.push_back(ids.take(objects ? port.at("id") : port, use));
    }
    return taken;
}

// Shared last step of the read functions. The node's place in the editor is not set here, although
// every kind accepts "at" among its keys.
World::Placed_node placed(std::shared_ptr<Node> node, int id, std::vector<int> ports) {
    World::Placed_node p;
    p.key = id; // the key a node made from a file is entered under: its own id
    p.node_id = id;
    p.node = std::move(node);
    p.ports = std::move(ports);
    return p;
}

// The wide parameter takes ids, port numbers and 32-bit lease times alike: 4294967295 comes out
// whole and not as a negative number.
std::string number(long long n) {
    return std::to_string(n);
}

// A port object: {"id": 7, "ipv4": "10.0.1.2/24", "capture": "a.pcapng"}, each key when it has one;
// `more`, the members of DHCP (", \"dhcp\": true").
std::string port_object(int id, const std::optional<Network::Port_address>& address,
                        Port_inspector::Capture_section* capture, const std::string& more = {}) {
    std::string out = "{\"id\": " + number(id);
    if (address) out += ", \"ipv4\": \"" + std::string(Network::to_text(*address).data()) + "\"";
    // The capture section may be null. A default name is not written, so the file holds only names
    // that were chosen.
    if (capture && !capture->default_file_name())
        out += ", \"capture\": " + Json_text::quoted(capture->file_name());
    return out + more + "}";
}

// An address without prefix length, for gateways, servers and records. The quotes are added by
// hand because an IPv4 address has nothing to escape, unlike names and paths, which go through
// Json_text::quoted.
std::string address_string(Network::Address a) {
    return "\"" + std::string(Network::to_text(a).data()) + "\"";
}

//-----------------------------------------------------------------------------
// [SECTION] DHCP and DNS
//-----------------------------------------------------------------------------
// A port's "dhcp": true obtains its address; its "dhcp_server": {"first", "last", "lease_ticks",
// "gateway", "dns_server"} serves a pool. A computer's "dns_server" is the one it asks,
// "serves_names" turns its DNS server on, "names" are its records: [{"name", "address"}].

bool read_flag(const Cursor& flag, std::string_view what) {
    // The type is checked first because the JSON library throws its own exception from get<bool>
    // on anything else. So 1 and "true" are refused with a message that names the key.
    if (!flag.value().is_boolean()) flag.refuse(std::string(what) + " is true or false");
    return flag.value().get<bool>();
}

Network::Address read_ip(const Cursor& field, std::string_view what) {
    const std::string& typed = field.text(what);
    const auto a = Network::parse_address(typed);
    // The dereference below depends on refuse not returning: after this line `a` always holds an
    // address.
    if (!a) field.refuse(std::string(what) + " " + Json_text::quoted(typed) + " is not an IPv4 address");
    return *a;
}

// After the port's address: a pool lies in its subnet.
void read_dhcp_server(const Cursor& server, Network::Dhcp::Service& dhcp, Datalink::Interface& port) {
    server.only_keys({"first", "last", "lease_ticks", "gateway", "dns_server"});
    // Optional keys that are missing leave the defaults of Settings in place, so only "first" and
    // "last" have to be given.
    Network::Dhcp::Server::Settings s;
    s.first = read_ip(server.at("first"), "\"first\"");
    s.last = read_ip(server.at("last"), "\"last\"");
    if (const auto lease = server.find("lease_ticks"))
        s.lease_time = std::uint32_t(lease->integer(1, Network::Dhcp::infinite, "\"lease_ticks\""));
    if (const auto gateway = server.find("gateway")) s.gateway = read_ip(*gateway, "\"gateway\"");
    if (const auto dns = server.find("dns_server")) s.dns_server = read_ip(*dns, "\"dns_server\"");
    // A Network::Message reports success by being empty, tested through its first character. serve
    // judges the settings as a whole, so the refusal points at the server object and not at one
    // key.
    if (const Network::Message m = dhcp.serve(port, s); m[0] != '\0')
        server.refuse(std::string("DHCP server: ") + m.data());
}

// A world read from a file counts its ticks from 0: a client starts there.
void read_dhcp(const Cursor& port, Network::Dhcp::Service& dhcp, Datalink::Interface& link) {
    // "dhcp": false has the same effect as no key, though it must still be a boolean. The flag is
    // read only after find succeeded, thanks to the short circuit.
    if (const auto client = port.find("dhcp"); client && read_flag(*client, "\"dhcp\""))
        dhcp.obtain(link, true, 0);
    // The two keys are independent. When a port has both, the client is started before serve is
    // asked.
    if (const auto server = port.find("dhcp_server")) read_dhcp_server(*server, dhcp, link);
}

// Builds the `more` argument of port_object, which is why each member starts with a comma. The
// result is empty for a port with neither client nor server, and "dhcp": false is never written.
std::string dhcp_members(const Network::Dhcp::Service& dhcp, const Datalink::Interface& port) {
    std::string out;
    if (dhcp.client(port)) out += ", \"dhcp\": true";
    if (const Network::Dhcp::Server* server = dhcp.server(port)) {
        const Network::Dhcp::Server::Settings& s = server->settings();
        // The lease time is written even when it equals the default, so the file does not depend
        // on that default staying the same.
        out += ", \"dhcp_server\": {\"first\": " + address_string(s.first) +
               ", \"last\": " + address_string(s.last) + ", \"lease_ticks\": " + number(s.lease_time);
        // Gateway and DNS server are optional settings; leaving out an unset one lets
        // read_dhcp_server leave it unset again.
        if (s.gateway) out += ", \"gateway\": " + address_string(*s.gateway);
        if (s.dns_server) out += ", \"dns_server\": " + address_string(*s.dns_server);
        out += "}";
    }
    return out;
}

// Callers check for one of the three keys first, because passing a Computer_ip means the
// computer's network layer has been made.
void read_names(const Cursor& node, Computer_ip& ip) {
    if (const auto server = node.find("dns_server")) {
        const std::string& typed = server->text("\"dns_server\"");
        if (const Network::Message m = ip.set_name_server(typed); m[0] != '\0')
            server->refuse("DNS server " + Json_text::quoted(typed) + ": " + m.data());
    }
    if (const auto serves = node.find("serves_names")) ip.serve_names(read_flag(*serves, "\"serves_names\""));
    if (const auto names = node.find("names")) {
        for (std::size_t i = 0; i < names->size(); ++i) {
            const Cursor record = names->element(i);
            record.only_keys({"name", "address"});
            const std::string& name = record.at("name").text("\"name\"");
            const std::string& address = record.at("address").text("\"address\"");
            // Name and address are handed over together, so add may object to either; the refusal
            // therefore points at the record and quotes its name.
            if (const Network::Message m = ip.dns_server().add(name, address); m[0] != '\0')
                record.refuse("record " + Json_text::quoted(name) + ": " + m.data());
        }
    }
}

void write_names(const Computer_ip& ip, Members& after_at) {
    if (const auto typed = ip.typed_name_server())
        after_at.push_back(member("dns_server", address_string(*typed)));
    // Written only when on, since a missing key leaves the server in the state a new computer has.
    if (ip.serving_names()) after_at.push_back(member("serves_names", "true"));
    std::vector<std::string> records;
    for (const Network::Dns::Server::Record& r : ip.dns_server().records())
        records.push_back("{\"name\": " + Json_text::quoted(Network::Dns::to_text(r.name).data()) +
                          ", \"address\": " + address_string(r.address) + "}");
    // No records means no key. This differs from "pages", where an empty list has a meaning of its
    // own.
    if (!records.empty()) after_at.push_back(array_member("names", std::move(records)));
}

Member name_member(const Node_name& name) {
    return member("name", Json_text::quoted(name.text()));
}

// Every missing link ends in no address: no host because the computer has no network layer, no
// interface, or a port for which the host keeps no state. Writers can pass null without checking.
std::optional<Network::Port_address> address_of(const Network::Host* host, const Datalink::Interface* port) {
    const Network::Host::Port* state = host && port ? host->port(*port) : nullptr;
    return state ? state->address : std::nullopt;
}

//-----------------------------------------------------------------------------
// [SECTION] Computers
//-----------------------------------------------------------------------------

// "web_server": the port of a running server; "pages": its table, when it is not the first one
// ("/" answering "It works"), which it then replaces.
void read_web_server(const Cursor& node, Computer& computer) {
    const auto port = node.find("web_server");
    const auto pages = node.find("pages");
    // Returning here matters: network() below makes the computer's network layer on first use, and
    // a computer with neither key should not get one for this.
    if (!port && !pages) return;
    Web::Server& server = computer.network().web_server();
    if (pages) {
        // The paths are copied first because remove_page changes the very list that pages() refers
        // to; removing while walking it would invalidate the loop.
        std::vector<std::string> paths;
        for (const Web::Server::Page& p : server.pages()) paths.push_back(p.path);
        for (const std::string& p : paths) server.remove_page(p);
        for (std::size_t i = 0; i < pages->size(); ++i) {
            const Cursor page = pages->element(i);
            page.only_keys({"path", "text"});
            const Cursor path_at = page.at("path");
            const std::string& path = path_at.line(Web::Server::max_path_bytes, "\"path\"");
            // The table was emptied above, so a path found here can only come from an earlier
            // element of this same list.
            if (server.page(path)) path_at.refuse("page " + Json_text::quoted(path) + " is given twice");
            if (const std::string why = server.set_page(path, page.at("text").text("\"text\"")); !why.empty())
                path_at.refuse("page " + Json_text::quoted(path) + ": " + why);
        }
    }
    // Pages are in place before the server starts. The port is limited to 1 through 65535, so the
    // cast to 16 bits loses nothing.
    if (port)
        computer.network().start_web_server(
            std::uint16_t(port->integer(1, 0xFFFF, "\"web_server\", its port")), 0);
}

void write_web_server(const Web::Server& server, Members& after_at) {
    if (server.running()) after_at.push_back(member("web_server", number(server.port())));
    const auto& pages = server.pages();
    // A table still holding just the first page is left out, and reading then keeps that page. If
    // the user removed it, the size is 0, this test fails and "pages" is written as an empty
    // array, which makes read_web_server remove the first page again.
    if (pages.size() == 1 && pages[0].path == "/" && *pages[0].text == Web::Server::first_page) return;
    std::vector<std::string> objects;
    for (const Web::Server::Page& p : pages)
        objects.push_back("{\"path\": " + Json_text::quoted(p.path) +
                          ", \"text\": " + Json_text::quoted(*p.text) + "}");
    after_at.push_back(array_member("pages", std::move(objects)));
}

World::Placed_node read_computer(const Cursor& node, int id, Ids& ids) {
    // A key that write_computer starts to write must be added here too, or files saved by this
    // program would be refused when opened. "id", "kind" and "at" are listed although they are not
    // read in this function.
    node.only_keys({"id", "kind", "name", "at", "ports", "gateway", "dns_server", "serves_names", "names",
                    "web_server", "pages"});
    auto computer = std::make_shared<Computer>(id);
    read_name(node, computer->node_name());
    // Ports of computers, switches, routers and taps are claimed as output pins, those of cables
    // as input pins.
    const std::vector<int> ports = read_port_ids(node, ids, Use::output_pin, true);
    const Cursor port_list = node.at("ports");
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const Cursor port = port_list.element(i).about(port_subject(ports[i]));
        port.only_keys({"id", "ipv4", "capture", "dhcp", "dhcp_server"});
        // The port has to exist before the lines below, which dereference the interface and the
        // capture section looked up by its id.
        computer->add_port_with_id(ports[i]);
        if (const auto ipv4 = port.find("ipv4"))
            read_address(*ipv4, computer->network().host(), *computer->interface(ports[i]));
        read_capture(port, *computer->capture_section(ports[i]));
        // The test keeps network() from being called for a port without DHCP: a computer whose
        // file asks for no network setting stays without a network layer. The address above and
        // the names below follow the same rule.
        if (port.find("dhcp") || port.find("dhcp_server"))
            read_dhcp(port, computer->network().dhcp(), *computer->interface(ports[i]));
    }
    if (node.find("dns_server") || node.find("serves_names") || node.find("names"))
        read_names(node, computer->network());
    if (const auto gateway = node.find("gateway")) {
        const std::string& typed = gateway->text("\"gateway\"");
        // True for "" as well as for nothing but spaces and tabs. Such text is refused before
        // set_gateway sees it; leaving the key out is how a file says there is no gateway.
        if (typed.find_first_not_of(" \t") == std::string::npos)
            gateway->refuse("\"gateway\" is empty: a computer without a gateway has no \"gateway\"");
        if (const Network::Message m = computer->network().set_gateway(typed); m[0] != '\0')
            gateway->refuse("gateway " + Json_text::quoted(typed) + ": " + m.data());
    }
    read_web_server(node, *computer);
    return placed(std::move(computer), id, ports);
}

// Returns false, with the outputs untouched, when the node is of another kind, so a caller can try
// the kinds in turn. The two lists separate what is written before the node's "at" from what
// follows it, which keeps the order of keys fixed.
bool write_computer(Node& node, int& node_id, Members& before_at, Members& after_at) {
    auto* computer = dynamic_cast<Computer*>(&node);
    if (!computer) return false;
    node_id = computer->node_id();
    before_at.push_back(name_member(computer->node_name()));
    // network_layer() may give null and makes nothing, unlike the network() used for reading.
    // Saving must not change the world, so the writer has to cope with a computer that has no
    // layer.
    const Computer_ip* ip = computer->network_layer();
    const Network::Host* host = ip ? &ip->host() : nullptr;
    std::vector<std::string> ports;
    for (const int port : computer->port_ids()) {
        const Datalink::Interface* link = computer->interface(port);
        // A lease's address and gateway are DHCP's to give again, not the file's.
        const bool leased = ip && ip->dhcp().client(*link);
        // A port that obtains its address is written as {"id": 7, "dhcp": true} even while it
        // holds a lease, so opening the file starts the client afresh and does not fix the old
        // address.
        ports.push_back(port_object(port, leased ? std::nullopt : address_of(host, link),
                                    computer->capture_section(port),
                                    ip ? dhcp_members(ip->dhcp(), *link) : ""));
    }
    after_at.push_back(array_member("ports", std::move(ports)));
    // `host` is null exactly when `ip` is, so a gateway found here proves that `ip` can be
    // dereferenced. A gateway that DHCP set is skipped for the same reason as a leased address.
    if (const auto gateway = host ? host->gateway() : std::nullopt;
        gateway && !ip->dhcp().gateway_set(*gateway))
        after_at.push_back(member("gateway", "\"" + std::string(Network::to_text(*gateway).data()) + "\""));
    if (ip) {
        write_names(*ip, after_at);
        write_web_server(ip->web_server(), after_at);
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Switches
//-----------------------------------------------------------------------------

World::Placed_node read_switch(const Cursor& node, int id, Ids& ids) {
    // A switch has no addresses, so the port keys below are just the id and the capture; "ipv4" on
    // a switch port does not pass.
    node.only_keys({"id", "kind", "name", "at", "ports"});
    auto node_switch = std::make_shared<Switch>(id);
    read_name(node, node_switch->node_name());
    const std::vector<int> ports = read_port_ids(node, ids, Use::output_pin, true);
    const Cursor port_list = node.at("ports");
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const Cursor port = port_list.element(i).about(port_subject(ports[i]));
        port.only_keys({"id", "capture"});
        // Comes before the capture is read, since capture_section is looked up by this id and
        // dereferenced.
        node_switch->add_port_with_id(ports[i]);
        read_capture(port, *node_switch->capture_section(ports[i]));
    }
    return placed(std::move(node_switch), id, ports);
}

bool write_switch(Node& node, int& node_id, Members& before_at, Members& after_at) {
    auto* node_switch = dynamic_cast<Switch*>(&node);
    if (!node_switch) return false;
    node_id = node_switch->node_id();
    before_at.push_back(name_member(node_switch->node_name()));
    std::vector<std::string> ports;
    for (const int port : node_switch->port_ids())
        ports.push_back(port_object(port, std::nullopt, node_switch->capture_section(port)));
    after_at.push_back(array_member("ports", std::move(ports)));
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Routers
//-----------------------------------------------------------------------------

World::Placed_node read_router(const Cursor& node, int id, Ids& ids) {
    node.only_keys({"id", "kind", "name", "at", "ports", "routes"});
    auto router = std::make_shared<Router>(id);
    read_name(node, router->node_name());
    const std::vector<int> ports = read_port_ids(node, ids, Use::output_pin, true);
    const Cursor port_list = node.at("ports");
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const Cursor port = port_list.element(i).about(port_subject(ports[i]));
        // Router ports can serve DHCP but have no "dhcp" key: a router is never a client, and
        // router_bytes counts on that.
        port.only_keys({"id", "ipv4", "capture", "dhcp_server"});
        router->add_port_with_id(ports[i]);
        if (const auto ipv4 = port.find("ipv4"))
            read_address(*ipv4, router->network().host(), *router->interface(ports[i]));
        read_capture(port, *router->capture_section(ports[i]));
        // Stays after the port's own address, because the pool is checked against that address's
        // subnet.
        if (const auto server = port.find("dhcp_server"))
            read_dhcp_server(*server, router->network().dhcp(), *router->interface(ports[i]));
    }
    // After every address: a route's next hop must lie in a port's subnet.
    if (const auto routes = node.find("routes")) {
        for (std::size_t i = 0; i < routes->size(); ++i) {
            const Cursor route = routes->element(i);
            route.only_keys({"destination", "next_hop"});
            const std::string& destination = route.at("destination").text("\"destination\"");
            const std::string& next_hop = route.at("next_hop").text("\"next_hop\"");
            const Network::Message m = router->network().add_route(destination, next_hop);
            if (m[0] != '\0')
                route.refuse("route to " + Json_text::quoted(destination) + " via " +
                             Json_text::quoted(next_hop) + ": " + m.data());
        }
    }
    return placed(std::move(router), id, ports);
}

bool write_router(Node& node, int& node_id, Members& before_at, Members& after_at) {
    auto* router = dynamic_cast<Router*>(&node);
    if (!router) return false;
    node_id = router->node_id();
    before_at.push_back(name_member(router->node_name()));
    // A router's host is always there, so there is no null case here as there is for a computer.
    const Network::Host& host = router->network().host();
    std::vector<std::string> ports;
    for (const int port : router->port_ids())
        ports.push_back(port_object(port, address_of(&host, router->interface(port)),
                                    router->capture_section(port),
                                    dhcp_members(router->network().dhcp(), *router->interface(port))));
    after_at.push_back(array_member("ports", std::move(ports)));
    std::vector<std::string> routes;
    for (const Network::Routing_table::Via& v : host.routes().routes()) {
        const auto destination =
            Network::to_text(Network::Port_address{v.destination.network, v.destination.length});
        routes.push_back("{\"destination\": \"" + std::string(destination.data()) + "\", \"next_hop\": \"" +
                         Network::to_text(v.next_hop).data() + "\"}");
    }
    if (!routes.empty()) after_at.push_back(array_member("routes", std::move(routes)));
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Taps
//-----------------------------------------------------------------------------
// A file names a tap's device and never opens it: every tap of a file opened is closed until the
// user presses its "Open" (a file from someone else must not reach into this desktop's network).

World::Placed_node read_tap(const Cursor& node, int id, Ids& ids) {
    node.only_keys({"id", "kind", "name", "device", "at", "ports"});
    auto tap = std::make_shared<Tap>(id);
    read_name(node, tap->node_name());
    if (const auto device = node.find("device")) {
        const std::string& name = device->text("\"device\"");
        // The name has to pass both the general rule and the tap's own setter; the order means the
        // setter is never given a name that failed the rule. Without the key the tap keeps the
        // device name it was made with.
        if (!Device::valid_name(name) || !tap->set_device_name(name))
            device->refuse("device " + Json_text::quoted(name) +
                           ": 1 to 15 characters, without '/', ':', '%' or spaces");
    }
    const std::vector<int> ports = read_port_ids(node, ids, Use::output_pin, true);
    // Must come before ports[0] and element(0) are used: an empty list would have neither. The ids
    // are already claimed by then, which does no harm because the refusal ends the reading.
    if (ports.size() != 1) node.at("ports").refuse("a tap has exactly one port");
    const Cursor port = node.at("ports").element(0).about(port_subject(ports[0]));
    port.only_keys({"id", "capture"});
    tap->init_port_with_id(ports[0]);
    read_capture(port, *tap->capture_section(ports[0]));
    return placed(std::move(tap), id, ports);
}

bool write_tap(Node& node, int& node_id, Members& before_at, Members& after_at) {
    auto* tap = dynamic_cast<Tap*>(&node);
    if (!tap) return false;
    node_id = tap->node_id();
    before_at.push_back(name_member(tap->node_name()));
    // Goes in front of "at", next to the name, and is written whether or not the device was ever
    // changed. Whether the tap is open is not recorded.
    before_at.push_back(member("device", Json_text::quoted(tap->device_name())));
    after_at.push_back(array_member(
        "ports", {port_object(tap->port_id(), std::nullopt, tap->capture_section(tap->port_id()))}));
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Cables
//-----------------------------------------------------------------------------
// A cable's ports are plain ids: input pins, with nothing of their own to keep.

std::vector<std::string> id_elements(const std::vector<int>& ids) {
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (const int id : ids) out.push_back(number(id));
    return out;
}

World::Placed_node read_tp4(const Cursor& node, int id, Ids& ids) {
    node.only_keys({"id", "kind", "at", "ports"});
    // Checked before any id is claimed; the indexing of ports[0] and ports[1] below relies on it.
    if (node.at("ports").size() != Cables::TP4::port_count)
        node.at("ports").refuse("a tp4 has exactly two ports");
    const std::vector<int> ports = read_port_ids(node, ids, Use::input_pin, false);
    auto cable = std::make_shared<Cables::TP4>(id);
    // The order in the file decides which id becomes the first end and which the second, so it
    // must not be sorted on the way.
    cable->init_ports_with_ids(ports[0], ports[1]);
    return placed(std::move(cable), id, ports);
}

// The unnamed parameter is the list that goes before "at": cables have neither name nor device, so
// it stays empty.
bool write_tp4(Node& node, int& node_id, Members&, Members& after_at) {
    auto* cable = dynamic_cast<Cables::TP4*>(&node);
    if (!cable) return false;
    node_id = cable->node_id();
    after_at.push_back(array_member("ports", id_elements(cable->port_ids())));
    return true;
}

// Takes any number of ports, none included, where a tp4 insists on its fixed count.
World::Placed_node read_test_cable(const Cursor& node, int id, Ids& ids) {
    node.only_keys({"id", "kind", "at", "ports"});
    const std::vector<int> ports = read_port_ids(node, ids, Use::input_pin, false);
    auto cable = std::make_shared<Cables::TestCable>(id);
    for (const int port : ports) cable->add_port_with_id(port);
    return placed(std::move(cable), id, ports);
}

bool write_test_cable(Node& node, int& node_id, Members&, Members& after_at) {
    auto* cable = dynamic_cast<Cables::TestCable*>(&node);
    if (!cable) return false;
    node_id = cable->node_id();
    after_at.push_back(array_member("ports", id_elements(cable->port_ids())));
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] The kinds
//-----------------------------------------------------------------------------

// What a node takes besides its object: its ports, and for each port given an address its state
// in the host stack with its ARP cache and the datagrams it may keep waiting for ARP. What is made
// on first use counts as made: the network may be used.
constexpr std::size_t switch_port_bytes =
    sizeof(Datalink::Interface) + sizeof(Port_inspector::Capture_section) + 64;
// Counted as a full table for each switch, whatever number of ports the file gives it.
constexpr std::size_t address_table_bytes =
    Datalink::Address_table::capacity * sizeof(Datalink::Address_table::Entry);
constexpr std::size_t router_port_bytes =
    sizeof(Datalink::Interface) + 2 * sizeof(Port_inspector::Capture_section) + 256;
constexpr std::size_t addressed_port_bytes =
    sizeof(Network::Host::Port) + Network::Arp_cache::capacity * sizeof(Network::Arp_cache::Entry) +
    Network::Resolution_queue::slots * (sizeof(Network::Ipv4::Datagram_buffer) + 16);
// A computer's network layer, made for its first address or gateway, with its kept messages and
// the lines of its ping and trace route.
constexpr std::size_t network_layer_bytes = sizeof(Computer_ip) +
                                            Network::Inbox::kept * sizeof(Network::Inbox::Message) +
                                            2 * Network::Lines::capacity * Network::Lines::width;

// One port can count in several fields: with "ipv4" and "dhcp_server" it adds one to each of the
// three.
struct Port_counts {
    std::size_t ports = 0, addressed = 0, dhcp_servers = 0;
};
// A port's DHCP, its lease table made at once; a computer's DNS records, made by the first.
constexpr std::size_t dhcp_port_bytes =
    sizeof(Network::Dhcp::Client) + Network::Dhcp::Server::capacity * sizeof(Network::Dhcp::Server::Lease) +
    256;
constexpr std::size_t names_bytes = Network::Dns::Server::capacity * sizeof(Network::Dns::Server::Record);
// Works on JSON that the read functions have not checked yet, so it must never assume a shape.
// Anything malformed is simply not counted, and refusing it is left to them.
Port_counts count_ports(const nlohmann::json& node) {
    Port_counts n;
    const auto ports = node.find("ports");
    if (ports == node.end() || !ports->is_array()) return n;
    n.ports = ports->size();
    for (const auto& port : *ports) {
        // Each condition adds 0 or 1, so a port with both "ipv4" and "dhcp" counts once. Keys are
        // counted by presence: "dhcp": false counts too, which errs on the large side. Three
        // ports, one with "ipv4", one with "dhcp" and "dhcp_server", and a bare 5, give ports 3,
        // addressed 2, dhcp_servers 1.
        n.addressed += port.is_object() && (port.contains("ipv4") || port.contains("dhcp"));
        n.dhcp_servers += port.is_object() && port.contains("dhcp_server");
    }
    return n;
}

std::size_t computer_bytes(const nlohmann::json& node) {
    const Port_counts n = count_ports(node);
    const bool names = node.contains("names");
    // Lists the keys for which read_computer calls network(). A new key that does so belongs here
    // as well, or the layer it makes would go uncounted.
    const bool layer = n.addressed > 0 || n.dhcp_servers > 0 || names || node.contains("gateway") ||
                       node.contains("dns_server") || node.contains("serves_names") ||
                       node.contains("web_server") || node.contains("pages");
    // A page's text is held once, with a few bytes of its own: the file's text bounds them.
    std::size_t pages = 0;
    if (const auto p = node.find("pages"); p != node.end() && p->is_array())
        for (const auto& page : *p) {
            if (!page.is_object()) continue;
            const auto t = page.find("text");
            // Two pages with texts of 100 and 50 bytes come to 228 + 178 = 406. Pages without a
            // string for "text" add nothing.
            if (t != page.end() && t->is_string()) pages += t->get_ref<const std::string&>().size() + 128;
        }
    // DHCP is charged for every addressed port, client or not, and once more for a server: a port
    // with "ipv4" and "dhcp_server" costs (1 + 1) * dhcp_port_bytes. Records are charged as a full
    // table as soon as "names" is present, even if it is short.
    return sizeof(Computer) + n.ports * sizeof(Port) + n.addressed * addressed_port_bytes +
           (n.addressed + n.dhcp_servers) * dhcp_port_bytes + (names ? names_bytes : 0) +
           (layer ? network_layer_bytes : 0) + pages;
}

std::size_t switch_bytes(const nlohmann::json& node) {
    return sizeof(Switch) + address_table_bytes + count_ports(node).ports * switch_port_bytes;
}

std::size_t router_bytes(const nlohmann::json& node) {
    // No separate network layer is added, as a computer needs; a router's costs follow its ports
    // alone.
    const Port_counts n = count_ports(node);
    return sizeof(Router) + n.ports * router_port_bytes + n.addressed * addressed_port_bytes +
           n.dhcp_servers * dhcp_port_bytes;
}

// Its door's read buffer is made when it is first opened, which a file never does.
std::size_t tap_bytes(const nlohmann::json&) {
    // One port is counted without looking at the node, because read_tap refuses any other number.
    return sizeof(Tap) + switch_port_bytes;
}

std::size_t tp4_bytes(const nlohmann::json&) {
    return sizeof(Cables::TP4);
}

std::size_t test_cable_bytes(const nlohmann::json& node) {
    return sizeof(Cables::TestCable) + count_ports(node).ports * sizeof(int);
}

// Each row ties a "kind" string to its size estimate, reader and writer, so the functions of a row
// must belong together. The strings are what existing files contain: renaming one makes those
// files unreadable. A new kind needs a row and a larger array size.
const std::array<Kind, 6> all_kinds{{
    {"computer", computer_bytes, read_computer, write_computer},
    {"switch", switch_bytes, read_switch, write_switch},
    {"router", router_bytes, read_router, write_router},
    {"tap", tap_bytes, read_tap, write_tap},
    {"tp4", tp4_bytes, read_tp4, write_tp4},
    {"test cable", test_cable_bytes, read_test_cable, write_test_cable},
}};
} // namespace

// The span refers to the constant table, so it stays valid while the program runs and nothing is
// copied.
std::span<const Kind> kinds() {
    return all_kinds;
}

// The comparison is exact, so "Computer" or "test_cable" finds nothing and gives null, which the
// caller must check. Names in the table are distinct, so the first match is the only one.
const Kind* find_kind(std::string_view name) {
    for (const Kind& k : all_kinds)
        if (name == k.name) return &k;
    return nullptr;
}
} // namespace Node_kinds
