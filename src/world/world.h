// world.h: the operations through which other units reach the world.
// The world's state (lookup table, link table, inspected node, simulation speed) is private to
// world.cpp. Everything runs on the main thread.
#pragma once

#include <memory>

class Node;
class Cable;
class Computer;

namespace World {
// Identifiers: one counter for the whole process, first value 1, never reused, never 0.
int generate_id(); // prints "id: N" on standard output

// Entering things into the lookup table. Each issues a new identifier and returns it.
int add_node(std::shared_ptr<Node> n);   // the node's key, a fresh one even if the node has an id of its own
int add_port(std::weak_ptr<Computer> n); // the port's pin id; the entry does not keep n alive
int add_port(std::weak_ptr<Cable> n);

// Records the link output pin -> input pin, keeping one link per output pin and per input pin:
// a link already ending at cable_port is removed, one starting at computer_port is redirected.
void add_link(int computer_port, int cable_port);

// The node under key `id` becomes the inspected node. Asserts that the key exists; a port key
// throws std::bad_variant_access and changes nothing.
void set_inspect_node(int id);

// The voltage that drives input pin `cable_port`: the level of the output pin linked into it,
// 0 when nothing is linked.
float drive_voltage(int cable_port);

// The tick entry: steps every node once, in ascending key order.
void step();
float simulation_speed();

// Builds the windows "Add Nodes", "World View" and "Inspect Node", once per drawn frame.
void draw_gui();
} // namespace World
