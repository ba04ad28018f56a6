// computer_ip.cpp: a computer's network layer.
//
// Index of this file:
// [SECTION] Actions
// [SECTION] What the host stack passes on
// [SECTION] Inspection

#include "world/computer_ip.h"

#include "OSI/datalink/frame.h"
#include "OSI/transport/connection_line.h"
#include "world/inspector_region.h"
#include "world/node_text.h"
#include "world/pace_text.h"
#include "world/port_inspector.h"
#include "world/world.h"

#include "imgui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr float address_field_width_em = 10.0f; // at most: less when the inspector is narrower
constexpr float port_field_width_em = 4.0f;
constexpr float ping_view_lines = 6.0f; // four replies and the summary, wrapped once
constexpr float message_view_lines = 4.0f;
constexpr float connection_view_lines = 5.0f;

// Text too long for a Message is cut and still ends in a null. An empty Message means success
// throughout this class, so a refusal must never format to nothing.
template<class... Args> Network::Message format(const char* f, Args... args) {
    Network::Message m{};
    std::snprintf(m.data(), m.size(), f, args...);
    return m;
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Actions
//-----------------------------------------------------------------------------

Computer_ip::Computer_ip(Tcp::Seq isn_base) : tcp(*this, isn_base) {}

// Empty in two cases: no source address leads to `to`, or the TCP stack gives no connection. The
// result doesn't tell them apart, which is why fetch_from asks source_for itself first.
std::optional<Tcp::Stack::Handle> Computer_ip::connect(Network::Address to, std::uint16_t port,
                                                       std::uint64_t tick) {
    const std::optional<Network::Address> from = stack.source_for(to);
    if (!from) return std::nullopt;
    return tcp.connect(*from, {to, port}, tick);
}

// Text of digits and dots was meant for an address; other text is a host name (RFC 3696 2: no
// top-level label is all digits).
Computer_ip::Destination Computer_ip::destination(std::string_view text) const {
    if (const auto a = Network::parse_address(text)) return checked(*a);
    const bool numeric = text.find_first_not_of("0123456789. \t") == std::string_view::npos;
    std::array<char, 96> why{};
    const std::optional<Network::Dns::Name> name =
        numeric ? std::nullopt : Network::Dns::parse_name(text, &why);
    if (!name) return {{}, Network::message(Network::Refusal::not_an_address, {}), std::nullopt};
    // For a name the address stays unset. Callers therefore test the refusal first, then the name,
    // and use the address only when both are empty.
    return {{}, {}, name};
}

// Sending to one's own address would need a loopback this stack does not have: refused.
Computer_ip::Destination Computer_ip::checked(Network::Address a) const {
    if (const Network::Refusal r = Network::destination_refusal(a); r != Network::Refusal::none)
        return {a, Network::message(r, a), std::nullopt};
    if (stack.is_own(a))
        return {a, format("%s is this computer's own address", Network::to_text(a).data()), std::nullopt};
    return {a, {}, std::nullopt};
}

void Computer_ip::start_lookup(const Network::Dns::Name& name, Tag tag, std::uint64_t tick) {
    // Cleared before resolve() is called, so that a result handed over during that call would not
    // be wiped.
    resolved_line = {};
    lookup_failure = false;
    // The server is set again for each lookup, so one typed or leased since the last lookup counts
    // from this one on.
    lookups.set_server(name_server());
    lookups.resolve(name, tag, tick);
}

Network::Message Computer_ip::start_ping(std::string_view to, std::uint64_t tick, std::uint16_t requests) {
    const Destination d = destination(to);
    // The destination is judged before anything is stopped: a mistyped address leaves a running
    // ping or trace as it was.
    if (d.refusal[0] != '\0') return d.refusal;
    tracer.stop();
    pinger.stop();
    tracing = false;
    // A trace that still waits for its name must not begin later, on top of this ping.
    // start_trace_route cancels ping_tag for the same reason.
    lookups.cancel(trace_tag);
    if (d.name) {
        // Kept until resolved() starts the ping, as the lookup itself carries only the name and
        // the tag.
        waiting_requests = requests;
        start_lookup(*d.name, ping_tag, tick);
        return {};
    }
    resolved_line = {};
    // Ping and trace route count their runs with the same `probes`, so a run never has the number
    // of the one just before it, whichever kind that was.
    pinger.start(stack, d.address, ++probes, tick, requests);
    return {};
}

Network::Message Computer_ip::start_trace_route(std::string_view to, std::uint64_t tick) {
    const Destination d = destination(to);
    if (d.refusal[0] != '\0') return d.refusal;
    pinger.stop();
    tracer.stop();
    // Selects whose lines inspect_ping shows. It is set even while the name is still being looked
    // up, so the view changes at once and not on the answer.
    tracing = true;
    lookups.cancel(ping_tag);
    if (d.name) {
        start_lookup(*d.name, trace_tag, tick);
        return {};
    }
    resolved_line = {};
    tracer.start(stack, d.address, ++probes, tick);
    return {};
}

// Looks a name up for its own sake: own_tag makes resolved() stop after storing the result line,
// with no action to start. Unlike destination(), it passes on the parser's own reason for a
// refusal, since the text can only have been meant as a name.
Network::Message Computer_ip::resolve(std::string_view name, std::uint64_t tick) {
    std::array<char, 96> why{};
    const std::optional<Network::Dns::Name> n = Network::Dns::parse_name(name, &why);
    if (!n) return format("%s", why.data());
    start_lookup(*n, own_tag, tick);
    return {};
}

Network::Message Computer_ip::set_name_server(std::string_view text) {
    // Blank text takes the typed server back, which leaves the one from a DHCP lease, if there is
    // one. It is a success, so the returned message is empty.
    if (text.find_first_not_of(" \t") == std::string_view::npos) {
        typed_dns.reset();
        return {};
    }
    const auto a = Network::parse_address(text);
    if (!a) return Network::message(Network::Refusal::not_an_address, {});
    if (const Network::Refusal r = Network::destination_refusal(*a);
        r != Network::Refusal::none || *a == Network::limited_broadcast)
        return Network::message(r == Network::Refusal::none ? Network::Refusal::limited_broadcast : r, *a);
    typed_dns = a;
    return {};
}

// To a name, once it is resolved.
Network::Message Computer_ip::send_message(std::string_view to, int port, std::span<const std::uint8_t> text,
                                           std::uint64_t tick) {
    const Destination d = destination(to);
    if (d.refusal[0] != '\0') return d.refusal;
    // Checked while the port is still an int: send_to narrows it to 16 bits, where 65536 would
    // turn into port 0 and 65537 into port 1.
    if (port < 1 || port > 0xFFFF) return format("The port is a number from 1 to 65535");
    if (d.name) {
        // The text is copied because the caller's bytes need not last until the answer:
        // inspect_messages empties its field as soon as this returns. What exceeds waiting_text is
        // cut off.
        waiting_length = std::min(text.size(), waiting_text.size());
        std::copy_n(text.begin(), waiting_length, waiting_text.begin());
        waiting_port = port;
        start_lookup(*d.name, message_tag, tick);
        return {};
    }
    return send_to(d.address, port, text, tick);
}

// One datagram from the next ephemeral port, 49152 upwards, round again after 65535.
Network::Message Computer_ip::send_to(Network::Address to, int port, std::span<const std::uint8_t> text,
                                      std::uint64_t tick) {
    const Network::Host::Sent sent = stack.send_udp(to, {next_port, std::uint16_t(port), text}, tick);
    if (sent == Network::Host::Sent::no_route) return format("no route to host");
    if (!Network::Host::went(sent)) return format("Not sent: %s", Network::Host::why_not_sent(sent));
    // Reached only when the datagram went, so a refused message uses up no port and the next
    // attempt goes out from the same one.
    next_port = next_port == 0xFFFF ? first_ephemeral_port : std::uint16_t(next_port + 1);
    return {};
}

// A host name is resolved first, as a ping's is; the fetch begins on the answer.
void Computer_ip::fetch(std::string_view url_text, std::uint64_t tick) {
    const Web::Url url = Web::parse_url(url_text);
    // Comes before every check, so that even a refused URL ends an earlier fetch still waiting for
    // its name. Otherwise that answer would arrive later and start a fetch over the refusal just
    // shown.
    lookups.cancel(fetch_tag);
    // Refusals go to the fetcher and not back to the caller: fetch() returns nothing, and some of
    // its failures come only ticks later, from resolved().
    if (!url.error.empty()) return fetcher.refuse(url.error, tick);
    const Destination d = destination(url.host);
    if (d.refusal[0] != '\0') return fetcher.refuse(d.refusal.data(), tick);
    if (d.name) {
        // The whole URL is kept, since fetch_from needs its port as well as what the fetcher asks
        // for. Only the host is replaced by the answer.
        waiting_url = url;
        return start_lookup(*d.name, fetch_tag, tick);
    }
    fetch_from(d.address, url, tick);
}

void Computer_ip::fetch_from(Network::Address to, const Web::Url& url, std::uint64_t tick) {
    // Asked before connect(), which would return the same empty result for a missing route as for
    // a refused connection. Past this line an empty handle can only come from tcp.connect, so the
    // next message can name the connection limit.
    if (!stack.source_for(to)) return fetcher.refuse("no route to host", tick);
    const std::optional<Tcp::Stack::Handle> h = connect(to, url.port, tick);
    if (!h) return fetcher.refuse("this computer has as many connections as it may", tick);
    fetcher.start(tcp, *h, url, tick);
}

Network::Message Computer_ip::set_gateway(std::string_view typed) {
    // Blank text removes the gateway. That is a success like any other, so gateway_entered goes on
    // to empty the field and note the change.
    if (typed.find_first_not_of(" \t") == std::string_view::npos) {
        stack.set_gateway(std::nullopt);
        return {};
    }
    const auto a = Network::parse_address(typed);
    if (!a) return Network::message(Network::Refusal::not_an_address, {});
    if (const Network::Refusal r = stack.set_gateway(*a); r != Network::Refusal::none)
        return stack.next_hop_message(r, *a, "computer");
    return {};
}

Network::Message Computer_ip::gateway_problem() const {
    const std::optional<Network::Address> gateway = stack.gateway();
    if (!gateway) return {};
    // The gateway was checked when it was set, but it is checked again here against the stack as
    // it is now, so that a gateway accepted earlier can still be reported once it no longer fits.
    const Network::Refusal r = stack.next_hop_check(*gateway);
    if (r == Network::Refusal::none) return {};
    return stack.next_hop_message(r, *gateway, "computer");
}

//-----------------------------------------------------------------------------
// [SECTION] What the host stack passes on
//-----------------------------------------------------------------------------

void Computer_ip::timers(std::uint64_t tick) {
    pinger.timers(stack, tick);
    tracer.timers(stack, tick);
    dhcp_ports.timers(tick);
    lookups.timers(tick);
    tcp.timers(tick);
    // Last, so that the applications act on the connections as this tick's TCP timers left them
    // and not a tick late.
    applications(tick);
}

bool Computer_ip::tcp_received(const Network::Ipv4::Header& ip, const Tcp::Segment& s, std::uint64_t tick) {
    const bool taken = tcp.arrived(ip.source, ip.destination, s, tick);
    // The applications run at once when a segment was taken, so they can react to it in the tick
    // it arrived and need not wait for timers(). A segment TCP did not take changes nothing for
    // them, and the caller learns of it from the result.
    if (taken) applications(tick);
    return taken;
}

bool Computer_ip::send(Network::Address from, Network::Address to, const Tcp::Segment& s,
                       std::uint64_t tick) {
    // Only a full queue is reported to TCP as not sent. Any other failure, such as no route,
    // returns true, and to TCP it looks like a segment lost on the way.
    return stack.send_tcp(from, to, s, tick) != Network::Host::Sent::queue_full;
}

void Computer_ip::icmp_received(const Network::Ipv4::Header& ip, const Network::Icmp::Message& m,
                                std::uint64_t tick) {
    // Both probes are offered the message, whichever of them is shown. An unreachable error then
    // also goes to message_refused, which picks out those that quote UDP.
    pinger.icmp(stack, ip, m, tick);
    tracer.icmp(stack, ip, m, tick);
    if (m.type == Network::Icmp::Type::destination_unreachable) message_refused(ip, m);
}

// RFC 792: a destination unreachable quotes the datagram's header and its first 8 bytes, which
// for UDP hold both ports (RFC 768). Only errors about this computer's own messages count.
void Computer_ip::message_refused(const Network::Ipv4::Header& ip, const Network::Icmp::Message& m) {
    const auto q = Network::Icmp::quoted(m);
    // Four bytes are enough: the source port is in bytes 0 and 1, the destination port in 2 and 3.
    // The quoted source must be an address of this computer, or the error is about someone else's
    // datagram.
    if (!q || q->header.protocol != Network::Ipv4::Protocol::udp || q->data.size() < 4 ||
        !stack.is_own(q->header.source))
        return;
    // Network byte order, high byte first: bytes 0x1F and 0x90 give 31 * 256 + 144 = 8080.
    const unsigned port = unsigned(q->data[2]) << 8 | q->data[3];
    const char* why = m.code == Network::Icmp::Code::port_unreachable   ? "port unreachable"
                      : m.code == Network::Icmp::Code::host_unreachable ? "host unreachable"
                      : m.code == Network::Icmp::Code::net_unreachable  ? "net unreachable"
                                                                        : "unreachable";
    ++refused_messages;
    // Two addresses are named because they can differ: the quoted header says where the message
    // was going, while `ip.source` is whoever reported the error, perhaps a router on the way.
    last_refused = format("%s port %u: %s (from %s)", Network::to_text(q->header.destination).data(), port,
                          why, Network::to_text(ip.source).data());
}

void Computer_ip::udp_received(const Network::Ipv4::Header& ip, const Network::Udp::Datagram& d,
                               std::uint64_t) {
    received.take(ip, d);
}

// DHCP's ports, then DNS's: the server's port 53, the resolver's answers; the rest to the inbox.
void Computer_ip::udp_received_on(std::size_t port, const Network::Ipv4::Header& ip,
                                  const Network::Udp::Datagram& d, std::uint64_t tick) {
    // DHCP is asked first, and what it takes goes no further. Each test below passes on what it
    // does not claim, so the order decides who gets a datagram that fits more than one.
    if (dhcp_ports.udp(port, ip, d, tick)) return;
    // With the server off, or for a query sent to a broadcast address, this test fails and the
    // datagram can end in the inbox like any message.
    if (serving && d.destination_port == Network::Dns::port && stack.is_own(ip.destination)) {
        std::array<std::uint8_t, Network::Dns::max_udp_bytes> answer;
        const std::size_t length = names.answer(d.data, answer);
        // A length of 0 means there is nothing to send, but the query still counts as handled and
        // stays out of the inbox. An answer swaps the ports: it leaves from 53 for the port the
        // query came from, which is what the test for a resolver's answer below looks for.
        if (length > 0)
            stack.send_udp(ip.source, {Network::Dns::port, d.source_port, std::span(answer).first(length)},
                           tick);
        return;
    }
    // Both ports must fit. Port 53 as the source alone is not enough, since a datagram from there
    // to some other port is an ordinary message.
    if (d.source_port == Network::Dns::port && Network::Dns::Resolver::is_query_port(d.destination_port)) {
        lookups.received(ip.source, d.source_port, d.destination_port, d.data, tick);
        return;
    }
    udp_received(ip, d, tick);
}

void Computer_ip::send_query(Network::Address server, std::uint16_t from_port,
                             std::span<const std::uint8_t> query, std::uint64_t tick) {
    // The result is not passed on, so to the resolver a query that could not leave is the same as
    // one that got no answer.
    stack.send_udp(server, {from_port, Network::Dns::port, query}, tick);
}

// The action that waited for the name; "PING alice.lan (10.0.0.2)" says where it goes, as ping does.
void Computer_ip::resolved(const Network::Dns::Result& r, std::uint64_t tick) {
    resolved_line = Network::Dns::text(r);
    lookup_failure = r.status != Network::Dns::Result::Status::found;
    // A fetch has its own view, so its failure is told there as well as in the lookup line. The
    // other actions show theirs through resolved_line alone.
    if (lookup_failure && r.tag == fetch_tag) fetcher.refuse(resolved_line.data(), tick);
    if (lookup_failure || r.tag == own_tag) return;
    // An address from DNS gets the same checks as a typed one: a record may well name this
    // computer itself or an address that can't be a destination. The refusal then replaces the
    // text of the successful lookup.
    const Destination d = checked(r.address);
    const Network::Dns::Name_text name = Network::Dns::to_text(r.name);
    if (d.refusal[0] != '\0') {
        lookup_failure = true;
        std::snprintf(resolved_line.data(), resolved_line.size(), "%s: %s", name.data(), d.refusal.data());
        if (r.tag == fetch_tag) fetcher.refuse(resolved_line.data(), tick);
        return;
    }
    const auto address = Network::to_text(r.address);
    switch (r.tag) {
    case ping_tag:
        std::snprintf(resolved_line.data(), resolved_line.size(), "PING %s (%s)", name.data(),
                      address.data());
        pinger.start(stack, r.address, ++probes, tick, waiting_requests);
        break;
    case trace_tag:
        std::snprintf(resolved_line.data(), resolved_line.size(), "traceroute to %s (%s)", name.data(),
                      address.data());
        tracer.start(stack, r.address, ++probes, tick);
        break;
    case message_tag:
        // The name was found, but the message can still fail, for instance with no route to the
        // host. send_message returned long ago, so the lookup line is the place left to say so.
        if (const Network::Message m =
                send_to(r.address, waiting_port, std::span(waiting_text).first(waiting_length), tick);
            m[0] != '\0') {
            lookup_failure = true;
            std::snprintf(resolved_line.data(), resolved_line.size(), "%s: %s", name.data(), m.data());
        }
        break;
    case fetch_tag:
        // fetch_from reports its own refusals to the fetcher, so resolved_line keeps the text of
        // the lookup here.
        fetch_from(r.address, waiting_url, tick);
        break;
    default:
        break;
    }
}

// A computer forwards nothing: every datagram ARP gives up on is its own.
void Computer_ip::gave_up(std::span<const std::uint8_t> datagram, std::size_t, std::uint64_t tick) {
    pinger.gave_up(stack, datagram, tick);
    tracer.gave_up(stack, datagram, tick);
}

// A computer forwards nothing; the stack has counted it.
void Computer_ip::not_for_host(std::size_t, const Network::Ipv4::Decoded&, std::uint64_t) {}

//-----------------------------------------------------------------------------
// [SECTION] Inspection
//-----------------------------------------------------------------------------

void Computer_ip::inspect() {
    ImGui::PushID("ip"); // apart from the ports' widgets of the same labels
    inspect_gateway();
    // Above the ping, whose place at the inspector's end stays where it was.
    ImGui::Separator();
    web_view.draw(*this);
    // Only once TCP is in use (a port listens, or a connection was made): the inspector of a
    // computer that never speaks TCP stays short.
    if (tcp.used()) {
        ImGui::Separator();
        inspect_connections();
        plot.draw(tcp);
    }
    ImGui::Separator();
    inspect_dns();
    ImGui::Separator();
    inspect_ping();
    ImGui::Separator();
    inspect_messages();
    ImGui::PopID();
}

void Computer_ip::gateway_entered() {
    gateway_status = {};
    // On a refusal the field keeps what was typed, ready to be corrected. On success it is written
    // again from the stack, so that it shows the gateway in force in its usual form, or nothing
    // once it is removed.
    if (const Network::Message m = set_gateway(gateway_field.data()); m[0] != '\0') {
        gateway_status = Port_inspector::nothing_changed(m);
        return;
    }
    const std::optional<Network::Address> gateway = stack.gateway();
    std::snprintf(gateway_field.data(), gateway_field.size(), "%s",
                  gateway ? Network::to_text(*gateway).data() : "");
    World::note_change();
}

void Computer_ip::inspect_gateway() {
    // The field is filled only when the gateway differs from the one last shown. Filling it each
    // frame would wipe what is being typed; never filling it would hide a gateway set from
    // elsewhere.
    if (const auto now = stack.gateway(); now != shown_gateway) {
        gateway_field.fill('\0');
        if (now)
            std::snprintf(gateway_field.data(), gateway_field.size(), "%s", Network::to_text(*now).data());
        shown_gateway = now;
    }
    Port_inspector::field_width(address_field_width_em, "Gateway", "Set");
    if (ImGui::InputText("Gateway", gateway_field.data(), gateway_field.size(),
                         ImGuiInputTextFlags_EnterReturnsTrue)) {
        gateway_entered();
        // Return ends the editing of a field. The offset -1 names the widget just drawn, so the
        // focus goes back to it and typing can go on.
        ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::SameLine();
    if (ImGui::Button("Set")) gateway_entered();
    if (gateway_status[0] != '\0') Port_inspector::error_line(gateway_status.data());
    if (const Network::Message problem = gateway_problem(); problem[0] != '\0') {
        // The message's size already counts its closing null, and the text added is 25 characters
        // long, so 32 more bytes hold the longest line uncut.
        std::array<char, sizeof(problem) + 32> line;
        std::snprintf(line.data(), line.size(), "%s: the gateway is not used", problem.data());
        Port_inspector::error_line(line.data());
    }
}

// One destination field for "Ping" (or Return) and "Trace route", and one view of their lines.
void Computer_ip::inspect_ping() {
    // A negative width is measured from the right edge: the field takes the line except for the
    // room kept for the picker and the two buttons.
    ImGui::SetNextItemWidth(-Port_inspector::picker_width() - Port_inspector::button_width("Ping") -
                            Port_inspector::button_width("Trace route"));
    bool go = ImGui::InputTextWithHint("##ping_to", "address or name to ping", ping_field.data(),
                                       ping_field.size(), ImGuiInputTextFlags_EnterReturnsTrue);
    if (go) ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    Port_inspector::pick_ipv4_address("##ping_pick", ping_field);
    ImGui::SameLine();
    // `|=` and not `||`: the button must be drawn in each frame, and `||` would skip it in the
    // frame where Return was pressed.
    go |= ImGui::Button("Ping");
    ImGui::SameLine();
    if (ImGui::Button("Trace route")) ping_status = start_trace_route(ping_field.data(), World::tick_count());
    if (go) ping_status = start_ping(ping_field.data(), World::tick_count());
    if (ping_status[0] != '\0') Port_inspector::error_line(ping_status.data());
    draw_lookup_line();

    // Chosen after the buttons were handled, so a press of "Trace route" shows the trace's lines
    // in this same frame.
    const Network::Lines& lines = tracing ? tracer.lines() : pinger.lines();
    if (Port_inspector::text_and_button(tracing ? "Trace route, the last lines:" : "Ping, the last lines:",
                                        "Copy##ping")) {
        std::string text;
        lines.for_each([&](const char* line) {
            text += line;
            text += '\n';
        });
        ImGui::SetClipboardText(text.c_str());
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    // Room for the lines without the spacing after the last one, plus the padding above and below.
    // With text 13 high, spacing 4 and padding 8, six lines take 17 * 6 - 4 + 16 = 114.
    const float height = ImGui::GetTextLineHeightWithSpacing() * ping_view_lines - style.ItemSpacing.y +
                         2 * style.WindowPadding.y;
    ImGui::BeginChild("##ping", ImVec2(0, height), ImGuiChildFlags_Borders);
    ImGui::PushTextWrapPos(0.0f);
    lines.for_each([](const char* line) { ImGui::TextUnformatted(line); });
    // The request out may wait long at the paced clock: the view says so, below its lines.
    const std::optional<std::uint64_t> by = tracing ? tracer.settled_by() : pinger.settled_by();
    const std::uint64_t now = World::tick_count();
    // `*by > now` also guards the subtraction: both are unsigned, so a tick already past would
    // give a huge wait and not a negative one.
    const bool wait_told = by && *by > now && Pace_text::draw_long_wait("an answer", *by - now);
    ImGui::PopTextWrapPos();
    // Scrolls to the end only when a line was added or the wait notice came or went. Doing it each
    // frame would make it impossible to scroll back. It acts on the current window, so it has to
    // come before EndChild.
    if (shown_ping_lines != lines.count() || shown_wait_notice != wait_told) {
        ImGui::SetScrollHereY(1.0f);
        shown_ping_lines = lines.count();
        shown_wait_notice = wait_told;
    }
    ImGui::EndChild();
}

// What the last lookup said: where the action went, or why it did not.
// Steady: once a name was looked up, the lines below keep their place.
void Computer_ip::draw_lookup_line() const {
    Inspector_region::begin_steady("##lookup");
    // A failure is tested before the plain text because both use resolved_line: tested the other
    // way round, a failed lookup would be drawn like a good one.
    if (lookups.running())
        ImGui::TextUnformatted("Looking the name up...");
    else if (lookup_failure)
        Port_inspector::error_line(resolved_line.data());
    else if (resolved_line[0] != '\0')
        ImGui::TextWrapped("%s", resolved_line.data());
    Inspector_region::end_steady();
}

// "DNS server": typed, or the one a DHCP lease gave, shown as a hint while none is typed.
void Computer_ip::inspect_name_server() {
    Port_inspector::field_width(address_field_width_em, "DNS server", "Set##dns");
    const std::optional<Network::Address> leased = dhcp_ports.dns_server();
    const Network::Address_text hint = leased ? Network::to_text(*leased) : Network::Address_text{};
    bool go = ImGui::InputTextWithHint("DNS server", hint.data(), dns_field.data(), dns_field.size(),
                                       ImGuiInputTextFlags_EnterReturnsTrue);
    if (go) ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    go |= ImGui::Button("Set##dns");
    if (go) {
        const Network::Message m = set_name_server(dns_field.data());
        dns_status = m[0] == '\0' ? Port_inspector::Refusal_line{} : Port_inspector::nothing_changed(m);
        // An accepted entry is shown again as it was parsed, and a blank one leaves the field
        // empty so that the leased server's hint shows. A refused one stays as typed.
        if (m[0] == '\0') {
            dns_field.fill('\0');
            if (typed_dns)
                std::snprintf(dns_field.data(), dns_field.size(), "%s", Network::to_text(*typed_dns).data());
        }
    }
    if (dns_status[0] != '\0') Port_inspector::error_line(dns_status.data());
}

// The resolver's "DNS server", the server's checkbox and records, then the resolver's cache.
void Computer_ip::inspect_dns() {
    inspect_name_server();
    if (ImGui::TreeNodeEx("DNS server##records", ImGuiTreeNodeFlags_NoAutoOpenOnLog,
                          "Names this computer serves")) {
        bool on = serving;
        if (ImGui::Checkbox("Answer queries (UDP port 53)", &on)) serving = on;
        // udp_received_on answers only queries sent to one of this computer's own addresses, so
        // without an address the server has no work.
        if (serving && !stack.has_address()) Port_inspector::error_line("No address: nothing reaches it");
        const Network::Dns::Server::Counters& c = names.counters();
        ImGui::TextWrapped(
            "Queries: %llu; answered %llu, name not found %llu, format errors %llu, other %llu",
            (unsigned long long)c.queries, (unsigned long long)c.answered, (unsigned long long)c.nxdomain,
            (unsigned long long)c.formerr, (unsigned long long)c.other);
        std::optional<std::size_t> removed;
        // BeginTable stands last in the test because EndTable may be called only when it returned
        // true.
        if (!names.records().empty() &&
            ImGui::BeginTable("##records", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
            ImGui::TableSetupColumn("Name");
            ImGui::TableSetupColumn("Address");
            ImGui::TableSetupColumn("##remove", ImGuiTableColumnFlags_WidthFixed);
            ImGui::TableHeadersRow();
            for (std::size_t i = 0; i < names.records().size(); ++i) {
                const Network::Dns::Server::Record& r = names.records()[i];
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(Network::Dns::to_text(r.name).data());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(Network::to_text(r.address).data());
                ImGui::TableNextColumn();
                // The buttons all have the label "Remove"; the row's index in the id tells them
                // apart.
                ImGui::PushID(int(i));
                if (ImGui::SmallButton("Remove")) removed = i;
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        if (removed) names.remove(*removed); // after the walk over the records
        Port_inspector::field_width(address_field_width_em, "Record name", "Add record");
        ImGui::InputTextWithHint("Record name", "alice.lan", record_name.data(), record_name.size());
        Port_inspector::field_width(address_field_width_em, "Record address", "Add record");
        bool go = ImGui::InputTextWithHint("Record address", "10.0.0.2", record_address.data(),
                                           record_address.size(), ImGuiInputTextFlags_EnterReturnsTrue);
        if (go) ImGui::SetKeyboardFocusHere(-1);
        ImGui::SameLine();
        go |= ImGui::Button("Add record");
        if (go) {
            const Network::Message m = names.add(record_name.data(), record_address.data());
            record_status =
                m[0] == '\0' ? Port_inspector::Refusal_line{} : Port_inspector::nothing_changed(m);
            // Both fields are emptied for the next record only when this one was added. After a
            // refusal they keep their text, so that one mistake does not cost both entries.
            if (m[0] == '\0') {
                record_name.fill('\0');
                record_address.fill('\0');
            }
        }
        if (record_status[0] != '\0') Port_inspector::error_line(record_status.data());
        ImGui::TreePop();
    }

    const std::uint64_t now = World::tick_count();
    std::size_t cached = 0;
    // Counted in a walk of its own, because the heading with the number stands above the rows.
    // Both walks use the same `now`, so they judge the answers at the same tick.
    lookups.for_each_cached(now, [&](const Network::Dns::Resolver::Cached&) { ++cached; });
    // Steady: an answer that runs out leaves its row's place, and the ping below stays where it is.
    Inspector_region::begin_steady("##dns cache");
    ImGui::TextWrapped("DNS cache: %zu of %zu answers", cached, Network::Dns::Resolver::cache_size);
    // Leaving early must still close the steady region. EndTable is not called on this path, as no
    // table was begun.
    if (cached == 0 || !ImGui::BeginTable("##cache", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
        Inspector_region::end_steady();
        return;
    }
    ImGui::TableSetupColumn("Name");
    ImGui::TableSetupColumn("Address");
    ImGui::TableSetupColumn("Ticks left");
    ImGui::TableHeadersRow();
    lookups.for_each_cached(now, [&](const Network::Dns::Resolver::Cached& c) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(Network::Dns::to_text(c.name).data());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(Network::to_text(c.address).data());
        ImGui::TableNextColumn();
        ImGui::Text("%llu", (unsigned long long)(c.expiry - now));
    });
    ImGui::EndTable();
    Inspector_region::end_steady();
}

void Computer_ip::inspect_messages() {
    // "Message to" [address] "port" [number]: the address field takes what the line leaves.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float port_width = ImGui::GetFontSize() * port_field_width_em;
    ImGui::TextUnformatted("Message to");
    ImGui::SameLine();
    // The smaller of the full width and what the line has left. With a font size of 13 the field
    // wants 130; if 200 is left, the picker takes 20, "port" 28, the number 4 * 13 = 52 and two
    // gaps of 8, it gets 84.
    ImGui::SetNextItemWidth(std::min(ImGui::GetFontSize() * address_field_width_em,
                                     ImGui::GetContentRegionAvail().x - Port_inspector::picker_width() -
                                         ImGui::CalcTextSize("port").x - port_width -
                                         2 * style.ItemSpacing.x));
    ImGui::InputTextWithHint("##message_to", "address or name", message_to.data(), message_to.size());
    ImGui::SameLine();
    Port_inspector::pick_ipv4_address("##message_pick", message_to);
    ImGui::SameLine();
    ImGui::TextUnformatted("port");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(port_width);
    // Steps of 0 leave out the plus and minus buttons. The field accepts any int; send_message
    // checks the range.
    ImGui::InputInt("##message_port", &message_port, 0, 0);

    ImGui::SetNextItemWidth(-Port_inspector::button_width("Send message"));
    bool go = ImGui::InputText("##message_text", message_text.data(), message_text.size(),
                               ImGuiInputTextFlags_EnterReturnsTrue);
    if (go) ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    go |= ImGui::Button("Send message");
    if (go) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(message_text.data());
        // Read before sending, since send_to moves next_port on once the datagram has gone.
        const std::uint16_t from = next_port;
        message_status =
            send_message(message_to.data(), message_port, std::span(bytes, std::strlen(message_text.data())),
                         World::tick_count());
        // message_status holds good news as well as refusals, so this flag records which it is for
        // the frames to come. It must be set before the text is replaced by "Sent from port".
        message_sent = message_status[0] == '\0';
        if (message_sent) {
            message_status = format("Sent from port %u", unsigned(from));
            message_text.fill('\0');
        }
    }
    if (message_status[0] != '\0') {
        if (message_sent)
            ImGui::TextWrapped("%s", message_status.data());
        else
            Port_inspector::error_line(message_status.data());
    }
    if (message_sent) draw_lookup_line();

    if (refused_messages != 0)
        ImGui::TextWrapped("Messages refused: %llu; the last: %s", (unsigned long long)refused_messages,
                           last_refused.data());
    std::uint64_t bad = 0;
    // Added up from the ports in each frame, so there is no separate total to keep in step with
    // them.
    for (const auto& port : stack.ports()) bad += port->counters.bad;
    ImGui::TextWrapped("Bad packets (checksum, header): %llu", (unsigned long long)bad);
    ImGui::TextWrapped("%s", Node_text::messages_heading(received).c_str());
    ImGui::BeginChild("##messages", ImVec2(0, ImGui::GetTextLineHeightWithSpacing() * message_view_lines),
                      ImGuiChildFlags_Borders);
    ImGui::PushTextWrapPos(0.0f);
    received.for_each(
        [](const Network::Inbox::Message& m) { ImGui::TextUnformatted(Node_text::message_line(m).c_str()); });
    ImGui::PopTextWrapPos();
    // Goes to the newest message only when the inbox's count has changed, so older ones can be
    // read in between.
    if (shown_messages != received.received()) {
        ImGui::SetScrollHereY(1.0f);
        shown_messages = received.received();
    }
    ImGui::EndChild();
}

// One line a connection, as ss shows them, in a view of fixed height.
void Computer_ip::inspect_connections() {
    ImGui::TextWrapped("TCP connections:");
    ImGui::BeginChild("##connections",
                      ImVec2(0, ImGui::GetTextLineHeightWithSpacing() * connection_view_lines),
                      ImGuiChildFlags_Borders, ImGuiWindowFlags_HorizontalScrollbar);
    bool any = false;
    // Listening ports come first and can't be chosen: the plot follows a connection, and a
    // listening port is none.
    for (const std::uint16_t port : tcp.listening_ports()) {
        ImGui::TextUnformatted(Tcp::listening_line(port).data());
        any = true;
    }
    // A line clicked is the one the plot below follows.
    tcp.for_each([&](Tcp::Stack::Handle h, const Tcp::Connection& c) {
        // The handle in the id keeps two connections apart even if their lines read the same.
        ImGui::PushID(int(h));
        // inspect() draws the plot after this list, so a connection clicked here is plotted in the
        // same frame.
        if (ImGui::Selectable(Tcp::line_of(c).data(), plot.shows(c))) plot.choose(c);
        ImGui::PopID();
        any = true;
    });
    if (!any) ImGui::TextDisabled("none");
    ImGui::EndChild();
}
