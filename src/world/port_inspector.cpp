// port_inspector.cpp: a port's sections in "Inspect Node".
//
// Index of this file:
// [SECTION] Text of bytes and frames
// [SECTION] Lines that read whole
// [SECTION] Where a port leads
// [SECTION] Bytes on the line
// [SECTION] Frames
// [SECTION] Capture
// [SECTION] The network layer

#include "world/port_inspector.h"

#include "OSI/datalink/interface.h"
#include "OSI/datalink/station.h"
#include "OSI/network/host.h"
#include "world/inspector_region.h"
#include "world/node_name.h"
#include "world/node_text.h"
#include "world/pace_text.h"
#include "world/port_owner.h"
#include "world/world.h"

#include "imgui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

//-----------------------------------------------------------------------------
// [SECTION] Text of bytes and frames
//-----------------------------------------------------------------------------

namespace {
// Heights in lines of text, not pixels, so that the views grow with the font.
constexpr float received_view_lines = 4.0f;
constexpr float capture_status_lines = 2.0f;
constexpr int arp_rows = 4; // shown at once; more scroll
constexpr ImVec4 error_colour = ImVec4(0.8f, 0.1f, 0.1f, 1.0f);
constexpr ImVec4 notice_colour = ImVec4(0.7f, 0.4f, 0.0f, 1.0f);

using Port_inspector::escape;
using Port_inspector::escaped_size;

// "from 02:00:00:00:00:02 to ff:ff:ff:ff:ff:ff: Hi", as a received frame is listed.
struct Frame_line {
    // The payload is escaped into a buffer of its own first, so control bytes and zeros in a frame
    // can neither break the line nor end it early.
    explicit Frame_line(const Datalink::Frame_view& f) {
        std::array<char, escaped_size(Datalink::max_payload)> payload;
        escape(f.payload(), payload);
        std::snprintf(text.data(), text.size(), "from %s to %s: %s", Datalink::to_text(f.source()).data(),
                      Datalink::to_text(f.destination()).data(), payload.data());
    }
    // The 12 covers the 11 characters of "from ", " to " and ": ". Each address counts with its
    // terminating zero, which leaves a little to spare.
    std::array<char, 2 * sizeof(Datalink::Address_text) + 12 + escaped_size(Datalink::max_payload)> text;
};

// Writes `a` into the field, as the pick list does.
template<std::size_t N> void put(std::array<char, N>& field, const Datalink::Address& a) {
    const Datalink::Address_text text = Datalink::to_text(a);
    std::snprintf(field.data(), field.size(), "%s", text.data());
}

// A port as the pick list offers it: "A, port 6: 02:00:00:00:00:06".
struct Pick_line {
    // Uses the owner's port name, so the entry reads "computer 5, port 6: …" until the node is
    // renamed.
    Pick_line(const Port_owner& owner, const Datalink::Interface& port) {
        std::snprintf(text.data(), text.size(), "%s: %s", owner.node_name().port(port.port_id()).data(),
                      Datalink::to_text(port.address()).data());
    }
    std::array<char, sizeof(Name_text) + 2 + sizeof(Datalink::Address_text)> text;
};

// Whether `a` is the address of a port the pick list offers by its name.
bool names_a_port(const Datalink::Address& a) {
    const int id =
        int(std::uint32_t(a[2]) << 24 | std::uint32_t(a[3]) << 16 | std::uint32_t(a[4]) << 8 | a[5]);
    // Turning the id back into an address checks the first two octets too, which the id does not
    // hold. The name lookup then rules out ids that no port has.
    return Datalink::port_address(id) == a && World::port_name(id)[0] != '\0';
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Lines that read whole
//-----------------------------------------------------------------------------
// At any width of the inspector: long lines wrap, and a field's label stays beside it.

namespace Port_inspector {

// The text goes in as an argument and not as the format, so a percent sign in a name or a typed
// address is printed as it stands.
void error_line(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, error_colour);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// Gives a refusal from the network layer the same ending as a refused node name has.
Refusal_line nothing_changed(const Network::Message& why) {
    Refusal_line line;
    std::snprintf(line.data(), line.size(), "%s: nothing changed", why.data());
    return line;
}

// With `true`, CalcTextSize stops at "##", as ImGui does when it draws a label. "Copy##frames" is
// measured as "Copy".
float label_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().ItemInnerSpacing.x;
}

// Includes the gap to the item before the button, so that callers can subtract this one figure
// from the room in a row. text_and_button takes the gap off again where it needs the bare button.
float button_width(const char* label) {
    const ImGuiStyle& style = ImGui::GetStyle();
    return ImGui::CalcTextSize(label, nullptr, true).x + style.FramePadding.x * 2 + style.ItemSpacing.x;
}

// Applies to the next item only, so it must come right before the field. The field gets `em` font
// sizes, or less when its label and the button would otherwise be pushed out of the window.
void field_width(float em, const char* label, const char* button) {
    ImGui::SetNextItemWidth(
        std::min(ImGui::GetFontSize() * em,
                 ImGui::GetContentRegionAvail().x - label_width(label) - button_width(button)));
}

// A combo without preview is only its arrow, a square as wide as a frame is high; the spacing
// before it is counted in.
float picker_width() {
    return ImGui::GetStyle().ItemSpacing.x + ImGui::GetFrameHeight();
}

void pick_ipv4_address(const char* id, std::span<char> field) {
    // False while the list is closed. EndCombo belongs only to a BeginCombo that returned true,
    // hence the early return.
    if (!ImGui::BeginCombo(id, nullptr, ImGuiComboFlags_NoPreview)) return;
    // Tells an empty list from a filled one, since ports without an address are passed over and
    // for_each_port itself does not report it.
    bool any = false;
    World::for_each_port([&](const Port_owner& owner, const Datalink::Interface& port) {
        const std::optional<Network::Port_address> a = ipv4_address(owner, port);
        if (!a) return;
        any = true;
        const Network::Address_text address = Network::to_text(a->address);
        std::array<char, sizeof(Name_text) + 2 + sizeof(Network::Address_text)> line;
        std::snprintf(line.data(), line.size(), "%s: %s", owner.node_name().port(port.port_id()).data(),
                      address.data());
        // ImGui tells items apart by label and id stack. Two nodes may bear the same name, so the
        // port's id is pushed to keep their entries distinct.
        ImGui::PushID(port.port_id());
        // Only the address is put into the field, not the port's name before it; an address longer
        // than the field would be cut.
        if (ImGui::Selectable(line.data())) std::snprintf(field.data(), field.size(), "%s", address.data());
        ImGui::PopID();
    });
    if (!any) ImGui::TextDisabled("No port has an IPv4 address yet");
    ImGui::EndCombo();
}

// `out` must have room for four characters per byte and the zero, which escaped_size provides:
// nothing here compares against out.size(). An empty input writes just the zero.
void escape(std::span<const std::uint8_t> bytes, std::span<char> out) {
    char* p = out.data();
    for (const std::uint8_t b : bytes) {
        // Printable ASCII is copied and the rest becomes four characters: the bytes 41 0A read
        // "A\x0A". snprintf's limit of 5 includes its zero, which the next byte or the final zero
        // overwrites.
        if (b >= 0x20 && b < 0x7f)
            *p++ = char(b);
        else
            p += std::snprintf(p, 5, "\\x%02X", b);
    }
    *p = '\0';
}

// Draws both and returns whether the button was pressed in this frame. When the two do not fit
// side by side, the text wraps and the button goes on the line below, whatever `place` says.
bool text_and_button(const char* text, const char* button, Button_place place) {
    const float needed = ImGui::CalcTextSize(text).x + button_width(button);
    const float room = ImGui::GetContentRegionAvail().x;
    if (needed <= room) {
        // Taken before the text is drawn, because drawing moves the cursor to the next line.
        const float right = ImGui::GetCursorScreenPos().x + room;
        ImGui::TextUnformatted(text);
        // SameLine is given the exact gap below, so the spacing inside button_width must not be
        // counted a second time.
        const float width = button_width(button) - ImGui::GetStyle().ItemSpacing.x;
        // The gap runs from the end of the text to the button's left side. With the right edge at
        // 300, a button 40 wide and text ending at 120, it is 140.
        if (place == Button_place::right_edge)
            ImGui::SameLine(0.0f, right - width - ImGui::GetItemRectMax().x);
        else
            ImGui::SameLine();
    } else {
        ImGui::TextWrapped("%s", text);
    }
    return ImGui::SmallButton(button);
}

//-----------------------------------------------------------------------------
// [SECTION] Where a port leads
//-----------------------------------------------------------------------------

Line_text where_it_leads(int port_id) {
    Line_text out;
    const World::Destination to = World::destination_of(port_id);
    using Kind = World::Destination::Kind;
    switch (to.kind) {
    case Kind::tp4:
        // The far port is named only when the cable's other end reaches one; otherwise the line
        // stops at the pin.
        if (const Name_text far = World::port_name(to.far_port); far[0] != '\0')
            std::snprintf(out.data(), out.size(), "TP4 %d, pin %d, to %s", to.node_id, to.pin, far.data());
        else
            std::snprintf(out.data(), out.size(), "TP4 %d, pin %d", to.node_id, to.pin);
        break;
    case Kind::test_cable:
        std::snprintf(out.data(), out.size(), "a test cable: carries no signal");
        break;
    case Kind::other:
        std::snprintf(out.data(), out.size(), "a pin that carries no signal");
        break;
    case Kind::none:
        std::snprintf(out.data(), out.size(), "not linked");
        break;
    }
    return out;
}

// The note on a replaced link goes right below the line it explains, and is left out when there is
// none for this port.
void destination(int port_id) {
    ImGui::TextWrapped("%s", Node_text::port_line(port_id).c_str());
    replaced_line(port_id);
}

namespace {
// "A, port 2": an output pin by its owner's name; "TP4 9, pin 1": a cable's input pin.
Name_text output_pin_name(int pin_id) {
    // An empty name means that the pin is no port of a node, so its bare id stands in.
    Name_text name = World::port_name(pin_id);
    if (name[0] == '\0') std::snprintf(name.data(), name.size(), "pin %d", pin_id);
    return name;
}

Line_text input_pin_name(int pin_id) {
    Line_text name;
    // Asks for the pin itself by its id, where where_it_leads starts from an output and follows
    // the link. The two cable kinds are told by node id, other pins by their own id.
    const World::Destination pin = World::input_pin(pin_id);
    if (pin.kind == World::Destination::Kind::tp4)
        std::snprintf(name.data(), name.size(), "TP4 %d, pin %d", pin.node_id, pin.pin);
    else if (pin.kind == World::Destination::Kind::test_cable)
        std::snprintf(name.data(), name.size(), "test cable %d", pin.node_id);
    else
        std::snprintf(name.data(), name.size(), "pin %d", pin_id);
    return name;
}
} // namespace

Notice_text replaced_text(const World::Replaced_link& r) {
    Notice_text text;
    const Name_text from = output_pin_name(r.output_pin);
    const Line_text into = input_pin_name(r.input_pin);
    // A link can be displaced at either end. If the new link goes into the same input pin, its
    // source is what differs and is named; otherwise the old output was linked to another input,
    // and that one is named.
    if (r.new_input == r.input_pin)
        std::snprintf(text.data(), text.size(), "The link from %s into %s was replaced by one from %s",
                      from.data(), into.data(), output_pin_name(r.new_output).data());
    else
        std::snprintf(text.data(), text.size(), "The link from %s into %s was replaced by one into %s",
                      from.data(), into.data(), input_pin_name(r.new_input).data());
    return text;
}

void replaced_line(int pin_id) {
    // Works for input and output pins alike as far as this code is concerned: the id is handed on,
    // and without a replaced link nothing is drawn.
    const std::optional<World::Replaced_link> r = World::replaced_link(pin_id);
    if (!r) return;
    ImGui::PushStyleColor(ImGuiCol_Text, notice_colour);
    ImGui::TextWrapped("%s", replaced_text(*r).data());
    ImGui::PopStyleColor();
}

void address(const Datalink::Interface& port) {
    ImGui::Text("Address %s", Datalink::to_text(port.address()).data());
}

//-----------------------------------------------------------------------------
// [SECTION] Bytes on the line
//-----------------------------------------------------------------------------

void Bytes_section::draw(Datalink::Interface& port) {
    // While the section is folded nothing below runs, so shown_received keeps its old value and
    // the view scrolls to the end on reopening if bytes arrived meanwhile.
    if (!ImGui::CollapsingHeader("Bytes on the line", ImGuiTreeNodeFlags_DefaultOpen)) return;
    // Return in the field sends as the button does, and leaves the field ready for more.
    ImGui::SetNextItemWidth(-button_width("Send"));
    // With this flag InputText returns true on Return and not at each edit, so half a text is
    // never sent.
    if (ImGui::InputText("##text", text.data(), text.size(), ImGuiInputTextFlags_EnterReturnsTrue)) {
        send(port);
        // -1 means the item drawn last, which is still the field because send draws nothing. An
        // item added between the two would take the focus instead.
        ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::SameLine();
    if (ImGui::Button("Send")) send(port);
    // Stays up until the next send of a text that is not empty, as only that sets the flag anew.
    if (send_refused) error_line("The send queue is full: nothing was sent");
    Inspector_region::begin_steady("##bytes counts");
    ImGui::TextWrapped("%zu bytes waiting to be sent", port.waiting());

    const Unipolar::Receiver& rx = port.line().receiver;
    std::array<std::uint8_t, Unipolar::Receiver::kept> bytes;
    std::array<char, escaped_size(Unipolar::Receiver::kept)> shown;
    // last_bytes fills the buffer and returns how many bytes it put there; the span is cut to that
    // number so that the unset rest is not shown.
    escape(std::span(bytes.data(), rx.last_bytes(bytes)), shown);
    std::array<char, 80> counts;
    std::snprintf(counts.data(), counts.size(), "Received %llu bytes, %llu framing errors",
                  (unsigned long long)rx.bytes_received(), (unsigned long long)rx.framing_errors());
    // What is copied is the escaped text seen in the view, not the raw bytes.
    if (text_and_button(counts.data(), "Copy", Button_place::right_edge))
        ImGui::SetClipboardText(shown.data());
    Inspector_region::end_steady();
    ImGui::BeginChild("##received", ImVec2(0, ImGui::GetTextLineHeightWithSpacing() * received_view_lines),
                      ImGuiChildFlags_Borders);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(shown.data());
    ImGui::PopTextWrapPos();
    // Scrolls to the end only when the count has changed, so the user can read further up while
    // the line is quiet. It has to happen before EndChild, since the scroll applies to the current
    // window.
    if (shown_received != rx.bytes_received()) {
        ImGui::SetScrollHereY(1.0f);
        shown_received = rx.bytes_received();
    }
    ImGui::EndChild();
}

void Bytes_section::send(Datalink::Interface& port) {
    const std::size_t length = std::strlen(text.data());
    // Nothing typed is nothing to send. The return comes before send_refused is set, so an earlier
    // refusal stays on show.
    if (length == 0) return;
    // The length comes from strlen, so the terminating zero does not go out on the line.
    send_refused =
        !port.line().transmitter.queue(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), length));
    if (!send_refused) text.fill('\0'); // a refused text stays, to be sent when there is room
}

//-----------------------------------------------------------------------------
// [SECTION] Frames
//-----------------------------------------------------------------------------

void Frames_section::draw(Datalink::Interface& port, const Datalink::Station& station) {
    address(port);

    // "To": typed, or picked from the list beside it.
    ImGui::SetNextItemWidth(std::min(ImGui::GetFontSize() * to_field_width_em,
                                     ImGui::GetContentRegionAvail().x - label_width("To") - picker_width()));
    // The text is not checked while it is typed; send parses it when the frame is to go out.
    ImGui::InputText("To", to_field.data(), to_field.size());
    ImGui::SameLine();
    if (ImGui::BeginCombo("##pick", nullptr, ImGuiComboFlags_NoPreview)) {
        pick(port, station);
        ImGui::EndCombo();
    }

    // A negative width leaves that much room at the right, here for the label and the button, and
    // gives the field the rest.
    ImGui::SetNextItemWidth(-label_width("Payload") - button_width("Send frame"));
    if (ImGui::InputText("Payload", payload_field.data(), payload_field.size(),
                         ImGuiInputTextFlags_EnterReturnsTrue)) {
        send(port);
        ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::SameLine();
    if (ImGui::Button("Send frame")) send(port);
    // Both messages tell of the last attempt and stay until the next one, even if the field has
    // been corrected since.
    if (status == Status::not_an_address)
        error_line("\"To\" is no address: write six hex octets, as 02:00:00:00:00:07");
    if (status == Status::refused) error_line("The send queue is full: nothing was sent");

    Inspector_region::begin_steady("##frame counts");
    ImGui::TextWrapped("Frames: %llu accepted, %llu for another address, %llu bad",
                       (unsigned long long)station.accepted(), (unsigned long long)station.for_others(),
                       (unsigned long long)port.bad_frames());
    std::array<char, 48> kept;
    std::snprintf(kept.data(), kept.size(), "The last %zu accepted, newest last:", Datalink::Station::kept);
    // The part after "##" is not drawn but counts for the id, which keeps this button apart from
    // another one labelled "Copy".
    if (text_and_button(kept.data(), "Copy##frames")) copy_frames(station);
    Inspector_region::end_steady();
    ImGui::BeginChild("##frames", ImVec2(0, ImGui::GetTextLineHeightWithSpacing() * received_view_lines),
                      ImGuiChildFlags_Borders);
    ImGui::PushTextWrapPos(0.0f);
    // Each kept frame is formatted anew every frame drawn; the text lives in a temporary until
    // TextUnformatted has returned.
    station.for_each_kept(
        [](const Datalink::Frame_view& f) { ImGui::TextUnformatted(Frame_line(f).text.data()); });
    ImGui::PopTextWrapPos();
    // Follows the count of accepted frames, as the list holds only those. Frames for other
    // stations and bad ones do not move the view.
    if (shown_frames != station.accepted()) {
        ImGui::SetScrollHereY(1.0f);
        shown_frames = station.accepted();
    }
    ImGui::EndChild();
}

void Frames_section::pick(const Datalink::Interface& port, const Datalink::Station& station) {
    if (ImGui::Selectable("ff:ff:ff:ff:ff:ff (broadcast)")) put(to_field, Datalink::broadcast);
    World::for_each_port([&](const Port_owner& owner, const Datalink::Interface& other) {
        // Compares the objects, not their addresses on the network: only the sending port itself
        // is left out, and the node's other ports are still offered.
        if (&other == &port) return;
        // The port id keeps entries apart whose text is the same to ImGui.
        ImGui::PushID(other.port_id());
        if (ImGui::Selectable(Pick_line(owner, other).text.data())) put(to_field, other.address());
        ImGui::PopID();
    });
    // A frame written byte by byte may come from any address.
    for (const Datalink::Address& heard : station.heard())
        if (!names_a_port(heard) && ImGui::Selectable(Datalink::to_text(heard).data())) put(to_field, heard);
}

// Builds the same lines as the view shows, one per kept frame in the same order, so what is pasted
// matches what was read.
void Frames_section::copy_frames(const Datalink::Station& station) {
    std::string lines;
    station.for_each_kept([&](const Datalink::Frame_view& f) {
        lines += Frame_line(f).text.data();
        lines += '\n';
    });
    ImGui::SetClipboardText(lines.c_str());
}

void Frames_section::send(Datalink::Interface& port) {
    // Parsed before anything else, so a mistyped address sends nothing and leaves the payload in
    // its field.
    const std::optional<Datalink::Address> to = Datalink::parse_address(to_field.data());
    if (!to) {
        status = Status::not_an_address;
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload_field.data());
    // Unlike the bytes section, an empty payload is not held back here: it is passed on with
    // length 0. The current tick goes along with the frame.
    const bool sent = port.send_frame(
        *to, Datalink::type_text, std::span(bytes, std::strlen(payload_field.data())), World::tick_count());
    status = sent ? Status::sent : Status::refused;
    if (sent) payload_field.fill('\0'); // a refused payload stays, to be sent when there is room
}

//-----------------------------------------------------------------------------
// [SECTION] Capture
//-----------------------------------------------------------------------------

namespace {
// Port 6 gives "port-6.pcapng". Even a ten-digit id makes only 22 characters, so the name is not
// cut.
std::array<char, 32> first_file_name(int port_id) {
    std::array<char, 32> name;
    std::snprintf(name.data(), name.size(), "port-%d.pcapng", port_id);
    return name;
}
} // namespace

// The port id is kept because default_file_name rebuilds the first name from it to compare.
Capture_section::Capture_section(int port_id) : owner_port(port_id) {
    const auto first = first_file_name(port_id);
    std::copy(first.begin(), first.end(), file_field.begin());
}

bool Capture_section::default_file_name() const {
    // Compares the text, not whether the field was ever edited: typing the first name again makes
    // it the default once more.
    return std::strcmp(file_field.data(), first_file_name(owner_port).data()) == 0;
}

bool Capture_section::set_file_name(std::string_view name) {
    // A zero inside the name would end it early wherever it is read as a C string, so the capture
    // would write to another file than the one asked for. A running capture refuses a new name
    // because the field must go on naming its file.
    if (name.empty() || name.size() > file_field_bytes || name.find('\0') != std::string_view::npos ||
        running())
        return false;
    // Cleared first, so that no tail of a longer old name is left behind a shorter one.
    file_field.fill('\0');
    std::copy(name.begin(), name.end(), file_field.begin());
    return true;
}

bool Capture_section::running() const {
    // There is no capture object until the first start, so the pointer is tested before it is
    // asked.
    return capture && capture->running();
}

void Capture_section::draw(Datalink::Interface& port) {
    // Read once, so that the disabled state of the field and the checkbox agree within a frame
    // even though start or stop may change it below.
    const bool on = running();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float checkbox =
        ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize("Capture").x;
    ImGui::SetNextItemWidth(-checkbox - style.ItemSpacing.x);
    ImGui::BeginDisabled(on); // the name of a running capture is the file it writes
    if (ImGui::InputText("##capture file", file_field.data(), file_field.size())) World::note_change();
    ImGui::EndDisabled();
    ImGui::SameLine();
    // A copy for the checkbox to flip. The next frame takes its state from running() again, so a
    // start that was refused shows as unchecked.
    bool checked = on;
    if (ImGui::Checkbox("Capture", &checked)) {
        if (checked)
            start(port);
        else
            stop();
    }

    // The status comes and goes as the capture runs and stops: from the first start on, its room
    // stays.
    if (!capture) return;
    Inspector_region::begin("##capture status", Inspector_region::lines_height(capture_status_lines, false),
                            false);
    ImGui::PushTextWrapPos(0.0f);
    draw_status();
    ImGui::PopTextWrapPos();
    Inspector_region::end();
}

void Capture_section::draw_status() {
    // Drawn from status(), which holds the wording and the choice between error and plain text; an
    // empty text draws nothing.
    const Status said = status();
    if (said.text.empty()) return;
    if (said.error)
        ImGui::TextColored(error_colour, "%s", said.text.c_str());
    else
        ImGui::TextUnformatted(said.text.c_str());
}

Capture_section::Status Capture_section::status() const {
    std::array<char, file_field_bytes + 160> line;
    if (running()) {
        // Kept in a variable because the line needs the number twice, once to print and once to
        // choose between "frame" and "frames".
        const unsigned long long frames = capture->frames();
        std::snprintf(line.data(), line.size(), "Capturing to %s: %llu frame%s", started_with.data(), frames,
                      frames == 1 ? "" : "s");
        return {line.data(), false};
    }
    // Why it is not running: its last start was refused, or it stopped by itself.
    const Capture::Outcome& last = !refused || !capture ? refused : capture->failure();
    // An Outcome converts to true when it reports no failure. A refused last start comes first;
    // only without one is the capture asked why it ended. A capture the user stopped has no
    // failure to tell, so the status is empty.
    if (last) return {};
    // The name used at the start, not the one in the field, which the user can edit again once the
    // capture is not running.
    const char* name = started_with.data();
    switch (last.kind) {
    case Capture::Outcome::Kind::in_use:
        std::snprintf(line.data(), line.size(), "%s is written by another capture: choose another name",
                      name);
        break;
    case Capture::Outcome::Kind::cannot_open:
        std::snprintf(line.data(), line.size(), "Cannot open %s: %s", name, std::strerror(last.error));
        break;
    // Kinds other than the two above are told as a failed write, which ended a capture that had
    // been running.
    default:
        std::snprintf(line.data(), line.size(), "Cannot write %s: %s; the capture stopped", name,
                      std::strerror(last.error));
        break;
    }
    return {line.data(), true};
}

void Capture_section::start(Datalink::Interface& port, std::string_view file) {
    // Stopped before the name changes, because the field names the file being written for as long
    // as a capture runs.
    if (running()) capture->stop();
    // The view may lack a terminating zero, so its length is given as the precision. A name too
    // long for the field is cut to fit.
    std::snprintf(file_field.data(), file_field.size(), "%.*s", int(file.size()), file.data());
    start(port);
}

void Capture_section::stop() {
    // May be called at any time: before the first start there is nothing to stop.
    if (capture) capture->stop();
}

void Capture_section::start(Datalink::Interface& port) {
    // Made at the first start and kept from then on, which is also what makes draw hold room for
    // the status.
    if (!capture) capture = std::make_unique<Capture::Port_capture>(port);
    // Copied before the start, so that status can name the file whether the start succeeds or is
    // refused.
    started_with = file_field;
    // Holds the result of each start, good or bad, so a start that succeeds also clears the
    // refusal of an earlier one.
    refused = capture->start(started_with.data(), World::port_name(port.port_id()).data());
}

//-----------------------------------------------------------------------------
// [SECTION] The network layer
//-----------------------------------------------------------------------------

bool Network_section::draw_address(Network::Host& host, Datalink::Interface& port, bool* obtain) {
    const Network::Host::Port* state = host.port(port);
    // The field is rewritten only when the host's address differs from the one last shown. Doing
    // it every frame would erase what the user types; this way an address obtained by DHCP still
    // appears by itself.
    if (const auto now = state ? state->address : std::nullopt; now != shown) {
        field.fill('\0');
        if (now) std::snprintf(field.data(), field.size(), "%s", Network::to_text(*now).data());
        shown = now;
    }
    const bool leased = obtain && *obtain;
    // The refusal concerns a typed address, which no longer matters once the address is obtained
    // automatically.
    if (leased) refusal = {};
    // The field stays visible but locked, so it still shows the address obtained.
    ImGui::BeginDisabled(leased);
    field_width(address_field_width_em, "IPv4 address", "Set");
    if (ImGui::InputText("IPv4 address", field.data(), field.size(), ImGuiInputTextFlags_EnterReturnsTrue)) {
        set(host, port);
        ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::SameLine();
    if (ImGui::Button("Set")) set(host, port);
    ImGui::EndDisabled();
    if (refusal[0] != '\0') error_line(refusal.data());
    // Without `obtain` there is no checkbox and the result is false. Otherwise it is true in the
    // frame in which the user switched it; the new setting is already in *obtain.
    return obtain && ImGui::Checkbox("Obtain automatically (DHCP)", obtain);
}

void Network_section::draw_counts(const Network::Host& host, const Datalink::Interface& port) {
    const Network::Host::Port* state = host.port(port);
    if (!state) return; // never given an address: nothing to show
    const Network::Host::Counters& c = state->counters;
    Inspector_region::begin_steady("##network counts");
    ImGui::TextWrapped("Datagrams: %llu in, %llu out, %llu bad, %llu fragments, %llu for other hosts",
                       (unsigned long long)c.datagrams_in, (unsigned long long)c.datagrams_out,
                       (unsigned long long)c.bad, (unsigned long long)c.fragments,
                       (unsigned long long)c.for_others);
    ImGui::TextWrapped("Dropped: %llu without room, %llu unresolved (ARP gave up); %zu waiting for ARP",
                       (unsigned long long)c.dropped, (unsigned long long)c.unresolved,
                       state->waiting.waiting());
    // Told in the steady block: once it has been, its room stays.
    const std::uint64_t now = World::tick_count();
    // Tested before subtracting, as ticks are unsigned and a time already past would wrap to a
    // huge wait. Settled by tick 1300 at tick 1000 leaves at most 300.
    if (const auto by = state->waiting.settled_by(); by && *by > now)
        Pace_text::draw_long_wait("ARP", *by - now);
    Inspector_region::end_steady();
}

void Network_section::draw_arp_cache(const Network::Host& host, const Datalink::Interface& port) {
    const Network::Host::Port* state = host.port(port);
    if (!state) return;
    // One reading of the clock for the heading and the table, so that the count and the rows
    // describe the same moment.
    const std::uint64_t now = World::tick_count();
    ImGui::TextWrapped("%s", Node_text::arp_heading(*state, now).c_str());
    const Node_text::Table table = Node_text::arp_table(*state, now);
    // Entries come and go as the world ticks: the table keeps its height, empty or full. Columns
    // as wide as their headers and contents, so that no header is cut short.
    if (ImGui::BeginTable("##arp", int(table.headings.size()),
                          ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                              ImGuiTableFlags_SizingFixedFit,
                          ImVec2(0.0f, Inspector_region::table_height(arp_rows)))) {
        // Keeps the heading row in place while the entries scroll beneath it.
        ImGui::TableSetupScrollFreeze(0, 1);
        for (const char* heading : table.headings) ImGui::TableSetupColumn(heading);
        ImGui::TableHeadersRow();
        for (const auto& row : table.rows) {
            ImGui::TableNextRow();
            for (const std::string& cell : row) {
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(cell.c_str());
            }
        }
        ImGui::EndTable();
    }
}

// An empty text clears the address; anything else must be a port address the host takes.
Refusal_line set_ipv4_address(Network::Host& host, Datalink::Interface& port, std::string_view typed) {
    // Only blanks, or nothing at all, counts as empty: find_first_not_of then finds no character.
    // The address is cleared without being parsed.
    if (typed.find_first_not_of(" \t") == std::string_view::npos) {
        host.set_address(port, std::nullopt);
        return {};
    }
    // Two stages can refuse: reading the text, then the host taking the address. The host is asked
    // only if the text could be read, so a text that fails to parse leaves its address as it was.
    const Network::Typed_port_address a = Network::read_port_address(typed);
    Network::Refusal r = a.refusal;
    if (r == Network::Refusal::none) r = host.set_address(port, a.address);
    if (r != Network::Refusal::none) return nothing_changed(host.message(r, port, a.address));
    return {};
}

// The field shows the address as the host keeps it, or what was typed when it was refused.
void Network_section::set(Network::Host& host, Datalink::Interface& port) {
    refusal = set_ipv4_address(host, port, field.data());
    // A refusal returns here, so the typed text stays in the field to be corrected and no change
    // is noted.
    if (refusal[0] != '\0') return;
    World::note_change();
    // Asked for after the address was set, since a port has no state before it was first given
    // one. Reading the address back shows it in the host's form rather than as typed.
    const Network::Host::Port* state = host.port(port);
    if (state && state->address)
        std::snprintf(field.data(), field.size(), "%s", Network::to_text(*state->address).data());
    else
        field.fill('\0');
}

} // namespace Port_inspector
