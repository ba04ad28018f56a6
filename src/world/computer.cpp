#include "world/computer.h"

#include "gui/imnodes.h"
#include "world/port_view.h"
#include "world/world.h"

#include "imgui.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {
constexpr float received_view_lines = 4.0f;
constexpr ImVec4 error_colour = ImVec4(0.8f, 0.1f, 0.1f, 1.0f);

// Printable ASCII as it is, every other byte as \xNN: at most four characters a byte, and the
// terminating zero.
constexpr std::size_t escaped_size(std::size_t bytes) {
    return bytes * 4 + 1;
}
void escape(std::span<const std::uint8_t> bytes, std::span<char> out) {
    char* p = out.data();
    for (const std::uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7f)
            *p++ = char(b);
        else
            p += std::snprintf(p, 5, "\\x%02X", b);
    }
    *p = '\0';
}

// "from 02:00:00:00:00:02 to ff:ff:ff:ff:ff:ff: Hi", as a received frame is listed.
struct Frame_line {
    explicit Frame_line(const Datalink::Frame_view& f) {
        std::array<char, escaped_size(Datalink::max_payload)> payload;
        escape(f.payload(), payload);
        std::snprintf(text.data(), text.size(), "from %s to %s: %s", Datalink::to_text(f.source()).data(),
                      Datalink::to_text(f.destination()).data(), payload.data());
    }
    std::array<char, 2 * sizeof(Datalink::Address_text) + 12 + escaped_size(Datalink::max_payload)> text;
};

// The width that leaves room for a button labelled `label` on the same line.
float width_beside(const char* label) {
    const ImGuiStyle& style = ImGui::GetStyle();
    return -ImGui::CalcTextSize(label).x - style.FramePadding.x * 2 - style.ItemSpacing.x;
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Port
//-----------------------------------------------------------------------------

Port::Port(int t_id) : id(t_id), link(t_id, this), frames(link.address()) {}

void Port::draw_attribute() {
    Port_view::draw_pin(id, "Output port");
}

bool Port::send_frame(const Datalink::Address& to, std::span<const std::uint8_t> payload) {
    Datalink::Frame_buffer frame;
    const std::size_t length = Datalink::build_frame(to, link.address(), Datalink::type_text, payload, frame);
    return link.send(std::span(frame.data(), length), World::tick_count());
}

void Port::frame_received(Datalink::Interface&, std::span<const std::uint8_t> frame, std::uint64_t) {
    frames.take(frame);
}

//-----------------------------------------------------------------------------
// [SECTION] Port inspection: bytes
//-----------------------------------------------------------------------------

void Port::inspect() {
    Port_view::text_destination(id);
    inspect_bytes();
    inspect_frames();
}

void Port::inspect_bytes() {
    // Return in the field sends as the button does, and leaves the field ready for more.
    ImGui::SetNextItemWidth(width_beside("Send"));
    if (ImGui::InputText("##text", text.data(), text.size(), ImGuiInputTextFlags_EnterReturnsTrue)) {
        send();
        ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::SameLine();
    if (ImGui::Button("Send")) send();
    if (send_refused) ImGui::TextColored(error_colour, "The send queue is full: nothing was sent");
    ImGui::Text("%zu bytes waiting to be sent", link.waiting());

    const Unipolar::Receiver& rx = link.line().receiver;
    std::array<std::uint8_t, Unipolar::Receiver::kept> bytes;
    std::array<char, escaped_size(Unipolar::Receiver::kept)> shown;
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
        !link.line().transmitter.queue(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), length));
    if (!send_refused) text.fill('\0'); // a refused text stays, to be sent when there is room
}

//-----------------------------------------------------------------------------
// [SECTION] Port inspection: frames
//-----------------------------------------------------------------------------

namespace {
// Writes `a` into the field, as the pick list does.
template<std::size_t N> void put(std::array<char, N>& field, const Datalink::Address& a) {
    const Datalink::Address_text text = Datalink::to_text(a);
    std::snprintf(field.data(), field.size(), "%s", text.data());
}
} // namespace

void Port::inspect_frames() {
    Port_view::text_address(link);

    // "To": typed, or picked from broadcast and the addresses this port has heard.
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 12.0f);
    ImGui::InputText("To", to_field.data(), to_field.size());
    ImGui::SameLine();
    if (ImGui::BeginCombo("##pick", nullptr, ImGuiComboFlags_NoPreview)) {
        if (ImGui::Selectable("ff:ff:ff:ff:ff:ff (broadcast)")) put(to_field, Datalink::broadcast);
        for (const Datalink::Address& heard : frames.heard())
            if (ImGui::Selectable(Datalink::to_text(heard).data())) put(to_field, heard);
        ImGui::EndCombo();
    }

    ImGui::SetNextItemWidth(width_beside("Send frame"));
    if (ImGui::InputText("##payload", payload_field.data(), payload_field.size(),
                         ImGuiInputTextFlags_EnterReturnsTrue)) {
        send_typed_frame();
        ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::SameLine();
    if (ImGui::Button("Send frame")) send_typed_frame();
    if (frame_status == Frame_status::not_an_address)
        ImGui::TextColored(error_colour, "\"To\" is no address: write six hex octets, as 02:00:00:00:00:07");
    if (frame_status == Frame_status::refused)
        ImGui::TextColored(error_colour, "The send queue is full: nothing was sent");

    ImGui::Text("Frames: %llu accepted, %llu for another address, %llu bad",
                (unsigned long long)frames.accepted(), (unsigned long long)frames.for_others(),
                (unsigned long long)link.bad_frames());
    ImGui::Text("The last %zu accepted, newest last:", Datalink::Station::kept);
    ImGui::SameLine();
    if (ImGui::SmallButton("Copy##frames")) copy_frames();
    ImGui::BeginChild("##frames", ImVec2(0, ImGui::GetTextLineHeightWithSpacing() * received_view_lines),
                      ImGuiChildFlags_Borders);
    frames.for_each_kept(
        [](const Datalink::Frame_view& f) { ImGui::TextUnformatted(Frame_line(f).text.data()); });
    if (shown_frames != frames.accepted()) {
        ImGui::SetScrollHereY(1.0f);
        shown_frames = frames.accepted();
    }
    ImGui::EndChild();
}

void Port::copy_frames() const {
    std::string lines;
    frames.for_each_kept([&](const Datalink::Frame_view& f) {
        lines += Frame_line(f).text.data();
        lines += '\n';
    });
    ImGui::SetClipboardText(lines.c_str());
}

void Port::send_typed_frame() {
    const std::optional<Datalink::Address> to = Datalink::parse_address(to_field.data());
    if (!to) {
        frame_status = Frame_status::not_an_address;
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload_field.data());
    const bool sent = send_frame(*to, std::span(bytes, std::strlen(payload_field.data())));
    frame_status = sent ? Frame_status::sent : Frame_status::refused;
    if (sent) payload_field.fill('\0'); // a refused payload stays, to be sent when there is room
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
    if (Port_view::draw_title("Node")) add_port();
    Port_view::draw_body();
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

Datalink::Interface* Computer::interface(int port_id) {
    Port* p = port(port_id);
    return p ? &p->interface() : nullptr;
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
