// dhcp_message.cpp: DHCP messages.
//
// Index of this file:
// [SECTION] Writing
// [SECTION] Reading

#include "OSI/application/dhcp_message.h"

#include "OSI/network/bytes.h"

#include <algorithm>
#include <cassert>

namespace Network::Dhcp {

namespace {
constexpr std::uint8_t htype_ethernet = 1, hlen_ethernet = 6;
constexpr std::uint16_t broadcast_flag = 0x8000;
// Offsets count from the start of the message, so sname ends where file begins (44 + 64 = 108) and
// file ends where the cookie begins (108 + 128 = 236).
constexpr std::size_t sname_at = 44, sname_bytes = 64, file_at = 108, file_bytes = 128;
constexpr std::size_t chaddr_at = 28, cookie_at = fixed_bytes, options_at = fixed_bytes + 4;
constexpr std::uint8_t overload_file = 1, overload_sname = 2;
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Writing
//-----------------------------------------------------------------------------

namespace {
// Appends options behind the cookie through a cursor that only moves forward. The optional
// overloads skip an empty value and end in the span overload, so the bounds check sits in one
// place. end() must come last.
class Options {
public:
    explicit Options(std::span<std::uint8_t> t_out) : out(t_out) {}
    void add(std::uint8_t code, std::span<const std::uint8_t> value) {
        // The two extra bytes are code and length. The comparison is strict so that one byte stays
        // free for the marker end() writes without a check of its own.
        assert(at + 2 + value.size() < out.size() && "No room for the option");
        out[at++] = code;
        out[at++] = std::uint8_t(value.size());
        std::copy(value.begin(), value.end(), out.begin() + std::ptrdiff_t(at));
        at += value.size();
    }
    void add(std::uint8_t code, std::optional<std::uint32_t> value) {
        if (!value) return;
        std::array<std::uint8_t, 4> bytes;
        put32(bytes, 0, *value);
        add(code, bytes);
    }
    void add(std::uint8_t code, std::optional<Address> value) {
        if (value) add(code, std::optional<std::uint32_t>(value->value));
    }
    // The count returned includes the end marker and everything before the options.
    std::size_t end() {
        out[at++] = Option::end;
        return at;
    }

private:
    std::span<std::uint8_t> out;
    // Counted from the start of the message, not of the options, which lets end() return the whole
    // length.
    std::size_t at = options_at;
};
} // namespace

std::size_t write(const Message& m, std::span<std::uint8_t> out) {
    assert(out.size() >= max_bytes && "No room for the message");
    // Zeroes stand for what is not set below: hops, sname, file and the rest of the chaddr field.
    // Behind the end marker they read as pad options, so the length can be raised to min_bytes
    // without writing more. Bytes of a larger buffer past max_bytes stay as they were.
    std::fill(out.begin(), out.begin() + max_bytes, std::uint8_t(0));
    out[0] = std::uint8_t(m.op);
    out[1] = htype_ethernet;
    out[2] = hlen_ethernet;
    put32(out, 4, m.xid);
    put16(out, 8, m.secs);
    put16(out, 10, m.broadcast ? broadcast_flag : 0);
    put32(out, 12, m.ciaddr.value);
    put32(out, 16, m.yiaddr.value);
    put32(out, 20, m.siaddr.value);
    put32(out, 24, m.giaddr.value);
    std::copy(m.chaddr.begin(), m.chaddr.end(), out.begin() + chaddr_at);
    put32(out, cookie_at, magic_cookie);

    // RFC 2131 3.5 asks for option 53 first; the rest in code order.
    Options o(out);
    const std::uint8_t type = std::uint8_t(m.type);
    o.add(Option::message_type, std::span(&type, 1));
    o.add(Option::subnet_mask, m.subnet_mask);
    o.add(Option::router, m.router);
    o.add(Option::dns_server, m.dns_server);
    o.add(Option::requested_address, m.requested_address);
    o.add(Option::lease_time, m.lease_time);
    o.add(Option::server_id, m.server_id);
    // An empty list is left out, since read_options refuses this option with length 0. The count
    // must not exceed the size of the parameters array.
    if (m.parameter_count > 0)
        o.add(Option::parameter_list, std::span(m.parameters).first(m.parameter_count));
    o.add(Option::renewal_time, m.renewal_time);
    o.add(Option::rebinding_time, m.rebinding_time);
    // A DISCOVER with four parameter codes takes 240 + 3 + 6 + 1 = 250 bytes and goes out as 300.
    // With every option set and eight codes it is 240 + 3 + 48 + 10 + 1 = 302, sent as it is.
    return std::max(o.end(), min_bytes);
}

//-----------------------------------------------------------------------------
// [SECTION] Reading
//-----------------------------------------------------------------------------

namespace {
// The options of one field into `m`; false when one is bad. `overload` takes option 52's value.
bool read_options(std::span<const std::uint8_t> field, Message& m, bool& typed, std::uint8_t& overload) {
    std::size_t at = 0;
    while (at < field.size()) {
        const std::uint8_t code = field[at++];
        // Pad and end are a lone byte with no length after it, so both are handled before a length
        // is read.
        if (code == Option::pad) continue;
        if (code == Option::end) return true;
        // Here `at` is on the length byte. In a field of 10 with `at` at 5, a length of 4 just
        // fits (5 + 1 + 4 = 10) and 5 is refused; a code in the last byte has no length and is
        // refused too.
        if (at >= field.size() || at + 1 + field[at] > field.size()) return false;
        const std::span<const std::uint8_t> value = field.subspan(at + 1, field[at]);
        // Moving on before the switch lets each case, the unknown codes included, simply break.
        at += 1 + value.size();
        // Reads the first four bytes, so a case calls it only after checking the size.
        const auto address = [&]() -> std::optional<Address> { return Address{get32(value, 0)}; };
        switch (code) {
        case Option::subnet_mask:
        case Option::requested_address:
        case Option::server_id:
        case Option::lease_time:
        case Option::renewal_time:
        case Option::rebinding_time:
            if (value.size() != 4) return false;
            if (code == Option::subnet_mask) m.subnet_mask = address();
            if (code == Option::requested_address) m.requested_address = address();
            if (code == Option::server_id) m.server_id = address();
            if (code == Option::lease_time) m.lease_time = get32(value, 0);
            if (code == Option::renewal_time) m.renewal_time = get32(value, 0);
            if (code == Option::rebinding_time) m.rebinding_time = get32(value, 0);
            break;
        case Option::router:
        case Option::dns_server: // a list: the first is the one used
            if (value.empty() || value.size() % 4 != 0) return false;
            (code == Option::router ? m.router : m.dns_server) = address();
            break;
        case Option::message_type:
            if (value.size() != 1) return false;
            // A value outside 1 to 8 is no format error: it leaves `typed` false, which decode()
            // turns into no_type. When the option is repeated, the last one decides.
            typed = value[0] >= std::uint8_t(Type::discover) && value[0] <= std::uint8_t(Type::inform);
            m.type = Type(value[0]);
            break;
        case Option::overload:
            if (value.size() != 1) return false;
            overload = value[0];
            break;
        case Option::parameter_list:
            if (value.empty()) return false;
            // Codes beyond the array's capacity are dropped, and the message stays good.
            m.parameter_count = std::min(value.size(), m.parameters.size());
            std::copy_n(value.begin(), m.parameter_count, m.parameters.begin());
            break;
        default:
            break; // an option this host does not use
        }
    }
    return true; // a field may end without option 255 when it is full
}
} // namespace

Decoded decode(std::span<const std::uint8_t> bytes) {
    Decoded d;
    // The verdict starts as too_short. Past this check, every fixed offset below, and the sname
    // and file fields, lie within `bytes`.
    if (bytes.size() < options_at) return d;
    Message& m = d.message;
    if (bytes[0] != std::uint8_t(Op::request) && bytes[0] != std::uint8_t(Op::reply)) {
        d.verdict = Verdict::bad_op;
        return d;
    }
    m.op = Op(bytes[0]);
    if (bytes[1] != htype_ethernet || bytes[2] != hlen_ethernet) {
        d.verdict = Verdict::bad_hardware;
        return d;
    }
    m.xid = get32(bytes, 4);
    m.secs = get16(bytes, 8);
    m.broadcast = get16(bytes, 10) & broadcast_flag;
    m.ciaddr.value = get32(bytes, 12);
    m.yiaddr.value = get32(bytes, 16);
    m.siaddr.value = get32(bytes, 20);
    m.giaddr.value = get32(bytes, 24);
    std::copy_n(bytes.begin() + chaddr_at, m.chaddr.size(), m.chaddr.begin());
    if (get32(bytes, cookie_at) != magic_cookie) {
        d.verdict = Verdict::no_cookie;
        return d;
    }
    bool typed = false;
    std::uint8_t overload = 0;
    std::uint8_t ignored = 0; // option 52 counts in the options field alone (RFC 2131 4.1)
    // `typed` is shared by all the fields read, so the message type may stand in any of them. A
    // bad option ends the reading, but values already stored in `m` remain.
    bool good = read_options(bytes.subspan(options_at), m, typed, overload);
    // The value is a set of bits: 1 reads file, 2 reads sname, 3 reads file and then sname. An
    // option found again in a later field replaces the earlier value.
    if (good && (overload & overload_file))
        good = read_options(bytes.subspan(file_at, file_bytes), m, typed, ignored);
    if (good && (overload & overload_sname))
        good = read_options(bytes.subspan(sname_at, sname_bytes), m, typed, ignored);
    // A malformed option outranks a missing type, so no_type means that all the options read were
    // well formed.
    d.verdict = !good ? Verdict::bad_option : typed ? Verdict::ok : Verdict::no_type;
    return d;
}

} // namespace Network::Dhcp
