// tap.h: tap nodes, doors to the real network: a port whose frames go to and come from a network
// interface of the operating system (a Linux TAP device, `nsb0` at first), so that the kernel's
// IP stack, and every program on it, becomes a peer on the canvas.
//
// A tap has one port, an output pin labelled "Tap port", linked into a cable pin as a computer's
// is. While the door is open, a good frame the port receives goes to the device without its check
// sequence, and a frame the device gives gets one and goes out on the port (OSI/datalink/door.h).
// The device is read every poll_every ticks, without blocking; nothing is read while it is closed.
// A tap is closed when it is placed: only "Open" (or open()) reaches outside the program.
#pragma once

#include "OSI/datalink/door.h"
#include "OSI/datalink/interface.h"
#include "device/tap_device.h"
#include "world/node.h"
#include "world/node_name.h"
#include "world/port_inspector.h"
#include "world/port_owner.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class Tap : public std::enable_shared_from_this<Tap>, public Node, public Port_owner, Datalink::Frame_sink {
public:
    static constexpr const char* default_device = "nsb0";
    // How often the device is read: a read that finds nothing costs a system call, a few hundred
    // nanoseconds, which would be a good part of a tick's time if made on every tick.
    static constexpr std::uint64_t poll_every = 64;

    explicit Tap(int t_id); // registers nothing: init_port() makes the port
    void init_port();       // its one port; needs the tap to be owned through a shared_ptr already
    // Its one port under `t_id`, entered nowhere: for a tap built aside, whose port the world
    // enters with it (World::replace).
    void init_port_with_id(int t_id);
    // "Inspecting a tap", its "Name", the "Device" field with "Open"/"Close", what the door is
    // doing or why it cannot open, the note on timing, the port's line and its capture.
    void inspect() override;
    void draw_node() override;
    void step() override; // reads the device every poll_every ticks while open
    ~Tap() override = default;

    int node_id() const { return id; }
    int port_id() const { return port->port_id(); }

    // Opening and closing, as "Open" and "Close" do. open() takes the device named in the field
    // (set_device_name changes it while closed) and returns true when the door opened; otherwise
    // reason() says why and what to do. While open, open() changes nothing.
    bool open();
    void close();
    // Opens the door on a device made elsewhere (a test's), named `name` in the inspector.
    void open_on(std::unique_ptr<Datalink::Frame_device> device, std::string_view name);
    // Where open() finds its device: the system's tap devices, unless a maker is given (a test's
    // fake devices). A maker returns nullptr, with `why` written, to refuse.
    using Device_maker =
        std::function<std::unique_ptr<Datalink::Frame_device>(std::string_view name, Device::Text& why)>;
    void use_devices(Device_maker maker) { make_device = std::move(maker); }
    bool uses_own_devices() const { return bool(make_device); }
    bool is_open() const { return device != nullptr; }
    bool set_device_name(std::string_view name); // false, nothing changed, while open or too long
    const char* device_name() const { return device_field.data(); }
    const char* reason() const { return refusal.data(); } // empty after an open that worked
    const Datalink::Door::Counters& counters() const { return door.counters(); }
    // "open: nsb0, up, 12 frames in, 14 out, 0 dropped", or "closed".
    using Status_text = std::array<char, 160>;
    Status_text status() const;

    // Port_owner
    Datalink::Interface* interface(int t_port_id) override;
    std::size_t port_count() const override { return port ? 1 : 0; }
    Datalink::Interface& port_at(std::size_t) override { return *port; }
    const Node_name& node_name() const override { return name; }
    Node_name& node_name() { return name; }
    Port_inspector::Capture_section* capture_section(int t_port_id) override;

private:
    void frame_received(Datalink::Interface& from, std::span<const std::uint8_t> frame,
                        std::uint64_t tick) override;
    void inspect_door();
    void inspect_door_state(); // the status line, then what was dropped and what to set
    void inspect_timing();

    int id;
    Node_name name; // "Tap" at first
    std::unique_ptr<Datalink::Interface> port;
    std::unique_ptr<Port_inspector::Capture_section> capture_view; // after `port`: released first
    std::unique_ptr<Datalink::Frame_device> device;                // nullptr while closed
    Device::Tap_device* system_device = nullptr;                   // `device`, when it is the system's
    Device_maker make_device;                                      // empty: the system's devices
    Datalink::Door door;
    std::uint64_t next_poll = 0; // the tick of the next read
    std::array<char, Device::Tap_device::max_name_bytes + 1> device_field{};
    Device::Text refusal{};
};

// Creates a tap under a new identifier, entered in the lookup table under that same key, closed.
void add_tap();
