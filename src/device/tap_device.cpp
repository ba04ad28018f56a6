// tap_device.cpp: a Linux TAP device.
//
// Index of this file:
// [SECTION] Names and messages
// [SECTION] Opening and closing
// [SECTION] Frames

#include "device/tap_device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Device {

//-----------------------------------------------------------------------------
// [SECTION] Names and messages
//-----------------------------------------------------------------------------

bool valid_name(std::string_view name) {
    // A '%' is refused because the kernel takes a name such as "tap%d" as a template and picks the
    // number itself, so the device would not bear the name kept here.
    if (name.empty() || name.size() > Tap_device::max_name_bytes || name == "." || name == "..") return false;
    // The test against ' ' also catches control characters and an embedded zero, at which the
    // "%.*s" copy in open() would stop, leaving a shorter name than the one checked.
    for (const char c : name)
        if (c == '/' || c == ':' || c == '%' || c <= ' ' || c == 0x7F) return false;
    return true;
}

namespace {
// Who runs the program, for the commands a message suggests.
std::array<char, 64> user_name() {
    std::array<char, 64> out{};
    passwd entry{}, *found = nullptr;
    std::array<char, 1024> scratch{};
    // getpwuid_r also returns 0 when the user has no entry, leaving `found` null, so both are
    // tested. The entry's strings lie in `scratch`, hence the copy into `out` before returning.
    // The fallback "$USER" is filled in by the shell that runs the suggested command.
    if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found)
        std::snprintf(out.data(), out.size(), "%s", found->pw_name);
    else
        std::snprintf(out.data(), out.size(), "$USER");
    return out;
}
} // namespace

Text message(Fault f, std::string_view name, int error) {
    // Zeroed, so Fault::none gives an empty string; snprintf cuts a longer message to fit and
    // still terminates it.
    Text t{};
    // The view need not end in a zero, so each message prints it with "%.*s" and this length, an
    // int as printf demands. A name refused for its length arrives here whole and is shown by its
    // first 15 bytes.
    const int n = int(name.size() > Tap_device::max_name_bytes ? Tap_device::max_name_bytes : name.size());
    const char* d = name.data();
    switch (f) {
    case Fault::none:
        break;
    case Fault::bad_name:
        std::snprintf(t.data(), t.size(),
                      "\"%.*s\" cannot name a device: 1 to 15 characters, without '/', ':', '%%' or spaces",
                      n, d);
        break;
    case Fault::no_tun:
        std::snprintf(
            t.data(), t.size(),
            "No /dev/net/tun (%s): load the tun module as root (sudo modprobe tun), then press Open again",
            std::strerror(error));
        break;
    case Fault::no_tun_permission:
        std::snprintf(t.data(), t.size(),
                      "No permission to open /dev/net/tun: let every user open it as root (sudo chmod 0666 "
                      "/dev/net/tun), or run the program in a group that may");
        break;
    case Fault::no_permission: {
        const auto user = user_name();
        std::snprintf(
            t.data(), t.size(),
            "No permission to open %.*s: create it once as root for your user: sudo ip tuntap add dev "
            "%.*s mode tap user %s, then sudo ip link set %.*s up",
            n, d, n, d, user.data(), n, d);
        break;
    }
    case Fault::busy:
        std::snprintf(t.data(), t.size(),
                      "%.*s is busy: another program (or another tap here) has it open; close it there, or "
                      "type another device name",
                      n, d);
        break;
    case Fault::not_a_tap:
        std::snprintf(t.data(), t.size(),
                      "%.*s is no tap device (an interface of another kind, or a TUN device, has that name): "
                      "type another device name",
                      n, d);
        break;
    case Fault::other:
        std::snprintf(t.data(), t.size(), "Could not open %.*s: %s", n, d, std::strerror(error));
        break;
    }
    return t;
}

//-----------------------------------------------------------------------------
// [SECTION] Opening and closing
//-----------------------------------------------------------------------------

namespace {
// Each ioctl gets a fresh request: flags and MTU share one union in ifreq, so an earlier answer
// would otherwise be left in the next question.
ifreq request(const char* name) {
    ifreq r{};
    std::snprintf(r.ifr_name, sizeof r.ifr_name, "%s", name);
    return r;
}

// Maps errno from TUNSETIFF only; a failure to open /dev/net/tun is sorted out in open(), where
// EACCES means something else.
Fault fault_of_attach(int error) {
    switch (error) {
    case EPERM:
    case EACCES:
        return Fault::no_permission;
    case EBUSY:
        return Fault::busy;
    case EINVAL:
        return Fault::not_a_tap;
    default:
        return Fault::other;
    }
}
} // namespace

// Any device already open is closed first, so a failed call, even for a bad name, leaves nothing
// open. The steps go from the tun driver to the named device to its settings; only the first two
// can fail the call.
Fault Tap_device::open(std::string_view name) {
    close();
    gone = false;
    last_error = 0;
    if (!valid_name(name)) return Fault::bad_name;
    std::snprintf(device_name.data(), device_name.size(), "%.*s", int(name.size()), name.data());

    fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        last_error = errno;
        return last_error == EACCES || last_error == EPERM ? Fault::no_tun_permission : Fault::no_tun;
    }
    // Asked before TUNSETIFF, since afterwards the name exists either way and a new device could
    // not be told from an old one.
    made = if_nametoindex(device_name.data()) == 0;
    ifreq r = request(device_name.data());
    // Without IFF_NO_PI each frame would carry a 4-byte prefix, which read() and write() do not
    // handle.
    r.ifr_flags = IFF_TAP | IFF_NO_PI;
    if (ioctl(fd, TUNSETIFF, &r) < 0) {
        // Saved before close(), whose system calls may overwrite errno; close() leaves last_error
        // alone.
        last_error = errno;
        close();
        return fault_of_attach(last_error);
    }
    // Carries no traffic: interface ioctls merely need a socket. If it cannot be made the device
    // still opens, and link() reports down with MTU 0.
    control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);

    // Both may fail without privileges; the inspector then says what to set.
    ifreq flags = request(device_name.data());
    // The flags are read first because SIOCSIFFLAGS replaces the whole set. A device that existed
    // before keeps its state, up or down.
    if (made && ioctl(control, SIOCGIFFLAGS, &flags) == 0) {
        flags.ifr_flags = short(flags.ifr_flags | IFF_UP);
        ioctl(control, SIOCSIFFLAGS, &flags);
    }
    // An unknown MTU reads as 0 and is left alone, as is a smaller one: 9000 becomes 1500, 1400
    // stays.
    if (link().mtu > wanted_mtu) {
        ifreq mtu = request(device_name.data());
        mtu.ifr_mtu = wanted_mtu;
        ioctl(control, SIOCSIFMTU, &mtu);
    }
    return Fault::none;
}

// May be called repeatedly. The name, last_error and `gone` outlast it; the next open() resets
// them.
void Tap_device::close() {
    if (fd >= 0) ::close(fd);
    if (control >= 0) ::close(control);
    fd = control = -1;
    made = false;
}

Tap_device::Link Tap_device::link() const {
    Link l;
    if (control < 0) return l;
    ifreq r = request(device_name.data());
    // The two queries stand alone: if one fails, its field keeps the default while the other is
    // still filled in.
    if (ioctl(control, SIOCGIFFLAGS, &r) == 0) l.up = (r.ifr_flags & IFF_UP) != 0;
    r = request(device_name.data());
    if (ioctl(control, SIOCGIFMTU, &r) == 0) l.mtu = r.ifr_mtu;
    return l;
}

//-----------------------------------------------------------------------------
// [SECTION] Frames
//-----------------------------------------------------------------------------
// EAGAIN: nothing waits, or no room. EIO: the device is down. EBADFD and the like: it was removed.

std::size_t Tap_device::read(std::span<std::uint8_t> out) {
    if (fd < 0 || gone) return 0;
    const ssize_t n = ::read(fd, out.data(), out.size());
    if (n > 0) return std::size_t(n);
    // These errors may pass, so the device stays in use and a later call tries again. Any other
    // marks it lost, and read() and write() then do nothing until it is reopened.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != EIO) {
        last_error = errno;
        gone = true;
    }
    return 0;
}

bool Tap_device::write(std::span<const std::uint8_t> frame) {
    if (fd < 0 || gone) return false;
    const ssize_t n = ::write(fd, frame.data(), frame.size());
    if (n == ssize_t(frame.size())) return true;
    // Stricter than read(): only these two errors mean the device is gone. Any other failure costs
    // just this frame, which is not retried here.
    if (n < 0 && (errno == EBADFD || errno == ENODEV)) {
        last_error = errno;
        gone = true;
    }
    return false;
}

} // namespace Device
