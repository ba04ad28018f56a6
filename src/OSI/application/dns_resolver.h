// dns_resolver.h: a host's stub resolver (RFC 1034 5.3.1), with a cache of answers in ticks.
//
// A name is looked up in the cache first, then asked of the host's DNS server: an A query, recursion
// desired, from a port of its own. The answer must come from that server's port 53 to that port,
// with the query's id and question (RFC 5452 4); its first A record settles the lookup and is kept
// for its TTL, in ticks. NXDOMAIN settles it as "name not found", an answer without an address as
// "no address", another error as "server failure"; a query unanswered for `timeout` ticks is sent
// again, and after `attempts` sends the lookup fails: "no DNS server answered". Up to `slots`
// lookups run at once, each for a tag of its owner's; a new one for a tag replaces the one it had.
//
// Pure: it sends and reports through its owner (Resolver_user).
#pragma once

#include "OSI/application/dns_message.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Network::Dns {
struct Result {
    enum class Status : std::uint8_t {
        found,
        not_found,
        no_address,
        server_failure,
        no_answer,
        no_server,
        busy
    };
    int tag = 0;
    Name name;
    Status status = Status::found;
    Address address; // when found
};
// As host and ping print it: "alice.lan has address 10.0.0.2", "alice.lan: name not found",
// "no DNS server answered", ...
using Result_text = std::array<char, sizeof(Name_text) + sizeof(Message) + 8>; // a name and a reason
Result_text text(const Result& r);

class Resolver_user {
public:
    virtual void send_query(Address server, std::uint16_t from_port, std::span<const std::uint8_t> query,
                            std::uint64_t tick) = 0;
    virtual void resolved(const Result& r, std::uint64_t tick) = 0;

protected:
    ~Resolver_user() = default;
};

class Resolver {
public:
    static constexpr std::uint64_t timeout = 40'000;
    static constexpr int attempts = 3;
    static constexpr std::size_t slots = 4;
    static constexpr std::size_t cache_size = 16;
    static constexpr std::uint16_t first_port = 53000; // the query ports, one a slot

    struct Cached {
        Name name;
        Address address;
        std::uint64_t expiry = 0;
    };

    explicit Resolver(Resolver_user& user);

    void set_server(std::optional<Address> server) { dns_server = server; }
    std::optional<Address> server() const { return dns_server; }

    // Looks `name` up for `tag`: a cached answer is reported at once, from within the call.
    void resolve(const Name& name, int tag, std::uint64_t tick);
    void cancel(int tag);
    bool running() const;
    std::uint64_t due() const; // the next timer's tick; ~0 for none

    // The owner's events: every tick's timers, and every UDP datagram to one of the query ports.
    void timers(std::uint64_t tick);
    void received(Address from, std::uint16_t from_port, std::uint16_t to_port,
                  std::span<const std::uint8_t> bytes, std::uint64_t tick);
    static bool is_query_port(std::uint16_t port) { return port >= first_port && port < first_port + slots; }

    // f(const Cached&) for every answer still kept at `tick`.
    template<class F> void for_each_cached(std::uint64_t tick, F f) const {
        for (const Cached& c : cache)
            if (c.expiry > tick) f(c);
    }
    std::uint64_t bad_answers() const { return bad; }

private:
    struct Lookup {
        bool active = false;
        int tag = 0;
        Name name;
        std::uint16_t id = 0;
        int sent = 0;
        std::uint64_t due = 0;
    };
    void send(std::size_t slot, std::uint64_t tick);
    void settle(std::size_t slot, Result::Status status, Address address, std::uint64_t tick);
    void keep(const Name& name, Address address, std::uint32_t ttl, std::uint64_t tick);

    Resolver_user& user;
    std::optional<Address> dns_server;
    std::array<Lookup, slots> lookups{};
    std::array<Cached, cache_size> cache{};
    std::uint16_t ids = 0;
    std::uint64_t bad = 0;
};
} // namespace Network::Dns
