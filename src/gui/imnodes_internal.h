// imnodes_internal.h: the node editor's context, for tests and benchmarks that need to look inside.
// Nothing here is a stable interface: use imnodes.h in the program. Like imgui_internal.h, it needs
// IMGUI_DEFINE_MATH_OPERATORS defined before imgui.h is first included, if at all.
#pragma once

#include "imgui.h"
#include "imgui_internal.h"

#include "imnodes.h"

// What the editor keeps of a node between frames. Positions are in grid space: the screen
// position is the canvas origin plus the panning plus Pos.
struct ImNodesNode {
    int Id = 0;
    ImVec2 Pos;                  // top-left corner
    ImVec2 Size;                 // as measured the last time the node was submitted
    int LastFrame = -1;          // the editor frame that last submitted it
    int Depth = 0;               // index in ImNodesContext::DepthOrder
    int ChannelFrame = -1;       // Channel is valid in this frame only
    int Channel = 0;             // first of its two draw channels (body, then content)
    int VisFrame = -1;           // Visibility is valid in this frame only
    int Visibility = 0;          // an ImNodesVisibility_, decided by BeginNodeEditor from the last measure
    bool Measured = false;       // Size holds a real measure
    bool Remeasure = false;      // skipped with a new number of pins: lay it out in the next frame
    int NextSubmitted = -1;      // the node submitted after it, the last time it was submitted
    ImVector<ImVec2> PinOffsets; // pin positions relative to Pos, in submission order
};

enum ImNodesVisibility_ {
    ImNodesVisibility_Drawn,    // on screen, with a channel pair of its own
    ImNodesVisibility_Occluded, // wholly covered by one node above it: widgets skipped, only pins drawn
    ImNodesVisibility_Culled,   // off screen
};

// A pin as submitted in the current frame.
struct ImNodesPin {
    int Id = 0;
    int Node = 0; // index in ImNodesContext::Nodes
    ImVec2 Pos;   // screen space
    ImNodesPinShape Shape = ImNodesPinShape_CircleFilled;
    bool Output = false;
    bool Right = false; // on the node's right edge: every output pin, and inputs given that side
};

// Maps a pin id to the first pin drawn with it in the current frame. Open addressing; slots
// stamped with another frame count as empty, so the table needs no clearing.
struct ImNodesPinMap {
    struct Slot {
        int Key = 0;
        int Frame = -1;
        int Pin = 0;
    };
    ImVector<Slot> Slots;
    int Count = 0;
    int Frame = -1;

    void Reset(int frame) {
        Frame = frame;
        Count = 0;
    }
    void Insert(int key, int pin);
    int Find(int key) const; // -1 when absent
};

// The last few shapes drawn, so that a stack of identical nodes (the program's default: every node
// starts at the origin) draws its hidden pins and overlapping links once instead of N times.
struct ImNodesRecentShapes {
    ImVec4 Keys[8];
    int Count = 0, Next = 0;

    void Clear() { Count = Next = 0; }
    bool SeenOrAdd(const ImVec4& key) {
        for (int i = 0; i < Count; i++)
            if (Keys[i].x == key.x && Keys[i].y == key.y && Keys[i].z == key.z && Keys[i].w == key.w)
                return true;
        Keys[Next] = key;
        Next = (Next + 1) % 8;
        Count = Count < 8 ? Count + 1 : 8;
        return false;
    }
};

// Maps grid space into the minimap: q = p * Scale + Offset.
struct ImNodesMiniMapTransform {
    float Scale = 1.0f;
    ImVec2 Offset;
    ImVec2 ToMap(ImVec2 p) const { return ImVec2(p.x * Scale + Offset.x, p.y * Scale + Offset.y); }
    ImVec2 ToGrid(ImVec2 q) const { return ImVec2((q.x - Offset.x) / Scale, (q.y - Offset.y) / Scale); }
};

enum ImNodesDrag_ {
    ImNodesDrag_None,
    ImNodesDrag_Node,
    ImNodesDrag_Link,
    ImNodesDrag_Pan,     // left button on empty canvas
    ImNodesDrag_MiniMap, // left button in the minimap
};
typedef int ImNodesDrag;

enum ImNodesScope_ {
    ImNodesScope_None = 0,
    ImNodesScope_Editor = 1 << 0,
    ImNodesScope_Node = 1 << 1,
    ImNodesScope_TitleBar = 1 << 2,
    ImNodesScope_Attribute = 1 << 3,
};
typedef int ImNodesScope;

struct ImNodesContext {
    // ImVector frees its buffer without destroying the elements: each node's own vector goes first.
    ~ImNodesContext() { Nodes.clear_destruct(); }

    // Persistent state
    ImVector<ImNodesNode> Nodes;
    ImGuiStorage NodeIndexById; // node id -> index in Nodes + 1
    ImVector<int> DepthOrder;   // node indices, back to front
    ImVec2 Panning;
    bool PanningSet = false;
    ImVec2 FirstView; // the grid point a fresh editor's panning puts where the origin would be
    int Frame = 0;
    int SelectedNode = -1;  // index in Nodes
    ImRect MiniMapRectPrev; // where the minimap took the mouse last frame (screen space)

    // Interaction that spans frames
    ImNodesDrag Drag = ImNodesDrag_None;
    ImGuiID DragItem = 0; // the ImGui active id held while a left-button drag lasts
    int DragNode = -1;
    ImVec2 DragStartPos; // node position or panning when the drag began
    int DragPin = -1;    // the pin a link drag started from, as an index in Pins (found again each frame)
    int DragPinNode = -1, DragPinOrdinal = 0; // that pin as its node and its rank in the node
    bool DragPinOutput = false;
    bool MiddlePanning = false;
    ImVec2 MiddleStartPanning;

    // Current frame
    ImNodesStyle UserStyle; // as GetStyle() gives it, at a content scale of 1
    ImNodesStyle Style;     // the user's at the GUI's scale
    ImNodesScope Scope = ImNodesScope_None;
    ImGuiWindow* Canvas = nullptr;
    ImDrawList* DrawList = nullptr;
    ImDrawListSplitter Splitter;
    ImRect CanvasRect;
    ImVec2 Origin; // screen position of the grid origin
    bool EditorHovered = false;
    int OwnerNode = -1;       // the topmost node under the mouse (pins included): only it takes the mouse
    ImVector<int> DrawnNodes; // scratch: nodes on screen and not covered, front to back
    int HoveredNode = -1;     // the same, when the mouse is over its body
    int HoveredPin = -1;      // index in Pins
    bool HoveredLinkFound = false;
    int NodeChannels = 0; // first channel after the pre-assigned node channels
    int SlackChannel = 0; // next channel pair for nodes not foreseen at BeginNodeEditor
    int ForegroundChannel = 0;
    ImVector<ImNodesPin> Pins;
    ImNodesPinMap PinMap;
    ImVector<ImVec4> LinkEnds; // grid space output and input positions of the links drawn, for the minimap
    ImNodesRecentShapes RecentPins, RecentLinks, RecentLiveLinks, RecentMapNodes;
    ImVector<int> FrameNodes; // nodes submitted this frame, in submission order
    int ExpectedNode = -1;    // the node likely submitted next, as the order of the last frame has it

    // Current node
    int CurrentNode = -1;
    int CurrentPinOrdinal = 0;
    bool CurrentOutput = false;
    ImNodesPinShape CurrentShape = ImNodesPinShape_CircleFilled;
    float TitleBarMaxY = 0.0f;
    bool HasTitleBar = false;
    ImGuiWindow* SavedHoveredWindow = nullptr;
    bool ClipPushed = false;
    bool Skipping = false; // culled or occluded and not laid out this frame: ImGui skips its widgets
    bool SavedSkipItems = false;
    int LastNodeId = -1;

    // Minimap request (drawn by EndNodeEditor, over everything)
    bool MiniMapEnabled = false;
    float MiniMapFraction = 0.2f;
    ImNodesMiniMapLocation MiniMapLocation = ImNodesMiniMapLocation_TopLeft;
    ImNodesMiniMapTransform MiniMapFit; // as last drawn
    ImNodesMiniMapNodeHoveringCallback MiniMapCallback = nullptr;
    void* MiniMapCallbackData = nullptr;

    // Results of the last EndNodeEditor
    bool LinkCreated = false;
    int LinkStart = 0, LinkEnd = 0;
    int MovedNode = -1; // index in Nodes of a node dropped at a new place
};

namespace ImNodes {
// The grid-space position of a node; sets it for a node seen before or not.
ImVec2 GetNodeGridSpacePos(int node_id);
void SetNodeGridSpacePos(int node_id, ImVec2 pos);
ImVec2 GetPanning();
void SetPanning(ImVec2 panning);
// The screen rectangle of a node as last drawn (empty when the node is unknown).
ImRect GetNodeScreenRect(int node_id);
// Index of a node in the depth order, 0 at the back; -1 when unknown.
int GetNodeDepth(int node_id);
// Forgets every node (places, depth order, selection; a node or link drag under way ends), as
// though none had ever been drawn, and pans as a fresh editor does, with the grid point `top_left`
// where a fresh editor has its origin. Outside BeginNodeEditor/EndNodeEditor.
void ForgetNodes(ImVec2 top_left = ImVec2(0.0f, 0.0f));
} // namespace ImNodes
