/*
 * Runs a separate Dear ImGui context inside one simulator window. Mouse and key handlers store
 * their input in the context or in members; buildGUI turns it into a frame, and showGUI submits
 * the resulting draw lists through fixed-function GL. After each draw the simulator's keyboard
 * focus is matched to whether ImGui wants text. ImGui has one current context at a time, so the
 * window selects its own before using it. The geometry read by buildGUI serves the coordinate
 * conversions until the next build.
 */
#include "kwui/ImWindow.h"

#include "foundation/CallbackGuard.h"
#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "kwui/ImGuiDrawState.h"

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <array>
#include <cctype>
#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kwui {

namespace {

constexpr const char* kImWindowLogCategory = "kwui";
constexpr const char* kFontFile = "Resources/fonts/Roboto-Regular.ttf";
constexpr float kRounding = 5.0f;
constexpr int kEnterKey = 0xBB; // the simulator's enter key, not its return key 0x0D

struct KeyMapping {
    ImGuiKey imguiKey;
    int virtualKey;
};

// These codes become indices into io.KeysDown, where onKey files each key under its virtual key
// code, so both must use the same codes.
constexpr std::array<KeyMapping, 21> kKeyMap{{
    {ImGuiKey_Tab, 0x09},       {ImGuiKey_LeftArrow, 0x25},  {ImGuiKey_RightArrow, 0x27}, {ImGuiKey_UpArrow, 0x26},
    {ImGuiKey_DownArrow, 0x28}, {ImGuiKey_PageUp, 0x21},     {ImGuiKey_PageDown, 0x22},   {ImGuiKey_Home, 0x24},
    {ImGuiKey_End, 0x23},       {ImGuiKey_Insert, 0x2D},     {ImGuiKey_Delete, 0x2E},     {ImGuiKey_Backspace, 0x08},
    {ImGuiKey_Space, 0x20},     {ImGuiKey_Enter, kEnterKey}, {ImGuiKey_Escape, 0x1B},     {ImGuiKey_A, 0x41},
    {ImGuiKey_C, 0x43},         {ImGuiKey_V, 0x56},          {ImGuiKey_X, 0x58},          {ImGuiKey_Y, 0x59},
    {ImGuiKey_Z, 0x5A},
}};

constexpr std::array<ImGuiStyleVar, 5> kRoundedCorners{ImGuiStyleVar_WindowRounding, ImGuiStyleVar_ChildRounding,
                                                       ImGuiStyleVar_FrameRounding, ImGuiStyleVar_ScrollbarRounding,
                                                       ImGuiStyleVar_GrabRounding};

std::filesystem::path simulatorFontPath() {
    char root[2048] = {};
    XPLMGetSystemPath(root);
    return util::PathFromUtf8(root) / kFontFile;
}

// Once focus is given up, later key releases no longer arrive here, and a key still held would
// stay down for ImGui.
void releaseAllKeys(ImGuiIO& io) {
    for (bool& down : io.KeysDown) {
        down = false;
    }
    io.KeyCtrl = false;
    io.KeyShift = false;
    io.KeyAlt = false;
    io.KeySuper = false;
}

} // namespace

ImWindow::ImWindow(int width, int height, int decoration, bool hasMenuBar)
    : FloatingWindow(width, height, decoration), hasMenuBar(hasMenuBar) {
    imguiContext = ImGui::CreateContext();
    // CreateContext leaves an already current context in place, so without this the style, font
    // and settings below could go to another window.
    makeCurrent();
    ImGui::GetStyle().WindowRounding = 0.0f;
    configureIo();
    loadFont();
    uploadFontTexture();
    // This overwrites the whole palette, so the background colour must be set after it.
    ImGui::StyleColorsLight();
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg] = ImVec4(0.91f, 0.91f, 0.91f, 1.0f);
}

ImWindow::~ImWindow() {
    ImGui::DestroyContext(imguiContext);
    glDeleteTextures(1, &fontTexture);
}

void ImWindow::makeCurrent() const {
    ImGui::SetCurrentContext(imguiContext);
}

void ImWindow::configureIo() {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags = ImGuiConfigFlags_NavNoCaptureKeyboard;
    // Without a file name ImGui neither loads nor saves window layout; position and size are
    // imposed each frame anyway.
    io.IniFilename = nullptr;
    for (const KeyMapping& mapping : kKeyMap) {
        io.KeyMap[mapping.imguiKey] = mapping.virtualKey;
    }
    // Keeps shortcuts on Control on every platform, matching onKey, which reports Control but not
    // the Super key.
    io.ConfigMacOSXBehaviors = false;
}

void ImWindow::loadFont() {
    font = std::make_unique<ImWindowFont>(*ImGui::GetIO().Fonts, simulatorFontPath());
}

void ImWindow::uploadFontTexture() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    int texture = 0;
    XPLMGenerateTextureNumbers(&texture, 1);
    fontTexture = static_cast<GLuint>(texture);
    // Bound with GL on the unit it is drawn from: the callback's guard puts the simulator's binding
    // back, which a bind through the simulator's cache would make it misremember.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A row length left over from other GL code would make the upload read rows at the wrong
    // stride; 0 means the texture's width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
    // ImGui hands this value back as the TextureId of its draw commands, and drawCommand casts it
    // to the GL name again.
    io.Fonts->TexID = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(fontTexture));
}

// Builds a frame and leaves its draw data in the context without submitting it, so onKey can run
// this outside a draw.
void ImWindow::buildGUI() {
    makeCurrent();
    XPLMGetWindowGeometry(getXWindow(), &windowLeft, &windowTop, &windowRight, &windowBottom);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(windowRight - windowLeft), static_cast<float>(windowTop - windowBottom));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // A press and release may both arrive between two frames. The pending flag still shows ImGui
    // one frame with the button down, and the next frame's release completes the click.
    io.MouseDown[0] = leftButtonDown || leftPressPending;
    leftPressPending = false;
    ImGui::NewFrame();
    beginImguiWindow();
    const bool built =
        callback::guard(logger::Level::error, kImWindowLogCategory, "ImWindow: Exception in GUI: {}", false, [&] {
            doBuild();
            return true;
        });
    // Only one branch may close the frame: the recovery already ends the window and pops its style
    // variables, so endImguiWindow must not follow it.
    if (built) {
        endImguiWindow();
    } else {
        // Ends and pops whatever the frame began, the content's and the window's own, so the frame
        // can still be rendered.
        ImGui::ErrorCheckEndFrameRecover(nullptr);
    }
    ImGui::Render();
}

void ImWindow::beginImguiWindow() {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize, ImGuiCond_Always);
    // Pushed before Begin, which reads the window rounding, and kept for the content until
    // endImguiWindow pops the same number.
    for (ImGuiStyleVar corner : kRoundedCorners) {
        ImGui::PushStyleVar(corner, kRounding);
    }
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
    if (hasMenuBar) {
        flags |= ImGuiWindowFlags_MenuBar;
    }
    ImGui::Begin("Pelmar", nullptr, flags);
}

void ImWindow::endImguiWindow() {
    ImGui::End();
    ImGui::PopStyleVar(static_cast<int>(kRoundedCorners.size()));
}

void ImWindow::showGUI() {
    makeCurrent();
    ImDrawData* drawData = ImGui::GetDrawData();
    // There is no draw data until the context has rendered its first frame.
    if (drawData == nullptr) {
        return;
    }
    // A factor of 1 keeps the clip rectangles in ImGui's units; drawCommand converts them to
    // native pixels itself.
    drawData->ScaleClipRects(ImVec2(1.0f, 1.0f));
    // Holds the GL state until the function returns, so it must be alive for every list drawn.
    ImGuiDrawState state(windowLeft, windowTop);
    for (int i = 0; i < drawData->CmdListsCount; ++i) {
        drawList(*drawData->CmdLists[i]);
    }
}

void ImWindow::drawList(const ImDrawList& list) const {
    const ImDrawVert* vertices = list.VtxBuffer.Data;
    constexpr GLsizei stride = sizeof(ImDrawVert);
    // These are addresses in client memory, read at each draw call, so the list must stay
    // unchanged until its commands are drawn.
    glVertexPointer(2, GL_FLOAT, stride, &vertices->pos);
    glTexCoordPointer(2, GL_FLOAT, stride, &vertices->uv);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, &vertices->col);
    for (const ImDrawCmd& command : list.CmdBuffer) {
        if (command.UserCallback == nullptr) {
            // IdxOffset counts indices, not bytes; the typed pointer does the scaling.
            drawCommand(command, list.IdxBuffer.Data + command.IdxOffset);
        } else if (command.UserCallback != ImDrawCallback_ResetRenderState) {
            command.UserCallback(&list, &command);
        }
    }
}

void ImWindow::drawCommand(const ImDrawCmd& command, const void* indices) const {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(command.TextureId)));
    int topLeftX = 0, topLeftY = 0, bottomRightX = 0, bottomRightY = 0;
    translateImguiToBoxel(command.ClipRect.x, command.ClipRect.y, topLeftX, topLeftY);
    translateImguiToBoxel(command.ClipRect.z, command.ClipRect.w, bottomRightX, bottomRightY);
    int n1x = 0, n1y = 0, n2x = 0, n2y = 0;
    boxelsToNative(topLeftX, topLeftY, n1x, n1y);
    boxelsToNative(bottomRightX, bottomRightY, n2x, n2y);
    // glScissor wants the lower left corner and a size. With left 100, top 700 and native pixels
    // equal to boxels, a clip from (10, 20) to (110, 70) has corners (110, 680) and (210, 630),
    // giving (110, 630, 100, 50).
    glScissor(n1x, n2y, n2x - n1x, n1y - n2y);
    constexpr GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount), indexType, indices);
}

void ImWindow::onDraw() {
    // Comes first because drawCommand's clip rectangles go through boxelsToNative.
    updateMatrices();
    buildGUI();
    showGUI();
    followTextInputFocus();
    FloatingWindow::onDraw();
}

// Acts only when ImGui's wish and the window's focus differ, so no request repeats each frame.
// Runs after the build, which decides WantTextInput.
void ImWindow::followTextInputFocus() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput && !hasInputFocus()) {
        requestInputFocus(true);
    } else if (!io.WantTextInput && hasInputFocus()) {
        requestInputFocus(false);
        releaseAllKeys(io);
    }
}

// Boxels count y upwards, ImGui downwards from the window's top: with left 100 and top 700, (150,
// 680) becomes (50, 20). A point outside becomes -FLT_MAX, ImGui's mark for no mouse, so nothing
// stays hovered.
void ImWindow::translateToImguiSpace(int x, int y, float& outX, float& outY) const {
    outX = static_cast<float>(x - windowLeft);
    outY = static_cast<float>(windowTop - y);
    const bool outside = outX < 0.0f || outX > static_cast<float>(windowRight - windowLeft) || outY < 0.0f ||
                         outY > static_cast<float>(windowTop - windowBottom);
    if (outside) {
        outX = -FLT_MAX;
        outY = -FLT_MAX;
    }
}

void ImWindow::translateImguiToBoxel(float x, float y, int& outX, int& outY) const {
    outX = static_cast<int>(static_cast<float>(windowLeft) + x);
    outY = static_cast<int>(static_cast<float>(windowTop) - y);
}

void ImWindow::setMousePosition(int x, int y) {
    makeCurrent();
    ImVec2& position = ImGui::GetIO().MousePos;
    translateToImguiSpace(x, y, position.x, position.y);
}

// Keeps true coordinates beyond the window's edges, unlike setMousePosition, so a slider dragged
// past the border goes on following the pointer.
void ImWindow::followDrag(int x, int y) {
    makeCurrent();
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x - windowLeft), static_cast<float>(windowTop - y));
}

// The simulator asks this as the pointer moves over the window, which gives ImGui its hover
// position without a click.
int ImWindow::getCursor(int x, int y) {
    setMousePosition(x, y);
    return xplm_CursorDefault;
}

int ImWindow::onClick(int x, int y, int status) {
    if (status == xplm_MouseDrag) {
        followDrag(x, y);
    } else {
        setMousePosition(x, y);
    }
    // A drag also counts as held. The pending flag is separate so that a release before the next
    // frame cannot erase the press.
    leftButtonDown = status == xplm_MouseDown || status == xplm_MouseDrag;
    if (status == xplm_MouseDown) {
        leftPressPending = true;
    }
    return FloatingWindow::onClick(x, y, status);
}

int ImWindow::onMouseWheel(int x, int y, int wheel, int clicks) {
    setMousePosition(x, y);
    // ImGui clears both wheel values when a frame ends, so one event scrolls once.
    ImGuiIO& io = ImGui::GetIO();
    (wheel == 0 ? io.MouseWheel : io.MouseWheelH) = static_cast<float>(clicks);
    return FloatingWindow::onMouseWheel(x, y, wheel, clicks);
}

void ImWindow::onKey(char key, int flags, char virtualKey, bool losingFocus) {
    if (losingFocus) {
        return;
    }
    makeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    if (io.WantCaptureKeyboard) {
        const bool keyUp = (flags & xplm_UpFlag) != 0;
        // Where char is signed, the enter key's 0xBB would index at -69 without the cast.
        io.KeysDown[static_cast<unsigned char>(virtualKey)] = !keyUp;
        io.KeyShift = (flags & xplm_ShiftFlag) != 0;
        io.KeyAlt = (flags & xplm_OptionAltFlag) != 0;
        io.KeyCtrl = (flags & xplm_ControlFlag) != 0;
        // Shift may be held, as the character already reflects it; Control+C stays a shortcut and
        // types no letter.
        const bool typed = (flags & (xplm_OptionAltFlag | xplm_ControlFlag | xplm_UpFlag)) == 0;
        if (typed && std::isprint(static_cast<unsigned char>(key))) {
            const char text[2] = {key, '\0'};
            io.AddInputCharactersUTF8(text);
        }
    }
    // An extra frame, built but not drawn, lets the key take effect at once.
    buildGUI();
    FloatingWindow::onKey(key, flags, virtualKey, losingFocus);
}

} // namespace kwui
