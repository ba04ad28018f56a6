// router.cpp: router nodes.
//
// Index of this file:
// [SECTION] Router
// [SECTION] Inspection

#include "world/router.h"

#include "gui/imnodes.h"
#include "world/inspector_region.h"
#include "world/node_text.h"
#include "world/port_inspector.h"
#include "world/port_view.h"
#include "world/world.h"

#include "imgui.h"

#include <cstdio>
#include <string_view>

namespace {
constexpr float route_field_width_em = 10.0f; // at most: less when the inspector is narrower
}

//-----------------------------------------------------------------------------
// [SECTION] Router
//-----------------------------------------------------------------------------

Router::Router(int t_id) : id(t_id), name("router", "Router", t_id) {}

void Router::draw_node() {
    ImNodes::BeginNode(id);
    if (Port_view::begin_title("Router")) add_port();
    Port_view::end_title();
    Port_view::draw_body(*this);
    // After the button, so that a port added by this frame's press is drawn in this frame.
    for (const auto& port : ports) Port_view::draw_pin(port->link.port_id(), "Router port");
    ImNodes::EndNode();
}

void Router::step() {
    forwarding.step(World::tick_count());
}

std::vector<int> Router::port_ids() const {
    std::vector<int> ids;
    ids.reserve(ports.size());
    for (const auto& port : ports) ids.push_back(port->link.port_id());
    return ids;
}

// Walks the ports in order of creation and gives nullptr for an id that is not this router's. The
// pointer outlasts later add_port calls, because each Router_port sits behind a unique_ptr and
// only those move when the vector grows.
Datalink::Interface* Router::interface(int port_id) {
    for (const auto& port : ports)
        if (port->link.port_id() == port_id) return &port->link;
    return nullptr;
}

Port_inspector::Capture_section* Router::capture_section(int port_id) {
    for (const auto& port : ports)
        if (port->link.port_id() == port_id) return &port->capture_view;
    return nullptr;
}

// World::add_port hands out the id first, and the port is then built under it. shared_from_this
// throws std::bad_weak_ptr while no shared_ptr owns the router, so the constructor can't call
// this. The world is given a weak reference, which does not by itself keep the router alive.
void Router::add_port() {
    add_port_with_id(World::add_port(std::weak_ptr<Router>(shared_from_this())));
}

void Router::add_port_with_id(int t_id) {
    Datalink::Frame_sink* sink = this; // a private base: converted here, where it is accessible
    ports.push_back(std::make_unique<Router_port>(t_id, sink));
}

void Router::frame_received(Datalink::Interface& port, std::span<const std::uint8_t> frame,
                            std::uint64_t tick) {
    forwarding.frame_received(port, frame, tick);
}

//-----------------------------------------------------------------------------
// [SECTION] Inspection
//-----------------------------------------------------------------------------

void Router::inspect() {
    ImGui::Text("Inspecting a router");
    name.draw_field();
    for (const auto& port : ports) {
        ImGui::Separator();
        ImGui::PushID(port->link.port_id()); // every port has the same widgets
        inspect_port(*port);
        ImGui::PopID();
    }
    ImGui::Separator();
    inspect_routes();
}

void Router::inspect_port(Router_port& port) {
    Datalink::Interface& link = port.link;
    Port_inspector::destination(link.port_id());
    Port_inspector::address(link);
    port.network_view.draw_address(forwarding.host(), link);
    port.dhcp_view.draw_server(forwarding.dhcp(), forwarding.host(), link);
    // The counts are drawn only for a port that the host stack knows; the ARP cache and the
    // capture below are drawn either way.
    if (forwarding.host().port(link)) {
        const Network::Router::Counters c = forwarding.counters(link);
        Inspector_region::begin_steady("##router counts");
        ImGui::TextWrapped("Datagrams: %llu in, %llu forwarded out; dropped: %llu bad, %llu no route, "
                           "%llu time exceeded, %llu unreachable, %llu queue full",
                           (unsigned long long)c.datagrams_in, (unsigned long long)c.forwarded,
                           (unsigned long long)c.bad, (unsigned long long)c.no_route,
                           (unsigned long long)c.time_exceeded, (unsigned long long)c.unreachable,
                           (unsigned long long)c.queue_full);
        ImGui::TextWrapped("Frames of other types dropped: %llu", (unsigned long long)c.other_frames);
        Inspector_region::end_steady();
    }
    Port_inspector::Network_section::draw_arp_cache(forwarding.host(), link);
    port.capture_view.draw(link);
}

// Connected routes first, then the static ones, each of those with its "Remove".
void Router::inspect_routes() {
    const Network::Routing_table& table = forwarding.host().routes();
    ImGui::TextWrapped("%s", Node_text::routes_heading(table).c_str());
    const Node_text::Table lines = Node_text::routes_table(table);
    // A press is only noted during the loop. `table` refers to the live routes, so removing one at
    // once would shift the positions that i - connected points to while later rows are still being
    // drawn.
    std::optional<Network::Subnet> removed;
    if (ImGui::BeginTable("##routes", int(lines.headings.size()) + 1,
                          ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        for (const char* heading : lines.headings) ImGui::TableSetupColumn(heading);
        ImGui::TableSetupColumn("##remove");
        ImGui::TableHeadersRow();
        // The connected routes' rows first, then a row for each static route, with its "Remove".
        const std::size_t connected = table.connected().size();
        // Rows and routes line up only by their order: with 2 connected and 3 static routes, rows
        // 0 and 1 get no button and row 3 belongs to table.routes()[1]. If Node_text::routes_table
        // listed them in another order, "Remove" would take the wrong route.
        for (std::size_t i = 0; i < lines.rows.size(); ++i) {
            ImGui::TableNextRow();
            for (const std::string& cell : lines.rows[i]) {
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(cell.c_str());
            }
            if (i < connected) continue;
            ImGui::TableNextColumn();
            // ImGui tells widgets apart by label and ID stack, and these buttons share one label,
            // so the row's first cell is pushed to separate them.
            ImGui::PushID(lines.rows[i][0].c_str());
            if (ImGui::SmallButton("Remove")) removed = table.routes()[i - connected].destination;
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (removed) { // after the walk over the routes
        forwarding.remove_route(*removed);
        World::note_change();
    }

    // Both fields as wide, the button beside the second.
    Port_inspector::field_width(route_field_width_em, "Destination", "Add route");
    ImGui::InputTextWithHint("Destination", "10.0.2.0/24", destination_field.data(),
                             destination_field.size());
    Port_inspector::field_width(route_field_width_em, "Next hop", "Add route");
    const bool go = ImGui::InputTextWithHint("Next hop", "10.0.1.2", next_hop_field.data(),
                                             next_hop_field.size(), ImGuiInputTextFlags_EnterReturnsTrue);
    // -1 means the widget just submitted, the "Next hop" field, so this has to stand before the
    // button. After Enter the keyboard stays in that field.
    if (go) ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    // Button() stands first because || stops at a true left side: with `go` in front, the button
    // would not be drawn in the frame where Enter was pressed.
    if (ImGui::Button("Add route") || go) add_route();
    if (route_refusal[0] != '\0') Port_inspector::error_line(route_refusal.data());
}

// An empty message from the forwarding means that the route was taken. On a refusal the fields
// keep their text, to be corrected and tried again, and the world is not told of a change; on
// success both are emptied. The old refusal is cleared first, so it can't outlive a later success.
void Router::add_route() {
    route_refusal = {};
    const Network::Message m = forwarding.add_route(destination_field.data(), next_hop_field.data());
    if (m[0] != '\0') {
        route_refusal = Port_inspector::nothing_changed(m);
        return;
    }
    destination_field.fill('\0');
    next_hop_field.fill('\0');
    World::note_change();
}
