// computer_ip.cpp: a computer's network layer.
//
// Index of this file:
// [SECTION] Actions
// [SECTION] What the host stack passes on
// [SECTION] Inspection

#include "world/computer_ip.h"

#include "OSI/datalink/frame.h"
#include "OSI/transport/connection_line.h"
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

std::optional<Tcp::Stack::Handle> Computer_ip::connect(Network::Address to, std::uint16_t port,
                                                       std::uint64_t tick) {
    const std::optional<Network::Address> from = stack.source_for(to);
    if (!from) return std::nullopt;
    return tcp.connect(*from, {to, port}, tick);
}

// Sending to one's own address would need a loopback this stack does not have: refused.
Computer_ip::Destination Computer_ip::destination(std::string_view text) const {
    const auto a = Network::parse_address(text);
    if (!a) return {{}, Network::message(Network::Refusal::not_an_address, {})};
    if (const Network::Refusal r = Network::destination_refusal(*a); r != Network::Refusal::none)
        return {*a, Network::message(r, *a)};
    if (stack.is_own(*a))
        return {*a, format("%s is this computer's own address", Network::to_text(*a).data())};
    return {*a, {}};
}

Network::Message Computer_ip::start_ping(std::string_view to, std::uint64_t tick, std::uint16_t requests) {
    const Destination d = destination(to);
    if (d.refusal[0] != '\0') return d.refusal;
    tracer.stop();
    tracing = false;
    pinger.start(stack, d.address, ++probes, tick, requests);
    return {};
}

Network::Message Computer_ip::start_trace_route(std::string_view to, std::uint64_t tick) {
    const Destination d = destination(to);
    if (d.refusal[0] != '\0') return d.refusal;
    pinger.stop();
    tracing = true;
    tracer.start(stack, d.address, ++probes, tick);
    return {};
}

// One datagram from the next ephemeral port, 49152 upwards, round again after 65535.
Network::Message Computer_ip::send_message(std::string_view to, int port, std::span<const std::uint8_t> text,
                                           std::uint64_t tick) {
    const Destination d = destination(to);
    if (d.refusal[0] != '\0') return d.refusal;
    if (port < 1 || port > 0xFFFF) return format("The port is a number from 1 to 65535");
    const Network::Host::Sent sent = stack.send_udp(d.address, {next_port, std::uint16_t(port), text}, tick);
    if (sent == Network::Host::Sent::no_route) return format("no route to host");
    if (!Network::Host::went(sent)) return format("Not sent: %s", Network::Host::why_not_sent(sent));
    next_port = next_port == 0xFFFF ? first_ephemeral_port : std::uint16_t(next_port + 1);
    return {};
}

void Computer_ip::fetch(std::string_view url_text, std::uint64_t tick) {
    const Web::Url url = Web::parse_url(url_text);
    if (!url.error.empty()) return fetcher.refuse(url.error, tick);
    const auto address = Network::parse_address(url.host);
    if (!address)
        return fetcher.refuse("cannot resolve " + url.host + ": this computer knows no names", tick);
    const Destination d = destination(url.host);
    if (d.refusal[0] != '\0') return fetcher.refuse(d.refusal.data(), tick);
    if (!stack.source_for(d.address)) return fetcher.refuse("no route to host", tick);
    const std::optional<Tcp::Stack::Handle> h = connect(d.address, url.port, tick);
    if (!h) return fetcher.refuse("this computer has as many connections as it may", tick);
    fetcher.start(tcp, *h, url, tick);
}

Network::Message Computer_ip::set_gateway(std::string_view typed) {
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
    tcp.timers(tick);
    applications(tick);
}

bool Computer_ip::tcp_received(const Network::Ipv4::Header& ip, const Tcp::Segment& s, std::uint64_t tick) {
    const bool taken = tcp.arrived(ip.source, ip.destination, s, tick);
    if (taken) applications(tick);
    return taken;
}

bool Computer_ip::send(Network::Address from, Network::Address to, const Tcp::Segment& s,
                       std::uint64_t tick) {
    return stack.send_tcp(from, to, s, tick) != Network::Host::Sent::queue_full;
}

void Computer_ip::icmp_received(const Network::Ipv4::Header& ip, const Network::Icmp::Message& m,
                                std::uint64_t tick) {
    pinger.icmp(stack, ip, m, tick);
    tracer.icmp(stack, ip, m, tick);
    if (m.type == Network::Icmp::Type::destination_unreachable) message_refused(ip, m);
}

// RFC 792: a destination unreachable quotes the datagram's header and its first 8 bytes, which
// for UDP hold both ports (RFC 768). Only errors about this computer's own messages count.
void Computer_ip::message_refused(const Network::Ipv4::Header& ip, const Network::Icmp::Message& m) {
    const auto q = Network::Icmp::quoted(m);
    if (!q || q->header.protocol != Network::Ipv4::Protocol::udp || q->data.size() < 4 ||
        !stack.is_own(q->header.source))
        return;
    const unsigned port = unsigned(q->data[2]) << 8 | q->data[3];
    const char* why = m.code == Network::Icmp::Code::port_unreachable   ? "port unreachable"
                      : m.code == Network::Icmp::Code::host_unreachable ? "host unreachable"
                      : m.code == Network::Icmp::Code::net_unreachable  ? "net unreachable"
                                                                        : "unreachable";
    ++refused_messages;
    last_refused = format("%s port %u: %s (from %s)", Network::to_text(q->header.destination).data(), port,
                          why, Network::to_text(ip.source).data());
}

void Computer_ip::udp_received(const Network::Ipv4::Header& ip, const Network::Udp::Datagram& d,
                               std::uint64_t) {
    received.take(ip, d);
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
    inspect_ping();
    ImGui::Separator();
    inspect_messages();
    ImGui::PopID();
}

void Computer_ip::gateway_entered() {
    gateway_status = {};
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
        ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::SameLine();
    if (ImGui::Button("Set")) gateway_entered();
    if (gateway_status[0] != '\0') Port_inspector::error_line(gateway_status.data());
    if (const Network::Message problem = gateway_problem(); problem[0] != '\0') {
        std::array<char, sizeof(problem) + 32> line;
        std::snprintf(line.data(), line.size(), "%s: the gateway is not used", problem.data());
        Port_inspector::error_line(line.data());
    }
}

// One destination field for "Ping" (or Return) and "Trace route", and one view of their lines.
void Computer_ip::inspect_ping() {
    ImGui::SetNextItemWidth(-Port_inspector::picker_width() - Port_inspector::button_width("Ping") -
                            Port_inspector::button_width("Trace route"));
    bool go = ImGui::InputTextWithHint("##ping_to", "address to ping", ping_field.data(), ping_field.size(),
                                       ImGuiInputTextFlags_EnterReturnsTrue);
    if (go) ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    Port_inspector::pick_ipv4_address("##ping_pick", ping_field);
    ImGui::SameLine();
    go |= ImGui::Button("Ping");
    ImGui::SameLine();
    if (ImGui::Button("Trace route")) ping_status = start_trace_route(ping_field.data(), World::tick_count());
    if (go) ping_status = start_ping(ping_field.data(), World::tick_count());
    if (ping_status[0] != '\0') Port_inspector::error_line(ping_status.data());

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
    const float height = ImGui::GetTextLineHeightWithSpacing() * ping_view_lines - style.ItemSpacing.y +
                         2 * style.WindowPadding.y;
    ImGui::BeginChild("##ping", ImVec2(0, height), ImGuiChildFlags_Borders);
    ImGui::PushTextWrapPos(0.0f);
    lines.for_each([](const char* line) { ImGui::TextUnformatted(line); });
    // The request out may wait long at the paced clock: the view says so, below its lines.
    const std::optional<std::uint64_t> by = tracing ? tracer.settled_by() : pinger.settled_by();
    const std::uint64_t now = World::tick_count();
    const bool wait_told = by && *by > now && Pace_text::draw_long_wait("an answer", *by - now);
    ImGui::PopTextWrapPos();
    if (shown_ping_lines != lines.count() || shown_wait_notice != wait_told) {
        ImGui::SetScrollHereY(1.0f);
        shown_ping_lines = lines.count();
        shown_wait_notice = wait_told;
    }
    ImGui::EndChild();
}

void Computer_ip::inspect_messages() {
    // "Message to" [address] "port" [number]: the address field takes what the line leaves.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float port_width = ImGui::GetFontSize() * port_field_width_em;
    ImGui::TextUnformatted("Message to");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::min(ImGui::GetFontSize() * address_field_width_em,
                                     ImGui::GetContentRegionAvail().x - Port_inspector::picker_width() -
                                         ImGui::CalcTextSize("port").x - port_width -
                                         2 * style.ItemSpacing.x));
    ImGui::InputTextWithHint("##message_to", "address", message_to.data(), message_to.size());
    ImGui::SameLine();
    Port_inspector::pick_ipv4_address("##message_pick", message_to);
    ImGui::SameLine();
    ImGui::TextUnformatted("port");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(port_width);
    ImGui::InputInt("##message_port", &message_port, 0, 0);

    ImGui::SetNextItemWidth(-Port_inspector::button_width("Send message"));
    bool go = ImGui::InputText("##message_text", message_text.data(), message_text.size(),
                               ImGuiInputTextFlags_EnterReturnsTrue);
    if (go) ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    go |= ImGui::Button("Send message");
    if (go) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(message_text.data());
        const std::uint16_t from = next_port;
        message_status =
            send_message(message_to.data(), message_port, std::span(bytes, std::strlen(message_text.data())),
                         World::tick_count());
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

    if (refused_messages != 0)
        ImGui::TextWrapped("Messages refused: %llu; the last: %s", (unsigned long long)refused_messages,
                           last_refused.data());
    std::uint64_t bad = 0;
    for (const auto& port : stack.ports()) bad += port->counters.bad;
    ImGui::TextWrapped("Bad packets (checksum, header): %llu", (unsigned long long)bad);
    ImGui::TextWrapped("%s", Node_text::messages_heading(received).c_str());
    ImGui::BeginChild("##messages", ImVec2(0, ImGui::GetTextLineHeightWithSpacing() * message_view_lines),
                      ImGuiChildFlags_Borders);
    ImGui::PushTextWrapPos(0.0f);
    received.for_each(
        [](const Network::Inbox::Message& m) { ImGui::TextUnformatted(Node_text::message_line(m).c_str()); });
    ImGui::PopTextWrapPos();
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
    for (const std::uint16_t port : tcp.listening_ports()) {
        ImGui::TextUnformatted(Tcp::listening_line(port).data());
        any = true;
    }
    // A line clicked is the one the plot below follows.
    tcp.for_each([&](Tcp::Stack::Handle h, const Tcp::Connection& c) {
        ImGui::PushID(int(h));
        if (ImGui::Selectable(Tcp::line_of(c).data(), plot.shows(c))) plot.choose(c);
        ImGui::PopID();
        any = true;
    });
    if (!any) ImGui::TextDisabled("none");
    ImGui::EndChild();
}
