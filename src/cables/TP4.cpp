#include "cables/TP4.h"

#include "OSI/physical/transceiver.h"
#include "cables/scope.h"
#include "gui/imnodes.h"
#include "world/world.h"

#include "imgui.h"

#include <cassert>

namespace Cables {

TP4::TP4(int t_id)
    : conductor{Conductor(port_count), Conductor(port_count), Conductor(port_count), Conductor(port_count)},
      id(t_id) {}

TP4::~TP4() = default;

void TP4::init_ports() {
    add_port();
    add_port();
}

void TP4::init_ports_with_ids(int pin_1, int pin_2) {
    assert(ports.empty());
    ports = {pin_1, pin_2};
}

void TP4::add_port() {
    std::shared_ptr<TP4> self = shared_from_this(); // throws when not shared-owned yet
    ports.push_back(World::add_port(std::weak_ptr<Cable>(self)));
    // Checked after the registration, so a third call has already issued its id when it stops.
    assert(ports.size() <= 2);
}

void TP4::inspect() {
    if (!scope_view) scope_view = std::make_unique<Scope>();
    scope_view->draw(*this);
}

void TP4::draw_node() {
    ImNodes::BeginNode(id);
    ImNodes::BeginNodeTitleBar();
    ImGui::Text("TP4");
    ImNodes::EndNodeTitleBar();
    assert(ports.size() == 2);
    // Pin 2 on the right edge: a chain from left to right runs through the cable in straight links.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        ImNodes::BeginInputAttribute(ports[i], ImNodesPinShape_CircleFilled,
                                     i == 0 ? ImNodesPinSide_Left : ImNodesPinSide_Right);
        ImGui::Text("RJ45");
        ImNodes::EndInputAttribute();
    }
    ImNodes::BeginOutputAttribute(0, ImNodesPinShape_CircleFilled);
    ImGui::Dummy(ImVec2(0, 0));
    ImNodes::EndOutputAttribute();
    ImNodes::EndNode();
}

const char* TP4::conductor_label(int c) {
    static constexpr const char* labels[conductor_count] = {
        "Conductor 1 (pin 1 sends)", "Conductor 2 (return)", "Conductor 3 (pin 2 sends)",
        "Conductor 4 (return)"};
    static_assert(sending_conductor(0) == 0 && sending_conductor(1) == 2);
    return labels[size_t(c)];
}

void TP4::draw_sparklines() {
    for (int i = 0; i < conductor_count; ++i) {
        ImGui::PushID(i); // every sparkline has the same plot label
        ImGui::TextUnformatted(conductor_label(i));
        conductor[size_t(i)].draw_graph_view();
        ImGui::PopID();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Ticks
//-----------------------------------------------------------------------------

void TP4::find_ends() {
    for (size_t j = 0; j < ends.size(); ++j) {
        Unipolar::Transceiver* now = World::transceiver_into(ports[j]);
        if (ends[j] && ends[j] != now) ends[j]->unplug(ports[j], World::tick_count());
        ends[j] = now;
    }
    ends_version = World::links_version();
}

void TP4::step() {
    for (Conductor& c : conductor) c.step();
    // Without its two ports the cable has no ends and sets nothing; its next step then breaks the
    // conductors' contract.
    if (ports.size() != port_count) return;

    if (ends_version != World::links_version()) find_ends();
    // A port that was served elsewhere, or not at all, in the tick before is a new plug: both
    // directions go back to a frame boundary, so no byte is lost and none is taken half from
    // another sender. A plug pulled out shows at the other end as a line that goes dead.
    const std::uint64_t tick = World::tick_count();
    bool replugged = false;
    for (size_t j = 0; j < ends.size(); ++j)
        if (ends[j] && !ends[j]->serve(ports[j], tick)) replugged = true;
    if (replugged)
        for (Unipolar::Transceiver* end : ends)
            if (end) end->restart(tick);

    std::array<float, port_count> level{};
    for (size_t j = 0; j < ends.size(); ++j)
        if (ends[j]) level[j] = ends[j]->next_level(tick);
    if (level[0] > Unipolar::threshold || level[1] > Unipolar::threshold) last_high = tick;
    for (int c = 0; c < conductor_count; ++c) {
        const std::array<float, port_count> at_ends = {c == sending_conductor(0) ? level[0] : 0.0f,
                                                       c == sending_conductor(1) ? level[1] : 0.0f};
        conductor[size_t(c)].set_voltages(at_ends);
    }
    for (int j = 0; j < port_count; ++j)
        if (ends[size_t(j)])
            ends[size_t(j)]->feed(conductor[size_t(sending_conductor(1 - j))].sample(), tick);
}

} // namespace Cables
