// Network files: what a file holds comes back as it was, byte for byte, and a bad file is refused
// whole with a message that says where, the world left as it was.
#include "file/network_file.h"

#include "cables/TP4.h"
#include "cables/testcable.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/world.h"
#include "world/world_internal.h"

#include <gtest/gtest.h>

namespace {
// Every kind and every key of a node.
const char* const every_key = R"({
  "netsandbox": 1,
  "title": "Every key",
  "description": "A network that uses every key of the file once at least.",
  "nodes": [
    {"id": 1, "kind": "computer", "name": "A", "at": [40, 60],
     "ports": [{"id": 2, "ipv4": "10.0.1.2/24", "capture": "a.pcapng"}], "gateway": "10.0.1.1"},
    {"id": 3, "kind": "tp4", "at": [240, 60], "ports": [4, 5]},
    {"id": 6, "kind": "switch", "name": "Switch", "at": [440, 60], "ports": [{"id": 7}, {"id": 8}]},
    {"id": 9, "kind": "router", "name": "R", "at": [640, -60],
     "ports": [{"id": 10, "ipv4": "10.0.1.1/24"},
               {"id": 11, "ipv4": "10.0.2.1/24", "capture": "r.pcapng"}],
     "routes": [{"destination": "10.0.3.0/24", "next_hop": "10.0.2.2"}]},
    {"id": 12, "kind": "test cable", "at": [40, 260], "ports": [13]}
  ],
  "links": [[2, 4], [7, 5]]
}
)";
} // namespace

TEST(NetworkFile, EveryKeyComesBackByteForByte) {
    ASSERT_TRUE(Network_file::open_text(every_key, "every.netsandbox"))
        << Network_file::open_text(every_key, "x").error;
    EXPECT_EQ(Network_file::to_text(), every_key);
}
