// node.h: everything that stands in the node editor.
#pragma once

class Node {
public:
    virtual void inspect() = 0;   // details, drawn into the window open at the time ("Inspect Node")
    virtual void draw_node() = 0; // one complete node, between the node editor's begin and end
    virtual void step() = 0;      // one tick
    virtual ~Node() = default;
};
