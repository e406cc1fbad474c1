#pragma once

#include <GL/glew.h>

namespace kwui {

// The GL state an ImGui frame is drawn in with fixed-function client arrays, set for the lifetime
// of the object and given back to the simulator afterwards: ImGui's coordinates (origin at the
// window's top-left, y down) map to boxels as (x + left, top - y).
class ImGuiDrawState {
  public:
    ImGuiDrawState(int windowLeft, int windowTop);
    ~ImGuiDrawState();
    ImGuiDrawState(const ImGuiDrawState&) = delete;
    ImGuiDrawState& operator=(const ImGuiDrawState&) = delete;

  private:
    // Client arrays read from client memory only while no vertex array, buffer or program is bound.
    GLint vertexArray = 0;
    GLint arrayBuffer = 0;
    GLint elementArrayBuffer = 0;
    GLint program = 0;
};

} // namespace kwui
