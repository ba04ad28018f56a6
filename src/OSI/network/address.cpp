/*
 * Converts IPv4 addresses to and from text, and decides which of them a port, a datagram or a next
 * hop may use. The parsing helpers take their part off the front of a view passed by reference, so
 * each step starts where the last one stopped, and the public parsers then demand that nothing is
 * left over. The refusal functions share one test for addresses that name no single host and add
 * or lift cases for their own use. Nothing here keeps state, and a refusal becomes text only when
 * a caller asks for its message.
 */
#include "OSI/network/address.h"

#include <cstdio>

namespace Network {

//-----------------------------------------------------------------------------
// [SECTION] Text
//-----------------------------------------------------------------------------

Address_text to_text(Address a) {
    Address_text text;
    // The first octet needs no mask, because the shift leaves only its 8 bits: 0x0A000001 prints
    // as 10.0.0.1.
    std::snprintf(text.data(), text.size(), "%u.%u.%u.%u", a.value >> 24, (a.value >> 16) & 0xFF,
                  (a.value >> 8) & 0xFF, a.value & 0xFF);
    return text;
}

Port_address_text to_text(const Port_address& a) {
    Port_address_text text;
    // The inner array is a temporary that lives until the end of this statement, so its data()
    // stays valid during the call.
    std::snprintf(text.data(), text.size(), "%s/%d", to_text(a.address).data(), a.length);
    return text;
}

namespace {
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal number of one to `digits` digits, no larger than `max`, taken off the front of `text`.
std::optional<std::uint32_t> take_number(std::string_view& text, int digits, std::uint32_t max) {
    std::uint32_t value = 0;
    int n = 0;
    // Stopping after `digits` digits keeps the sum from overflowing and leaves any further digit
    // in `text`. For "1234" with three digits it takes 123, and the caller then finds a '4' where
    // it wants a dot or the end.
    while (n < int(text.size()) && n < digits && text[size_t(n)] >= '0' && text[size_t(n)] <= '9')
        value = value * 10 + std::uint32_t(text[size_t(n++)] - '0');
    // On failure `text` is left as it was; it is shortened only once the number is accepted.
    if (n == 0 || value > max) return std::nullopt;
    text.remove_prefix(size_t(n));
    return value;
}

// Four octets off the front of `text`.
std::optional<Address> take_address(std::string_view& text) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        const auto octet = take_number(text, 3, 255);
        if (!octet) return std::nullopt;
        value = value << 8 | *octet;
    }
    return Address{value};
}
} // namespace

std::optional<Address> parse_address(std::string_view text) {
    text = trimmed(text);
    const auto a = take_address(text);
    return a && text.empty() ? a : std::nullopt;
}

std::optional<Port_address> parse_port_address(std::string_view text) {
    text = trimmed(text);
    const auto a = take_address(text);
    if (!a || text.empty() || text.front() != '/') return std::nullopt;
    text.remove_prefix(1);
    const auto length = take_number(text, 2, 32);
    if (!length || !text.empty()) return std::nullopt;
    return Port_address{*a, int(*length)};
}

//-----------------------------------------------------------------------------
// [SECTION] Refusals
//-----------------------------------------------------------------------------

namespace {
// Addresses that name no single host anywhere.
Refusal special(Address a) {
    const std::uint32_t first = a.value >> 24;
    if (a == unspecified) return Refusal::unspecified;
    if (a == limited_broadcast) return Refusal::limited_broadcast;
    if (first == 127) return Refusal::loopback;
    if (first >= 224 && first <= 239) return Refusal::multicast;
    if (first >= 240) return Refusal::reserved;
    return Refusal::none;
}
} // namespace

Refusal refusal_of(const Port_address& a) {
    if (const Refusal r = special(a.address); r != Refusal::none) return r;
    const Subnet subnet = a.subnet();
    if (!subnet.has_broadcast()) return Refusal::none;
    if (a.address == subnet.network) return Refusal::network_address;
    if (a.address == subnet.broadcast()) return Refusal::broadcast_address;
    return Refusal::none;
}

Refusal destination_refusal(Address a) {
    const Refusal r = special(a);
    return r == Refusal::limited_broadcast ? Refusal::none : r;
}

Refusal next_hop_refusal(Address a) {
    return special(a);
}

Message message(Refusal r, Address a, const Subnet& subnet, const char* node) {
    // Zeroed, so that Refusal::none gives an empty string.
    Message m{};
    const Address_text address = to_text(a);
    const Port_address_text net = to_text(Port_address{subnet.network, subnet.length});
    switch (r) {
    case Refusal::none:
        break;
    case Refusal::not_an_address:
        std::snprintf(m.data(), m.size(), "Not an address: write four decimal octets, as 10.0.0.2");
        break;
    case Refusal::not_a_port_address:
        std::snprintf(m.data(), m.size(),
                      "Not an address: write four decimal octets and a prefix length, as 10.0.0.1/24");
        break;
    case Refusal::unspecified:
        std::snprintf(m.data(), m.size(), "0.0.0.0 is no host's address");
        break;
    case Refusal::limited_broadcast:
        std::snprintf(m.data(), m.size(), "255.255.255.255 is the broadcast address of every network");
        break;
    case Refusal::loopback:
        std::snprintf(m.data(), m.size(), "%s is in 127.0.0.0/8, a host's own loopback range",
                      address.data());
        break;
    case Refusal::multicast:
        std::snprintf(m.data(), m.size(), "%s is a multicast address (224.0.0.0/4)", address.data());
        break;
    case Refusal::reserved:
        std::snprintf(m.data(), m.size(), "%s is reserved (240.0.0.0/4)", address.data());
        break;
    case Refusal::network_address:
        std::snprintf(m.data(), m.size(), "%s is the network address of %s", address.data(), net.data());
        break;
    case Refusal::broadcast_address:
        std::snprintf(m.data(), m.size(), "%s is the broadcast address of %s", address.data(), net.data());
        break;
    case Refusal::overlapping_subnet:
        std::snprintf(m.data(), m.size(), "%s overlaps another port's subnet", net.data());
        break;
    case Refusal::own_address:
        std::snprintf(m.data(), m.size(), "%s is this %s's own address", address.data(), node);
        break;
    case Refusal::off_subnet:
        std::snprintf(m.data(), m.size(), "%s is in no subnet of this %s's ports", address.data(), node);
        break;
    }
    return m;
}

Typed_port_address read_port_address(std::string_view text) {
    const auto a = parse_port_address(text);
    if (!a) return {{}, Refusal::not_a_port_address};
    // The address is returned even when it is refused, so that a message can still name it.
    return {*a, refusal_of(*a)};
}

} // namespace Network
