#pragma once

#include "kwui/FloatingWindow.h"
#include "kwui/ImWindowFont.h"

#include <GL/glew.h>

#include <memory>

struct ImGuiContext;
struct ImDrawList;
struct ImDrawCmd;

namespace kwui {

// Dear ImGui inside one simulator window: an ImGui context and font texture of its own, one
// borderless ImGui window filling the simulator window, one ImGui frame per simulator draw.
class ImWindow : public FloatingWindow {
public:
    ImWindow(int width, int height, int decoration, bool hasMenuBar);
    ~ImWindow() override;

    void onDraw() override;
    int onClick(int x, int y, int status) override;
    void onKey(char key, int flags, char virtualKey, bool losingFocus) override;
    int getCursor(int x, int y) override;
    int onMouseWheel(int x, int y, int wheel, int clicks) override;

protected:
    // The window's content, called inside the ImGui window once per ImGui frame.
    virtual void doBuild() = 0;

    void buildGUI();
    void showGUI();
    // A position outside the window becomes ImGui's "no mouse" (-FLT_MAX, -FLT_MAX).
    void translateToImguiSpace(int x, int y, float& outX, float& outY) const;
    void translateImguiToBoxel(float x, float y, int& outX, int& outY) const;

private:
    void makeCurrent() const;
    void configureIo();
    void loadFont();
    void uploadFontTexture();
    void setMousePosition(int x, int y);
    // A drag past the window's edge keeps its position, so a dragged control follows the pointer
    // instead of losing the mouse.
    void followDrag(int x, int y);
    void beginImguiWindow();
    void endImguiWindow();
    void drawList(const ImDrawList& list) const;
    void drawCommand(const ImDrawCmd& command, const void* indices) const;
    void followTextInputFocus();

    // Outlives the context, whose atlas reads the font's bytes: the destructor ends the context first.
    std::unique_ptr<ImWindowFont> font;
    GLuint fontTexture = 0;
    ImGuiContext* imguiContext = nullptr;
    int windowLeft = 0;
    int windowTop = 0;
    int windowRight = 0;
    int windowBottom = 0;
    bool hasMenuBar;
    bool leftButtonDown = false;
    // A press that has not reached an ImGui frame yet, so that a press and release between two
    // frames (a touch-pad tap) still shows as a click.
    bool leftPressPending = false;
};

} // namespace kwui
