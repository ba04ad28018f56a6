/*
 * Keeps a node's name and the texts made from it, and lets the user edit the name in the
 * inspector. refusal judges a text without its outer blanks, and rename stores it in that same
 * trimmed form, so what rename accepts has 1 to 32 bytes and fits a Name_text. The body text is
 * rebuilt whenever the name changes, while who and port format theirs at each call. draw_field
 * sends a finished edit through rename and carries a refused text from frame to frame.
 */
#include "world/node_name.h"

#include "world/port_inspector.h"
#include "world/world.h"

#include "imgui.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr float field_width_em = 16.0f; // room for a name of 32 bytes of most characters

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into `text`, not a copy, so it lives only as long as the caller's
// characters. A text of blanks alone ends up empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A string_view need not end in a zero, so its length goes in as the precision. Text longer than
// the array is cut, and the zero is still written.
template<std::size_t N> void put(std::array<char, N>& out, std::string_view text) {
    std::snprintf(out.data(), out.size(), "%.*s", int(text.size()), text.data());
}
} // namespace

Node_name::Node_name(const char* t_kind, const char* t_first, int t_node_id)
    : kind_word(t_kind), first(t_first), id(t_node_id), name(t_first) {
    keep_body();
}

// Both checks and storage work on the trimmed text: "  A " becomes "A", and 32 bytes between
// blanks are still accepted.
bool Node_name::rename(std::string_view text) {
    if (refusal(text)[0] != '\0') return false;
    name = trimmed(text);
    keep_body();
    return true;
}

Name_text Node_name::refusal(std::string_view text) {
    // Zeroed first, so a text that passes both checks returns the empty string that rename takes
    // as consent.
    Name_text out{};
    text = trimmed(text);
    if (text.empty())
        std::snprintf(out.data(), out.size(), "A name needs more than blanks");
    else if (text.size() > max_bytes)
        std::snprintf(out.data(), out.size(), "A name has at most %zu bytes; this one has %zu", max_bytes,
                      text.size());
    return out;
}

// Must run after each change of `name`. Since renamed() compares with the first name, giving a
// node "PC" again brings back "PC 5".
void Node_name::keep_body() {
    if (renamed())
        put(body_text, name);
    else
        std::snprintf(body_text.data(), body_text.size(), "%s %d", first, id);
}

Name_text Node_name::who() const {
    Name_text out;
    if (renamed())
        put(out, name);
    else
        std::snprintf(out.data(), out.size(), "%s %d", kind_word, id);
    return out;
}

Name_text Node_name::port(int port_id) const {
    Name_text out;
    // The longest case fits the 64 bytes: 32 of name, 7 for ", port ", 10 digits and the zero make
    // 50.
    if (renamed())
        std::snprintf(out.data(), out.size(), "%.*s, port %d", int(name.size()), name.data(), port_id);
    else
        std::snprintf(out.data(), out.size(), "%s %d, port %d", kind_word, id, port_id);
    return out;
}

void Node_name::draw_field() {
    // The field follows the name except while the user is typing or a refused text is kept;
    // refilling it then would wipe out that text.
    if (!editing && field_refusal[0] == '\0') put(field, name);
    ImGui::PushID(id); // the inspector shows one node after another: each field is its own
    const ImGuiStyle& style = ImGui::GetStyle();
    const float label = ImGui::CalcTextSize("Name").x + style.ItemInnerSpacing.x;
    ImGui::SetNextItemWidth(
        std::min(ImGui::GetFontSize() * field_width_em, ImGui::GetContentRegionAvail().x - label));
    ImGui::InputText("Name", field.data(), field.size());
    // Return leaves the field too; so does Escape, which has put the name back into it.
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        field_refusal = {};
        // Copied before rename overwrites it, so that an edit that ends in the same name is not
        // noted as a change to the network.
        const std::string before = name;
        if (!rename(field.data())) {
            // A blank name has nothing worth keeping: the field shows the name again.
            if (!trimmed(field.data()).empty())
                field_refusal = refusal(field.data());
            else
                put(field, name);
        } else if (name != before) {
            World::note_change();
        }
    }
    // IsItemActive speaks of the last item drawn, so this has to come before the refusal line
    // below.
    editing = ImGui::IsItemActive();
    if (field_refusal[0] != '\0') {
        std::array<char, sizeof(field_refusal) + 24> line;
        std::snprintf(line.data(), line.size(), "%s: nothing changed", field_refusal.data());
        Port_inspector::error_line(line.data());
    }
    ImGui::PopID();
}
