// address.h: 48-bit port addresses.
// Every port, of a computer or of a switch, has its own: 0x02, 0x00, then its 32-bit port id
// big-endian, a locally administered unicast address. Shown as lower-case hex octets with colons.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Datalink {
using Address = std::array<std::uint8_t, 6>;

inline constexpr Address broadcast = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

constexpr Address port_address(int port_id) {
    const auto id = std::uint32_t(port_id);
    return {
        0x02, 0x00, std::uint8_t(id >> 24), std::uint8_t(id >> 16), std::uint8_t(id >> 8), std::uint8_t(id)};
}

// The group bit: set for broadcast and multicast addresses, which name no single port.
constexpr bool is_group(const Address& a) {
    return (a[0] & 0x01) != 0;
}

// "02:00:00:00:00:07", with its terminating zero.
using Address_text = std::array<char, 18>;
Address_text to_text(const Address& a);

// Six hex octets separated by ':' or '-' (one kind throughout), either case; surrounding blanks
// are allowed. Nothing else is an address.
std::optional<Address> parse_address(std::string_view text);
} // namespace Datalink
