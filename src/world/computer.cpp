/*
 * Hands the traffic of a computer's ports up to a network layer that is made on first need. A
 * port's link passes each received frame to Port::frame_received, which filters it by address and
 * lets IPv4 and ARP frames on to the host stack. Before Computer::network() has run, a port has no
 * host and its frames go no further than its own station. That call attaches the ports already
 * there, and add_port_with_id attaches later ones, so ports and network layer may be made in
 * either order.
 */
#include "world/computer.h"

#include "gui/imnodes.h"
#include "world/port_inspector.h"
#include "world/port_view.h"
#include "world/world.h"

#include "imgui.h"

//-----------------------------------------------------------------------------
// [SECTION] Port
//-----------------------------------------------------------------------------

Port::Port(int t_id) : id(t_id), link(t_id, this), frames(link.address()), capture_view(t_id) {}

void Port::draw_attribute() {
    Port_view::draw_pin(id, "Output port");
}

bool Port::send_frame(const Datalink::Address& to, std::span<const std::uint8_t> payload) {
    return link.send_frame(to, Datalink::type_text, payload, World::tick_count());
}

void Port::frame_received(Datalink::Interface&, std::span<const std::uint8_t> frame, std::uint64_t tick) {
    // take() runs before the test of `host`, so a port without a network layer still passes its
    // frames to the station that inspect() shows.
    if (!frames.take(frame) || !host) return;
    const std::uint16_t type = Datalink::Frame_view(frame).type();
    if (type == Network::Ipv4::frame_type || type == Network::Arp::frame_type)
        host->frame_received(link, frame, tick);
}

void Port::inspect() {
    Port_inspector::destination(id);
    bytes_view.draw(link);
    frames_view.draw(link, frames);
    capture_view.draw(link);
    // attach() sets `host` and `dhcp` together, so this one test covers both pointers.
    if (!host) return;
    bool obtain = dhcp->client(link) != nullptr;
    if (network_view.draw_address(*host, link, &obtain)) dhcp->obtain(link, obtain, World::tick_count());
    dhcp_view.draw_client(*dhcp, link);
    dhcp_view.draw_server(*dhcp, *host, link);
    Port_inspector::Network_section::draw_counts(*host, link);
    Port_inspector::Network_section::draw_arp_cache(*host, link);
}

//-----------------------------------------------------------------------------
// [SECTION] Computer
//-----------------------------------------------------------------------------

Computer::Computer(int t_id) : id(t_id), name("computer", "PC", t_id) {}

void Computer::inspect() {
    // Made before the ports are drawn, so that their network sections show from the first
    // inspection on.
    Computer_ip& services = network();
    ImGui::Text("Inspecting a computer");
    name.draw_field();
    for (const auto& port : ports) {
        ImGui::Separator();
        ImGui::PushID(port->port_id()); // every port has the same widgets
        port->inspect();
        ImGui::PopID();
    }
    ImGui::Separator();
    services.inspect();
}

void Computer::draw_node() {
    ImNodes::BeginNode(id);
    if (Port_view::begin_title("Node")) add_port();
    Port_view::end_title();
    Port_view::draw_body(*this);
    // After the button, so that a port added by this frame's press is drawn in this frame.
    for (const auto& port : ports) port->draw_attribute();
    ImNodes::EndNode();
}

void Computer::step() {
    if (ip) ip->step(World::tick_count());
}

Computer_ip& Computer::network() {
    if (!ip) {
        // Knuth's multiplicative hash of the node id: computers' sequence numbers start far apart.
        ip = std::make_unique<Computer_ip>(Tcp::Seq(std::uint32_t(id) * 2654435761u));
        for (const auto& port : ports) port->attach(*ip);
    }
    return *ip;
}

void Computer::set_inspect_node() {}

Port* Computer::port(int port_id) {
    for (const auto& port : ports)
        if (port->port_id() == port_id) return port.get();
    return nullptr;
}

Datalink::Interface* Computer::interface(int port_id) {
    Port* p = port(port_id);
    return p ? &p->interface() : nullptr;
}

Port_inspector::Capture_section* Computer::capture_section(int port_id) {
    Port* p = port(port_id);
    return p ? &p->capture() : nullptr;
}

std::vector<int> Computer::port_ids() const {
    std::vector<int> ids;
    ids.reserve(ports.size());
    for (const auto& port : ports) ids.push_back(port->port_id());
    return ids;
}

void Computer::add_port() {
    // shared_from_this() throws std::bad_weak_ptr when no shared_ptr owns the computer yet, so
    // this can't be called from the constructor.
    add_port_with_id(World::add_port(std::weak_ptr<Computer>(shared_from_this())));
}

void Computer::add_port_with_id(int t_id) {
    // Each port is held by pointer because its link was given the port's own address: a growing
    // vector must not move it.
    ports.push_back(std::make_unique<Port>(t_id));
    if (ip) ports.back()->attach(*ip);
}
