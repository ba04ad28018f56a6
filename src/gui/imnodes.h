// imnodes.h: the node editor drawn in "World View".
// An immediate-mode node editor on top of Dear ImGui: the program submits nodes, pins and links
// every frame; the editor keeps positions, panning, selection and z-order in its context.
//
// Calling order, checked by assertion:
//   CreateContext()
//   each frame, inside an ImGui window:
//     BeginNodeEditor()
//       BeginNode(id) [BeginNodeTitleBar() ... EndNodeTitleBar()]
//         Begin{Input,Output}Attribute(pin_id) ... End{Input,Output}Attribute()
//       EndNode()
//       MiniMap(...)                    optional
//       Link(id, output_pin, input_pin)
//     EndNodeEditor()
//     IsLinkCreated(...) / IsNodeHovered(...)
//   DestroyContext()
#pragma once

struct ImNodesContext;

enum ImNodesPinShape_ {
    ImNodesPinShape_Circle,
    ImNodesPinShape_CircleFilled,
    ImNodesPinShape_Triangle,
    ImNodesPinShape_TriangleFilled,
    ImNodesPinShape_Quad,
    ImNodesPinShape_QuadFilled
};
typedef int ImNodesPinShape;

enum ImNodesMiniMapLocation_ {
    ImNodesMiniMapLocation_BottomLeft,
    ImNodesMiniMapLocation_BottomRight,
    ImNodesMiniMapLocation_TopLeft,
    ImNodesMiniMapLocation_TopRight
};
typedef int ImNodesMiniMapLocation;

// Called with the id of the node under the mouse in the minimap.
typedef void (*ImNodesMiniMapNodeHoveringCallback)(int node_id, void* user_data);
typedef void* ImNodesMiniMapNodeHoveringCallbackUserData;

namespace ImNodes {
// Contexts. DestroyContext(nullptr) destroys the current one.
ImNodesContext* CreateContext();
void DestroyContext(ImNodesContext* ctx = nullptr);
ImNodesContext* GetCurrentContext();
void SetCurrentContext(ImNodesContext* ctx);

// The editor fills the content region of the current ImGui window.
void BeginNodeEditor();
void EndNodeEditor();

// A node keeps its position by id; a node seen for the first time stands at the grid origin,
// on top of the others.
void BeginNode(int id);
void EndNode();
int GetLastNodeId(); // the id of the node most recently closed by EndNode(), -1 before the first
void BeginNodeTitleBar();
void EndNodeTitleBar();

// Pins. Input pins sit on the node's left edge, output pins on its right edge. Ids need not be
// unique: a link naming a duplicated id attaches to the first pin drawn with it in the frame.
void BeginInputAttribute(int id, ImNodesPinShape shape = ImNodesPinShape_CircleFilled);
void EndInputAttribute();
void BeginOutputAttribute(int id, ImNodesPinShape shape = ImNodesPinShape_CircleFilled);
void EndOutputAttribute();

// A link from an output pin to an input pin. A link whose pins were not drawn this frame is skipped.
void Link(int id, int start_attribute_id, int end_attribute_id);

// A scaled view of all nodes in a corner, at most size_fraction of the editor's width and height.
// Clicking or dragging in it moves the view.
void MiniMap(float minimap_size_fraction = 0.2f,
             ImNodesMiniMapLocation location = ImNodesMiniMapLocation_TopLeft,
             ImNodesMiniMapNodeHoveringCallback node_hovering_callback = nullptr,
             ImNodesMiniMapNodeHoveringCallbackUserData node_hovering_callback_data = nullptr);

// Queries, only after EndNodeEditor().
// A link the user completed this frame: *started_at_attribute_id is always the output pin and
// *ended_at_attribute_id the input pin, whichever the drag began from. Snapping is not offered, so
// *created_from_snap is always false.
bool IsLinkCreated(int* started_at_attribute_id, int* ended_at_attribute_id,
                   bool* created_from_snap = nullptr);
// The topmost node under the mouse.
bool IsNodeHovered(int* node_id);
} // namespace ImNodes
