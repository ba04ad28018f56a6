/*
 * Draws the palette buttons; a press builds a cable under a fresh id and hands it to the world as
 * a Node.
 */
#include "cables/cables.h"

#include "cables/TP4.h"
#include "cables/testcable.h"
#include "world/world.h"

#include "imgui.h"

#include <memory>

namespace Cables {

void draw_cable_buttons() {
    if (ImGui::Button("TP4", ImVec2(0, 0))) {
        const int n = World::generate_id();
        // Port registration passes on only a weak_ptr, so this local owner keeps the cable alive
        // until add_node().
        auto cable = std::make_shared<TP4>(n);
        cable->init_ports(); // needs the shared owner above, and must precede add_node
        std::shared_ptr<Cable> as_cable = cable;
        World::add_node(std::shared_ptr<Node>(as_cable));
    }
    if (ImGui::Button("Test cable", ImVec2(0, 0))) {
        const int n = World::generate_id();
        auto cable = std::make_shared<TestCable>(n);
        std::shared_ptr<Cable> as_cable = cable;
        World::add_node(std::shared_ptr<Node>(as_cable));
    }
}

} // namespace Cables
