// inspector_region.cpp: regions of fixed height, steady blocks, and the wheel passed on.
//
// Index of this file:
// [SECTION] Heights
// [SECTION] Regions
// [SECTION] Steady blocks
// [SECTION] The wheel

#include "world/inspector_region.h"

#include "imgui.h"
#include "imgui_internal.h"

//-----------------------------------------------------------------------------
// [SECTION] Heights
//-----------------------------------------------------------------------------

// A region without a border has no padding either.
float Inspector_region::lines_height(float lines, bool bordered) {
    const ImGuiStyle& style = ImGui::GetStyle();
    return ImGui::GetTextLineHeightWithSpacing() * lines - style.ItemSpacing.y +
           (bordered ? 2 * style.WindowPadding.y : 0.0f);
}

// A table row is a line of text between two cell paddings, with a pixel of border below it.
float Inspector_region::table_height(int rows) {
    const float row = ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().CellPadding.y + 1.0f;
    return row * float(rows + 1) + 1.0f;
}

//-----------------------------------------------------------------------------
// [SECTION] Regions
//-----------------------------------------------------------------------------

void Inspector_region::begin(const char* id, float height, bool bordered) {
    ImGui::BeginChild(id, ImVec2(0, height), bordered ? ImGuiChildFlags_Borders : ImGuiChildFlags_None);
}

void Inspector_region::end() {
    ImGui::EndChild();
}

//-----------------------------------------------------------------------------
// [SECTION] Steady blocks
//-----------------------------------------------------------------------------
// The height kept lives in the window's own storage, under the block's id, as ImGui keeps a tree
// node's open state: it goes with the window and its context, and a block of another port has
// another id.

void Inspector_region::begin_steady(const char* id) {
    ImGui::PushID(id);
    ImGui::BeginGroup();
}

void Inspector_region::end_steady() {
    ImGui::EndGroup();
    const float height = ImGui::GetItemRectSize().y;
    const float width = ImGui::GetContentRegionAvail().x; // the block's lines wrap at this width
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const ImGuiID height_key = ImGui::GetID("height"), width_key = ImGui::GetID("width");
    float kept = storage.GetFloat(width_key, -1.0f) == width ? storage.GetFloat(height_key, 0.0f) : 0.0f;
    if (height < kept) {
        // Down by what is missing; the empty item takes the place of the spacing after the block.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kept - height - ImGui::GetStyle().ItemSpacing.y);
        ImGui::Dummy(ImVec2(0.0f, 0.0f));
    } else {
        kept = height;
    }
    storage.SetFloat(height_key, kept);
    storage.SetFloat(width_key, width);
    ImGui::PopID();
}

//-----------------------------------------------------------------------------
// [SECTION] The wheel
//-----------------------------------------------------------------------------
// ImGui gives the wheel to the innermost window that can scroll, at its end too, and keeps it
// there for the rest of the turn (until a pause or a move of the mouse). A region's scrolling for
// this frame is applied when the region begins, so before the windows are built it still stands
// where it stood: at its end, the wheel goes to the nearest window around it that can still scroll
// that way, and stays with that window, as a browser does.

namespace {
bool at_end(const ImGuiWindow& window, float wheel) {
    return wheel > 0.0f ? window.Scroll.y <= 0.0f : window.Scroll.y >= window.ScrollMax.y;
}

bool can_scroll(const ImGuiWindow& window, float wheel) {
    return window.ScrollMax.y > 0.0f && !(window.Flags & ImGuiWindowFlags_NoScrollWithMouse) &&
           !at_end(window, wheel);
}
} // namespace

void Inspector_region::pass_on_wheel() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* region = g.WheelingWindow;
    const float wheel = g.IO.MouseWheel;
    if (!region || g.WheelingWindowScrolledFrame != g.FrameCount || wheel == 0.0f ||
        g.IO.MouseWheelRequestAxisSwap)
        return;
    if (!(region->Flags & ImGuiWindowFlags_ChildWindow) || region->ScrollTarget.y == FLT_MAX ||
        !at_end(*region, wheel))
        return;
    for (ImGuiWindow* outer = region->ParentWindow; outer; outer = outer->ParentWindow) {
        if (can_scroll(*outer, wheel)) {
            // The step ImGui takes for a notch of the wheel.
            const float step =
                ImTrunc(ImMin(5.0f * outer->FontRefSize, outer->InnerRect.GetHeight() * 0.67f));
            ImGui::SetScrollY(outer, outer->Scroll.y - wheel * step);
            g.WheelingWindow = outer;
            return;
        }
        if (!(outer->Flags & ImGuiWindowFlags_ChildWindow)) return;
    }
}
