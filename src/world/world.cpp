// world.cpp: the world's state, the operations on it and the windows that show it.
//
// Index of this file:
// [SECTION] State
// [SECTION] Identifiers
// [SECTION] Entering nodes, ports and links
// [SECTION] Inspection
// [SECTION] Ticks
// [SECTION] Replacing the world
// [SECTION] Signals
// [SECTION] Names
// [SECTION] Windows
// [SECTION] Computers, switches, routers and taps
// [SECTION] Read-only views

#include "world/world.h"
#include "world/world_internal.h"

#include "OSI/datalink/interface.h"
#include "cables/TP4.h"
#include "cables/cables.h"
#include "cables/testcable.h"
#include "gui/imnodes.h"
#include "gui/imnodes_internal.h"
#include "world/cable.h"
#include "world/computer.h"
#include "world/inspector_region.h"
#include "world/node.h"
#include "world/pace_text.h"
#include "world/port_inspector.h"
#include "world/port_owner.h"
#include "world/port_view.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/tap.h"
#include "world/window_layout.h"

#include "imgui.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <climits>
#include <iostream>
#include <map>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] State
//-----------------------------------------------------------------------------
// Declared in this order so that they are released in the reverse one: the inspected node's
// reference first, the lookup table (and with it every node) last.

namespace Lookup_table {
// A node entry owns its node; a port entry refers to the node that owns the port.
using Entry = std::variant<std::shared_ptr<Node>, std::weak_ptr<Node>>;

// std::map keeps its iterators valid on insertion, which the node walk relies on. Keys only grow
// and entries are never removed but all at once, when the whole world is replaced (which enters
// the new one in key order), so the map's nodes come from a monotonic arena: they lie in memory in
// key order, and a walk over thousands of them reads it in sequence instead of chasing pointers
// across the heap.
std::pmr::monotonic_buffer_resource nodes_arena;
std::pmr::map<int, Entry> nodes_table{&nodes_arena};
std::map<int, int> links; // output pin -> input pin
// The link table read the other way, input pin -> output pin. add_link keeps at most one link per
// input pin, so this holds exactly the links of `links`.
std::unordered_map<int, int> links_into;
// Pin left unlinked -> the link it lost and what replaced it; removed when the pin is linked again.
std::unordered_map<int, World::Replaced_link> replaced_links;
// What the last add_link replaced, at most a link at each of its two pins.
std::vector<World::Replaced_link> last_replaced;
std::weak_ptr<Node> inspected_node;
float simulation_speed = 1.0f;
std::uint64_t ticks = 0;
unsigned step_requests = 0; // presses of "Step" not yet taken
bool fast_forward = false;
int fits_due = 0; // frames left in which the node editor pans to show every node
// The rate slider's ends, in ticks per second: its top stands for as fast as it can.
constexpr float min_fast_forward_rate = 1'000.0f;
constexpr float max_fast_forward_rate = 10'000'000.0f;
float fast_forward_rate = max_fast_forward_rate;
// The tick rate reached: measured over a second of wall-clock time, from `rate_since`.
double ticks_per_second = 0.0;
std::chrono::steady_clock::time_point rate_since;
std::uint64_t ticks_at_rate_since = 0;
std::ostream* id_lines = &std::cout;
// Bumped by every new link or port: cables keep the transceivers they found until it moves.
std::uint64_t links_version = 0;
std::uint64_t changes = 0; // edits so far, as World::change_count() tells them

// The links that the last link made in the editor replaced, shown in it until `until` (GUI time).
struct Link_notice {
    std::vector<World::Replaced_link> replaced;
    double until = 0.0;
};
Link_notice link_notice;

// Node-editor id -> lookup key, learnt as nodes are drawn: a cable's node id is not its key.
std::vector<int> node_keys;
// The cable owning each link's input pin, in the order of `links`, found again when links change.
// Nodes are removed only with the whole world, which clears this too, so the pointers hold.
std::vector<const Cable*> link_cables;
std::uint64_t link_cables_version = ~std::uint64_t(0);

// The places nodes were entered with (World::replace), node id -> place, handed to the node
// editor before it next draws; they answer node_place for nodes the editor has not seen.
std::unordered_map<int, World::Place> places;
bool places_pending = false; // the editor has yet to forget the old world's nodes and take `places`

void step_nodes();
void take_places();
void draw_nodes();
void draw_links();
} // namespace Lookup_table

namespace {
int id = 0; // the identifier counter; the last value issued
}

//-----------------------------------------------------------------------------
// [SECTION] Identifiers
//-----------------------------------------------------------------------------

int World::generate_id() {
    assert(id < INT_MAX && "The identifier space is exhausted");
    ++id;
    ++Lookup_table::changes; // every id names a new node or port
    if (Lookup_table::id_lines) *Lookup_table::id_lines << "id: " << id << std::endl;
    return id;
}

void World::set_id_lines(std::ostream* out) {
    Lookup_table::id_lines = out;
}

//-----------------------------------------------------------------------------
// [SECTION] Entering nodes, ports and links
//-----------------------------------------------------------------------------

int World::add_node(std::shared_ptr<Node> n) {
    const int key = generate_id();
    Lookup_table::nodes_table.emplace(key, std::move(n));
    return key;
}

namespace {
int add_port_entry(std::weak_ptr<Node> owner) {
    const int key = World::generate_id();
    Lookup_table::nodes_table.emplace(key, std::move(owner));
    ++Lookup_table::links_version; // a link may already name the new id
    return key;
}
} // namespace

int World::add_port(std::weak_ptr<Computer> n) {
    return add_port_entry(std::weak_ptr<Node>(n));
}

int World::add_port(std::weak_ptr<Cable> n) {
    return add_port_entry(std::weak_ptr<Node>(n));
}

int World::add_port(std::weak_ptr<Switch> n) {
    return add_port_entry(std::weak_ptr<Node>(n));
}

int World::add_port(std::weak_ptr<Router> n) {
    return add_port_entry(std::weak_ptr<Node>(n));
}

int World::add_port(std::weak_ptr<Tap> n) {
    return add_port_entry(std::weak_ptr<Node>(n));
}

void World::add_link(int computer_port, int cable_port) {
    auto& links = Lookup_table::links;
    auto& links_into = Lookup_table::links_into;
    auto& replaced = Lookup_table::last_replaced;
    replaced.clear();
    // First drop the link into cable_port, so that re-adding a link removes and adds it again.
    if (const auto into = links_into.find(cable_port); into != links_into.end()) {
        if (into->second != computer_port)
            replaced.push_back({into->second, cable_port, computer_port, cable_port});
        links.erase(into->second);
        links_into.erase(into);
    }
    if (const auto from = links.find(computer_port); from != links.end()) {
        replaced.push_back({computer_port, from->second, computer_port, cable_port});
        links_into.erase(from->second);
        from->second = cable_port;
    } else {
        links.emplace(computer_port, cable_port);
    }
    links_into.emplace(cable_port, computer_port);
    ++Lookup_table::links_version;
    ++Lookup_table::changes;

    auto& unlinked = Lookup_table::replaced_links;
    unlinked.erase(computer_port);
    unlinked.erase(cable_port);
    for (const Replaced_link& r : replaced) unlinked.insert_or_assign(r.left_unlinked(), r);
}

std::optional<World::Replaced_link> World::replaced_link(int pin_id) {
    const auto it = Lookup_table::replaced_links.find(pin_id);
    if (it == Lookup_table::replaced_links.end()) return std::nullopt;
    return it->second;
}

//-----------------------------------------------------------------------------
// [SECTION] Inspection
//-----------------------------------------------------------------------------

void World::set_inspect_node(int id) {
    assert(Lookup_table::nodes_table.contains(id));
    // A port entry owns nothing: std::get throws and the inspected node stays as it was.
    Lookup_table::inspected_node = std::get<std::shared_ptr<Node>>(Lookup_table::nodes_table.at(id));
}

//-----------------------------------------------------------------------------
// [SECTION] Ticks
//-----------------------------------------------------------------------------

namespace Lookup_table {
// The node entries in key order, as plain pointers: a tick walks this instead of the map, whose
// nodes lie apart and whose entries would each be tested and copied. Nothing is removed but with
// the whole world, which clears the list, so the pointers hold; the list is made again when the
// table has grown.
struct Node_list {
    std::vector<std::pair<int, Node*>> nodes;
    std::size_t table_size = 0; // the size of the table the list was made from
};
Node_list node_list;

const std::vector<std::pair<int, Node*>>& current_nodes() {
    if (node_list.table_size != nodes_table.size()) {
        node_list.nodes.clear();
        for (const auto& [key, entry] : nodes_table) {
            if (const auto* node = std::get_if<std::shared_ptr<Node>>(&entry))
                node_list.nodes.emplace_back(key, node->get());
            else if (!std::holds_alternative<std::weak_ptr<Node>>(entry))
                assert(false);
        }
        node_list.table_size = nodes_table.size();
    }
    return node_list.nodes;
}

// Calls f(key, node) for every node entry in ascending key order; entries inserted meanwhile with
// larger keys are reached too: once the table grows under the walk, it goes on through the map
// from where it stands. Every node entry lives until the process ends, so a node stays alive
// while f runs.
template<class F> void for_each_node(F f) {
    const std::vector<std::pair<int, Node*>>& list = current_nodes();
    const std::size_t size = nodes_table.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int key = list[i].first;
        f(key, *list[i].second);
        if (nodes_table.size() == size) continue;
        for (auto it = nodes_table.upper_bound(key); it != nodes_table.end(); ++it) {
            if (auto* node = std::get_if<std::shared_ptr<Node>>(&it->second))
                f(it->first, **node);
            else if (!std::holds_alternative<std::weak_ptr<Node>>(it->second))
                assert(false);
        }
        return;
    }
}
} // namespace Lookup_table

void Lookup_table::step_nodes() {
    ++ticks;
    for_each_node([](int, Node& node) { node.step(); });
}

void World::step() {
    Lookup_table::step_nodes();
}

std::uint64_t World::change_count() {
    return Lookup_table::changes;
}

void World::note_change() {
    ++Lookup_table::changes;
}

std::uint64_t World::tick_count() {
    return Lookup_table::ticks;
}

float World::simulation_speed() {
    return Lookup_table::simulation_speed;
}

bool World::fast_forward() {
    return Lookup_table::fast_forward && Lookup_table::simulation_speed > 0.0f;
}

std::optional<double> World::fast_forward_rate() {
    const float rate = Lookup_table::fast_forward_rate;
    if (rate >= Lookup_table::max_fast_forward_rate) return std::nullopt;
    return double(rate);
}

double World::ticks_per_second() {
    return Lookup_table::ticks_per_second;
}

bool World::take_step_request() {
    unsigned& requests = Lookup_table::step_requests;
    if (Lookup_table::simulation_speed != 0.0f) requests = 0;
    if (requests == 0) return false;
    --requests;
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Replacing the world
//-----------------------------------------------------------------------------

namespace {
// Releases every node, port and link; the table is emptied before the nodes go, so that nothing
// a node does on its way out finds half a world.
void release_world() {
    namespace T = Lookup_table;
    T::inspected_node.reset();
    T::link_cables.clear();
    T::link_cables_version = ~std::uint64_t(0);
    T::node_list = {};
    T::node_keys.clear();
    T::links.clear();
    T::links_into.clear();
    T::replaced_links.clear();
    T::last_replaced.clear();
    T::link_notice = {};
    {
        std::pmr::map<int, T::Entry> old(std::move(T::nodes_table), &T::nodes_arena);
        T::nodes_table.clear();
    } // every node released here: running captures close their files
    T::nodes_arena.release();
    T::ticks = 0;
    // The rate reached is measured afresh from the new world's first tick.
    T::ticks_per_second = 0.0;
    T::rate_since = {};
    T::ticks_at_rate_since = 0;
    T::step_requests = 0;
    ++T::links_version;
    T::places.clear();
    T::places_pending = true;
}
} // namespace

void World::replace(Replacement r) {
    namespace T = Lookup_table;
    release_world();
    // Entered in key order, so that the arena holds the entries in the order the walks read them.
    std::vector<std::pair<int, T::Entry>> entries;
    for (Placed_node& n : r.nodes) {
        assert(n.key > 0 && n.key <= r.last_id && n.node);
        const std::weak_ptr<Node> owner = n.node;
        entries.emplace_back(n.key, std::move(n.node));
        for (const int port : n.ports) {
            assert(port > 0 && port <= r.last_id);
            entries.emplace_back(port, owner);
        }
        T::places[n.node_id] = Place{n.x, n.y};
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, entry] : entries) {
        assert((T::nodes_table.empty() || T::nodes_table.rbegin()->first < key) &&
               "Two entries under one key");
        T::nodes_table.emplace_hint(T::nodes_table.end(), key, std::move(entry));
    }
    for (const auto& [output_pin, input_pin] : r.links) add_link(output_pin, input_pin);
    T::last_replaced.clear(); // a file's links replace none
    ++T::links_version;
    id = r.last_id;
    // One write for all: a large network has hundreds of thousands of ids.
    if (!T::id_lines) return;
    std::string lines;
    for (const auto& entry : T::nodes_table) lines += "id: " + std::to_string(entry.first) + '\n';
    *T::id_lines << lines << std::flush;
}

World::Place World::node_place(int node_id) {
    if (!Lookup_table::places_pending && ImNodes::GetCurrentContext() &&
        ImNodes::GetNodeDepth(node_id) >= 0) {
        const ImVec2 at = ImNodes::GetNodeGridSpacePos(node_id);
        return {at.x, at.y};
    }
    const auto it = Lookup_table::places.find(node_id);
    return it == Lookup_table::places.end() ? Place{} : it->second;
}

void World::for_each_node(const std::function<void(int key, Node& node)>& f) {
    for (const auto& [key, entry] : Lookup_table::nodes_table)
        if (const auto* node = std::get_if<std::shared_ptr<Node>>(&entry)) f(key, **node);
}

void World::for_each_link(const std::function<void(int output_pin, int input_pin)>& f) {
    for (const auto& [output_pin, input_pin] : Lookup_table::links) f(output_pin, input_pin);
}

//-----------------------------------------------------------------------------
// [SECTION] Signals
//-----------------------------------------------------------------------------

namespace {
// The node that owns the port entry under `key`, when there is one.
std::shared_ptr<Node> owner_of_port(int key) {
    const auto entry = Lookup_table::nodes_table.find(key);
    if (entry == Lookup_table::nodes_table.end()) return nullptr;
    const auto* owner = std::get_if<std::weak_ptr<Node>>(&entry->second);
    return owner ? owner->lock() : nullptr;
}

} // namespace

Unipolar::Transceiver* World::transceiver_into(int cable_port) {
    const auto link = Lookup_table::links_into.find(cable_port);
    if (link == Lookup_table::links_into.end()) return nullptr;
    const int output_pin = link->second;
    const std::shared_ptr<Node> owner = owner_of_port(output_pin);
    auto* ports = dynamic_cast<Port_owner*>(owner.get());
    Datalink::Interface* port = ports ? ports->interface(output_pin) : nullptr;
    return port ? &port->line() : nullptr;
}

std::uint64_t World::links_version() {
    return Lookup_table::links_version;
}

World::Destination World::destination_of(int computer_port) {
    const auto link = Lookup_table::links.find(computer_port);
    if (link == Lookup_table::links.end()) return {};
    return World::input_pin(link->second);
}

World::Destination World::input_pin(int cable_port) {
    const auto owner = owner_of_port(cable_port);
    if (const auto tp4 = std::dynamic_pointer_cast<Cables::TP4>(owner)) {
        const auto& pins = tp4->port_ids();
        const int pin = int(std::find(pins.begin(), pins.end(), cable_port) - pins.begin()) + 1;
        const int far_pin = pins[pin == 1 ? 1 : 0];
        return {Destination::Kind::tp4, tp4->node_id(), pin, source_of(far_pin).pin};
    }
    if (const auto test = std::dynamic_pointer_cast<Cables::TestCable>(owner))
        return {Destination::Kind::test_cable, test->node_id(), 0, 0};
    return {Destination::Kind::other, 0, 0, 0};
}

World::Source World::source_of(int cable_port) {
    const auto link = Lookup_table::links_into.find(cable_port);
    if (link == Lookup_table::links_into.end()) return {};
    return {true, link->second};
}

//-----------------------------------------------------------------------------
// [SECTION] Names
//-----------------------------------------------------------------------------

Name_text World::port_name(int port_id) {
    const std::shared_ptr<Node> owner = owner_of_port(port_id);
    const auto* named = dynamic_cast<const Port_owner*>(owner.get());
    return named ? named->node_name().port(port_id) : Name_text{};
}

void World::for_each_port(const std::function<void(const Port_owner&, const Datalink::Interface&)>& f) {
    for (const auto& [key, entry] : Lookup_table::nodes_table) {
        const auto* owner = std::get_if<std::weak_ptr<Node>>(&entry);
        if (!owner) continue;
        const std::shared_ptr<Node> node = owner->lock();
        auto* named = dynamic_cast<Port_owner*>(node.get());
        if (const Datalink::Interface* port = named ? named->interface(key) : nullptr) f(*named, *port);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Windows
//-----------------------------------------------------------------------------

// Before the editor begins: the editor forgets the old world's nodes, one of which may have a new
// node's id, takes the new world's places and shows them from their top left corner.
void Lookup_table::take_places() {
    if (!places_pending) return;
    ImVec2 top_left(0.0f, 0.0f);
    for (auto it = places.begin(); it != places.end(); ++it) {
        const ImVec2 at(it->second.x, it->second.y);
        top_left = it == places.begin() ? at : ImMin(top_left, at);
    }
    ImNodes::ForgetNodes(top_left);
    for (const auto& [node_id, at] : places) ImNodes::SetNodeGridSpacePos(node_id, ImVec2(at.x, at.y));
    places_pending = false;
}

void Lookup_table::draw_nodes() {
    for_each_node([](int key, Node& node) {
        node.draw_node();
        const int node_id = ImNodes::GetLastNodeId();
        if (node_id >= int(node_keys.size())) node_keys.resize(size_t(node_id) + 1, 0);
        if (node_id >= 0) node_keys[size_t(node_id)] = key;
    });
}

namespace {
constexpr std::uint64_t live_link_ticks = 30;
}

// A link is live when its cable carried a high level in the last 30 ticks, either way.
void Lookup_table::draw_links() {
    if (link_cables_version != links_version) {
        link_cables.clear();
        for (const auto& link : links)
            link_cables.push_back(dynamic_cast<const Cable*>(owner_of_port(link.second).get()));
        link_cables_version = links_version;
    }
    auto cable = link_cables.begin();
    for (const auto& [output_pin, input_pin] : links) {
        const std::uint64_t high = *cable ? (*cable)->last_high_tick() : 0;
        ++cable;
        const bool live = high != 0 && ticks - high < live_link_ticks;
        ImNodes::Link(output_pin, output_pin, input_pin,
                      live ? ImNodesLinkFlags_Live : ImNodesLinkFlags_None);
    }
}

namespace {
// The ticks per second of the last whole second, measured once a second.
void measure_tick_rate() {
    const auto now = std::chrono::steady_clock::now();
    auto& since = Lookup_table::rate_since;
    if (since == std::chrono::steady_clock::time_point{}) since = now;
    const double seconds = std::chrono::duration<double>(now - since).count();
    if (seconds < 1.0) return;
    Lookup_table::ticks_per_second =
        double(Lookup_table::ticks - Lookup_table::ticks_at_rate_since) / seconds;
    since = now;
    Lookup_table::ticks_at_rate_since = Lookup_table::ticks;
}

// Fast forward's rate, on a logarithmic scale: its top runs ticks as fast as they go. A typed rate
// is kept within the ends.
void draw_fast_forward_rate() {
    float& rate = Lookup_table::fast_forward_rate;
    const bool top = rate >= Lookup_table::max_fast_forward_rate;
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::SliderFloat("##Fast forward rate", &rate, Lookup_table::min_fast_forward_rate,
                       Lookup_table::max_fast_forward_rate, top ? "as fast as it can" : "%.0f ticks/s",
                       ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    if (!(rate >= Lookup_table::min_fast_forward_rate)) rate = Lookup_table::min_fast_forward_rate; // NaN
    ImGui::SetItemTooltip("Ticks per second in fast forward; at the right end, as fast as it can");
}

void draw_add_nodes() {
    Window_layout::place(Window_layout::Window::add_nodes);
    ImGui::Begin("Add Nodes", nullptr, ImGuiWindowFlags_None);
    ImGui::Text("Add Computers:");
    if (ImGui::Button("Add Computer", ImVec2(0, 0))) add_computer();
    ImGui::Text("Add Cables:");
    Cables::draw_cable_buttons();
    // One line for each kind, so that the slider and "Step" below still fit the window's first size.
    ImGui::Text("Add Switches:");
    ImGui::SameLine();
    if (ImGui::Button("Add Switch", ImVec2(0, 0))) add_switch();
    ImGui::Text("Add Routers:");
    ImGui::SameLine();
    if (ImGui::Button("Add Router", ImVec2(0, 0))) add_router();
    // After the routers on their line: a line more would push the slider and "Step" out of sight.
    ImGui::SameLine();
    ImGui::Text("Add Taps:");
    ImGui::SameLine();
    if (ImGui::Button("Add Tap", ImVec2(0, 0))) add_tap();
    float& speed = Lookup_table::simulation_speed;
    ImGui::SliderFloat("Simulation Speed", &speed, 0.0f, 5.0f, "%.3f", ImGuiSliderFlags_None);
    // Typed entry accepts any number; the tick clock needs one that is not negative (nor NaN).
    if (!(speed > 0.0f)) speed = 0.0f;
    ImGui::BeginDisabled(speed != 0.0f);
    if (ImGui::Button("Step")) ++Lookup_table::step_requests;
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::Checkbox("Fast forward", &Lookup_table::fast_forward);
    ImGui::SameLine();
    draw_fast_forward_rate();
    const Pace_text::Number ticks = Pace_text::grouped(Lookup_table::ticks);
    if (Lookup_table::ticks_per_second > 0.0) {
        const Pace_text::Number rate =
            Pace_text::grouped(std::uint64_t(Lookup_table::ticks_per_second + 0.5));
        ImGui::Text("Tick %s \u00B7 %s ticks/s", ticks.data(), rate.data());
    } else {
        ImGui::Text("Tick %s", ticks.data());
    }
    ImGui::End();
}
} // namespace

namespace {
constexpr float sparkline_width_em = 24.0f;

// Hovering a twisted-pair cable shows what its conductors carried over the last ticks; hovering a
// computer, switch or router, who it is and its ports.
void show_hovered_node() {
    int node_id = 0;
    if (!ImNodes::IsNodeHovered(&node_id)) return;
    const auto it = Lookup_table::nodes_table.find(World::Internal::key_of_node(node_id));
    if (it == Lookup_table::nodes_table.end()) return;
    const auto* node = std::get_if<std::shared_ptr<Node>>(&it->second);
    if (!node) return;
    if (auto* cable = dynamic_cast<Cables::TP4*>(node->get())) {
        // The sparklines take the available width, which an auto-sized tooltip does not have.
        ImGui::SetNextWindowSize(ImVec2(ImGui::GetFontSize() * sparkline_width_em, 0.0f));
        ImGui::BeginTooltip();
        cable->draw_sparklines();
        ImGui::EndTooltip();
    } else if (auto* ports = dynamic_cast<Port_owner*>(node->get())) {
        Port_view::draw_tooltip(*ports);
    }
}
} // namespace

// Twice: nodes out of view in the first frame have not been measured yet, and the second fits
// them by their sizes.
void World::show_all_nodes() {
    Lookup_table::fits_due = 2;
}

namespace {
constexpr double link_notice_seconds = 6.0;
constexpr float link_notice_width = 0.6f; // of the editor's, at most

// Over the editor's lower left corner, letting the mouse through to the editor.
void draw_link_notice(const ImVec2& editor_min, const ImVec2& editor_size) {
    const Lookup_table::Link_notice& notice = Lookup_table::link_notice;
    if (notice.replaced.empty() || ImGui::GetTime() >= notice.until) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    std::vector<Port_inspector::Notice_text> lines;
    for (const World::Replaced_link& r : notice.replaced) lines.push_back(Port_inspector::replaced_text(r));
    const float wrap = editor_size.x * link_notice_width - 2 * style.WindowPadding.x;
    ImVec2 size(0.0f, 2 * style.WindowPadding.y - style.ItemSpacing.y);
    for (const auto& line : lines) {
        const ImVec2 text = ImGui::CalcTextSize(line.data(), nullptr, false, wrap);
        size.x = std::max(size.x, text.x + 2 * style.WindowPadding.x);
        size.y += text.y + style.ItemSpacing.y;
    }
    ImGui::SetCursorScreenPos(ImVec2(editor_min.x + style.WindowPadding.x,
                                     editor_min.y + editor_size.y - size.y - style.WindowPadding.y));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, style.Colors[ImGuiCol_PopupBg]);
    ImGui::BeginChild("##link notice", size, ImGuiChildFlags_Borders,
                      ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoNav);
    ImGui::PushTextWrapPos(0.0f);
    for (const auto& line : lines) ImGui::TextUnformatted(line.data());
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    ImGui::PopStyleColor();
}
} // namespace

void draw_nodes() {
    Window_layout::place(Window_layout::Window::world_view);
    ImGui::Begin("World View", nullptr, ImGuiWindowFlags_None);
    Lookup_table::take_places();
    const ImVec2 editor_min = ImGui::GetCursorScreenPos(), editor_size = ImGui::GetContentRegionAvail();
    ImNodes::BeginNodeEditor();
    Lookup_table::draw_nodes();
    if (Lookup_table::fits_due > 0) {
        ImNodes::PanToFit();
        --Lookup_table::fits_due;
    }
    ImNodes::MiniMap(0.2f, ImNodesMiniMapLocation_TopLeft, nullptr, nullptr);
    Lookup_table::draw_links();
    ImNodes::EndNodeEditor();
    draw_link_notice(editor_min, editor_size);
    ImGui::End();

    // A placeholder pin is no port: a link dropped on one is none, and leaves the dragged pin's link be.
    int start_attr = 0, end_attr = 0;
    if (ImNodes::IsLinkCreated(&start_attr, &end_attr, nullptr) && start_attr != 0 && end_attr != 0) {
        World::add_link(start_attr, end_attr);
        // A link dropped on a pin that was linked says which link it replaced; any other ends the notice.
        Lookup_table::link_notice = {Lookup_table::last_replaced, ImGui::GetTime() + link_notice_seconds};
    }
    if (ImNodes::IsNodeMoved(nullptr)) World::note_change(); // a saved network keeps where nodes stand
    show_hovered_node();
}

void draw_inspect_node() {
    Window_layout::place(Window_layout::Window::inspect_node);
    ImGui::Begin("Inspect Node", nullptr, ImGuiWindowFlags_None);
    if (auto node = Lookup_table::inspected_node.lock())
        node->inspect();
    else
        ImGui::Text("No node to inspect");
    ImGui::End();
}

namespace {
// A left click on a node in "World View" makes it the inspected node; empty canvas changes nothing.
void pick_inspected_node() {
    int node_id = 0;
    if (!ImNodes::IsNodeHovered(&node_id) || !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
    const int key = World::Internal::key_of_node(node_id);
    if (key != 0) World::set_inspect_node(key);
}
} // namespace

void World::draw_gui() {
    Inspector_region::pass_on_wheel();
    measure_tick_rate();
    draw_add_nodes();
    draw_nodes();
    draw_inspect_node();
    pick_inspected_node();
}

//-----------------------------------------------------------------------------
// [SECTION] Computers, switches, routers and taps
//-----------------------------------------------------------------------------
// Each is keyed by its own identifier, so its node id is its key.

void add_computer() {
    const int n = World::generate_id();
    std::shared_ptr<Node> computer = std::make_shared<Computer>(n);
    Lookup_table::nodes_table.emplace(n, std::move(computer));
}

void add_switch() {
    const int n = World::generate_id();
    std::shared_ptr<Node> node = std::make_shared<Switch>(n);
    Lookup_table::nodes_table.emplace(n, std::move(node));
}

void add_router() {
    const int n = World::generate_id();
    std::shared_ptr<Node> node = std::make_shared<Router>(n);
    Lookup_table::nodes_table.emplace(n, std::move(node));
}

// Its one port is made before the tap is entered, as a cable's are: its id comes right after the tap's.
void add_tap() {
    const int n = World::generate_id();
    auto tap = std::make_shared<Tap>(n);
    tap->init_port();
    Lookup_table::nodes_table.emplace(n, std::shared_ptr<Node>(std::move(tap)));
}

//-----------------------------------------------------------------------------
// [SECTION] Read-only views
//-----------------------------------------------------------------------------

namespace World::Internal {
Entry entry_at(int key) {
    const auto it = Lookup_table::nodes_table.find(key);
    if (it == Lookup_table::nodes_table.end()) return Entry::none;
    return std::holds_alternative<std::shared_ptr<Node>>(it->second) ? Entry::node : Entry::port;
}

std::shared_ptr<Node> node_at(int key) {
    const auto it = Lookup_table::nodes_table.find(key);
    if (it == Lookup_table::nodes_table.end()) return nullptr;
    if (auto node = std::get_if<std::shared_ptr<Node>>(&it->second)) return *node;
    return std::get<std::weak_ptr<Node>>(it->second).lock();
}

std::vector<int> keys() {
    std::vector<int> result;
    result.reserve(Lookup_table::nodes_table.size());
    for (const auto& entry : Lookup_table::nodes_table) result.push_back(entry.first);
    return result;
}

const std::map<int, int>& links() {
    return Lookup_table::links;
}

std::shared_ptr<Node> inspected_node() {
    return Lookup_table::inspected_node.lock();
}

int last_id() {
    return id;
}

int key_of_node(int node_id) {
    const auto& keys = Lookup_table::node_keys;
    return node_id >= 0 && node_id < int(keys.size()) ? keys[size_t(node_id)] : 0;
}

void set_simulation_speed(float speed) {
    Lookup_table::simulation_speed = speed;
}

void set_ticks_per_second(double rate) {
    Lookup_table::ticks_per_second = rate;
    Lookup_table::rate_since = std::chrono::steady_clock::now();
    Lookup_table::ticks_at_rate_since = Lookup_table::ticks;
}
} // namespace World::Internal
