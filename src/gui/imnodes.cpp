// imnodes.cpp: the node editor drawn in "World View".

/*

Index of this file:

// [SECTION] Includes, colours
// [SECTION] Context, style
// [SECTION] Pin map
// [SECTION] Helpers
// [SECTION] Editor
// [SECTION] Nodes
// [SECTION] Attributes and pins
// [SECTION] Links
// [SECTION] Minimap
// [SECTION] Link creation, dragging, panning
// [SECTION] Queries
// [SECTION] Internal access

How a frame goes:
- BeginNodeEditor() scales the editor's sizes (ImNodesStyle) by the GUI's DPI scale, opens a
  child window over the content region and decides, from the node rectangles and the depth order
  of the last frame, which node is the topmost under the mouse (the "owner"). ImGui gives hover
  to the first item submitted that claims it, and the program submits nodes in its own order, so
  every other node is submitted while ImGui believes no window is hovered: their widgets can be
  neither hovered nor pressed, and they are not dimmed.
- It also sorts the nodes seen last frame into drawn, occluded (wholly inside a node drawn above
  them) and culled (off screen), and gives each drawn node a pair of draw channels in depth
  order: its body, then its widgets. Nodes it could not foresee (new ones) get spare pairs on top.
- Occluded and culled nodes keep their last measure, and ImGui skips their widgets outright (the
  canvas's SkipItems): covered or off screen, 10,000 stacked nodes cost little more than their pins.
  They are laid out again when their number of pins changes, and one frame in 64 in case their
  content grew; an occluded one then under an empty clip rectangle, so that nothing shows.
- EndNode() measures the node, places its pins on its edges, draws it and, for the owner, submits
  the pin and body items that start link and node drags.
- EndNodeEditor() draws the minimap, submits the canvas item (panning, deselection) last so that
  anything above it wins, and advances the drags.

*/

//-----------------------------------------------------------------------------
// [SECTION] Includes, colours
//-----------------------------------------------------------------------------

#define IMGUI_DEFINE_MATH_OPERATORS
#include "imnodes.h"
#include "imnodes_internal.h"

// Colours for Dear ImGui's light style.
static const ImU32 ColCanvas = IM_COL32(240, 242, 246, 255);
static const ImU32 ColGrid = IM_COL32(214, 218, 225, 255);
static const ImU32 ColNodeBg = IM_COL32(252, 252, 253, 255);
static const ImU32 ColTitle = IM_COL32(203, 218, 238, 255);
static const ImU32 ColTitleHovered = IM_COL32(188, 207, 236, 255);
static const ImU32 ColTitleSelected = IM_COL32(164, 194, 240, 255);
static const ImU32 ColOutline = IM_COL32(150, 158, 172, 255);
static const ImU32 ColOutlineHovered = IM_COL32(105, 115, 132, 255);
static const ImU32 ColOutlineSelected = IM_COL32(46, 120, 230, 255);
static const ImU32 ColPin = IM_COL32(70, 110, 190, 255);
static const ImU32 ColPinHovered = IM_COL32(20, 130, 245, 255);
static const ImU32 ColMiniMapBg = IM_COL32(250, 250, 252, 235);
static const ImU32 ColMiniMapBorder = IM_COL32(160, 166, 178, 255);
static const ImU32 ColMiniMapNode = IM_COL32(186, 197, 214, 255);
static const ImU32 ColMiniMapNodeHovered = IM_COL32(150, 178, 226, 255);
static const ImU32 ColMiniMapNodeSelected = IM_COL32(112, 152, 222, 255);
static const ImU32 ColMiniMapLink = IM_COL32(140, 150, 172, 255);
static const ImU32 ColMiniMapView = IM_COL32(46, 120, 230, 255);
static const ImU32 ColMiniMapViewFill = IM_COL32(46, 120, 230, 28);

// Channel pairs for nodes BeginNodeEditor could not foresee; the last pair is shared.
static const int SpareChannelPairs = 8;
static const int MaxOccluders = 4;

//-----------------------------------------------------------------------------
// [SECTION] Context, style
//-----------------------------------------------------------------------------

static ImNodesContext* GImNodes = nullptr;

namespace ImNodes {

ImNodesContext* CreateContext() {
    ImNodesContext* ctx = IM_NEW(ImNodesContext)();
    if (!GImNodes) GImNodes = ctx;
    return ctx;
}

void DestroyContext(ImNodesContext* ctx) {
    if (!ctx) ctx = GImNodes;
    if (ctx == GImNodes) GImNodes = nullptr;
    IM_DELETE(ctx);
}

ImNodesContext* GetCurrentContext() {
    return GImNodes;
}
void SetCurrentContext(ImNodesContext* ctx) {
    GImNodes = ctx;
}

} // namespace ImNodes

static ImNodesContext& Ctx() {
    IM_ASSERT(GImNodes && "No current ImNodes context: call ImNodes::CreateContext() first");
    return *GImNodes;
}

ImNodesStyle& ImNodes::GetStyle() {
    return Ctx().UserStyle;
}

void ImNodesStyle::ScaleAllSizes(float scale) {
    GridSpacing = ImTrunc(GridSpacing * scale);
    NodePadding = ImTrunc(NodePadding * scale);
    NodeCornerRounding *= scale;
    NodeBorderThickness *= scale;
    PinCircleRadius *= scale;
    PinHoveredGrowth *= scale;
    PinLineThickness *= scale;
    PinOverhang *= scale;
    PinHoverRadius *= scale;
    LinkThickness *= scale;
    LinkHoveredThickness *= scale;
    LinkLiveThickness *= scale;
    LinkHoverDistance *= scale;
    LinkMinReach *= scale;
    LinkSegmentLength *= scale;
    MiniMapMargin = ImTrunc(MiniMapMargin * scale);
    MiniMapPadding = ImTrunc(MiniMapPadding * scale);
    MiniMapRounding *= scale;
    MiniMapViewThickness *= scale;
    InitialOriginGap = ImTrunc(InitialOriginGap * scale);
}

//-----------------------------------------------------------------------------
// [SECTION] Pin map
//-----------------------------------------------------------------------------

// Ids come from one counter: keeping neighbours in neighbouring slots keeps the table in cache.
static unsigned HashPinId(int key) {
    return unsigned(key) ^ (unsigned(key) >> 16);
}

void ImNodesPinMap::Insert(int key, int pin) {
    if ((Count + 1) * 2 > Slots.Size) {
        ImVector<Slot> old;
        old.swap(Slots);
        Slots.resize(ImMax(64, old.Size * 2), Slot());
        Count = 0;
        for (const Slot& s : old)
            if (s.Frame == Frame) Insert(s.Key, s.Pin);
    }
    const unsigned mask = unsigned(Slots.Size - 1);
    for (unsigned h = HashPinId(key) & mask;; h = (h + 1) & mask) {
        Slot& s = Slots[int(h)];
        if (s.Frame != Frame) {
            s.Key = key;
            s.Frame = Frame;
            s.Pin = pin;
            Count++;
            return;
        }
        if (s.Key == key) return; // the first pin drawn with an id keeps it
    }
}

int ImNodesPinMap::Find(int key) const {
    if (Slots.Size == 0) return -1;
    const unsigned mask = unsigned(Slots.Size - 1);
    for (unsigned h = HashPinId(key) & mask;; h = (h + 1) & mask) {
        const Slot& s = Slots[int(h)];
        if (s.Frame != Frame) return -1;
        if (s.Key == key) return s.Pin;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Helpers
//-----------------------------------------------------------------------------

static ImRect NodeScreenRect(const ImNodesContext& ctx, const ImNodesNode& node) {
    const ImVec2 min = ctx.Origin + node.Pos;
    return ImRect(min, min + node.Size);
}

static int FindNode(const ImNodesContext& ctx, int id) {
    return ctx.NodeIndexById.GetInt(ImGuiID(id), 0) - 1;
}

static int FindOrCreateNode(ImNodesContext& ctx, int id) {
    int index = FindNode(ctx, id);
    if (index >= 0) return index;
    index = ctx.Nodes.Size;
    ctx.Nodes.push_back(ImNodesNode());
    ImNodesNode& node = ctx.Nodes.back();
    node.Id = id;
    node.Depth = ctx.DepthOrder.Size;
    ctx.DepthOrder.push_back(index); // a new node stands on top of the others
    ctx.NodeIndexById.SetInt(ImGuiID(id), index + 1);
    return index;
}

// The program submits its nodes in the same order every frame: the node that followed the last one
// submitted is tried before the id lookup, a binary search that misses the cache at every step.
static int FindSubmittedNode(ImNodesContext& ctx, int id) {
    const int expected = ctx.ExpectedNode;
    const int index = expected >= 0 && ctx.Nodes[expected].Id == id ? expected : FindOrCreateNode(ctx, id);
    if (ctx.FrameNodes.Size > 0) ctx.Nodes[ctx.FrameNodes.back()].NextSubmitted = index;
    ctx.ExpectedNode = ctx.Nodes[index].NextSubmitted;
    ctx.FrameNodes.push_back(index);
    return index;
}

static void BringToFront(ImNodesContext& ctx, int index) {
    const int depth = ctx.Nodes[index].Depth;
    ctx.DepthOrder.erase(ctx.DepthOrder.Data + depth);
    ctx.DepthOrder.push_back(index);
    for (int d = depth; d < ctx.DepthOrder.Size; d++) ctx.Nodes[ctx.DepthOrder[d]].Depth = d;
}

// The bezier control points of a link from `a` to `b`, leaving each pin away from its node: to
// the right from a pin on a right edge, to the left from one on a left edge.
static void LinkCurve(const ImNodesStyle& style, ImVec2 a, bool a_right, ImVec2 b, bool b_right, ImVec2* cp1,
                      ImVec2* cp2) {
    const float reach = ImMax(ImAbs(b.x - a.x) * 0.5f, style.LinkMinReach);
    *cp1 = ImVec2(a_right ? a.x + reach : a.x - reach, a.y);
    *cp2 = ImVec2(b_right ? b.x + reach : b.x - reach, b.y);
}

static int CurveSegments(const ImNodesStyle& style, ImVec2 p1, ImVec2 p2, ImVec2 p3, ImVec2 p4) {
    const float length =
        ImSqrt(ImLengthSqr(p2 - p1)) + ImSqrt(ImLengthSqr(p3 - p2)) + ImSqrt(ImLengthSqr(p4 - p3));
    return ImClamp(int(length / style.LinkSegmentLength), 4, 40);
}

static void DrawPin(const ImNodesStyle& style, ImDrawList* dl, ImVec2 c, ImNodesPinShape shape,
                    bool hovered) {
    const ImU32 col = hovered ? ColPinHovered : ColPin;
    const float r = hovered ? style.PinCircleRadius + style.PinHoveredGrowth : style.PinCircleRadius;
    const float line = style.PinLineThickness;
    switch (shape) {
    case ImNodesPinShape_Circle:
        dl->AddCircleFilled(c, r, ColNodeBg);
        dl->AddCircle(c, r, col, 0, line);
        break;
    case ImNodesPinShape_Triangle:
    case ImNodesPinShape_TriangleFilled: {
        const ImVec2 a(c.x - r, c.y - r), b(c.x - r, c.y + r), tip(c.x + r, c.y);
        if (shape == ImNodesPinShape_Triangle) {
            dl->AddTriangleFilled(a, b, tip, ColNodeBg);
            dl->AddTriangle(a, b, tip, col, line);
        } else {
            dl->AddTriangleFilled(a, b, tip, col);
        }
        break;
    }
    case ImNodesPinShape_Quad:
        dl->AddRectFilled(c - ImVec2(r, r), c + ImVec2(r, r), ColNodeBg);
        dl->AddRect(c - ImVec2(r, r), c + ImVec2(r, r), col, 0.0f, 0, line);
        break;
    case ImNodesPinShape_QuadFilled:
        dl->AddRectFilled(c - ImVec2(r, r), c + ImVec2(r, r), col);
        break;
    default: // ImNodesPinShape_CircleFilled
        dl->AddCircleFilled(c, r, col);
        break;
    }
}

// An invisible item that starts a drag: pressed on the click itself, never reached by navigation.
static bool PressedOn(const ImRect& rect, ImGuiID id, bool* hovered = nullptr) {
    ImGui::ItemAdd(rect, id, nullptr, ImGuiItemFlags_NoNav);
    bool is_hovered = false, held = false;
    const bool pressed = ImGui::ButtonBehavior(rect, id, &is_hovered, &held, ImGuiButtonFlags_PressedOnClick);
    if (hovered) *hovered = is_hovered;
    return pressed;
}

// Body or pin of a node under the mouse, from the node's last measure.
static bool NodeTakesMouse(const ImNodesContext& ctx, const ImNodesNode& node, ImVec2 mouse, bool* on_body) {
    const ImRect rect = NodeScreenRect(ctx, node);
    *on_body = rect.Contains(mouse);
    if (*on_body) return true;
    ImRect outer = rect;
    const float radius = ctx.Style.PinHoverRadius;
    outer.Expand(ImVec2(radius, 0.0f));
    if (!outer.Contains(mouse)) return false;
    const ImVec2 min = rect.Min;
    for (const ImVec2& offset : node.PinOffsets)
        if (ImLengthSqr(min + offset - mouse) <= radius * radius) return true;
    return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Editor
//-----------------------------------------------------------------------------

// Sorts last frame's nodes into drawn, occluded and culled, and gives the drawn ones their
// channel pairs in depth order. Returns how many pairs it gave.
static int PlanNodes(ImNodesContext& ctx) {
    ImRect occluders[MaxOccluders];
    int occluder_count = 0;
    ImRect view = ctx.CanvasRect;
    view.Expand(ImVec2(ctx.Style.PinOverhang, 0.0f)); // pins stick out of their node
    ctx.DrawnNodes.resize(0);
    for (int d = ctx.DepthOrder.Size - 1; d >= 0; d--) {
        const int index = ctx.DepthOrder[d];
        ImNodesNode& node = ctx.Nodes[index];
        if (node.LastFrame != ctx.Frame - 1 || !node.Measured) continue;
        node.VisFrame = ctx.Frame;
        const ImRect rect = NodeScreenRect(ctx, node);
        if (!rect.Overlaps(view)) {
            node.Visibility = ImNodesVisibility_Culled;
            continue;
        }
        bool covered = false;
        if (index != ctx.OwnerNode && index != ctx.SelectedNode)
            for (int i = 0; i < occluder_count && !covered; i++) covered = occluders[i].Contains(rect);
        if (covered) {
            node.Visibility = ImNodesVisibility_Occluded;
            continue;
        }
        node.Visibility = ImNodesVisibility_Drawn;
        ctx.DrawnNodes.push_back(index);
        // Keep the largest rectangles as occluders: a handful catches the common stacks.
        const float area = rect.GetArea();
        if (occluder_count < MaxOccluders) {
            occluders[occluder_count++] = rect;
        } else {
            int smallest = 0;
            for (int i = 1; i < MaxOccluders; i++)
                if (occluders[i].GetArea() < occluders[smallest].GetArea()) smallest = i;
            if (occluders[smallest].GetArea() < area) occluders[smallest] = rect;
        }
    }
    const int count = ctx.DrawnNodes.Size;
    for (int i = 0; i < count; i++) {
        ImNodesNode& node = ctx.Nodes[ctx.DrawnNodes[i]];
        node.Channel = 1 + 2 * (count - 1 - i); // the front node gets the highest pair
        node.ChannelFrame = ctx.Frame;
    }
    return count;
}

namespace ImNodes {

void BeginNodeEditor() {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT(ctx.Scope == ImNodesScope_None &&
              "BeginNodeEditor: the last editor was not ended (call EndNodeEditor)");
    ImGuiContext& g = *GImGui;
    ctx.Scope = ImNodesScope_Editor;
    ctx.Frame++;
    ctx.Style = ctx.UserStyle;
    ctx.Style.ScaleAllSizes(g.Style.FontScaleDpi);
    const ImNodesStyle& style = ctx.Style;
    ctx.Pins.resize(0);
    ctx.PinMap.Reset(ctx.Frame);
    ctx.LinkEnds.resize(0);
    ctx.ExpectedNode = ctx.FrameNodes.Size > 0 ? ctx.FrameNodes[0] : -1;
    ctx.FrameNodes.resize(0);
    ctx.LinkCreated = false;
    ctx.MovedNode = -1;
    ctx.HoveredLinkFound = false;
    ctx.HoveredPin = -1;
    ctx.DragPin = -1;
    ctx.MiniMapEnabled = false;
    ctx.CurrentNode = -1;
    ctx.RecentPins.Clear();
    ctx.RecentLinks.Clear();
    ctx.RecentLiveLinks.Clear();
    ctx.RecentMapNodes.Clear();

    const ImVec2 size = ImMax(ImGui::GetContentRegionAvail(), ImVec2(1.0f, 1.0f));
    ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f)); // nodes far away must not scroll the canvas
    ImGui::BeginChild("##imnodes_canvas", size, ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoMove);
    ctx.Canvas = ImGui::GetCurrentWindow();
    ctx.DrawList = ctx.Canvas->DrawList;
    ctx.CanvasRect = ImRect(ctx.Canvas->Pos, ctx.Canvas->Pos + size);
    if (!ctx.PanningSet) {
        // A new node stands at the origin: keep it clear of a top-left minimap of the default size.
        ctx.Panning = ImFloor(size * 0.2f) +
                      ImVec2(style.MiniMapMargin + style.InitialOriginGap,
                             style.MiniMapMargin + style.InitialOriginGap) -
                      ctx.FirstView;
        ctx.PanningSet = true;
    }

    // An item of another window holding the mouse keeps it; a text field that merely has the
    // keyboard lets others be hovered (ActiveIdAllowOverlap), as ImGui's own items are.
    const ImVec2 mouse = ImGui::GetMousePos();
    ctx.EditorHovered = g.HoveredWindow == ctx.Canvas && ctx.CanvasRect.Contains(mouse) &&
                        (g.ActiveId == 0 || g.ActiveIdAllowOverlap || g.ActiveIdWindow == ctx.Canvas);

    // Middle-drag pans from anywhere, over nodes too; it applies at once so nodes follow the mouse.
    if (ctx.EditorHovered && ImGui::IsMouseClicked(ImGuiMouseButton_Middle) && ctx.Drag == ImNodesDrag_None) {
        ctx.MiddlePanning = true;
        ctx.MiddleStartPanning = ctx.Panning;
    }
    if (ctx.MiddlePanning) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Middle))
            ctx.Panning = ctx.MiddleStartPanning + mouse - g.IO.MouseClickedPos[ImGuiMouseButton_Middle];
        else
            ctx.MiddlePanning = false;
    }
    ctx.Origin = ctx.CanvasRect.Min + ctx.Panning;

    // The owner: the topmost node (by last frame's rectangles) whose body or pin is under the mouse.
    ctx.OwnerNode = ctx.HoveredNode = -1;
    if (ctx.EditorHovered && !ctx.MiniMapRectPrev.Contains(mouse))
        for (int d = ctx.DepthOrder.Size - 1; d >= 0; d--) {
            const int index = ctx.DepthOrder[d];
            const ImNodesNode& node = ctx.Nodes[index];
            bool on_body = false;
            if (node.LastFrame != ctx.Frame - 1 || !NodeTakesMouse(ctx, node, mouse, &on_body)) continue;
            ctx.OwnerNode = index;
            if (on_body) ctx.HoveredNode = index;
            break;
        }

    const int pairs = PlanNodes(ctx);
    ctx.NodeChannels = 1 + 2 * pairs;
    ctx.SlackChannel = ctx.NodeChannels;
    ctx.ForegroundChannel = ctx.NodeChannels + 2 * SpareChannelPairs;
    ctx.Splitter.Split(ctx.DrawList, ctx.ForegroundChannel + 1);
    ctx.Splitter.SetCurrentChannel(ctx.DrawList, 0);

    ImDrawList* dl = ctx.DrawList;
    const ImRect& r = ctx.CanvasRect;
    dl->AddRectFilled(r.Min, r.Max, ColCanvas);
    const float step = style.GridSpacing;
    for (float x = r.Min.x + ImFmod(ctx.Panning.x, step); x < r.Max.x; x += step)
        dl->AddLine(ImVec2(x, r.Min.y), ImVec2(x, r.Max.y), ColGrid);
    for (float y = r.Min.y + ImFmod(ctx.Panning.y, step); y < r.Max.y; y += step)
        dl->AddLine(ImVec2(r.Min.x, y), ImVec2(r.Max.x, y), ColGrid);
}

} // namespace ImNodes

//-----------------------------------------------------------------------------
// [SECTION] Nodes
//-----------------------------------------------------------------------------

static bool IsOwner(const ImNodesContext& ctx, int index) {
    return ctx.OwnerNode == index;
}

namespace ImNodes {

void BeginNode(int id) {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT((ctx.Scope & ImNodesScope_Editor) &&
              "BeginNode: call it between BeginNodeEditor and EndNodeEditor");
    IM_ASSERT(!(ctx.Scope & ImNodesScope_Node) && "BeginNode: nodes do not nest (call EndNode first)");
    ImGuiContext& g = *GImGui;
    const int index = FindSubmittedNode(ctx, id);
    ctx.Scope |= ImNodesScope_Node;
    ctx.CurrentNode = index;
    ctx.CurrentPinOrdinal = 0;
    ctx.HasTitleBar = false;

    ImNodesNode& node = ctx.Nodes[index];
    const bool foreseen = node.VisFrame == ctx.Frame && node.LastFrame == ctx.Frame - 1;
    node.LastFrame = ctx.Frame;
    if (!foreseen) {
        // New or back after an absence: a spare pair on top, the last one shared when they run out.
        node.Visibility = ImNodesVisibility_Drawn;
        node.VisFrame = ctx.Frame;
        node.Channel = ctx.SlackChannel;
        node.ChannelFrame = ctx.Frame;
        if (ctx.SlackChannel < ctx.ForegroundChannel - 2) ctx.SlackChannel += 2;
    } else if (node.Visibility == ImNodesVisibility_Culled) {
        // Should it come into view after all, it draws in the shared spare pair for this frame.
        node.Channel = ctx.ForegroundChannel - 2;
        node.ChannelFrame = ctx.Frame;
    }

    // Off screen or wholly covered, ImGui skips a node's widgets outright and the node keeps its last
    // measure. It is laid out again when its pins changed in number, and one frame in 64 for any
    // other change of size. ImGui's text log wants the texts of covered nodes, as it unclips them.
    const bool hidden = node.Visibility == ImNodesVisibility_Culled ||
                        (node.Visibility == ImNodesVisibility_Occluded && !g.LogEnabled);
    ctx.Skipping = hidden && !node.Remeasure && ((ctx.Frame + index) & 63) != 0;
    node.Remeasure = false;
    if (ctx.Skipping) {
        ctx.ClipPushed = false;
        ctx.SavedHoveredWindow = nullptr;
        ctx.SavedSkipItems = ctx.Canvas->SkipItems;
        ctx.Canvas->SkipItems = true;
        ImGui::PushID(id);
        return;
    }

    ctx.ClipPushed = node.Visibility == ImNodesVisibility_Occluded;
    if (ctx.ClipPushed) {
        const ImVec2 nowhere(-1e6f, -1e6f);
        ctx.Splitter.SetCurrentChannel(ctx.DrawList, 0);
        ImGui::PushClipRect(nowhere, nowhere, false);
    } else {
        ctx.Splitter.SetCurrentChannel(ctx.DrawList, node.Channel + 1);
    }

    ctx.SavedHoveredWindow = nullptr;
    if (!IsOwner(ctx, index) && g.HoveredWindow == ctx.Canvas) {
        ctx.SavedHoveredWindow = g.HoveredWindow;
        g.HoveredWindow = nullptr;
    }

    ImGui::PushID(id);
    ImGui::SetCursorScreenPos(ctx.Origin + node.Pos + ImVec2(ctx.Style.NodePadding, ctx.Style.NodePadding));
    ImGui::BeginGroup();
}

void EndNode() {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT((ctx.Scope & ImNodesScope_Node) && "EndNode: no node is open (call BeginNode first)");
    IM_ASSERT(!(ctx.Scope & ImNodesScope_TitleBar) &&
              "EndNode: the title bar is still open (call EndNodeTitleBar)");
    IM_ASSERT(!(ctx.Scope & ImNodesScope_Attribute) &&
              "EndNode: an attribute is still open (call EndInputAttribute/EndOutputAttribute)");
    ImGuiContext& g = *GImGui;
    const int index = ctx.CurrentNode;
    ImNodesNode& node = ctx.Nodes[index];

    const ImNodesStyle& style = ctx.Style;
    const ImVec2 pad(style.NodePadding, style.NodePadding);
    ImRect rect = NodeScreenRect(ctx, node);
    if (ctx.Skipping) {
        ctx.Canvas->SkipItems = ctx.SavedSkipItems;
        node.Remeasure = ctx.CurrentPinOrdinal != node.PinOffsets.Size;
    } else {
        ImGui::EndGroup();
        rect.Max = ImMax(ImGui::GetItemRectMax() + pad, rect.Min + pad * 2.0f);
        node.Size = rect.GetSize();
        node.Measured = true;
    }

    if (ctx.ClipPushed) ImGui::PopClipRect();
    if (ctx.SavedHoveredWindow) g.HoveredWindow = ctx.SavedHoveredWindow;

    // Pins sit on the edges, now that the width is known.
    const int first_pin = ctx.Pins.Size - ctx.CurrentPinOrdinal;
    node.PinOffsets.resize(ctx.CurrentPinOrdinal);
    for (int i = first_pin; i < ctx.Pins.Size; i++) {
        ImNodesPin& pin = ctx.Pins[i];
        pin.Pos.x = pin.Right ? rect.Max.x : rect.Min.x;
        node.PinOffsets[i - first_pin] = pin.Pos - rect.Min;
    }

    // Only the owner takes the mouse. Pins first, so that they win over the body.
    const ImVec2 mouse = ImGui::GetMousePos();
    if (IsOwner(ctx, index)) {
        for (int i = first_pin; i < ctx.Pins.Size; i++) {
            const ImNodesPin& pin = ctx.Pins[i];
            const ImGuiID pin_item = ctx.Canvas->GetID(i - first_pin);
            const float radius = style.PinHoverRadius;
            const ImRect hit(pin.Pos - ImVec2(radius, radius), pin.Pos + ImVec2(radius, radius));
            bool hovered = false;
            if (PressedOn(hit, pin_item, &hovered) && ctx.Drag == ImNodesDrag_None) {
                ctx.Drag = ImNodesDrag_Link;
                ctx.DragItem = pin_item;
                ctx.DragPin = i;
                ctx.DragPinNode = index;
                ctx.DragPinOrdinal = i - first_pin;
                ctx.DragPinOutput = pin.Output;
            }
            // During a link drag the start pin holds ImGui's active id: find the target by distance.
            if (hovered || (ctx.Drag == ImNodesDrag_Link && ctx.HoveredPin < 0 &&
                            ImLengthSqr(pin.Pos - mouse) <= radius * radius))
                ctx.HoveredPin = i;
        }
        const ImGuiID body_item = ctx.Canvas->GetID("##node");
        if (PressedOn(rect, body_item) && ctx.Drag == ImNodesDrag_None) {
            ctx.Drag = ImNodesDrag_Node;
            ctx.DragItem = body_item;
            ctx.DragNode = index;
            ctx.DragStartPos = node.Pos;
        }
        // A press anywhere on the node, its widgets included, selects it and brings it forward.
        if (ctx.EditorHovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
            ctx.SelectedNode = index;
            BringToFront(ctx, index);
        }
    }

    ImRect view = ctx.CanvasRect;
    view.Expand(ImVec2(style.PinOverhang, 0.0f));
    ImDrawList* dl = ctx.DrawList;
    if (node.Visibility == ImNodesVisibility_Occluded) {
        // The body above hides all but the outer half of its pins.
        ctx.Splitter.SetCurrentChannel(dl, 0);
        for (int i = first_pin; i < ctx.Pins.Size; i++) {
            const ImNodesPin& pin = ctx.Pins[i];
            if (!ctx.RecentPins.SeenOrAdd(ImVec4(pin.Pos.x, pin.Pos.y, float(pin.Shape), 0.0f)))
                DrawPin(style, dl, pin.Pos, pin.Shape, false);
        }
    } else if (rect.Overlaps(view)) {
        ctx.Splitter.SetCurrentChannel(dl, node.Channel);
        const bool selected = ctx.SelectedNode == index;
        const bool hovered = ctx.HoveredNode == index;
        const float rounding = style.NodeCornerRounding;
        dl->AddRectFilled(rect.Min, rect.Max, ColNodeBg, rounding);
        if (ctx.HasTitleBar) {
            const ImU32 col = selected ? ColTitleSelected : hovered ? ColTitleHovered : ColTitle;
            dl->AddRectFilled(rect.Min, ImVec2(rect.Max.x, ctx.TitleBarMaxY + style.NodePadding), col,
                              rounding, ImDrawFlags_RoundCornersTop);
        }
        const ImU32 outline = selected ? ColOutlineSelected : hovered ? ColOutlineHovered : ColOutline;
        dl->AddRect(rect.Min, rect.Max, outline, rounding, 0,
                    selected ? 2.0f * style.NodeBorderThickness : style.NodeBorderThickness);
        for (int i = first_pin; i < ctx.Pins.Size; i++) {
            const ImNodesPin& pin = ctx.Pins[i];
            bool lit = ctx.HoveredPin == i;
            if (ctx.Drag == ImNodesDrag_Link) lit = lit && pin.Output != ctx.DragPinOutput;
            DrawPin(style, dl, pin.Pos, pin.Shape, lit || ctx.DragPin == i);
        }
    }

    ImGui::PopID();
    ctx.Scope &= ~ImNodesScope_Node;
    ctx.CurrentNode = -1;
    ctx.LastNodeId = node.Id;
}

int GetLastNodeId() {
    return Ctx().LastNodeId;
}

void BeginNodeTitleBar() {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT((ctx.Scope & ImNodesScope_Node) && "BeginNodeTitleBar: call it inside a node");
    IM_ASSERT(!(ctx.Scope & (ImNodesScope_TitleBar | ImNodesScope_Attribute)) &&
              "BeginNodeTitleBar: a title bar or attribute is already open");
    ctx.Scope |= ImNodesScope_TitleBar;
    if (!ctx.Skipping) ImGui::BeginGroup();
}

void EndNodeTitleBar() {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT((ctx.Scope & ImNodesScope_TitleBar) && "EndNodeTitleBar: no title bar is open");
    ctx.Scope &= ~ImNodesScope_TitleBar;
    if (ctx.Skipping) return;
    ImGui::EndGroup();
    ctx.HasTitleBar = true;
    ctx.TitleBarMaxY = ImGui::GetItemRectMax().y;
    // The bar ends NodePadding below its content; the attributes start NodePadding below the bar.
    ImGui::Dummy(ImVec2(0.0f, ImMax(0.0f, 2.0f * (ctx.Style.NodePadding - GImGui->Style.ItemSpacing.y))));
}

} // namespace ImNodes

//-----------------------------------------------------------------------------
// [SECTION] Attributes and pins
//-----------------------------------------------------------------------------

static void BeginAttribute(int id, ImNodesPinShape shape, bool output, bool right) {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT((ctx.Scope & ImNodesScope_Node) &&
              "Begin*Attribute: attributes go inside a node (call BeginNode first)");
    IM_ASSERT(!(ctx.Scope & ImNodesScope_Attribute) &&
              "Begin*Attribute: attributes do not nest (end the open one first)");
    IM_ASSERT(!(ctx.Scope & ImNodesScope_TitleBar) &&
              "Begin*Attribute: the title bar is still open (call EndNodeTitleBar)");
    ctx.Scope |= ImNodesScope_Attribute;
    ctx.CurrentOutput = output;
    ctx.CurrentShape = shape;
    ctx.Pins.resize(ctx.Pins.Size + 1); // written in place: a copy from the stack stalls on its store
    ImNodesPin& pin = ctx.Pins.back();
    pin.Id = id;
    pin.Node = ctx.CurrentNode;
    pin.Pos = ImVec2();
    pin.Shape = shape;
    pin.Output = output;
    pin.Right = right;
    if (!ctx.Skipping) ImGui::BeginGroup();
}

static void EndAttribute(bool output) {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT((ctx.Scope & ImNodesScope_Attribute) && "End*Attribute: no attribute is open");
    IM_ASSERT(ctx.CurrentOutput == output && "End*Attribute: the open attribute is of the other kind");
    ctx.Scope &= ~ImNodesScope_Attribute;
    const int index = ctx.Pins.Size - 1;
    ImNodesPin& pin = ctx.Pins[index];
    if (ctx.Skipping) {
        const ImNodesNode& node = ctx.Nodes[ctx.CurrentNode];
        const int ordinal = ctx.CurrentPinOrdinal;
        pin.Pos.y = ctx.Origin.y + node.Pos.y +
                    (ordinal < node.PinOffsets.Size ? node.PinOffsets[ordinal].y
                                                    : node.Size.y - ctx.Style.NodePadding);
    } else {
        ImGui::EndGroup();
        pin.Pos.y = ImFloor((ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f) + 0.5f;
    }
    ctx.PinMap.Insert(pin.Id, index);
    if (ctx.Drag == ImNodesDrag_Link && ctx.CurrentNode == ctx.DragPinNode &&
        ctx.CurrentPinOrdinal == ctx.DragPinOrdinal)
        ctx.DragPin = index;
    ctx.CurrentPinOrdinal++;
}

namespace ImNodes {
void BeginInputAttribute(int id, ImNodesPinShape shape, ImNodesPinSide side) {
    BeginAttribute(id, shape, false, side == ImNodesPinSide_Right);
}
void EndInputAttribute() {
    EndAttribute(false);
}
void BeginOutputAttribute(int id, ImNodesPinShape shape) {
    BeginAttribute(id, shape, true, true);
}
void EndOutputAttribute() {
    EndAttribute(true);
}
} // namespace ImNodes

//-----------------------------------------------------------------------------
// [SECTION] Links
//-----------------------------------------------------------------------------

namespace ImNodes {

void Link(int id, int start_attribute_id, int end_attribute_id, ImNodesLinkFlags flags) {
    IM_UNUSED(id);
    ImNodesContext& ctx = Ctx();
    IM_ASSERT((ctx.Scope & ImNodesScope_Editor) && "Link: call it between BeginNodeEditor and EndNodeEditor");
    IM_ASSERT(!(ctx.Scope & ImNodesScope_Node) && "Link: call it outside nodes (after EndNode)");
    int a = ctx.PinMap.Find(start_attribute_id), b = ctx.PinMap.Find(end_attribute_id);
    if (a < 0 || b < 0) return; // a pin not drawn this frame
    if (!ctx.Pins[a].Output && ctx.Pins[b].Output) ImSwap(a, b);
    const ImNodesPin& out = ctx.Pins[a];
    const ImNodesPin& in = ctx.Pins[b];
    ctx.LinkEnds.push_back(ImVec4(out.Pos.x - ctx.Origin.x, out.Pos.y - ctx.Origin.y, in.Pos.x - ctx.Origin.x,
                                  in.Pos.y - ctx.Origin.y));

    const ImNodesStyle& style = ctx.Style;
    ImVec2 cp1, cp2;
    LinkCurve(style, out.Pos, out.Right, in.Pos, in.Right, &cp1, &cp2);
    ImRect bounds(ImMin(ImMin(out.Pos, in.Pos), ImMin(cp1, cp2)),
                  ImMax(ImMax(out.Pos, in.Pos), ImMax(cp1, cp2)));
    if (!bounds.Overlaps(ctx.CanvasRect)) return;

    bool hovered = false;
    const ImVec2 mouse = ImGui::GetMousePos();
    const float distance = style.LinkHoverDistance;
    bounds.Expand(distance);
    if (!ctx.HoveredLinkFound && ctx.EditorHovered && ctx.OwnerNode < 0 && ctx.Drag == ImNodesDrag_None &&
        !ctx.MiniMapRectPrev.Contains(mouse) && bounds.Contains(mouse)) {
        const ImVec2 closest = ImBezierCubicClosestPointCasteljau(out.Pos, cp1, cp2, in.Pos, mouse,
                                                                  GImGui->Style.CurveTessellationTol);
        hovered = ctx.HoveredLinkFound = ImLengthSqr(closest - mouse) <= distance * distance;
    }
    const bool selected =
        ctx.SelectedNode >= 0 && (out.Node == ctx.SelectedNode || in.Node == ctx.SelectedNode);
    const bool lit = hovered || selected;
    const bool live = !lit && (flags & ImNodesLinkFlags_Live);
    // A live link over a quiet one in the same place must still show: each look has its own memory.
    ImNodesRecentShapes& recent = live ? ctx.RecentLiveLinks : ctx.RecentLinks;
    if (!lit && recent.SeenOrAdd(ImVec4(out.Pos.x, out.Pos.y, in.Pos.x, in.Pos.y))) return;
    const ImNodesCol col = hovered    ? ImNodesCol_LinkHovered
                           : selected ? ImNodesCol_LinkSelected
                           : live     ? ImNodesCol_LinkLive
                                      : ImNodesCol_Link;
    // Whole-pixel thickness lets ImGui draw anti-aliased lines from its texture, at half the vertices.
    ctx.Splitter.SetCurrentChannel(ctx.DrawList, 0);
    ctx.DrawList->AddBezierCubic(out.Pos, cp1, cp2, in.Pos, style.Colors[col],
                                 hovered ? style.LinkHoveredThickness
                                 : live  ? style.LinkLiveThickness
                                         : style.LinkThickness,
                                 CurveSegments(style, out.Pos, cp1, cp2, in.Pos));
}

} // namespace ImNodes

//-----------------------------------------------------------------------------
// [SECTION] Minimap
//-----------------------------------------------------------------------------

namespace ImNodes {

void MiniMap(float fraction, ImNodesMiniMapLocation location, ImNodesMiniMapNodeHoveringCallback callback,
             ImNodesMiniMapNodeHoveringCallbackUserData data) {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT((ctx.Scope & ImNodesScope_Editor) &&
              "MiniMap: call it between BeginNodeEditor and EndNodeEditor");
    IM_ASSERT(!(ctx.Scope & ImNodesScope_Node) && "MiniMap: call it outside nodes (after EndNode)");
    ctx.MiniMapEnabled = true;
    ctx.MiniMapFraction = ImClamp(fraction, 0.05f, 1.0f);
    ctx.MiniMapLocation = location;
    ctx.MiniMapCallback = callback;
    ctx.MiniMapCallbackData = data;
}

} // namespace ImNodes

static ImRect MiniMapRect(const ImNodesContext& ctx) {
    const ImRect& c = ctx.CanvasRect;
    const ImVec2 size = ImFloor(c.GetSize() * ctx.MiniMapFraction);
    const float m = ctx.Style.MiniMapMargin;
    const bool right = ctx.MiniMapLocation == ImNodesMiniMapLocation_BottomRight ||
                       ctx.MiniMapLocation == ImNodesMiniMapLocation_TopRight;
    const bool bottom = ctx.MiniMapLocation == ImNodesMiniMapLocation_BottomLeft ||
                        ctx.MiniMapLocation == ImNodesMiniMapLocation_BottomRight;
    const ImVec2 min(right ? c.Max.x - m - size.x : c.Min.x + m, bottom ? c.Max.y - m - size.y : c.Min.y + m);
    return ImRect(min, min + size);
}

static void DrawMiniMap(ImNodesContext& ctx) {
    const ImRect map = MiniMapRect(ctx);
    ctx.MiniMapRectPrev = map;

    // Fit the nodes and the view into the map, centred. The fit holds still while the map is
    // dragged, or the view would chase its own outline.
    const ImRect view(-ctx.Panning, -ctx.Panning + ctx.CanvasRect.GetSize());
    ImNodesMiniMapTransform& tf = ctx.MiniMapFit;
    if (ctx.Drag != ImNodesDrag_MiniMap) {
        ImRect bounds = view;
        for (int index : ctx.FrameNodes)
            bounds.Add(ImRect(ctx.Nodes[index].Pos, ctx.Nodes[index].Pos + ctx.Nodes[index].Size));
        bounds.Expand(ctx.Style.GridSpacing);
        ImRect inner = map;
        inner.Expand(-ctx.Style.MiniMapPadding);
        tf.Scale = ImMin(inner.GetWidth() / bounds.GetWidth(), inner.GetHeight() / bounds.GetHeight());
        tf.Offset = inner.GetCenter() - bounds.GetCenter() * tf.Scale;
    }

    const ImGuiID item = ctx.Canvas->GetID("##minimap");
    if (PressedOn(map, item) && ctx.Drag == ImNodesDrag_None) {
        ctx.Drag = ImNodesDrag_MiniMap;
        ctx.DragItem = item;
    }
    // The mouse counts only as far as the map's edge: beyond it, a map that fits far-flung nodes
    // at a small scale would throw the view further with every drag, until it overflows.
    if (ctx.Drag == ImNodesDrag_MiniMap && ImGui::IsMouseDown(ImGuiMouseButton_Left))
        ctx.Panning = ImFloor(ctx.CanvasRect.GetSize() * 0.5f -
                              tf.ToGrid(ImClamp(ImGui::GetMousePos(), map.Min, map.Max)));

    ImDrawList* dl = ctx.DrawList;
    ctx.Splitter.SetCurrentChannel(dl, ctx.ForegroundChannel);
    dl->PushClipRect(map.Min, map.Max, true);
    const float rounding = ctx.Style.MiniMapRounding;
    dl->AddRectFilled(map.Min, map.Max, ColMiniMapBg, rounding);
    ctx.RecentLinks.Clear();
    for (const ImVec4& e : ctx.LinkEnds)
        if (!ctx.RecentLinks.SeenOrAdd(e))
            dl->AddLine(tf.ToMap(ImVec2(e.x, e.y)), tf.ToMap(ImVec2(e.z, e.w)), ColMiniMapLink);

    // Nodes back to front; the last one under the mouse is the topmost.
    const ImVec2 mouse = ImGui::GetMousePos();
    const bool mouse_in = ctx.EditorHovered && map.Contains(mouse);
    int hovered_node = -1;
    for (int index : ctx.DepthOrder) {
        const ImNodesNode& node = ctx.Nodes[index];
        if (node.LastFrame != ctx.Frame) continue;
        const ImRect r(tf.ToMap(node.Pos), tf.ToMap(node.Pos + node.Size));
        if (mouse_in && r.Contains(mouse)) hovered_node = index;
    }
    for (int index : ctx.DepthOrder) {
        const ImNodesNode& node = ctx.Nodes[index];
        if (node.LastFrame != ctx.Frame) continue;
        const ImVec2 min = tf.ToMap(node.Pos), max = tf.ToMap(node.Pos + node.Size);
        if (index == hovered_node || index == ctx.SelectedNode)
            dl->AddRectFilled(min, max,
                              index == hovered_node ? ColMiniMapNodeHovered : ColMiniMapNodeSelected);
        else if (!ctx.RecentMapNodes.SeenOrAdd(ImVec4(min.x, min.y, max.x, max.y)))
            dl->AddRectFilled(min, max, ColMiniMapNode);
    }
    const ImVec2 view_min = tf.ToMap(view.Min), view_max = tf.ToMap(view.Max);
    dl->AddRectFilled(view_min, view_max, ColMiniMapViewFill);
    dl->AddRect(view_min, view_max, ColMiniMapView, 0.0f, 0, ctx.Style.MiniMapViewThickness);
    dl->PopClipRect();
    dl->AddRect(map.Min, map.Max, ColMiniMapBorder, rounding);

    if (hovered_node >= 0 && ctx.MiniMapCallback)
        ctx.MiniMapCallback(ctx.Nodes[hovered_node].Id, ctx.MiniMapCallbackData);
}

//-----------------------------------------------------------------------------
// [SECTION] Link creation, dragging, panning
//-----------------------------------------------------------------------------

// Advances the left-button drag begun on a pin, a node or the canvas; ends it on release.
static void UpdateDrag(ImNodesContext& ctx) {
    ImGuiContext& g = *GImGui;
    if (ctx.Drag == ImNodesDrag_None) return;
    const ImVec2 delta = ImGui::GetMousePos() - g.IO.MouseClickedPos[ImGuiMouseButton_Left];
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (ctx.Drag == ImNodesDrag_Node) ctx.Nodes[ctx.DragNode].Pos = ctx.DragStartPos + delta;
        if (ctx.Drag == ImNodesDrag_Pan) ctx.Panning = ctx.DragStartPos + delta;
        // The item that began the drag may not be submitted while the mouse is elsewhere.
        if (g.ActiveId == ctx.DragItem) ImGui::KeepAliveID(ctx.DragItem);
        return;
    }
    if (ctx.Drag == ImNodesDrag_Link && ctx.DragPin >= 0 && ctx.HoveredPin >= 0) {
        const ImNodesPin& from = ctx.Pins[ctx.DragPin];
        const ImNodesPin& to = ctx.Pins[ctx.HoveredPin];
        if (from.Output != to.Output) {
            ctx.LinkCreated = true;
            ctx.LinkStart = from.Output ? from.Id : to.Id;
            ctx.LinkEnd = from.Output ? to.Id : from.Id;
        }
    }
    if (ctx.Drag == ImNodesDrag_Node && ctx.Nodes[ctx.DragNode].Pos != ctx.DragStartPos)
        ctx.MovedNode = ctx.DragNode;
    if (g.ActiveId == ctx.DragItem) ImGui::ClearActiveID();
    ctx.Drag = ImNodesDrag_None;
    ctx.DragItem = 0;
}

static void DrawDraggedLink(ImNodesContext& ctx) {
    if (ctx.Drag != ImNodesDrag_Link || ctx.DragPin < 0) return;
    const ImNodesPin& pin = ctx.Pins[ctx.DragPin];
    // From the output end to the input end; the free end faces the dragged pin, as a pin would.
    ImVec2 out = pin.Pos, in = ImGui::GetMousePos();
    bool out_right = pin.Right, in_right = !pin.Right;
    if (!pin.Output) {
        ImSwap(out, in);
        ImSwap(out_right, in_right);
    }
    ImVec2 cp1, cp2;
    LinkCurve(ctx.Style, out, out_right, in, in_right, &cp1, &cp2);
    ctx.Splitter.SetCurrentChannel(ctx.DrawList, ctx.ForegroundChannel);
    ctx.DrawList->AddBezierCubic(out, cp1, cp2, in, ctx.Style.Colors[ImNodesCol_LinkHovered],
                                 ctx.Style.LinkThickness, CurveSegments(ctx.Style, out, cp1, cp2, in));
}

namespace ImNodes {

void PanToFit() {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT((ctx.Scope & ImNodesScope_Editor) && "PanToFit: call it inside the node editor");
    if (ctx.FrameNodes.Size == 0) return;
    ImRect bounds(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
    for (const int index : ctx.FrameNodes) {
        const ImNodesNode& node = ctx.Nodes[index];
        bounds.Add(ImRect(node.Pos, node.Pos + (node.Measured ? node.Size : ImVec2(0.0f, 0.0f))));
    }
    const ImVec2 canvas = ctx.CanvasRect.GetSize();
    const ImNodesStyle& style = ctx.Style;
    const ImVec2 corner = ImFloor(canvas * 0.2f) + ImVec2(style.MiniMapMargin + style.InitialOriginGap,
                                                          style.MiniMapMargin + style.InitialOriginGap);
    for (int axis = 0; axis < 2; ++axis) {
        const float room = canvas[axis], extent = bounds.Max[axis] - bounds.Min[axis];
        ctx.Panning[axis] = extent <= room ? ImFloor((room - extent) * 0.5f) - bounds.Min[axis]
                                           : corner[axis] - bounds.Min[axis];
    }
    ctx.PanningSet = true;
}

void EndNodeEditor() {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT((ctx.Scope & ImNodesScope_Editor) &&
              "EndNodeEditor: no editor is open (call BeginNodeEditor first)");
    IM_ASSERT(!(ctx.Scope & ImNodesScope_Node) && "EndNodeEditor: a node is still open (call EndNode first)");

    DrawDraggedLink(ctx);
    if (ctx.MiniMapEnabled)
        DrawMiniMap(ctx);
    else
        ctx.MiniMapRectPrev = ImRect();

    // The canvas comes last, so that it takes only what no node, pin or minimap took.
    const ImGuiID canvas_item = ctx.Canvas->GetID("##canvas");
    if (PressedOn(ctx.CanvasRect, canvas_item) && ctx.Drag == ImNodesDrag_None) {
        ctx.Drag = ImNodesDrag_Pan;
        ctx.DragItem = canvas_item;
        ctx.DragStartPos = ctx.Panning;
        ctx.SelectedNode = -1;
    }
    UpdateDrag(ctx);

    ctx.Splitter.Merge(ctx.DrawList);
    ImGui::EndChild();
    ctx.Scope = ImNodesScope_None;
}

} // namespace ImNodes

//-----------------------------------------------------------------------------
// [SECTION] Queries
//-----------------------------------------------------------------------------

namespace ImNodes {

bool IsLinkCreated(int* started_at_attribute_id, int* ended_at_attribute_id, bool* created_from_snap) {
    const ImNodesContext& ctx = Ctx();
    IM_ASSERT(!(ctx.Scope & ImNodesScope_Editor) && "IsLinkCreated: call it after EndNodeEditor");
    if (!ctx.LinkCreated) return false;
    if (started_at_attribute_id) *started_at_attribute_id = ctx.LinkStart;
    if (ended_at_attribute_id) *ended_at_attribute_id = ctx.LinkEnd;
    if (created_from_snap) *created_from_snap = false;
    return true;
}

bool IsNodeMoved(int* node_id) {
    const ImNodesContext& ctx = Ctx();
    IM_ASSERT(!(ctx.Scope & ImNodesScope_Editor) && "IsNodeMoved: call it after EndNodeEditor");
    if (ctx.MovedNode < 0) return false;
    if (node_id) *node_id = ctx.Nodes[ctx.MovedNode].Id;
    return true;
}

bool IsNodeHovered(int* node_id) {
    const ImNodesContext& ctx = Ctx();
    IM_ASSERT(!(ctx.Scope & ImNodesScope_Editor) && "IsNodeHovered: call it after EndNodeEditor");
    if (ctx.HoveredNode < 0) return false;
    if (node_id) *node_id = ctx.Nodes[ctx.HoveredNode].Id;
    return true;
}

} // namespace ImNodes

//-----------------------------------------------------------------------------
// [SECTION] Internal access
//-----------------------------------------------------------------------------

namespace ImNodes {

ImVec2 GetNodeGridSpacePos(int node_id) {
    const ImNodesContext& ctx = Ctx();
    const int index = FindNode(ctx, node_id);
    return index >= 0 ? ctx.Nodes[index].Pos : ImVec2(0.0f, 0.0f);
}

void SetNodeGridSpacePos(int node_id, ImVec2 pos) {
    ImNodesContext& ctx = Ctx();
    ctx.Nodes[FindOrCreateNode(ctx, node_id)].Pos = pos;
}

ImVec2 GetPanning() {
    return Ctx().Panning;
}

void SetPanning(ImVec2 panning) {
    ImNodesContext& ctx = Ctx();
    ctx.Panning = panning;
    ctx.PanningSet = true;
}

ImRect GetNodeScreenRect(int node_id) {
    const ImNodesContext& ctx = Ctx();
    const int index = FindNode(ctx, node_id);
    if (index < 0 || !ctx.Nodes[index].Measured) return ImRect();
    const ImNodesNode& node = ctx.Nodes[index];
    const ImVec2 min = ctx.CanvasRect.Min + ctx.Panning + node.Pos; // the panning may have moved since
    return ImRect(min, min + node.Size);
}

int GetNodeDepth(int node_id) {
    const ImNodesContext& ctx = Ctx();
    const int index = FindNode(ctx, node_id);
    return index >= 0 ? ctx.Nodes[index].Depth : -1;
}

void ForgetNodes(ImVec2 top_left) {
    ImNodesContext& ctx = Ctx();
    IM_ASSERT(!(ctx.Scope & ImNodesScope_Editor) && "ForgetNodes: call it outside the editor");
    if (ctx.Drag == ImNodesDrag_Node || ctx.Drag == ImNodesDrag_Link) {
        if (ImGui::GetCurrentContext() && GImGui->ActiveId == ctx.DragItem) ImGui::ClearActiveID();
        ctx.Drag = ImNodesDrag_None;
        ctx.DragItem = 0;
    }
    ctx.Nodes.clear_destruct();
    ctx.NodeIndexById.Clear();
    ctx.DepthOrder.clear();
    ctx.SelectedNode = -1;
    ctx.DragNode = ctx.DragPin = ctx.DragPinNode = -1;
    ctx.HoveredNode = ctx.OwnerNode = ctx.HoveredPin = -1;
    ctx.FrameNodes.clear();
    ctx.ExpectedNode = -1;
    ctx.PanningSet = false;
    ctx.FirstView = top_left;
}

} // namespace ImNodes
