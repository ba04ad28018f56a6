// Placeholder until the node editor lands: contexts only.
#include "imnodes.h"

struct ImNodesContext {};
static ImNodesContext* g_current = nullptr;

namespace ImNodes {
ImNodesContext* CreateContext() {
    auto* ctx = new ImNodesContext();
    if (!g_current) g_current = ctx;
    return ctx;
}
void DestroyContext(ImNodesContext* ctx) {
    if (!ctx) ctx = g_current;
    if (ctx == g_current) g_current = nullptr;
    delete ctx;
}
ImNodesContext* GetCurrentContext() { return g_current; }
void SetCurrentContext(ImNodesContext* ctx) { g_current = ctx; }
void BeginNodeEditor() {}
void EndNodeEditor() {}
void BeginNode(int) {}
void EndNode() {}
int GetLastNodeId() { return -1; }
void BeginNodeTitleBar() {}
void EndNodeTitleBar() {}
void BeginInputAttribute(int, ImNodesPinShape) {}
void EndInputAttribute() {}
void BeginOutputAttribute(int, ImNodesPinShape) {}
void EndOutputAttribute() {}
void Link(int, int, int) {}
void MiniMap(float, ImNodesMiniMapLocation, ImNodesMiniMapNodeHoveringCallback, ImNodesMiniMapNodeHoveringCallbackUserData) {}
bool IsLinkCreated(int*, int*, bool*) { return false; }
bool IsNodeHovered(int*) { return false; }
} // namespace ImNodes
