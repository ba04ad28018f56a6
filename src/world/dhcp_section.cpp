// dhcp_section.cpp: DHCP in a port's part of "Inspect Node".
//
// Index of this file:
// [SECTION] Client
// [SECTION] Server

#include "world/dhcp_section.h"

#include "OSI/application/dhcp_service.h"
#include "world/inspector_region.h"
#include "world/world.h"

#include "imgui.h"

#include <cstdio>

namespace Port_inspector {

namespace {
// Shows what a port's DHCP client has obtained, and edits the DHCP server of a port with a fixed
// address. The client part only reads the service. The server part keeps typed text in fields of
// its own, filled once from the running server's settings or from the port's subnet; they reach
// the service through apply(), when the checkbox is ticked or Apply is pressed on a running
// server. A refusal is kept and drawn on each frame until the next such attempt, or until serving
// is switched off.
template<class... Args> Network::Message format(const char* f, Args... args) {
    Network::Message m{};
    std::snprintf(m.data(), m.size(), f, args...);
    return m;
}

// "10.0.0.1", or "none".
Network::Address_text or_none(const std::optional<Network::Address>& a) {
    if (a) return Network::to_text(*a);
    Network::Address_text t{};
    std::snprintf(t.data(), t.size(), "none");
    return t;
}

// The test keeps the unsigned subtraction from wrapping: until 130 at tick 100 leaves 30, until
// 100 at tick 130 leaves 0 and not a huge number.
std::uint64_t left(std::uint64_t until, std::uint64_t now) {
    return until > now ? until - now : 0;
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Client
//-----------------------------------------------------------------------------

void Dhcp_section::draw_client(const Network::Dhcp::Service& dhcp, const Datalink::Interface& port) {
    // A port without a client draws nothing, not even the steady region.
    const Network::Dhcp::Client* client = dhcp.client(port);
    if (!client) return;
    // Steady: a lease's three lines keep their place when the client goes back to one.
    Inspector_region::begin_steady("##dhcp client");
    using State = Network::Dhcp::Client::State;
    const std::uint64_t now = World::tick_count();
    // Tested first, so a failure is told even if the client still has a lease to show. Below, the
    // lease is shown only in the three states in which it is in use; in the others the state's
    // name stands alone.
    if (client->failed()) {
        error_line("no DHCP server answered");
    } else if (const auto& l = client->lease();
               l && (client->state() == State::bound || client->state() == State::renewing ||
                     client->state() == State::rebinding)) {
        // Three short lines: the count of ticks left changes its digits, never the lines below.
        ImGui::TextWrapped("DHCP: %s, %s from %s", Network::Dhcp::name(client->state()),
                           Network::to_text(l->address).data(), Network::to_text(l->server).data());
        ImGui::TextWrapped("Gateway %s, DNS server %s", or_none(l->gateway).data(),
                           or_none(l->dns_server).data());
        // An endless lease has no countdown, so its expiry is not read.
        if (l->length == Network::Dhcp::infinite)
            ImGui::TextWrapped("A lease without end");
        else
            ImGui::TextWrapped("Lease %llu ticks, %llu left", (unsigned long long)l->length,
                               (unsigned long long)left(l->expiry, now));
    } else {
        ImGui::TextWrapped("DHCP: %s", Network::Dhcp::name(client->state()));
    }
    Inspector_region::end_steady();
}

//-----------------------------------------------------------------------------
// [SECTION] Server
//-----------------------------------------------------------------------------

// The pool of a /24 or larger is its .100 to .199; of a smaller subnet, all of it.
void Dhcp_section::fill_defaults(const Network::Dhcp::Service& dhcp, const Network::Host& host,
                                 const Datalink::Interface& port) {
    const Network::Host::Port* state = host.port(port);
    // Filling on every frame would overwrite what the user is typing, hence `filled`. A port
    // without an address returns before the flag is set, so the filling is tried again once it has
    // one.
    if (filled || !state || !state->address) return;
    filled = true;
    Network::Dhcp::Server::Settings s;
    // A server already running is shown with its own settings; the defaults are only for a port
    // that has none.
    if (const Network::Dhcp::Server* server = dhcp.server(port)) {
        s = server->settings();
    } else {
        const Network::Subnet subnet = state->address->subnet();
        const bool large = subnet.length <= 24;
        s.first = {subnet.network.value + (large ? 100 : 1)};
        s.last = {large ? subnet.network.value + 199 : subnet.broadcast().value - 1};
        // The port's own address is proposed as gateway, as it lies on the link being served.
        s.gateway = state->address->address;
    }
    std::snprintf(first.data(), first.size(), "%s", Network::to_text(s.first).data());
    std::snprintf(last.data(), last.size(), "%s", Network::to_text(s.last).data());
    std::snprintf(gateway.data(), gateway.size(), "%s",
                  Network::to_text(s.gateway.value_or(state->address->address)).data());
    if (s.dns_server) std::snprintf(dns.data(), dns.size(), "%s", Network::to_text(*s.dns_server).data());
    lease_time = s.lease_time;
}

// Parses all the fields into a local Settings and calls serve() only when each one is valid, so a
// typing error leaves a running server with the settings it had.
void Dhcp_section::apply(Network::Dhcp::Service& dhcp, Datalink::Interface& port) {
    refusal = {};
    Network::Dhcp::Server::Settings s;
    s.lease_time = lease_time;
    // Reads one field into `out`, and on failure leaves the reason, with the field's label, in
    // `refusal`.
    const auto read = [&](const std::array<char, 32>& field, const char* what, bool optional,
                          std::optional<Network::Address>& out) {
        const std::string_view typed(field.data());
        // A blank optional field counts as read and leaves `out` empty, which means that none is
        // handed out. A blank address of the pool gets no such pass and goes on to the parser.
        if (optional && typed.find_first_not_of(" \t") == std::string_view::npos) return true;
        out = Network::parse_address(typed);
        if (!out) refusal = nothing_changed(format("%s: write four decimal octets, as 10.0.0.2", what));
        return out.has_value();
    };
    std::optional<Network::Address> from, to;
    // The chain stops at the first bad field, so the refusal names that one. Past it, `from` and
    // `to` surely hold values and may be dereferenced.
    if (!read(first, "First address", false, from) || !read(last, "Last address", false, to) ||
        !read(gateway, "Gateway handed out", true, s.gateway) ||
        !read(dns, "DNS server handed out", true, s.dns_server))
        return;
    s.first = *from;
    s.last = *to;
    // Only the form of the addresses was checked above; whether the pool suits the port is for
    // serve() to say. An empty message means it was accepted.
    if (const Network::Message m = dhcp.serve(port, s); m[0] != '\0') refusal = nothing_changed(m);
}

void Dhcp_section::draw_server(Network::Dhcp::Service& dhcp, const Network::Host& host,
                               Datalink::Interface& port) {
    const Network::Host::Port* state = host.port(port);
    // A port that gets its own address by DHCP, or has none, is offered no server.
    if (!state || !state->address || dhcp.client(port)) {
        filled = false; // the defaults follow the address the port has when it gets a fixed one
        return;
    }
    // Closed, it stays closed when the inspector's text is logged (copied): its fields are not text.
    if (!ImGui::TreeNodeEx("##dhcp_server", ImGuiTreeNodeFlags_NoAutoOpenOnLog, "DHCP server on port %d",
                           port.port_id()))
        return;
    // Has to come before the fields are drawn and before the checkbox can call apply(), which
    // reads them.
    fill_defaults(dhcp, host, port);
    ImGui::TextWrapped("Serves its own link: a router does not pass DHCP broadcasts between its ports.");
    // Read from the service on each frame and not remembered, so a box ticked with a mistyped
    // address is unticked again on the next frame.
    bool on = dhcp.server(port) != nullptr;
    if (ImGui::Checkbox("Serve addresses", &on)) {
        // Switching off does not pass through apply(), so an old refusal is cleared here.
        refusal = {};
        if (on)
            apply(dhcp, port);
        else
            dhcp.serve(port, std::nullopt);
    }
    field_width(field_width_em, "First address", "Apply");
    ImGui::InputText("First address", first.data(), first.size());
    field_width(field_width_em, "Last address", "Apply");
    ImGui::InputText("Last address", last.data(), last.size());
    field_width(field_width_em, "Lease time (ticks)", "Apply");
    // ImGui writes through this pointer as the type named, so `lease_time` must stay a 32-bit
    // unsigned integer.
    ImGui::InputScalar("Lease time (ticks)", ImGuiDataType_U32, &lease_time);
    field_width(field_width_em, "Gateway handed out", "Apply");
    ImGui::InputTextWithHint("Gateway handed out", "none", gateway.data(), gateway.size());
    field_width(field_width_em, "DNS server handed out", "Apply");
    ImGui::InputTextWithHint("DNS server handed out", "none", dns.data(), dns.size());
    ImGui::SameLine();
    // Does nothing while no server runs: edits then wait in the fields until the checkbox is
    // ticked. The button is tested first so that it is drawn in either case.
    if (ImGui::Button("Apply") && dhcp.server(port)) apply(dhcp, port);
    if (refusal[0] != '\0') error_line(refusal.data());
    // Looked up again, as the checkbox above may have just started or stopped the server.
    if (dhcp.server(port)) draw_leases(dhcp, port);
    ImGui::TreePop();
}

void Dhcp_section::draw_leases(const Network::Dhcp::Service& dhcp, const Datalink::Interface& port) {
    // The caller must have checked that the port has a server: the pointer is dereferenced
    // untested.
    const Network::Dhcp::Server& server = *dhcp.server(port);
    const Network::Dhcp::Server::Counters& c = server.counters();
    ImGui::TextWrapped(
        "%llu DISCOVER, %llu offers, %llu REQUEST, %llu ACK, %llu NAK; no offer, pool exhausted: "
        "%llu; bad messages: %llu",
        (unsigned long long)c.discovers, (unsigned long long)c.offers, (unsigned long long)c.requests,
        (unsigned long long)c.acks, (unsigned long long)c.naks, (unsigned long long)c.exhausted,
        (unsigned long long)c.bad);
    ImGui::TextWrapped("Leases: %zu", server.leases().size());
    if (server.leases().empty()) return;
    const std::uint64_t now = World::tick_count();
    // EndTable() may be called only when BeginTable() returned true, hence the return.
    if (!ImGui::BeginTable("##leases", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) return;
    ImGui::TableSetupColumn("Client");
    ImGui::TableSetupColumn("Address");
    ImGui::TableSetupColumn("Ticks left");
    ImGui::TableHeadersRow();
    for (const Network::Dhcp::Server::Lease& l : server.leases()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // An entry without a client address belongs to nobody: it holds an address that was
        // declined.
        if (l.client == Datalink::Address{})
            ImGui::TextUnformatted("declined");
        else
            ImGui::TextUnformatted(Datalink::to_text(l.client).data());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(Network::to_text(l.address).data());
        ImGui::TableNextColumn();
        // The largest 64-bit value marks a lease without end and is tested first, or it would be
        // printed as an enormous count. Ended leases come next, so the subtraction cannot wrap:
        // expiry 1500 at tick 1200 shows "300", or "300 (offered)" while it is only an offer.
        if (l.expiry == ~std::uint64_t(0))
            ImGui::TextUnformatted("no end");
        else if (l.expiry <= now)
            ImGui::TextUnformatted("ended");
        else
            ImGui::Text("%llu%s", (unsigned long long)(l.expiry - now), l.offered ? " (offered)" : "");
    }
    ImGui::EndTable();
}

} // namespace Port_inspector
