// node_kinds.h: the kinds of node a network file holds, each read and written by its own entry.
//
// Internal to the file unit. A kind reads a node's object of the file into a node built aside
// (World::replace enters it) and writes a node of the world back as the members of such an
// object. A new kind of node is one more entry in kinds().
#pragma once

#include "file/file_reading.h"
#include "world/world.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class Node;

namespace Node_kinds {
inline constexpr int max_id = 1'000'000'000; // ids run from 1 to this: the counter never runs out

// The ids a file has used so far, and what each names.
enum class Use { node, output_pin, input_pin };
class Ids {
public:
    explicit Ids(std::size_t expected) { used.reserve(expected); }
    // Takes the id at `id` (a whole number from 1 to max_id) for `use`; refuses one used before.
    int take(const File_reading::Cursor& id, Use use);
    const Use* find(int id) const;
    int largest() const { return last; }

private:
    std::unordered_map<int, Use> used;
    int last = 0;
};

// A member of an object as written: "key": value, where an array's elements are kept apart so
// that a long one can wrap between them.
struct Member {
    std::string key;
    std::string value;                 // the JSON text of a value that is no array
    std::vector<std::string> elements; // the JSON text of each element of an array
    bool array = false;
};
using Members = std::vector<Member>;
Member member(std::string key, std::string value);
Member array_member(std::string key, std::vector<std::string> elements);

struct Kind {
    const char* name; // the "kind" value: "computer"
    // About how many bytes of memory the node of object `node` takes once built, so that a file
    // that would take too much is refused before anything is built. Looks only at what is there,
    // of the right type: the reader refuses the rest.
    std::size_t (*bytes)(const nlohmann::json& node);
    // Reads the node object at `node` (its "id" is `id`, taken already; "kind" and "at" are read
    // by the caller) into a node built aside, its ports' ids taken from `ids`.
    World::Placed_node (*read)(const File_reading::Cursor& node, int id, Ids& ids);
    // The members of `node`'s object after "id" and "kind" and before "at" (its "name"), and those
    // after "at"; false when `node` is not of this kind.
    bool (*write)(Node& node, int& node_id, Members& before_at, Members& after_at);
};
std::span<const Kind> kinds();
const Kind* find_kind(std::string_view name); // nullptr for an unknown kind
} // namespace Node_kinds
