#include "world/computer.h"

#include "gui/imnodes.h"
#include "world/world.h"

#include "imgui.h"

#include <cstdio>
#include <cstring>
#include <span>

namespace {
// Every computer's body is at least this large, around its placeholder pin.
constexpr ImVec2 body_size = ImVec2(80, 45);
constexpr float received_view_lines = 4.0f;
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Port
//-----------------------------------------------------------------------------

Port::Port(int t_id) : id(t_id) {}

void Port::draw_attribute() {
    ImNodes::BeginOutputAttribute(id, ImNodesPinShape_CircleFilled);
    ImGui::Text("Output port");
    ImNodes::EndOutputAttribute();
}

//-----------------------------------------------------------------------------
// [SECTION] Port inspection
//-----------------------------------------------------------------------------

namespace {
void text_destination(int port_id) {
    const World::Destination to = World::destination_of(port_id);
    using Kind = World::Destination::Kind;
    switch (to.kind) {
    case Kind::tp4:
        ImGui::Text("Port %d: TP4 %d, pin %d", port_id, to.node_id, to.pin);
        break;
    case Kind::test_cable:
        ImGui::Text("Port %d: a test cable: carries no signal", port_id);
        break;
    case Kind::other:
        ImGui::Text("Port %d: a pin that carries no signal", port_id);
        break;
    case Kind::none:
        ImGui::Text("Port %d: not linked", port_id);
        break;
    }
}

// Printable ASCII as it is, every other byte as \xNN: at most four characters a byte.
using Escaped = std::array<char, Unipolar::Receiver::kept * 4 + 1>;
void escape(std::span<const std::uint8_t> bytes, Escaped& out) {
    char* p = out.data();
    for (const std::uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7f)
            *p++ = char(b);
        else
            p += std::snprintf(p, 5, "\\x%02X", b);
    }
    *p = '\0';
}
} // namespace

void Port::inspect() {
    text_destination(id);

    // Return in the field sends as the button does, and leaves the field ready for more.
    ImGui::SetNextItemWidth(-ImGui::CalcTextSize("Send").x - ImGui::GetStyle().FramePadding.x * 2 -
                            ImGui::GetStyle().ItemSpacing.x);
    if (ImGui::InputText("##text", text.data(), text.size(), ImGuiInputTextFlags_EnterReturnsTrue)) {
        send();
        ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::SameLine();
    if (ImGui::Button("Send")) send();
    if (send_refused)
        ImGui::TextColored(ImVec4(0.8f, 0.1f, 0.1f, 1.0f), "The send queue is full: nothing was sent");
    ImGui::Text("%zu bytes waiting to be sent", line.transmitter.waiting());

    const Unipolar::Receiver& rx = line.receiver;
    std::array<std::uint8_t, Unipolar::Receiver::kept> bytes;
    Escaped shown;
    escape(std::span(bytes.data(), rx.last_bytes(bytes)), shown);
    ImGui::Text("Received %llu bytes, %llu framing errors", (unsigned long long)rx.bytes_received(),
                (unsigned long long)rx.framing_errors());
    ImGui::SameLine();
    if (ImGui::SmallButton("Copy")) ImGui::SetClipboardText(shown.data());
    ImGui::BeginChild("##received", ImVec2(0, ImGui::GetTextLineHeightWithSpacing() * received_view_lines),
                      ImGuiChildFlags_Borders);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(shown.data());
    ImGui::PopTextWrapPos();
    if (shown_received != rx.bytes_received()) {
        ImGui::SetScrollHereY(1.0f);
        shown_received = rx.bytes_received();
    }
    ImGui::EndChild();
}

void Port::send() {
    const std::size_t length = std::strlen(text.data());
    if (length == 0) return;
    send_refused =
        !line.transmitter.queue(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), length));
    if (!send_refused) text.fill('\0'); // a refused text stays, to be sent when there is room
}

//-----------------------------------------------------------------------------
// [SECTION] Computer
//-----------------------------------------------------------------------------

Computer::Computer(int t_id) : id(t_id) {}

void Computer::inspect() {
    ImGui::Text("Inspecting a computer");
    for (const auto& port : ports) {
        ImGui::Separator();
        ImGui::PushID(port->port_id()); // every port has the same widgets
        port->inspect();
        ImGui::PopID();
    }
}

void Computer::draw_node() {
    ImNodes::BeginNode(id);
    ImNodes::BeginNodeTitleBar();
    ImGui::Text("Node");
    if (ImGui::Button("Add port", ImVec2(0, 0))) add_port();
    ImNodes::EndNodeTitleBar();

    ImNodes::BeginInputAttribute(0, ImNodesPinShape_CircleFilled);
    ImGui::Dummy(body_size);
    ImNodes::EndInputAttribute();

    // After the button, so that a port added by this frame's press is drawn in this frame.
    for (const auto& port : ports) port->draw_attribute();
    ImNodes::EndNode();
}

void Computer::step() {}

void Computer::set_inspect_node() {}

Port* Computer::port(int port_id) {
    for (const auto& port : ports)
        if (port->port_id() == port_id) return port.get();
    return nullptr;
}

std::vector<int> Computer::port_ids() const {
    std::vector<int> ids;
    ids.reserve(ports.size());
    for (const auto& port : ports) ids.push_back(port->port_id());
    return ids;
}

void Computer::add_port() {
    const int m = World::add_port(std::weak_ptr<Computer>(shared_from_this()));
    ports.push_back(std::make_unique<Port>(m));
}
