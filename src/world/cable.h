// cable.h: the cable kinds' common interface.
#pragma once

#include "world/node.h"

class Cable : public Node {
public:
    void inspect() override = 0;
    void draw_node() override = 0;
    void step() override = 0;
    ~Cable() override = default;
};
