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

#include "imgui.h"

struct ImNodesContext;

enum ImNodesCol_ {
    ImNodesCol_Link,
    ImNodesCol_LinkHovered,
    ImNodesCol_LinkSelected, // a link of the selected node
    ImNodesCol_LinkLive,     // a link drawn with ImNodesLinkFlags_Live
    ImNodesCol_COUNT
};
typedef int ImNodesCol;

enum ImNodesLinkFlags_ {
    ImNodesLinkFlags_None = 0,
    ImNodesLinkFlags_Live = 1 << 0 // accent colour and thickness, unless hovered or selected
};
typedef int ImNodesLinkFlags;

// Sizes in pixels. The defaults are for a content scale of 1; each BeginNodeEditor takes a copy scaled
// by the GUI's DPI scale (ImGuiStyle::FontScaleDpi), so that at 2x a pin is as easy to hit as at 1x.
// The colours suit Dear ImGui's light style.
struct ImNodesStyle {
    float GridSpacing = 32.0f;
    float NodePadding = 8.0f; // between the node outline and its content
    float NodeCornerRounding = 4.0f;
    float NodeBorderThickness = 1.0f; // twice that when selected
    float PinCircleRadius = 4.5f;
    float PinHoveredGrowth = 1.5f; // added to the radius of a lit pin
    float PinLineThickness = 1.5f; // outline of the hollow shapes
    float PinOverhang = 6.5f;      // how far a drawn pin reaches out of its node
    float PinHoverRadius = 8.0f;   // how far from a pin's centre the mouse still takes it
    float LinkThickness = 2.0f;    // whole pixels at 1x and 2x: ImGui draws those from its texture
    float LinkHoveredThickness = 3.0f;
    float LinkLiveThickness = 3.0f;
    float LinkHoverDistance = 6.0f;  // how far from a link the mouse still hovers it
    float LinkMinReach = 40.0f;      // shortest reach of a link's control points out of its pins
    float LinkSegmentLength = 16.0f; // rough length of one straight piece of a drawn link
    float MiniMapMargin = 8.0f;      // between the minimap and the editor's edges
    float MiniMapPadding = 4.0f;     // between the minimap's edge and the nodes fitted into it
    float MiniMapRounding = 3.0f;
    float MiniMapViewThickness = 1.5f;
    float InitialOriginGap = 16.0f; // between the minimap and a fresh editor's origin
    ImU32 Colors[ImNodesCol_COUNT] = {
        IM_COL32(95, 125, 185, 255), // ImNodesCol_Link
        IM_COL32(20, 130, 245, 255), // ImNodesCol_LinkHovered
        IM_COL32(20, 130, 245, 255), // ImNodesCol_LinkSelected
        IM_COL32(240, 140, 30, 255), // ImNodesCol_LinkLive
    };

    // Lengths that lay things out are truncated to whole pixels, as ImGuiStyle::ScaleAllSizes does.
    void ScaleAllSizes(float scale);
};

enum ImNodesPinShape_ {
    ImNodesPinShape_Circle,
    ImNodesPinShape_CircleFilled,
    ImNodesPinShape_Triangle,
    ImNodesPinShape_TriangleFilled,
    ImNodesPinShape_Quad,
    ImNodesPinShape_QuadFilled
};
typedef int ImNodesPinShape;

// The edge of its node an input pin sits on; an output pin always sits on the right.
enum ImNodesPinSide_ { ImNodesPinSide_Left, ImNodesPinSide_Right };
typedef int ImNodesPinSide;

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

// The current context's style, at a content scale of 1; the next BeginNodeEditor takes it up.
ImNodesStyle& GetStyle();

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

// Pins. Input pins sit on the node's left edge unless given the right one, output pins on its
// right edge; a link leaves and enters each pin away from its node. Ids need not be unique: a link
// naming a duplicated id attaches to the first pin drawn with it in the frame.
void BeginInputAttribute(int id, ImNodesPinShape shape = ImNodesPinShape_CircleFilled,
                         ImNodesPinSide side = ImNodesPinSide_Left);
void EndInputAttribute();
void BeginOutputAttribute(int id, ImNodesPinShape shape = ImNodesPinShape_CircleFilled);
void EndOutputAttribute();

// A link from an output pin to an input pin. A link whose pins were not drawn this frame is skipped.
void Link(int id, int start_attribute_id, int end_attribute_id,
          ImNodesLinkFlags flags = ImNodesLinkFlags_None);

// A scaled view of all nodes in a corner, at most size_fraction of the editor's width and height.
// Clicking or dragging in it moves the view.
void MiniMap(float minimap_size_fraction = 0.2f,
             ImNodesMiniMapLocation location = ImNodesMiniMapLocation_TopLeft,
             ImNodesMiniMapNodeHoveringCallback node_hovering_callback = nullptr,
             ImNodesMiniMapNodeHoveringCallbackUserData node_hovering_callback_data = nullptr);

// Pans so that the nodes submitted in this frame are in view: centred when they fit the canvas,
// otherwise their top-left corner where a fresh editor has its origin (clear of a top-left
// minimap). Nodes not measured yet count by their position alone. Between the nodes and
// EndNodeEditor; takes effect from the next frame.
void PanToFit();

// Queries, only after EndNodeEditor().
// A link the user completed this frame: *started_at_attribute_id is always the output pin and
// *ended_at_attribute_id the input pin, whichever the drag began from. Snapping is not offered, so
// *created_from_snap is always false.
bool IsLinkCreated(int* started_at_attribute_id, int* ended_at_attribute_id,
                   bool* created_from_snap = nullptr);
// The topmost node under the mouse.
bool IsNodeHovered(int* node_id);
// A node the user dropped this frame at another place than where the drag began.
bool IsNodeMoved(int* node_id);
} // namespace ImNodes
