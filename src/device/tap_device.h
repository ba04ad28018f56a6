// tap_device.h: a Linux TAP device (/dev/net/tun, IFF_TAP | IFF_NO_PI): Ethernet frames between
// this process and the kernel's network stack.
//
// Opening attaches to an existing tap device of that name (made beforehand with `ip tuntap add
// dev NAME mode tap user USER`, which is how a user without privileges gets one), or creates it
// when the process may (root, or CAP_NET_ADMIN); one this process created goes away when it is
// closed. The process never asks for privileges. The device lives in the network namespace the
// process was in when it opened it. Reads and writes never block.
#pragma once

#include "OSI/datalink/door.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Device {
// Why a device did not open.
enum class Fault : std::uint8_t {
    none,
    bad_name,          // not a name an interface can have
    no_tun,            // no /dev/net/tun, or no tun driver behind it
    no_tun_permission, // /dev/net/tun may not be opened
    no_permission,     // the device may not be attached to, nor created
    busy,              // another program holds it
    not_a_tap,         // an interface of that name that is no tap device
    other,
};

// What a user reads: why, and what to do about it ("No permission to open nsb0: create it once
// as root for your user: sudo ip tuntap add dev nsb0 mode tap user alice, then sudo ip link set
// nsb0 up").
using Text = std::array<char, 384>;
Text message(Fault f, std::string_view name, int error);

// The canvas's frames fit an MTU of 1500: 1514 bytes of Ethernet header and payload.
constexpr int wanted_mtu = 1500;

class Tap_device final : public Datalink::Frame_device {
public:
    static constexpr std::size_t max_name_bytes = 15; // IFNAMSIZ less its terminating zero

    Tap_device() = default;
    Tap_device(const Tap_device&) = delete;
    Tap_device& operator=(const Tap_device&) = delete;
    ~Tap_device() override { close(); }

    // Opens device `name`: Fault::none, or why not (error() has the system's error number). A
    // device created here is brought up; an MTU above wanted_mtu is lowered to it when the
    // process may.
    Fault open(std::string_view name);
    void close();
    bool is_open() const { return fd >= 0; }
    int error() const { return last_error; }
    bool created() const { return made; } // by this process, at open
    const char* name() const { return device_name.data(); }

    // The device's link as the kernel has it now: up or down, and its MTU (0 when unknown).
    struct Link {
        bool up = false;
        int mtu = 0;
    };
    Link link() const;

    // Datalink::Frame_device
    std::size_t read(std::span<std::uint8_t> out) override;
    bool write(std::span<const std::uint8_t> frame) override;
    bool lost() const override { return gone; }

private:
    int fd = -1;
    int control = -1; // a socket in the device's namespace, for its flags and MTU
    int last_error = 0;
    bool made = false;
    bool gone = false;
    std::array<char, max_name_bytes + 1> device_name{};
};

// True when `name` can name an interface: 1 to 15 bytes, none of them '/', ':', '%' or blank, and
// not "." or "..".
bool valid_name(std::string_view name);
} // namespace Device
