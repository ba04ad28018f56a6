// web_inspector.cpp: a computer's "Web server" and "Fetch".
//
// Index of this file:
// [SECTION] Web server
// [SECTION] Fetch

#include "world/web_inspector.h"

#include "world/computer_ip.h"
#include "world/inspector_region.h"
#include "world/port_inspector.h"
#include "world/world.h"

#include "imgui.h"

#include <cstdio>
#include <string_view>

namespace {
constexpr float port_field_width_em = 4.0f;
constexpr int pages_view_rows = 4;
constexpr float text_field_lines = 3.0f;
constexpr float headers_view_lines = 4.0f;
constexpr float body_view_lines = 8.0f;
constexpr std::size_t shown_in_table = 60; // a page's text in its row, at most

// ImGui's resize callback for a std::string field.
int resize(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* s = static_cast<std::string*>(data->UserData);
        s->resize(std::size_t(data->BufTextLen));
        data->Buf = s->data();
    }
    return 0;
}

float view_height(float lines) {
    return Inspector_region::lines_height(lines);
}

// A text in a region of fixed height, wrapped, scrolled when it is longer.
void text_view(const char* id, std::string_view text, float lines) {
    Inspector_region::begin(id, view_height(lines));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    Inspector_region::end();
}
} // namespace

Web_inspector::Web_inspector() {
    path_field[0] = '/';
}

void Web_inspector::draw(Computer_ip& ip) {
    ImGui::PushID("web");
    draw_server(ip);
    ImGui::Separator();
    draw_fetch(ip);
    ImGui::PopID();
}

//-----------------------------------------------------------------------------
// [SECTION] Web server
//-----------------------------------------------------------------------------

void Web_inspector::draw_server(Computer_ip& ip) {
    Web::Server& server = ip.web_server();
    const std::uint64_t tick = World::tick_count();
    bool on = server.running();
    const bool port_ok = port_field >= 1 && port_field <= 0xFFFF;
    if (ImGui::Checkbox("Web server", &on) && port_ok) {
        if (on)
            ip.start_web_server(std::uint16_t(port_field), tick);
        else
            ip.stop_web_server(tick);
    }
    ImGui::SameLine();
    ImGui::TextUnformatted("port");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * port_field_width_em);
    ImGui::InputInt("##web_port", &port_field, 0, 0);
    if (ImGui::IsItemDeactivatedAfterEdit() && server.running() && port_field >= 1 && port_field <= 0xFFFF)
        ip.start_web_server(std::uint16_t(port_field), tick);
    if (!port_ok) Port_inspector::error_line("The port is a number from 1 to 65535");
    if (server.running() && server.port() != port_field && port_ok)
        ImGui::TextWrapped("Listening on port %u", unsigned(server.port()));

    // What it holds and did, folded away at first: the inspector of a computer that serves nothing
    // stays short.
    if (!ImGui::TreeNodeEx("Pages and requests", ImGuiTreeNodeFlags_NoAutoOpenOnLog)) return;
    const Web::Server::Counters& n = server.counters();
    Inspector_region::begin_steady("##web counts");
    ImGui::TextWrapped("Requests %llu: %llu OK, %llu not found, %llu bad, %llu not implemented; %llu refused",
                       (unsigned long long)n.requests, (unsigned long long)n.ok,
                       (unsigned long long)n.not_found, (unsigned long long)n.bad,
                       (unsigned long long)n.not_implemented, (unsigned long long)n.refused);
    Inspector_region::end_steady();
    draw_pages(ip);
    ImGui::TreePop();
}

void Web_inspector::draw_pages(Computer_ip& ip) {
    Web::Server& server = ip.web_server();
    // Columns as wide as their headers and contents, so that no header is cut short.
    if (ImGui::BeginTable("##pages", 2,
                          ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                              ImGuiTableFlags_SizingFixedFit,
                          ImVec2(0, Inspector_region::table_height(pages_view_rows)))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Path");
        ImGui::TableSetupColumn("Text");
        ImGui::TableHeadersRow();
        for (const Web::Server::Page& p : server.pages()) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const bool selected = p.path == path_field.data();
            if (ImGui::Selectable(p.path.c_str(), selected, ImGuiSelectableFlags_SpanAllColumns)) {
                std::snprintf(path_field.data(), path_field.size(), "%s", p.path.c_str());
                text_field = *p.text;
                page_status.clear();
            }
            ImGui::TableNextColumn();
            std::string_view text = *p.text;
            text = text.substr(0, std::min(text.find('\n'), shown_in_table));
            ImGui::TextUnformatted(text.data(), text.data() + text.size());
        }
        ImGui::EndTable();
    }
    Port_inspector::field_width(20.0f, "Path", "Set page");
    ImGui::InputText("Path", path_field.data(), path_field.size());
    // ImGui lays a multi-line field's text out as wide as the field, from its frame padding on:
    // with a pixel of padding its text does not stick out of the field's own window.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(1.0f, ImGui::GetStyle().FramePadding.y));
    ImGui::InputTextMultiline("Text", text_field.data(), text_field.capacity() + 1,
                              ImVec2(-Port_inspector::label_width("Text"), view_height(text_field_lines)),
                              ImGuiInputTextFlags_CallbackResize, resize, &text_field);
    ImGui::PopStyleVar();
    if (ImGui::Button("Set page")) page_status = server.set_page(path_field.data(), text_field);
    ImGui::SameLine();
    if (ImGui::Button("Remove page")) {
        server.remove_page(path_field.data());
        page_status.clear();
    }
    if (!page_status.empty()) Port_inspector::error_line((page_status + ": nothing changed").c_str());
}

//-----------------------------------------------------------------------------
// [SECTION] Fetch
//-----------------------------------------------------------------------------

void Web_inspector::draw_fetch(Computer_ip& ip) {
    const std::uint64_t tick = World::tick_count();
    ImGui::SetNextItemWidth(-Port_inspector::button_width("Fetch"));
    bool go = ImGui::InputTextWithHint("##fetch_url", "http://10.0.2.2/", url_field.data(), url_field.size(),
                                       ImGuiInputTextFlags_EnterReturnsTrue);
    if (go) ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    go |= ImGui::Button("Fetch");
    if (go) ip.fetch(url_field.data(), tick);

    // What came back stands in regions of fixed height from the first fetch on.
    const Web::Fetch& f = ip.last_fetch();
    if (f.phase() == Web::Fetch::Phase::idle) return;
    const unsigned long long bytes = f.response().size(), ticks = f.ticks(tick);
    Inspector_region::begin_steady("##fetch status");
    char line[128];
    if (f.phase() == Web::Fetch::Phase::failed)
        std::snprintf(line, sizeof line, "Fetch failed: %s", f.error().c_str());
    else if (f.running())
        std::snprintf(line, sizeof line, "Fetching: %llu bytes in %llu ticks so far", bytes, ticks);
    else
        std::snprintf(line, sizeof line, "Fetched %llu bytes in %llu ticks", bytes, ticks);
    // "Copy": the line, then the response as it came, head and body.
    if (f.phase() == Web::Fetch::Phase::failed)
        Port_inspector::error_line(line);
    else if (Port_inspector::text_and_button(line, "Copy##fetch", Port_inspector::Button_place::right_edge))
        ImGui::SetClipboardText((std::string(line) + "\n" + f.response()).c_str());
    Inspector_region::end_steady();
    ImGui::SetNextItemOpen(true, ImGuiCond_Once); // the first fetch shows what came
    if (!ImGui::TreeNodeEx("Response", ImGuiTreeNodeFlags_NoAutoOpenOnLog)) return;
    const std::string_view status = f.head().ok ? f.head().status_line : std::string_view();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(status.data(), status.data() + status.size());
    ImGui::PopTextWrapPos();
    text_view("##headers", f.head().ok ? f.head().fields : std::string_view(), headers_view_lines);
    text_view("##body", f.body(), body_view_lines);
    ImGui::TreePop();
}
