// world_internal.h: read-only views of the world's state, for tests, benchmarks and tools.
// The program itself reaches the world only through world.h.
#pragma once

#include <map>
#include <memory>
#include <vector>

class Node;

namespace World::Internal {
enum class Entry { none, node, port };

Entry entry_at(int key);                // what the lookup table holds under `key`
std::shared_ptr<Node> node_at(int key); // the node of a node entry, or of a port entry's owner
std::vector<int> keys();                // every key, ascending
const std::map<int, int>& links();      // output pin -> input pin
std::shared_ptr<Node> inspected_node(); // empty when none, or when it no longer exists
int last_id();                          // the last identifier issued, 0 before the first
int key_of_node(int node_id);           // the key of the editor's node `node_id`; 0 if unknown
void set_simulation_speed(float speed); // as the slider would
void set_ticks_per_second(double rate); // as if measured; the next measurement a second later
} // namespace World::Internal
