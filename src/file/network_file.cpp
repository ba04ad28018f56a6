// network_file.cpp: networks kept in files, read and written whole.
//
// Index of this file:
// [SECTION] State
// [SECTION] Reading a network
// [SECTION] Writing a network
// [SECTION] Files on disk
// [SECTION] Open, save and New

#include "file/network_file.h"

#include "file/file_reading.h"
#include "file/json_text.h"
#include "file/node_kinds.h"
#include "world/world.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
using File_reading::Cursor;
using Node_kinds::Ids;
using Node_kinds::Use;

//-----------------------------------------------------------------------------
// [SECTION] State
//-----------------------------------------------------------------------------

// What the open network's file said of itself, written back by save.
std::string current_title, current_description;

//-----------------------------------------------------------------------------
// [SECTION] Reading a network
//-----------------------------------------------------------------------------

constexpr std::size_t max_title_bytes = 200;
constexpr int max_place = 1'000'000;                          // grid units either way of the origin
constexpr std::size_t max_world_bytes = std::size_t(1) << 30; // what the nodes of one file may take

struct Network {
    World::Replacement world;
    std::string title, description;
};

// A first look at "nodes": refuses a network that would take more memory than a file may ask
// for, before any of it is built. What is malformed is left to the full reading. Returns about
// how many ids the network has.
std::size_t check_size(const Cursor& nodes) {
    std::size_t bytes = 0, ids = 0;
    for (const auto& node : nodes.value()) {
        if (!node.is_object()) continue;
        const auto kind = node.find("kind");
        const Node_kinds::Kind* k = kind != node.end() && kind->is_string()
                                        ? Node_kinds::find_kind(kind->get_ref<const std::string&>())
                                        : nullptr;
        const auto ports = node.find("ports");
        const std::size_t port_count = ports != node.end() && ports->is_array() ? ports->size() : 0;
        if (k) bytes += k->bytes(node);
        ids += 1 + port_count;
    }
    if (bytes > max_world_bytes)
        nodes.refuse("the network would take some " + std::to_string(bytes >> 20) +
                     " MiB of memory, more than the " + std::to_string(max_world_bytes >> 20) +
                     " MiB a file may ask for");
    return ids;
}

World::Placed_node read_node(const Cursor& at_index, Ids& ids) {
    const Cursor id = at_index.at("id");
    const int n = ids.take(id, Use::node);
    const Cursor node = at_index.about("node " + std::to_string(n));
    const Cursor kind = node.at("kind");
    const std::string& name = kind.text("\"kind\"");
    const Node_kinds::Kind* k = Node_kinds::find_kind(name);
    if (!k) kind.refuse("unknown kind " + Json_text::quoted(name));

    const Cursor at = node.at("at");
    if (at.size() != 2) at.refuse("\"at\" must be two whole numbers, [x, y]");
    const auto x = at.element(0).integer(-max_place, max_place, "\"at\"");
    const auto y = at.element(1).integer(-max_place, max_place, "\"at\"");

    World::Placed_node placed = k->read(node, n, ids);
    placed.x = float(x);
    placed.y = float(y);
    return placed;
}

void read_links(const Cursor& links, const Ids& ids, Network& out) {
    std::map<int, int> from, into; // each pin's one link
    for (std::size_t i = 0; i < links.size(); ++i) {
        const Cursor link = links.element(i);
        if (link.size() != 2) link.refuse("a link must be two pin ids, [output pin, input pin]");
        const int output = int(link.element(0).integer(0, Node_kinds::max_id, "a pin id"));
        const int input = int(link.element(1).integer(0, Node_kinds::max_id, "a pin id"));
        const Cursor about =
            link.about("link [" + std::to_string(output) + ", " + std::to_string(input) + "]");
        for (const auto& [pin, wanted] :
             {std::pair{output, Use::output_pin}, std::pair{input, Use::input_pin}}) {
            const Use* use = ids.find(pin);
            if (!use) about.refuse("no pin has id " + std::to_string(pin));
            if (*use == Use::node) about.refuse(std::to_string(pin) + " is a node, not a pin");
            if (*use != wanted)
                about.refuse(std::to_string(pin) +
                             (*use == Use::input_pin
                                  ? " is an input pin (a cable's port)"
                                  : " is an output pin (a port of a computer, switch or router)") +
                             ": a link goes from an output pin to an input pin");
        }
        if (!from.emplace(output, input).second)
            about.refuse("output pin " + std::to_string(output) + " has a link already, to " +
                         std::to_string(from[output]));
        if (!into.emplace(input, output).second)
            about.refuse("input pin " + std::to_string(input) + " has a link already, from " +
                         std::to_string(into[input]));
        out.world.links.emplace_back(output, input);
    }
}

Network read_network(const nlohmann::json& tree) {
    const Cursor top(tree);
    if (!tree.is_object()) top.refuse("not a network file: it holds no JSON object");
    // The version first: a newer file's other keys may be unknown here.
    const auto version = top.find("netsandbox");
    if (!version) top.refuse("not a network file: no \"netsandbox\" key");
    const auto v =
        version->integer(1, std::numeric_limits<int>::max(), "\"netsandbox\", the format's version,");
    if (v > Network_file::version)
        version->refuse("format version " + std::to_string(v) + " is newer than this program's (" +
                        std::to_string(Network_file::version) + "): a later netsandbox opens it");
    top.only_keys({"netsandbox", "title", "description", "nodes", "links"});

    Network out;
    if (const auto title = top.find("title")) out.title = title->line(max_title_bytes, "\"title\"");
    if (const auto d = top.find("description")) out.description = d->line(max_title_bytes, "\"description\"");

    const Cursor nodes = top.at("nodes");
    nodes.size(); // an array
    Ids ids(check_size(nodes));
    out.world.nodes.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        out.world.nodes.push_back(read_node(nodes.element(i), ids));
    read_links(top.at("links"), ids, out);
    out.world.last_id = ids.largest();
    return out;
}

//-----------------------------------------------------------------------------
// [SECTION] Writing a network
//-----------------------------------------------------------------------------
// Each node on a line of its own, wrapped between members (and, for a long array, between its
// elements) to stay within the width: a network diffs well, line by line.

constexpr std::size_t width = 100;

// Appends `pieces` to `out`, whose last line began at `line_start`: joined by ", ", a piece that
// would reach beyond the width going to a new line indented by `indent`. The last piece is
// followed by `tail`, which must fit too.
void flow(std::string& out, std::size_t& line_start, const std::vector<std::string>& pieces,
          std::size_t indent, const std::string& tail) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        const std::size_t after = i + 1 < pieces.size() ? 1 : tail.size(); // "," or the tail
        if (i > 0) {
            out += ',';
            if (out.size() - line_start + 1 + piece.size() + after > width) {
                out += '\n';
                line_start = out.size();
                out.append(indent, ' ');
            } else {
                out += ' ';
            }
        }
        out += piece;
    }
    out += tail;
}

std::string array_text(const std::vector<std::string>& elements) {
    std::string out = "[";
    for (std::size_t i = 0; i < elements.size(); ++i) out += (i ? ", " : "") + elements[i];
    return out + "]";
}

// A node's object on its lines, `indent` spaces in, followed by `tail`.
void write_object(std::string& out, const Node_kinds::Members& members, std::size_t indent,
                  const std::string& tail) {
    std::size_t line_start = out.size();
    out.append(indent, ' ');
    out += '{';
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Node_kinds::Member& m = members[i];
        const std::string head = "\"" + m.key + "\": ";
        const std::string whole = head + (m.array ? array_text(m.elements) : m.value);
        const std::string after = i + 1 < members.size() ? "," : "}" + tail;
        // The first member ("id") opens the line; the others follow it while they fit.
        if (i == 0 || out.size() - line_start + 1 + whole.size() + after.size() <= width) {
            out += (i ? " " : "") + whole + after;
            continue;
        }
        out += '\n';
        line_start = out.size();
        out.append(indent + 1, ' ');
        // On a line of its own, unless an array is too long even there.
        if (out.size() - line_start + whole.size() + after.size() <= width || !m.array) {
            out += whole + after;
            continue;
        }
        // Too long for a line of its own: its elements wrap, under the first.
        out += head + '[';
        flow(out, line_start, m.elements, out.size() - line_start, "]" + after);
    }
}

std::string integer_text(float v) {
    if (!std::isfinite(v)) v = 0.0f;
    const long long n = std::llround(std::clamp(v, float(-max_place), float(max_place)));
    return std::to_string(n);
}

std::string network_text() {
    struct Written {
        int node_id;
        Node_kinds::Members members;
    };
    std::vector<Written> nodes;
    World::for_each_node([&](int, Node& node) {
        for (const Node_kinds::Kind& kind : Node_kinds::kinds()) {
            int node_id = 0;
            Node_kinds::Members before_at, after_at;
            if (!kind.write(node, node_id, before_at, after_at)) continue;
            const World::Place at = World::node_place(node_id);
            Node_kinds::Members m{Node_kinds::member("id", std::to_string(node_id)),
                                  Node_kinds::member("kind", Json_text::quoted(kind.name))};
            m.insert(m.end(), before_at.begin(), before_at.end());
            m.push_back(Node_kinds::array_member("at", {integer_text(at.x), integer_text(at.y)}));
            m.insert(m.end(), after_at.begin(), after_at.end());
            nodes.push_back({node_id, std::move(m)});
            return;
        }
        assert(false && "A kind of node that network files do not hold");
    });
    // By node id, which is the order the world keys them in once opened: a cable placed from the
    // palette is keyed apart from its id.
    std::sort(nodes.begin(), nodes.end(),
              [](const Written& a, const Written& b) { return a.node_id < b.node_id; });

    std::string out = "{\n  \"netsandbox\": " + std::to_string(Network_file::version) + ",\n";
    if (!current_title.empty()) out += "  \"title\": " + Json_text::quoted(current_title) + ",\n";
    if (!current_description.empty())
        out += "  \"description\": " + Json_text::quoted(current_description) + ",\n";
    if (nodes.empty()) {
        out += "  \"nodes\": [],\n";
    } else {
        out += "  \"nodes\": [\n";
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            write_object(out, nodes[i].members, 4, i + 1 < nodes.size() ? "," : "");
            out += '\n';
        }
        out += "  ],\n";
    }
    std::vector<std::string> links;
    World::for_each_link([&](int output_pin, int input_pin) {
        links.push_back("[" + std::to_string(output_pin) + ", " + std::to_string(input_pin) + "]");
    });
    out += "  \"links\": [";
    std::size_t line_start = out.rfind('\n') + 1;
    flow(out, line_start, links, out.size() - line_start, "]");
    out += "\n}\n";
    return out;
}

//-----------------------------------------------------------------------------
// [SECTION] Files on disk
//-----------------------------------------------------------------------------

std::string error_text(int error) {
    return std::strerror(error);
}

// The whole file, or why not. A file that is no regular one (a folder, a pipe that would keep
// the reader waiting) is refused unread, and so is one longer than max_bytes.
bool read_file(const std::filesystem::path& path, std::string& text, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = "cannot open: " + error_text(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) why = "cannot open: " + error_text(errno);
    if (ok && !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "is a folder, not a network file" : "is not a regular file";
        ok = false;
    }
    if (ok && std::size_t(st.st_size) > Network_file::max_bytes) {
        why = "is larger than 16 MiB (" + std::to_string(st.st_size) +
              " bytes): not a network this program opens";
        ok = false;
    }
    if (ok) {
        text.clear();
        char buffer[65536];
        while (true) { // at most one byte past the bound, in case the file grew since
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = "cannot read: " + error_text(errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            text.append(buffer, std::size_t(n));
            if (text.size() > Network_file::max_bytes) {
                why = "is larger than 16 MiB: not a network this program opens";
                ok = false;
                break;
            }
        }
    }
    ::close(fd);
    return ok;
}

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(std::size_t(n));
    }
    return true;
}

// Into a temporary file beside `path`, flushed to the disk, then renamed over it, the folder
// flushed too: after a crash or on a full disk, `path` holds the old file or the new one whole.
bool write_file(const std::filesystem::path& path, std::string_view text, std::string& why) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        why = "cannot save: " + error_text(errno);
        return false;
    }
    // The file keeps the mode of the one it replaces; a new one gets what the umask leaves.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        why = "cannot save: " + error_text(error == 0 ? EIO : error);
        return false;
    }
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Open, save and New
//-----------------------------------------------------------------------------

Network_file::Outcome Network_file::open(const std::filesystem::path& path) {
    std::string text, why;
    if (!read_file(path, text, why)) return {path.string() + ": " + why};
    return open_text(text, path.string());
}

Network_file::Outcome Network_file::open_text(std::string_view text, std::string_view name) {
    const std::string where(name);
    if (text.size() > max_bytes) return {where + ": is larger than 16 MiB: not a network this program opens"};
    nlohmann::json tree;
    Json_text::Failure failure;
    if (!Json_text::parse(text, tree, failure))
        return {where + ":" + std::to_string(failure.line) + ": " + failure.message};
    Network network;
    try {
        network = read_network(tree);
    } catch (const File_reading::Refusal& r) {
        // Refusals are rare: only then is the text walked again for the line of the value.
        return {where + ":" + std::to_string(Json_text::line_of(text, r.path)) + ": " + r.message};
    }
    current_title = std::move(network.title);
    current_description = std::move(network.description);
    World::replace(std::move(network.world));
    return {};
}

Network_file::Outcome Network_file::save(const std::filesystem::path& path) {
    std::string why;
    if (!write_file(path, to_text(), why)) return {path.string() + ": " + why};
    return {};
}

std::string Network_file::to_text() {
    return network_text();
}

void Network_file::new_world() {
    current_title.clear();
    current_description.clear();
    World::replace({});
}

const std::string& Network_file::title() {
    return current_title;
}

const std::string& Network_file::description() {
    return current_description;
}
