// cable.h: the cable kinds' common interface.
#pragma once

#include "world/node.h"

#include <cstdint>

class Cable : public Node {
public:
    void inspect() override = 0;
    void draw_node() override = 0;
    void step() override = 0;
    ~Cable() override = default;

    // The last tick in which the cable carried a high level, either way; 0 when it never did.
    virtual std::uint64_t last_high_tick() const { return 0; }
};
