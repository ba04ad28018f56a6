// DHCP clients and servers talking, their messages handed across by the test: the four messages
// of a first lease, renewal at T1, rebinding at T2, the lease lost at its end, DISCOVER's backoff
// and its bound, a NAK, a pool that runs dry, an address kept for its client, two servers.
#include "OSI/application/dhcp_client.h"
#include "OSI/application/dhcp_server.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using Network::Address;
using Network::limited_broadcast;
using Network::Port_address;
using Network::unspecified;
using namespace Network::Dhcp;

namespace {
// Packs the octets with the first one highest, so ip(10, 0, 0, 1) holds 0x0A000001. No octet is
// checked: a value over 255 would spill into the one before it.
constexpr Address ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return {a << 24 | b << 16 | c << 8 | d};
}
// The /24 is what the pool is checked against, and it returns in the lease as the client's mask.
// The address serves as server id and as the gateway offered.
constexpr Port_address server_address{ip(10, 0, 0, 1), 24};

// write() reports how many bytes it used, and the buffer is cut to that, so receivers see the
// message's real length and not the size of the buffer.
std::vector<std::uint8_t> bytes_of(const Message& m) {
    std::vector<std::uint8_t> out(max_bytes);
    out.resize(write(m, out));
    return out;
}
// Sends a message through its wire form and back, so a test checks what the bytes hold and not the
// struct in memory. The verdict is dropped: a message that cannot be read shows up as wrong
// fields.
Message decoded(const Message& m) {
    return decode(bytes_of(m)).message;
}

// Both ends belong to the pool: .100 to .102 is three addresses. Settings not named here keep
// their defaults, the lease time among them.
Server::Settings pool(Address first, Address last) {
    Server::Settings s;
    s.first = first;
    s.last = last;
    s.dns_server = ip(10, 0, 0, 53);
    return s;
}

// One clock, `tick`, is passed to server and clients alike, so their expiry times can be compared
// directly. GoogleTest builds a new fixture for each test, so each starts at tick 0 with no
// leases. `sent` gets only what goes through deliver() and run(); a message that a test hands over
// itself is not recorded.
struct Exchange : testing::Test {
    Server server;
    std::uint64_t tick = 0;
    std::vector<Message> sent; // by the clients, in order

    void SetUp() override {
        server.set(pool(ip(10, 0, 0, 100), ip(10, 0, 0, 102)));
        // refusal() answers with text, and an empty text means the settings are accepted. A fatal
        // failure here keeps the test body from running on a bad pool.
        ASSERT_EQ(Server::refusal(server.settings(), server_address)[0], '\0');
    }
    // The client's message to the server, and the server's answer back, until nothing more is sent.
    void deliver(Client& c, const Client::Action& a, Server* to = nullptr) {
        // A first lease takes two rounds: DISCOVER brings an OFFER, whose REQUEST brings an ACK,
        // after which the client has nothing to send. The clock stands still meanwhile, which is
        // why the tests can name exact expiry ticks.
        std::optional<Client::Outgoing> out = a.send;
        while (out) {
            sent.push_back(out->message);
            // Null here means the fixture's own server, whereas in run() null means that messages
            // are lost.
            Server& s = to ? *to : server;
            const auto reply = s.received(bytes_of(out->message), server_address, tick);
            // Silence ends the exchange and leaves the client in the state it had, waiting for its
            // own timers to retry.
            if (!reply) return;
            out = c.received(bytes_of(reply->message), tick).send;
        }
    }
    // Runs the client's timers to `until`, every tick, its messages answered by `to` (none: lost).
    void run(Client& c, std::uint64_t until, Server* to) {
        // The clock moves before the timers are called, so `until` itself is included and the
        // starting tick is not: from 0 to 500,000 a timer due at 500,000 still fires.
        for (; tick < until;) {
            const Client::Action a = c.timers(++tick);
            if (a.send) {
                if (to)
                    deliver(c, a, to);
                else
                    sent.push_back(a.send->message);
            }
        }
    }
};
} // namespace

// The four messages are passed by hand and not by deliver(), so that state and contents can be
// checked between each step and the next.
TEST_F(Exchange, DiscoverOfferRequestAckBindTheLeaseWithEveryOption) {
    Client c(Datalink::port_address(7));
    const Client::Action start = c.start(tick);
    ASSERT_TRUE(start.send);
    EXPECT_EQ(start.send->source, unspecified) << "from 0.0.0.0";
    EXPECT_EQ(start.send->destination, limited_broadcast);
    EXPECT_EQ(c.state(), Client::State::selecting);

    const Message discover = decoded(start.send->message);
    EXPECT_EQ(discover.type, Type::discover);
    EXPECT_TRUE(discover.broadcast) << "no unicast can reach a port without an address";
    EXPECT_EQ(discover.chaddr, Datalink::port_address(7));
    ASSERT_EQ(discover.parameter_count, 4u) << "option 55: mask, router, DNS, lease time";

    // The server gets the encoded bytes, as over a network, together with the address of the port
    // they came in on.
    const auto offer = server.received(bytes_of(start.send->message), server_address, tick);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->message.type, Type::offer);
    EXPECT_EQ(offer->message.yiaddr, ip(10, 0, 0, 100)) << "the first of the pool";
    EXPECT_EQ(offer->destination, limited_broadcast) << "as the flag asked";
    EXPECT_EQ(offer->message.xid, discover.xid);

    const Client::Action request = c.received(bytes_of(offer->message), tick);
    ASSERT_TRUE(request.send);
    EXPECT_EQ(c.state(), Client::State::requesting);
    const Message r = decoded(request.send->message);
    EXPECT_EQ(r.type, Type::request);
    EXPECT_EQ(r.requested_address, ip(10, 0, 0, 100)) << "option 50";
    EXPECT_EQ(r.server_id, server_address.address) << "option 54";
    EXPECT_EQ(r.ciaddr, unspecified);
    EXPECT_EQ(request.send->destination, limited_broadcast);

    const auto ack = server.received(bytes_of(request.send->message), server_address, tick);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->message.type, Type::ack);
    const Client::Action bound = c.received(bytes_of(ack->message), tick);
    EXPECT_EQ(bound.change, Client::Change::bound);
    EXPECT_FALSE(bound.send);
    EXPECT_EQ(c.state(), Client::State::bound);
    ASSERT_TRUE(c.lease());
    const Client::Lease& l = *c.lease();
    EXPECT_EQ(l.address, (Port_address{ip(10, 0, 0, 100), 24}));
    EXPECT_EQ(l.gateway, server_address.address) << "the port's own address at first";
    EXPECT_EQ(l.dns_server, ip(10, 0, 0, 53));
    EXPECT_EQ(l.length, Server::default_lease_time);
    // T1 is half of the lease and T2 seven eighths: 1,000,000 gives 500,000 and 875,000. These are
    // points on the clock, equal to the durations only because the REQUEST went out at tick 0.
    EXPECT_EQ(l.t1, 500'000u);
    EXPECT_EQ(l.t2, 875'000u);
    EXPECT_EQ(l.expiry, 1'000'000u);
    // One entry, not two: the record made for the OFFER has become the lease, and its `offered`
    // mark is gone.
    ASSERT_EQ(server.leases().size(), 1u);
    EXPECT_EQ(server.leases()[0].expiry, 1'000'000u);
    EXPECT_FALSE(server.leases()[0].offered);
}

TEST_F(Exchange, RenewalAtT1IsUnicastToTheServerAndExtendsTheLease) {
    Client c(Datalink::port_address(7));
    deliver(c, c.start(tick));
    ASSERT_EQ(c.state(), Client::State::bound);
    // Drops the DISCOVER and REQUEST of the first lease, so that the count below covers the
    // renewal alone.
    sent.clear();
    run(c, 500'000, &server);
    ASSERT_EQ(sent.size(), 1u) << "one REQUEST at T1, answered";
    EXPECT_EQ(sent[0].type, Type::request);
    EXPECT_EQ(sent[0].ciaddr, ip(10, 0, 0, 100)) << "renewing: the address in ciaddr";
    EXPECT_FALSE(sent[0].server_id) << "RFC 2131 4.3.2: no server id when renewing";
    EXPECT_FALSE(sent[0].requested_address);
    EXPECT_EQ(c.state(), Client::State::bound);
    // The REQUEST left at 500,000 and the lease runs 1,000,000 from there. Client and server must
    // agree on this, or one would hold an address that the other thinks free.
    EXPECT_EQ(c.lease()->expiry, 1'500'000u) << "from the renewal's REQUEST";
    EXPECT_EQ(server.leases()[0].expiry, 1'500'000u);
}

// The server is gone because nothing the timers send is handed to it. Sends are only noted, with
// the tick and the state the client is in after sending.
TEST_F(Exchange, WithTheServerGoneTheClientRenewsRebindsThenLosesTheAddressAndStartsAgain) {
    Client c(Datalink::port_address(7));
    deliver(c, c.start(tick));
    ASSERT_EQ(c.state(), Client::State::bound);
    std::vector<std::uint64_t> at;
    std::vector<Client::State> states;
    std::optional<Client::Change> lost;
    for (; tick < 1'000'000;) {
        const Client::Action a = c.timers(++tick);
        // The loss is remembered apart from the sends, as it must be seen once over the whole run
        // and not at each message.
        if (a.change == Client::Change::lost) lost = a.change;
        if (a.send) {
            at.push_back(tick);
            states.push_back(c.state());
            if (c.state() == Client::State::renewing) {
                EXPECT_EQ(a.send->destination, server_address.address);
            }
            if (c.state() == Client::State::rebinding) {
                EXPECT_EQ(a.send->destination, limited_broadcast);
                EXPECT_EQ(a.send->source, ip(10, 0, 0, 100)) << "from its address, still held";
            }
        }
    }
    // Renewing: half the time left to T2 each time, 20,000 at least; rebinding likewise to the end.
    const std::vector<std::uint64_t> expected = {500'000, 687'500, 781'250, 828'125, 851'562,  871'562,
                                                 875'000, 937'500, 968'750, 988'750, 1'000'000};
    // From 500,000 there are 375,000 left to T2, half of which gives 687,500. At 851,562 half
    // would be 11,719, so the least wait of 20,000 applies and gives 871,562. Another 20,000 would
    // pass T2, so the next message goes at T2 itself. Rebinding does the same towards 1,000,000:
    // 968,750 plus 20,000 is 988,750, then the end.
    EXPECT_EQ(at, expected);
    // Fatal, unlike the comparison above, because the lines below index into `states`.
    ASSERT_EQ(states.size(), expected.size());
    EXPECT_EQ(states[5], Client::State::renewing);
    EXPECT_EQ(states[6], Client::State::rebinding) << "at T2";
    EXPECT_EQ(states.back(), Client::State::selecting) << "at the end: a DISCOVER";
    EXPECT_TRUE(lost) << "the address taken away";
    EXPECT_FALSE(c.lease());
}

TEST_F(Exchange, DiscoverIsRetriedWithBackoffAndGivesUpAfterTheLast) {
    Client c(Datalink::port_address(7));
    // start() sends the first DISCOVER itself, so its tick is entered by hand; the loop sees only
    // the retries.
    std::vector<std::uint64_t> at = {tick};
    c.start(tick);
    for (; tick < 2'000'000;)
        if (c.timers(++tick).send) at.push_back(tick);
    // The waits are 40,000, 80,000 and 160,000. The loop runs on to 2,000,000, so a fifth DISCOVER
    // would show up here.
    EXPECT_EQ(at, (std::vector<std::uint64_t>{0, 40'000, 120'000, 280'000})) << "4 DISCOVERs, waits doubling";
    EXPECT_TRUE(c.failed());
    EXPECT_EQ(c.state(), Client::State::init);
    // The largest 64-bit value stands for no deadline, so a caller taking the earliest of several
    // due times needs no special case.
    EXPECT_EQ(c.due(), ~std::uint64_t(0)) << "no timer left";

    deliver(c, c.start(tick));
    EXPECT_EQ(c.state(), Client::State::bound) << "a new start, once a server is there";
    EXPECT_FALSE(c.failed());
}

TEST_F(Exchange, APoolOfThreeServesThreeClientsAndTheFourthIsCountedAsExhausted) {
    std::vector<Client> clients;
    // Ports 10 to 13 give four different hardware addresses, by which the server tells its clients
    // apart.
    for (int i = 0; i < 4; ++i) clients.emplace_back(Datalink::port_address(10 + i));
    // Each client finishes its exchange before the next one starts, so client i gets address .100
    // + i.
    for (Client& c : clients) deliver(c, c.start(tick));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(clients[std::size_t(i)].state(), Client::State::bound) << i;
        EXPECT_EQ(clients[std::size_t(i)].lease()->address.address, ip(10, 0, 0, unsigned(100 + i)));
    }
    EXPECT_EQ(clients[3].state(), Client::State::selecting) << "no offer";
    EXPECT_EQ(server.counters().exhausted, 1u);
    EXPECT_EQ(server.counters().offers, 3u);
    // The other clients' timers are not run, but their leases stand until 1,000,000, so the pool
    // stays full through all the retries.
    run(clients[3], 700'000, &server);
    EXPECT_TRUE(clients[3].failed());
    // The first DISCOVER was counted above, and the retries at 40,000, 120,000 and 280,000 add
    // three.
    EXPECT_EQ(server.counters().exhausted, 4u) << "every DISCOVER";
}

TEST_F(Exchange, AClientGetsItsAddressBackWhileTheLeaseStandsAndAnotherWhenItEndedAndWasTaken) {
    Client a(Datalink::port_address(10)), b(Datalink::port_address(11));
    deliver(a, a.start(tick));
    deliver(b, b.start(tick));
    ASSERT_EQ(b.lease()->address.address, ip(10, 0, 0, 101));
    // Nothing is passed to the server here, so it still holds the lease of .101 under this
    // client's hardware address.
    b.stop();
    deliver(b, b.start(tick)); // a DISCOVER of a client that forgot its lease
    EXPECT_EQ(b.lease()->address.address, ip(10, 0, 0, 101)) << "the address it had";

    // B's lease ends unrenewed; a third client takes the first free address, which is now B's.
    tick = 2'000'000;
    Client third(Datalink::port_address(12));
    // The jump in time ended A's lease too. A asks first and takes .100 again, which leaves .101
    // as the first free address when the third client asks.
    deliver(a, a.start(tick));
    deliver(third, third.start(tick));
    EXPECT_EQ(a.lease()->address.address, ip(10, 0, 0, 100));
    EXPECT_EQ(third.lease()->address.address, ip(10, 0, 0, 101)) << "B's lease ended";
    deliver(b, b.start(tick));
    EXPECT_EQ(b.lease()->address.address, ip(10, 0, 0, 102)) << "another, its own being taken";
}

TEST_F(Exchange, ANakForAnAddressNoLongerInThePoolStartsTheClientAgain) {
    Client c(Datalink::port_address(7));
    deliver(c, c.start(tick));
    ASSERT_EQ(c.lease()->address.address, ip(10, 0, 0, 100));
    // The new pool leaves out .100 while the client still holds it. The client learns of this only
    // when it asks to renew at T1.
    server.set(pool(ip(10, 0, 0, 150), ip(10, 0, 0, 160)));
    for (; tick < 500'000;) {
        const Client::Action a = c.timers(++tick);
        if (!a.send) continue;
        const auto reply = server.received(bytes_of(a.send->message), server_address, tick);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->message.type, Type::nak);
        EXPECT_EQ(reply->destination, limited_broadcast) << "a NAK goes by broadcast";
        // One action carries both the loss and the new DISCOVER, so a caller must handle `change`
        // as well as `send`.
        const Client::Action after = c.received(bytes_of(reply->message), tick);
        EXPECT_EQ(after.change, Client::Change::lost);
        ASSERT_TRUE(after.send) << "a DISCOVER at once";
        EXPECT_EQ(c.state(), Client::State::selecting);
        // The new exchange ends within the same tick, with .150, the first address of the new
        // pool.
        deliver(c, after);
    }
    ASSERT_TRUE(c.lease());
    EXPECT_EQ(c.lease()->address.address, ip(10, 0, 0, 150));
    EXPECT_EQ(server.counters().naks, 1u);
}

TEST_F(Exchange, TheServerNotChosenGivesUpItsOfferAndAnswersNothing) {
    Server other;
    // A pool of one address, so its only record is the offer looked at below.
    other.set(pool(ip(10, 0, 0, 200), ip(10, 0, 0, 200)));
    constexpr Port_address other_address{ip(10, 0, 0, 2), 24};
    Client c(Datalink::port_address(7));
    const Client::Action discover = c.start(tick);
    const auto first = server.received(bytes_of(discover.send->message), server_address, tick);
    const auto second = other.received(bytes_of(discover.send->message), other_address, tick);
    ASSERT_TRUE(first && second);
    const Client::Action request = c.received(bytes_of(first->message), tick);
    EXPECT_FALSE(c.received(bytes_of(second->message), tick).send) << "the first offer is taken";
    ASSERT_TRUE(request.send);
    EXPECT_FALSE(other.received(bytes_of(request.send->message), other_address, tick));
    // The record may stay, but an expiry no later than now frees the address at once.
    EXPECT_LE(other.leases()[0].expiry, tick) << "its offer given up";
    ASSERT_TRUE(server.received(bytes_of(request.send->message), server_address, tick));
}

TEST_F(Exchange, AnswersGoWhereRfc2131Says) {
    Message m;
    m.type = Type::discover;
    m.chaddr = Datalink::port_address(7);
    // Without the flag, and with ciaddr and giaddr zero, the answer goes to the offered address.
    // The client cannot answer ARP for it yet, so the reply must carry the hardware address too.
    m.broadcast = false;
    const auto unicast = server.received(bytes_of(m), server_address, tick);
    ASSERT_TRUE(unicast);
    EXPECT_EQ(unicast->destination, ip(10, 0, 0, 100)) << "to the address offered";
    EXPECT_EQ(unicast->hardware, m.chaddr) << "straight to the client's hardware address";

    m.giaddr = ip(10, 0, 9, 1);
    EXPECT_FALSE(server.received(bytes_of(m), server_address, tick)) << "no relay here";
    // Cleared so that the next refusal comes from `op` alone. The count of 1 below also shows that
    // the relayed message was not counted as bad.
    m.giaddr = {};
    m.op = Op::reply;
    EXPECT_FALSE(server.received(bytes_of(m), server_address, tick));
    EXPECT_EQ(server.counters().bad, 1u) << "a reply sent to a server";
}

TEST(DhcpServerSettings, PoolsOutsideThePortsSubnetOrBackwardsAreRefused) {
    struct Case {
        Address first, last;
        const char* message; // empty: taken
    };
    // Apart from the first, each row breaks one rule, so the text expected does not hang on the
    // order of the checks.
    const Case cases[] = {
        {ip(10, 0, 0, 100), ip(10, 0, 0, 200), ""},
        {ip(10, 0, 0, 200), ip(10, 0, 0, 100),
         "The pool's last address 10.0.0.100 comes before its first 10.0.0.200"},
        {ip(10, 0, 1, 5), ip(10, 0, 1, 9), "10.0.1.5 is not in the port's subnet 10.0.0.0/24"},
        {ip(10, 0, 0, 0), ip(10, 0, 0, 9), "10.0.0.0 is the network address of 10.0.0.0/24"},
        {ip(10, 0, 0, 9), ip(10, 0, 0, 255), "10.0.0.255 is the broadcast address of 10.0.0.0/24"},
    };
    for (const Case& c : cases) {
        Server::Settings s = pool(c.first, c.last);
        EXPECT_STREQ(Server::refusal(s, server_address).data(), c.message);
    }
}

TEST(DhcpClientInput, BadMessagesAreCountedAndOtherClientsAnswersIgnored) {
    Client c(Datalink::port_address(7));
    const Client::Action start = c.start(0);
    // 100 bytes end before the cookie, so this cannot be read as a message at all.
    const std::vector<std::uint8_t> junk(100, 0xAB);
    EXPECT_FALSE(c.received(junk, 1).send);
    EXPECT_EQ(c.bad_messages(), 1u);
    Message offer;
    offer.op = Op::reply;
    offer.type = Type::offer;
    // The transaction id is the right one, so the first offer can be turned down only for its
    // hardware address, and the second only for the address it offers.
    offer.xid = start.send->message.xid;
    offer.chaddr = Datalink::port_address(8); // another's
    offer.yiaddr = ip(10, 0, 0, 5);
    offer.server_id = server_address.address;
    EXPECT_FALSE(c.received(bytes_of(offer), 1).send);
    offer.chaddr = Datalink::port_address(7);
    offer.yiaddr = ip(127, 0, 0, 1);
    EXPECT_FALSE(c.received(bytes_of(offer), 1).send) << "an address no port may take";
    // Still 1: a message that reads well but is not accepted does not count as bad.
    EXPECT_EQ(c.bad_messages(), 1u);
    EXPECT_EQ(c.state(), Client::State::selecting);
}
