/*
 * Passes each frame that a port receives to the switching engine, together with the index of the
 * port it came in on, and shows the ports and the learned addresses in the editor. The vectors
 * ports, egress and captures run side by side: one index means the same port in all three, and the
 * address table's entries use it too. Forwarding happens inside frame_received, while the port
 * delivers the frame, so step() has no work. Which ports are linked is remembered between frames
 * and looked up again when the world's links version has changed.
 */
#include "world/switch.h"

#include "gui/imnodes.h"
#include "world/inspector_region.h"
#include "world/port_inspector.h"
#include "world/port_view.h"
#include "world/world.h"

#include "imgui.h"

#include <array>
#include <cstdio>

//-----------------------------------------------------------------------------
// [SECTION] Switch
//-----------------------------------------------------------------------------

Switch::Switch(int t_id) : id(t_id), name("switch", "Switch", t_id) {}

void Switch::draw_node() {
    ImNodes::BeginNode(id);
    if (Port_view::begin_title("Switch")) add_port();
    Port_view::end_title();
    Port_view::draw_body(*this);
    // After the button, so that a port added by this frame's press is drawn in this frame.
    for (const auto& port : ports) Port_view::draw_pin(port->port_id(), "Switch port");
    ImNodes::EndNode();
}

void Switch::step() {}

std::vector<int> Switch::port_ids() const {
    std::vector<int> ids;
    ids.reserve(ports.size());
    for (const auto& port : ports) ids.push_back(port->port_id());
    return ids;
}

Datalink::Interface* Switch::interface(int port_id) {
    for (const auto& port : ports)
        if (port->port_id() == port_id) return port.get();
    return nullptr;
}

// Searches by index because captures runs beside ports. The sections are held by value, so this
// pointer is good only until the next port is added, when the vector may move them; pointers from
// interface() do not have that limit.
Port_inspector::Capture_section* Switch::capture_section(int port_id) {
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (ports[i]->port_id() == port_id) return &captures[i];
    return nullptr;
}

void Switch::add_port() {
    add_port_with_id(World::add_port(std::weak_ptr<Switch>(shared_from_this())));
}

void Switch::add_port_with_id(int t_id) {
    Datalink::Frame_sink* sink = this; // a private base: converted here, where it is accessible
    ports.push_back(std::make_unique<Datalink::Interface>(t_id, sink));
    // egress keeps a plain pointer, which stays good because the Interface lives on the heap and
    // not in the vector. The port counts as not linked until find_links() next runs. All three
    // vectors must grow here together, or their indexes stop matching.
    egress.push_back({ports.back().get(), false});
    captures.emplace_back(t_id);
}

//-----------------------------------------------------------------------------
// [SECTION] Forwarding
//-----------------------------------------------------------------------------

void Switch::find_links() {
    for (Datalink::Switching::Egress& e : egress)
        e.linked = World::destination_of(e.port->port_id()).kind == World::Destination::Kind::tp4;
    links_version = World::links_version();
}

void Switch::frame_received(Datalink::Interface& port, std::span<const std::uint8_t> frame,
                            std::uint64_t tick) {
    // Looking up every port's destination for each frame would be wasted work while no link
    // changes, so only the version is compared. links_version starts at ~0, which makes the first
    // frame do the lookup.
    if (links_version != World::links_version()) find_links();
    // Turns the port into its index: a frame from the third port gives 2. The loop has no end
    // check and relies on `port` being one of this switch's own, which holds as only they are
    // given this sink.
    std::size_t in = 0;
    while (egress[in].port != &port) ++in;
    switching.forward(in, frame, tick, egress);
}

//-----------------------------------------------------------------------------
// [SECTION] Inspection
//-----------------------------------------------------------------------------

void Switch::inspect() {
    ImGui::Text("Inspecting a switch");
    name.draw_field();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        Datalink::Interface& port = *ports[i];
        ImGui::Separator();
        ImGui::PushID(port.port_id()); // every port has the same widgets
        Port_inspector::destination(port.port_id());
        Inspector_region::begin_steady("##frame counts");
        ImGui::TextWrapped("Frames: %llu in, %llu out, %llu dropped (queue full), %llu bad",
                           (unsigned long long)port.frames_in(), (unsigned long long)port.frames_out(),
                           (unsigned long long)port.frames_dropped(), (unsigned long long)port.bad_frames());
        Inspector_region::end_steady();
        captures[i].draw(port);
        ImGui::PopID();
    }

    ImGui::Separator();
    // One reading of the clock serves the entry count, the walk and the ages, so they agree within
    // a frame.
    const std::uint64_t now = World::tick_count();
    const Datalink::Address_table& addresses = switching.table();
    std::array<char, 64> size;
    std::snprintf(size.data(), size.size(), "Address table: %zu of %zu entries", addresses.size(now),
                  Datalink::Address_table::capacity);
    if (Port_inspector::text_and_button(size.data(), "Forget all", Port_inspector::Button_place::right_edge))
        forget_all();
    // Columns as wide as their headers and contents, so that no header is cut short.
    if (ImGui::BeginTable("##addresses", 3,
                          ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("Address");
        ImGui::TableSetupColumn("Port");
        ImGui::TableSetupColumn("Ticks since last seen");
        ImGui::TableHeadersRow();
        addresses.for_each(now, [&](const Datalink::Address_table::Entry& e) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(Datalink::to_text(e.address).data());
            ImGui::TableNextColumn();
            ImGui::Text("%d", ports[std::size_t(e.port)]->port_id());
            ImGui::TableNextColumn();
            // An age is a difference of unsigned ticks: seen at 380 and drawn at 500 gives 120. It
            // needs last_seen to be no later than `now`.
            ImGui::Text("%llu", (unsigned long long)(now - e.last_seen));
        });
        ImGui::EndTable();
    }
}
