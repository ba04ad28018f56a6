// address.h: IPv4 addresses, subnets and a port's address with its prefix length.
//
// Written as four decimal octets, "10.0.0.1", and with a prefix length, "10.0.0.1/24". Some
// addresses name no host a port may take or a datagram may go to; the refusals say why, with a
// message for the user.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Network {
struct Address {
    std::uint32_t value = 0; // the first octet in the high byte

    friend constexpr auto operator<=>(const Address&, const Address&) = default;
};

inline constexpr Address unspecified{0};
inline constexpr Address limited_broadcast{0xFFFFFFFFu};

constexpr std::uint32_t mask(int length) {
    return length == 0 ? 0 : ~std::uint32_t(0) << (32 - length);
}

// A network and its prefix length: the addresses whose first `length` bits are the network's.
struct Subnet {
    Address network;
    int length = 0; // 0 to 32

    constexpr bool contains(Address a) const { return (a.value & mask(length)) == network.value; }
    constexpr Address broadcast() const { return {network.value | ~mask(length)}; }
    constexpr bool overlaps(const Subnet& s) const { return contains(s.network) || s.contains(network); }
    // Subnets of up to 30 bits keep their first and last address for the network and broadcast.
    constexpr bool has_broadcast() const { return length <= 30; }
    friend constexpr bool operator==(const Subnet&, const Subnet&) = default;
};

// A port's address: the address and the length of its subnet's prefix.
struct Port_address {
    Address address;
    int length = 0;

    constexpr Subnet subnet() const { return {{address.value & mask(length)}, length}; }
    friend constexpr bool operator==(const Port_address&, const Port_address&) = default;
};

// "255.255.255.255" and "255.255.255.255/32", with their terminating zeros.
using Address_text = std::array<char, 16>;
using Port_address_text = std::array<char, 19>;
Address_text to_text(Address a);
Port_address_text to_text(const Port_address& a);

// Syntax only: four decimal octets (0 to 255, up to three digits each), and for a port address a
// '/' and a length of 0 to 32; surrounding blanks are allowed.
std::optional<Address> parse_address(std::string_view text);
std::optional<Port_address> parse_port_address(std::string_view text);

//-----------------------------------------------------------------------------
// Refusals
//-----------------------------------------------------------------------------

enum class Refusal : std::uint8_t {
    none,
    not_an_address,     // text that is not four decimal octets
    not_a_port_address, // nor four decimal octets and a prefix length
    unspecified,        // 0.0.0.0
    limited_broadcast,  // 255.255.255.255
    loopback,           // 127.0.0.0/8
    multicast,          // 224.0.0.0/4
    reserved,           // 240.0.0.0/4, 255.255.255.255 aside
    network_address,    // the first address of a subnet of up to 30 bits
    broadcast_address,  // its last
    overlapping_subnet, // a port's subnet that overlaps another port's of the same router
    own_address,        // a next hop that is one of the host's own addresses
    off_subnet,         // a next hop in no subnet of the host's ports
};

// Why `a` cannot be a port's address, or Refusal::none.
Refusal refusal_of(const Port_address& a);
// Why no datagram may go to `a` (255.255.255.255 may), or Refusal::none.
Refusal destination_refusal(Address a);
// Why `a` cannot be the next hop of a route (a gateway), or Refusal::none.
Refusal next_hop_refusal(Address a);

// The message shown for a refusal of `a`; `subnet` is a's for the refusals that name it (Host's
// message names the other port of an overlap), `node` the host's node for those that name it
// ("10.0.2.1 is in no subnet of this computer's ports").
using Message = std::array<char, 96>;
Message message(Refusal r, Address a, const Subnet& subnet = {}, const char* node = "host");

// A port address typed by the user: the address, or the refusal of the text.
struct Typed_port_address {
    Port_address address;
    Refusal refusal = Refusal::none;
};
Typed_port_address read_port_address(std::string_view text);
} // namespace Network
