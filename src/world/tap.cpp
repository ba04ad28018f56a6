// tap.cpp: tap nodes.
//
// Index of this file:
// [SECTION] Tap
// [SECTION] The door
// [SECTION] Inspection

#include "world/tap.h"

#include "gui/imnodes.h"
#include "world/inspector_region.h"
#include "world/pace_text.h"
#include "world/port_inspector.h"
#include "world/port_view.h"
#include "world/world.h"

#include "imgui.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr float device_field_width_em = 8.0f; // at most: less when the inspector is narrower
}

//-----------------------------------------------------------------------------
// [SECTION] Tap
//-----------------------------------------------------------------------------

Tap::Tap(int t_id) : id(t_id), name("tap", "Tap", t_id) {
    // Only fills in the name to start with; no device is touched until open() or open_on().
    std::snprintf(device_field.data(), device_field.size(), "%s", default_device);
}

void Tap::init_port() {
    init_port_with_id(World::add_port(std::weak_ptr<Tap>(shared_from_this())));
}

// Has to run, directly or through init_port(), before the tap is drawn, inspected or opened: those
// paths use port and capture_view without a null check, while interface() and port_count() cope
// with a missing port. It is meant to run once, since a second call would free the old port before
// its capture.
void Tap::init_port_with_id(int t_id) {
    Datalink::Frame_sink* sink = this; // a private base: converted here, where it is accessible
    port = std::make_unique<Datalink::Interface>(t_id, sink);
    capture_view = std::make_unique<Port_inspector::Capture_section>(t_id);
}

void Tap::draw_node() {
    ImNodes::BeginNode(id);
    ImNodes::BeginNodeTitleBar();
    ImGui::TextUnformatted("Tap");
    ImNodes::EndNodeTitleBar();
    Port_view::draw_body(name.body(), is_open() ? device_field.data() : "closed");
    Port_view::draw_pin(port->port_id(), "Tap port");
    ImNodes::EndNode();
}

Datalink::Interface* Tap::interface(int t_port_id) {
    return port && port->port_id() == t_port_id ? port.get() : nullptr;
}

Port_inspector::Capture_section* Tap::capture_section(int t_port_id) {
    return interface(t_port_id) ? capture_view.get() : nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] The door
//-----------------------------------------------------------------------------

void Tap::step() {
    if (!device) return;
    const std::uint64_t tick = World::tick_count();
    if (tick < next_poll) return;
    // Counted from the present tick, not from the planned one, so a late step causes no burst of
    // reads to catch up. open_on() sets next_poll to the current tick: opened at 1000 and stepped
    // on every tick, the door reads at 1000, 1064 and 1128.
    next_poll = tick + poll_every;
    door.poll(*device, *port, tick);
    if (!device->lost()) return;
    // The error has to be read before close(), which destroys the device and clears system_device.
    // A device that is not the system's has no error number here and is reported as "removed".
    // close() leaves the name in the field, so "Open" tries the same device again.
    const int error = system_device ? system_device->error() : 0;
    close();
    std::snprintf(refusal.data(), refusal.size(),
                  "%s went away (%s): the door closed; press Open once it is back", device_field.data(),
                  error ? std::strerror(error) : "removed");
}

// The sender is ignored because a tap has just one port. While the door is closed the frame ends
// here, and the door's counters do not see it.
void Tap::frame_received(Datalink::Interface&, std::span<const std::uint8_t> frame, std::uint64_t) {
    if (device) door.received(*device, frame);
}

bool Tap::open() {
    if (is_open()) return true; // the device it holds stays
    if (make_device) {
        Device::Text why{};
        auto d = make_device(device_field.data(), why);
        if (!d) {
            refusal = why;
            return false;
        }
        // The name is passed as a copy because open_on() prints it into device_field: a view of
        // that same array would make snprintf read and write overlapping memory, which is
        // undefined. The temporary string lives until the call is over.
        open_on(std::move(d), std::string(device_field.data()));
        return true;
    }
    auto tap = std::make_unique<Device::Tap_device>();
    const Device::Fault fault = tap->open(device_field.data());
    if (fault != Device::Fault::none) {
        // The message is built while `tap` still exists, since its error goes with it on return.
        // Nothing else has changed by then, so the door simply stays closed.
        refusal = Device::message(fault, device_field.data(), tap->error());
        return false;
    }
    // Set before the move, while the pointer can still be taken; open_on() compares against it to
    // see that this device is the system's.
    system_device = tap.get();
    open_on(std::move(tap), std::string(device_field.data()));
    return true;
}

void Tap::open_on(std::unique_ptr<Datalink::Frame_device> d, std::string_view device_name) {
    // Any device other than the one open() has just noted makes system_device null, so the link
    // state and MTU are asked only of a real tap device. Doing this before `device` is replaced
    // keeps the pointer from outliving its object.
    if (d.get() != system_device) system_device = nullptr;
    device = std::move(d);
    // A string_view need not end in a zero byte, so its length is passed along. A name too long
    // for the field is cut here, whereas set_device_name() refuses it.
    std::snprintf(device_field.data(), device_field.size(), "%.*s", int(device_name.size()),
                  device_name.data());
    refusal = {};
    door.open();
    next_poll = World::tick_count();
}

// Harmless when already closed. The door's counters, the name and the refusal are left as they
// are, which lets step() close first and write its reason afterwards.
void Tap::close() {
    device.reset();
    system_device = nullptr;
}

bool Tap::set_device_name(std::string_view text) {
    // The comparison is >= because the array needs one byte for the closing zero: a name of
    // max_name_bytes fits, and one byte more is refused.
    if (is_open() || text.size() >= device_field.size()) return false;
    std::snprintf(device_field.data(), device_field.size(), "%.*s", int(text.size()), text.data());
    return true;
}

Tap::Status_text Tap::status() const {
    Status_text s{};
    if (!device) {
        std::snprintf(s.data(), s.size(), "closed");
        return s;
    }
    const Datalink::Door::Counters& c = door.counters();
    const char* state = "";
    // Up or down is known only for a system device; with any other the state stays empty and the
    // line goes straight from the name to the counts.
    if (system_device) state = system_device->link().up ? ", up" : ", down";
    std::snprintf(s.data(), s.size(), "open: %s%s, %llu frames in, %llu out, %llu dropped",
                  device_field.data(), state, (unsigned long long)c.in, (unsigned long long)c.out,
                  (unsigned long long)c.dropped());
    return s;
}

//-----------------------------------------------------------------------------
// [SECTION] Inspection
//-----------------------------------------------------------------------------

void Tap::inspect() {
    ImGui::Text("Inspecting a tap");
    name.draw_field();
    ImGui::Separator();
    inspect_door();
    ImGui::Separator();
    inspect_timing();
    ImGui::Separator();
    Port_inspector::destination(port->port_id());
    Port_inspector::address(*port);
    Inspector_region::begin_steady("##frame counts");
    ImGui::TextWrapped("Frames: %llu in, %llu out, %llu dropped (queue full), %llu bad",
                       (unsigned long long)port->frames_in(), (unsigned long long)port->frames_out(),
                       (unsigned long long)port->frames_dropped(), (unsigned long long)port->bad_frames());
    Inspector_region::end_steady();
    capture_view->draw(*port);
}

void Tap::inspect_door() {
    const char* button = is_open() ? "Close" : "Open";
    Port_inspector::field_width(device_field_width_em, "Device", button);
    ImGui::BeginDisabled(is_open()); // the name of an open door is the device it holds
    const bool go = ImGui::InputText("Device", device_field.data(), device_field.size(),
                                     ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::EndDisabled();
    ImGui::SameLine();
    // The button comes first so that || can't skip drawing it when Enter was pressed. The field is
    // disabled while the door is open, so Enter can only open, and closing takes the button.
    if (ImGui::Button(button) || go) {
        if (is_open())
            close();
        else
            open();
    }
    // Its lines come and go, and wrap anew as the counts grow: what follows stays where it is.
    Inspector_region::begin_steady("##door");
    inspect_door_state();
    Inspector_region::end_steady();
}

void Tap::inspect_door_state() {
    ImGui::TextWrapped("%s", status().data());
    // Stands before the return for a closed door, because a refused open() and a lost device both
    // leave the tap closed with a reason to show.
    if (refusal[0] != '\0') Port_inspector::error_line(refusal.data());
    if (!device) return;

    const Datalink::Door::Counters& c = door.counters();
    if (c.dropped() != 0)
        ImGui::TextWrapped(
            "Dropped: %llu too long for the canvas, %llu too short, %llu with the port's queue "
            "full, %llu not taken by the device",
            (unsigned long long)c.too_long, (unsigned long long)c.too_short, (unsigned long long)c.queue_full,
            (unsigned long long)c.not_written);
    if (!system_device) return;
    const Device::Tap_device::Link link = system_device->link();
    const char* d = device_field.data();
    if (!link.up) {
        Device::Text down{};
        std::snprintf(down.data(), down.size(),
                      "%s is down: nothing passes; bring it up as root: sudo ip link set %s up", d, d);
        Port_inspector::error_line(down.data());
    }
    // The MTU leaves out the 14-byte Ethernet header, so 1514-byte frames correspond to an MTU of
    // 1500; the check sequence adds 4 more, giving 1518. A smaller MTU brings no hint, as its
    // frames fit.
    if (link.mtu > Device::wanted_mtu)
        ImGui::TextWrapped(
            "%s's MTU is %d: the canvas carries frames of up to 1514 bytes (1518 with the check "
            "sequence), and drops longer ones; set it as root: sudo ip link set %s mtu %d",
            d, link.mtu, d, Device::wanted_mtu);
}

// The world measures the rate, as "Add Nodes" shows it beside the tick count.
void Tap::inspect_timing() {
    Inspector_region::begin_steady("##timing");
    ImGui::TextWrapped(
        "The kernel keeps wall-clock time, the canvas ticks: the door works at speeds where the "
        "canvas keeps up with the kernel's timers (ARP and ping wait about a second): check "
        "\"Fast forward\".");
    const double rate = World::ticks_per_second();
    // A rate of zero or less is shown as not yet measured. Past this test the rate is positive, so
    // adding 0.5 before the cast cuts off the fraction rounds to the nearest whole number: 1499.6
    // becomes 1500.
    if (rate <= 0.0)
        ImGui::TextWrapped("Ticks per second: measuring");
    else
        ImGui::TextWrapped("Ticks per second in the last second: %s",
                           Pace_text::grouped(std::uint64_t(rate + 0.5)).data());
    Inspector_region::end_steady();
}
