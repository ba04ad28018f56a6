// DHCP messages written and read back, a table of the options one by one, and a table of bad
// messages: short, no cookie, other hardware, options of bad lengths or running past the end.
#include "OSI/application/dhcp_message.h"
#include "OSI/network/bytes.h"

#include <gtest/gtest.h>

#include <vector>

using Network::Address;
using Network::get16;
using Network::get32;
using namespace Network::Dhcp;

namespace {
constexpr Address ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return {a << 24 | b << 16 | c << 8 | d};
}
// Shared by the messages built here and the checks on them, as the client's hardware address.
const Datalink::Address client_hw = Datalink::port_address(7);

// Cuts the buffer to the length that write() returns, so size checks and decode() see the message
// alone.
std::vector<std::uint8_t> written(const Message& m) {
    std::vector<std::uint8_t> out(max_bytes);
    out.resize(write(m, out));
    return out;
}

// Fills each option that a server's offer carries and leaves the requested address unset, so that
// reading back can also show that an absent option stays absent.
Message offer() {
    Message m;
    m.op = Op::reply;
    m.type = Type::offer;
    m.xid = 0x12345678;
    m.secs = 3;
    m.broadcast = true;
    m.yiaddr = ip(10, 0, 0, 10);
    m.chaddr = client_hw;
    m.subnet_mask = ip(255, 255, 255, 0);
    m.router = ip(10, 0, 0, 1);
    m.dns_server = ip(10, 0, 0, 2);
    m.server_id = ip(10, 0, 0, 1);
    m.lease_time = 1'000'000;
    m.renewal_time = 500'000;
    m.rebinding_time = 875'000;
    return m;
}

// The bytes of a message whose options field is `options` (after the cookie).
std::vector<std::uint8_t> with_options(std::vector<std::uint8_t> options) {
    Message m;
    std::vector<std::uint8_t> out = written(m);
    out.resize(fixed_bytes + 4);
    out.insert(out.end(), options.begin(), options.end());
    return out;
}
} // namespace

TEST(DhcpMessage, TheFixedPartAndCookieAreAsRfc2131LaysThemOut) {
    const std::vector<std::uint8_t> b = written(offer());
    // The options take 46 bytes: 3 for the type, 6 for each of seven four-byte values and 1 for
    // the end mark. With the 240 before them that makes 286, so 14 bytes of padding follow.
    EXPECT_EQ(b.size(), min_bytes) << "padded to BOOTP's 300 bytes";
    EXPECT_EQ(b[0], 2) << "op BOOTREPLY";
    EXPECT_EQ(b[1], 1) << "htype Ethernet";
    EXPECT_EQ(b[2], 6) << "hlen";
    EXPECT_EQ(get32(b, 4), 0x12345678u) << "xid";
    // The flag is the top bit of a 16-bit field. Comparing the whole field also shows that the
    // other bits are zero.
    EXPECT_EQ(get16(b, 10), 0x8000) << "the broadcast flag";
    EXPECT_EQ(get32(b, 16), ip(10, 0, 0, 10).value) << "yiaddr";
    // The chaddr field has 16 bytes, of which an Ethernet address fills the first six.
    EXPECT_TRUE(std::equal(client_hw.begin(), client_hw.end(), b.begin() + 28)) << "chaddr";
    // The cookie follows the 236 fixed bytes, so the options start at 240.
    EXPECT_EQ(get32(b, 236), magic_cookie);
    EXPECT_EQ(b[240], Option::message_type) << "53 comes first";
    EXPECT_EQ(b[241], 1);
    EXPECT_EQ(b[242], std::uint8_t(Type::offer));
}

TEST(DhcpMessage, EveryOptionReadsBackAsWritten) {
    const Message m = offer();
    const Decoded d = decode(written(m));
    ASSERT_EQ(d.verdict, Verdict::ok);
    const Message& r = d.message;
    EXPECT_EQ(r.op, Op::reply);
    EXPECT_EQ(r.type, Type::offer);
    EXPECT_EQ(r.xid, m.xid);
    EXPECT_EQ(r.secs, 3);
    EXPECT_TRUE(r.broadcast);
    EXPECT_EQ(r.yiaddr, m.yiaddr);
    EXPECT_EQ(r.chaddr, client_hw);
    EXPECT_EQ(r.subnet_mask, m.subnet_mask);
    EXPECT_EQ(r.router, m.router);
    EXPECT_EQ(r.dns_server, m.dns_server);
    EXPECT_EQ(r.server_id, m.server_id);
    EXPECT_EQ(r.lease_time, m.lease_time);
    EXPECT_EQ(r.renewal_time, m.renewal_time);
    EXPECT_EQ(r.rebinding_time, m.rebinding_time);
    EXPECT_FALSE(r.requested_address);

    // `op` is left at its default, which the check below expects to be a request.
    Message request;
    request.type = Type::request;
    request.requested_address = ip(10, 0, 0, 10);
    // Only the first `parameter_count` entries count, so the list and the count must be set
    // together.
    request.parameters = {1, 3, 6, 51};
    request.parameter_count = 4;
    const Decoded q = decode(written(request));
    ASSERT_EQ(q.verdict, Verdict::ok);
    EXPECT_EQ(q.message.op, Op::request);
    EXPECT_EQ(q.message.requested_address, ip(10, 0, 0, 10));
    ASSERT_EQ(q.message.parameter_count, 4u);
    EXPECT_EQ(q.message.parameters[3], 51);
}

// One option at a time, as another implementation may send it.
TEST(DhcpMessage, EachOptionAloneAndItsBadLengths) {
    // Options are given as raw code, length and value bytes. Code 0 is a pad and 255 the end, and
    // neither has a length byte.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> options;
        Verdict verdict;
    };
    // Address lists need a length that is a multiple of four and not zero, single values their
    // exact length, and an unknown option is skipped by its length. The order matters: the
    // two-router row is picked out by its index after the loop.
    const Case cases[] = {
        {"type only", {53, 1, 1, 255}, Verdict::ok},
        {"no end: the field simply runs out", {53, 1, 1}, Verdict::ok},
        {"pads between", {0, 0, 53, 1, 3, 0, 255}, Verdict::ok},
        {"a mask", {53, 1, 2, 1, 4, 255, 255, 255, 0, 255}, Verdict::ok},
        {"two routers: a list", {53, 1, 2, 3, 8, 10, 0, 0, 1, 10, 0, 0, 2, 255}, Verdict::ok},
        {"DNS servers: a list", {53, 1, 2, 6, 4, 10, 0, 0, 2, 255}, Verdict::ok},
        {"requested address", {53, 1, 3, 50, 4, 10, 0, 0, 9, 255}, Verdict::ok},
        {"lease time", {53, 1, 5, 51, 4, 0, 0, 1, 0, 255}, Verdict::ok},
        {"server id", {53, 1, 5, 54, 4, 10, 0, 0, 1, 255}, Verdict::ok},
        {"parameter list", {53, 1, 1, 55, 3, 1, 3, 6, 255}, Verdict::ok},
        {"T1 and T2", {53, 1, 5, 58, 4, 0, 0, 0, 8, 59, 4, 0, 0, 0, 14, 255}, Verdict::ok},
        {"an unknown option skipped", {53, 1, 1, 12, 3, 'p', 'c', '1', 255}, Verdict::ok},
        {"no type: BOOTP", {1, 4, 255, 255, 255, 0, 255}, Verdict::no_type},
        {"a type of no name", {53, 1, 9, 255}, Verdict::no_type},
        {"empty", {}, Verdict::no_type},
        {"type of 2 bytes", {53, 2, 1, 1, 255}, Verdict::bad_option},
        {"a mask of 3 bytes", {53, 1, 1, 1, 3, 255, 255, 0, 255}, Verdict::bad_option},
        {"a lease time of 5 bytes", {53, 1, 5, 51, 5, 0, 0, 0, 1, 0, 255}, Verdict::bad_option},
        {"a router list of 6 bytes", {53, 1, 2, 3, 6, 10, 0, 0, 1, 10, 0, 255}, Verdict::bad_option},
        {"an empty router list", {53, 1, 2, 3, 0, 255}, Verdict::bad_option},
        {"an empty parameter list", {53, 1, 1, 55, 0, 255}, Verdict::bad_option},
        {"a length past the end", {53, 1, 1, 12, 40, 'x'}, Verdict::bad_option},
        {"a code without its length", {53, 1, 1, 12}, Verdict::bad_option},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // with_options() cuts a default message right after its cookie, so the type option that
        // write() put there is gone and the row's bytes are the whole field.
        const Decoded d = decode(with_options(c.options));
        // Compared as int so that a failure prints plain numbers.
        EXPECT_EQ(int(d.verdict), int(c.verdict));
    }
    const Decoded routers = decode(with_options(cases[4].options));
    EXPECT_EQ(routers.message.router, ip(10, 0, 0, 1)) << "the first of the list";
}

TEST(DhcpMessage, BadFixedPartsAreToldApart) {
    const std::vector<std::uint8_t> good = written(offer());
    // A row keeps the first `length` bytes of a good message and then overwrites the byte at `at`
    // with `value`.
    struct Case {
        const char* what;
        std::size_t length;
        std::size_t at;
        std::uint8_t value;
        Verdict verdict;
    };
    // The cut rows write 2 over an `op` that is 2 already, so only the length differs. 239 and 240
    // mark the border: with the cookie whole, the message passes the length check and fails for
    // want of a type.
    const Case cases[] = {
        {"empty", 0, 0, 0, Verdict::too_short},
        {"cut in chaddr", 40, 0, 2, Verdict::too_short},
        {"cut before the cookie's end", 239, 0, 2, Verdict::too_short},
        {"the cookie alone, no options", 240, 0, 2, Verdict::no_type},
        {"op 3", good.size(), 0, 3, Verdict::bad_op},
        {"htype 6 (IEEE 802)", good.size(), 1, 6, Verdict::bad_hardware},
        {"hlen 8", good.size(), 2, 8, Verdict::bad_hardware},
        {"a missing cookie", good.size(), 236, 0, Verdict::no_cookie},
        {"the cookie's last byte", good.size(), 239, 0x64, Verdict::no_cookie},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> b(good.begin(), good.begin() + std::ptrdiff_t(c.length));
        // The empty row has no byte to overwrite.
        if (c.at < b.size()) b[c.at] = c.value;
        EXPECT_EQ(int(decode(b).verdict), int(c.verdict));
    }
}

// RFC 2131 4.1: option 52 says sname and file hold options too.
TEST(DhcpMessage, OverloadedFileAndSnameFieldsAreReadForOptions) {
    // The value 3 of option 52 sets both bits, 1 for file and 2 for sname. Each of the two fields
    // is then read as an option list with its own end mark.
    std::vector<std::uint8_t> b = with_options({53, 1, 5, 52, 1, 3, 255});
    const std::vector<std::uint8_t> in_file = {51, 4, 0, 0, 0, 100, 255};
    const std::vector<std::uint8_t> in_sname = {54, 4, 10, 0, 0, 1, 255};
    // The file field starts at offset 108 and sname at 44, after the 16 bytes of chaddr.
    std::copy(in_file.begin(), in_file.end(), b.begin() + 108);
    std::copy(in_sname.begin(), in_sname.end(), b.begin() + 44);
    const Decoded d = decode(b);
    ASSERT_EQ(d.verdict, Verdict::ok);
    EXPECT_EQ(d.message.lease_time, 100u);
    EXPECT_EQ(d.message.server_id, ip(10, 0, 0, 1));

    // Byte 109 is the length of option 51. The file field ends at 236, so only 126 bytes remain
    // after it, and an option may not run out of the field it began in.
    b[108 + 1] = 200; // past the file field, though not past the message
    EXPECT_EQ(decode(b).verdict, Verdict::bad_option);
}
