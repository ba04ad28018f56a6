// world.h: the operations through which other units reach the world.
// The world's state (lookup table, link table, inspected node, simulation speed) is private to
// world.cpp. Everything runs on the main thread.
#pragma once

#include "world/node_name.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Node;
class Cable;
class Computer;
class Switch;
class Router;
class Tap;
class Port_owner;
namespace Datalink {
class Interface;
}
namespace Unipolar {
class Transceiver;
}

namespace World {
// Identifiers: one counter for the whole process, first value 1, never reused, never 0.
int generate_id(); // prints "id: N" on standard output
// Where the "id: N" lines go: standard output at first; nowhere when nullptr (`netsandbox run`,
// whose standard output carries only what its commands print).
void set_id_lines(std::ostream* out);

// Entering things into the lookup table. Each issues a new identifier and returns it.
int add_node(std::shared_ptr<Node> n);   // the node's key, a fresh one even if the node has an id of its own
int add_port(std::weak_ptr<Computer> n); // the port's pin id; the entry does not keep n alive
int add_port(std::weak_ptr<Cable> n);
int add_port(std::weak_ptr<Switch> n);
int add_port(std::weak_ptr<Router> n);
int add_port(std::weak_ptr<Tap> n);

// Records the link output pin -> input pin, keeping one link per output pin and per input pin:
// a link already ending at cable_port is removed, one starting at computer_port is redirected.
// Any identifiers are taken as they are; the editor itself takes no link to a placeholder pin (0).
void add_link(int computer_port, int cable_port);

// A link that add_link replaced, and the pin it left unlinked: the old link's output pin when the
// new link ends at the same input pin, its input pin when the new link starts at the same output
// pin. Kept for that pin until it is linked again.
struct Replaced_link {
    int output_pin = 0, input_pin = 0; // the link that went away
    int new_output = 0, new_input = 0; // the link that replaced it
    int left_unlinked() const { return new_input == input_pin ? output_pin : input_pin; }
};
std::optional<Replaced_link> replaced_link(int pin_id);

// The node under key `id` becomes the inspected node. Asserts that the key exists; a port key
// throws std::bad_variant_access and changes nothing.
void set_inspect_node(int id);

// The transceiver of the computer, switch, router or tap port linked into input pin `cable_port`; nullptr
// when nothing is linked there, or something that is no such port.
Unipolar::Transceiver* transceiver_into(int cable_port);
// Changes whenever a link or a port is entered, so that what transceiver_into answered may be
// kept until it changes.
std::uint64_t links_version();

// Where output pin `computer_port` leads: a cable's pin, or nothing.
struct Destination {
    enum class Kind { none, tp4, test_cable, other } kind = Kind::none;
    int node_id = 0;  // the cable's node id, for tp4 and test_cable
    int pin = 0;      // 1 or 2 on a TP4: the index of the pin among the cable's ports, from 1
    int far_port = 0; // on a TP4: the output pin linked into its other pin; 0 when none is
};
Destination destination_of(int computer_port);
// The input pin `cable_port` itself, as destination_of names it; Kind::other when it is no pin of a cable.
Destination input_pin(int cable_port);

// What is linked into input pin `cable_port`: an output pin.
struct Source {
    bool linked = false;
    int pin = 0; // the output pin, when linked
};
Source source_of(int cable_port);

// Who owns port `port_id`, in the program's words: "computer 5, port 6" or, once the computer is
// renamed, "A, port 6" (node_name.h). Empty when it is no port of a node that has a name.
Name_text port_name(int port_id);
// Calls f for every port of every node that has a name (computers, switches, routers), ascending by port id.
void for_each_port(const std::function<void(const Port_owner& owner, const Datalink::Interface& port)>& f);

// Every node, ascending by key; and every link, ascending by output pin. f must not enter
// anything into the world.
void for_each_node(const std::function<void(int key, Node& node)>& f);
void for_each_link(const std::function<void(int output_pin, int input_pin)>& f);

// Replacing the whole world at once: New, and a network file opened.
struct Placed_node {
    int key = 0;                // its lookup key (a node made from a file: its node id)
    int node_id = 0;            // the id it draws itself with in the node editor
    std::shared_ptr<Node> node; // built aside: its ports not entered anywhere yet
    std::vector<int> ports;     // its ports' ids, each entered as a port entry of `node`
    float x = 0.0f, y = 0.0f;   // its place in the node editor, grid space
};
struct Replacement {
    std::vector<Placed_node> nodes;
    std::vector<std::pair<int, int>> links; // output pin, input pin
    int last_id = 0;                        // the id counter goes on after it
};
// Releases the whole world (every node, port, link and capture: captures close their files,
// the inspected node, the tick count and the rate it reached, pending "Step" presses, the links
// it told were replaced)
// and enters `r` instead: each node under its key, each port under its id, the links, the places
// in the editor. Then prints "id: N" for every key and port id of `r`, ascending, and issues ids
// after r.last_id. The simulation speed and "Fast forward" stay. Keys and port ids must be
// distinct, from 1 to r.last_id (asserted); replace({}) gives the world as at start. Not while
// the world draws or steps.
void replace(Replacement r);

// Where node `node_id` stands in the node editor, grid space: where the editor has it, or, for
// a node it has not drawn yet, the place the node was entered with (the origin by default).
struct Place {
    float x = 0.0f, y = 0.0f;
};
Place node_place(int node_id);

// Unsaved changes: a count that moves with every edit a saved network keeps (a node or port
// issued, a link, a node dropped at a new place, a name, an address, a gateway, a route, a
// capture's file name) and never with a tick. Whoever saves remembers the count it saved at.
std::uint64_t change_count();
void note_change(); // for edits made outside this unit, once each is taken

// The tick entry: steps every node once, in ascending key order.
void step();
std::uint64_t tick_count(); // ticks begun so far
float simulation_speed();
// "Step" in "Add Nodes" asks for one tick per press while the speed is 0. True once for each
// request, taken by the frame loop's tick test; at any other speed the requests lapse.
bool take_step_request();
// "Fast forward" in "Add Nodes": while it is checked and the speed is above 0, the frame loop runs
// ticks back to back for a few milliseconds a pass instead of pacing them.
bool fast_forward();
// The rate beside it, in ticks per second of wall-clock time; none at the slider's top (and at
// first): as fast as it can.
std::optional<double> fast_forward_rate();
// Ticks per second of wall-clock time over the last whole second that frames were drawn in, as
// "Add Nodes" shows it beside the tick count; 0 until a second has passed.
double ticks_per_second();

// The node editor pans, in the next frames it draws, so that the network is in view: centred when
// it fits, its top-left corner in view otherwise. For a network just opened.
void show_all_nodes();

// Builds the windows "Add Nodes", "World View" and "Inspect Node", once per drawn frame.
void draw_gui();
} // namespace World
