/*
 * Draws the updater's single page with ImGui, anew each frame. draw opens a window over the whole
 * display, then builds the title bar, the content for the model's current view and, on top, the
 * confirmation dialog. Buttons only call the model (performUpdate, refresh, confirm), and what
 * they change shows once the model reports another view. The page itself keeps little between
 * frames: the two text layouts and dialogOpen.
 */
#include "updater/ui/home_page.h"

namespace updater {
namespace {

constexpr const char* dialogTitle = "Alert";
constexpr ImU32 cancelColour = IM_COL32(229, 57, 53, 255);
constexpr ImU32 confirmColour = IM_COL32(66, 165, 245, 255);

// Two colours are pushed, so two must be popped. Leaving one behind would tint whatever is drawn
// next.
bool colouredButton(const char* label, ImU32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(44, 44, 46, 255));
    const bool pressed = ImGui::Button(label);
    ImGui::PopStyleColor(2);
    return pressed;
}

} // namespace

HomePage::HomePage(std::string title, HomePageModel& model, const UiParams& params, widgets::Fonts fonts, float scale)
    : pageTitle(std::move(title)), model(model), params(params), fonts(fonts), scale(scale) {}

void HomePage::draw() {
    const ImGuiIO& io = ImGui::GetIO();
    // Position and size apply to the next Begin, so both must be set before it, and again in each
    // frame to follow a resized display.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("page", nullptr, flags);
    ImGui::PushFont(fonts.body);
    buildTitleBar();
    buildContent();
    buildConfirmDialog();
    ImGui::PopFont();
    ImGui::End();
}

// Paints the bar, centres the title in it vertically and leaves the cursor below it, where
// buildContent starts. At scale 1 the bar is 44 high, so a title line of 20 starts at 12.
void HomePage::buildTitleBar() {
    const float height = 44.0f * scale;
    const ImVec2 origin = ImGui::GetWindowPos();
    const ImVec2 corner(origin.x + ImGui::GetWindowWidth(), origin.y + height);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The bar runs to the window's edges, past the padding that clips the content.
    draw->PushClipRect(origin, corner, false);
    draw->AddRectFilled(origin, corner, ImGui::GetColorU32(ImGuiCol_TitleBgActive));
    draw->PopClipRect();
    ImGui::PushFont(fonts.title);
    const float textHeight = ImGui::GetTextLineHeight();
    ImGui::SetCursorPos(ImVec2(ImGui::GetStyle().WindowPadding.x, (height - textHeight) * 0.5f));
    ImGui::TextUnformatted(pageTitle.c_str());
    ImGui::PopFont();
    ImGui::SetCursorPosY(height + ImGui::GetStyle().ItemSpacing.y);
}

// Asks the model for the view once and hands the same value on to buildHome, so both switches
// decide on one answer.
void HomePage::buildContent() {
    const View view = model.currentView();
    switch (view) {
    case View::updating:
        buildUpdating();
        break;
    case View::error:
        buildError();
        break;
    case View::connecting:
        buildConnecting();
        break;
    default:
        buildHome(view);
        break;
    }
}

void HomePage::buildHome(View view) {
    switch (view) {
    case View::fetching:
        buildConnecting();
        break;
    case View::upToDate:
        buildUpToDate();
        break;
    case View::inconsistent:
        buildVersionInconsistent();
        break;
    case View::updateAvailable:
        buildUpdateAvailable();
        break;
    // A view that neither switch knows leaves the content empty.
    default:
        break;
    }
}

void HomePage::buildUpToDate() {
    widgets::beginCentredColumn("upToDate");
    widgets::centredText("Your Korvid version is up-to-date!", fonts.title);
    if (widgets::centredButton("Update anyway")) {
        model.performUpdate();
    }
    buildStoppedInstallNotice();
    widgets::endCentredColumn();
}

void HomePage::buildVersionInconsistent() {
    widgets::beginCentredColumn("inconsistent");
    widgets::centredText("Local Package Problem", fonts.title);
    widgets::centredWrappedText("We detected an inconsistency with your local Korvid files. We recommend to do an "
                                "update to ensure proper functionality.",
                                0.75f * params.currentSize.width * scale);
    if (widgets::centredButton("Update")) {
        model.performUpdate();
    }
    buildStoppedInstallNotice();
    widgets::endCentredColumn();
}

// Needs both a latest package and a local version, as it dereferences them without a test. A
// version without text is shown as empty.
void HomePage::buildUpdateAvailable() {
    const Updater& updater = model.updater();
    widgets::beginCentredColumn("updateAvailable");
    widgets::centredText("An update is available!", fonts.title);
    const float sectionHeight = 0.3f * params.currentSize.height * scale;
    const float boxWidth = 0.75f * params.currentSize.width * scale;
    // Each version gets at most half of the row beside the fixed words, however long it is.
    constexpr std::string_view available = "Available version: ";
    constexpr std::string_view yours = "      Your version: ";
    // CalcTextSize reads up to a terminating zero, which data() has here because both views cover
    // whole literals. With 600 available and fixed words of 130 and 110, each version gets (600 -
    // 130 - 110) * 0.5 = 180; max keeps a narrow window from giving a negative width.
    const float versionWidth =
        std::max(0.0f, (ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(available.data()).x -
                        ImGui::CalcTextSize(yours.data()).x) *
                           0.5f);
    widgets::centredText(
        std::string(available) + widgets::elided(updater.latestPackage()->version->version.value_or(""), versionWidth) +
        std::string(yours) + widgets::elided(updater.localVersion()->version.value_or(""), versionWidth));
    // Moves the group right by half the spare room: a box of 600 in 800 starts 100 further in. A
    // box wider than the room starts at the left edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - boxWidth) * 0.5f));
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Changelog:");
    // The label's line comes out of the section's height, so label and box together keep to 0.3 of
    // the window height.
    buildChangeLog(boxWidth, sectionHeight - ImGui::GetTextLineHeightWithSpacing());
    ImGui::EndGroup();
    if (widgets::centredButton("Update now")) {
        model.performUpdate();
    }
    widgets::centredText("Pro tip: Please make sure that X-Plane is not running before updating.");
    buildStoppedInstallNotice();
    widgets::endCentredColumn();
}

// Under the view of the build the folder holds: an interrupted update that was left as it is.
void HomePage::buildStoppedInstallNotice() {
    for (const std::string& problem : model.updater().interruptedInstallProblems()) {
        widgets::centredWrappedText(problem, 0.9f * params.currentSize.width * scale, 4);
    }
}

void HomePage::buildChangeLog(float width, float height) {
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f * scale);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    // The scroll bar is always there, so the width measured for the layout below does not change
    // with the text's length. EndChild must follow whatever BeginChild returns.
    ImGui::BeginChild("changeLog", ImVec2(width, height), true, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    changeLogLayout.layOut(model.changeLog(), model.textsRevision(), ImGui::GetContentRegionAvail().x);
    widgets::textLines(changeLogLayout);
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
}

void HomePage::buildUpdating() {
    widgets::beginCentredColumn("updating");
    // The ring gets a fraction, so a progress of 42 becomes 0.42.
    widgets::progressRing(static_cast<float>(model.progress() / 100.0), 36.0f * scale);
    // Any state other than downloading reads as extracting.
    widgets::centredText(model.appState() == AppState::downloading ? "Downloading data.." : "Extracting data..");
    if (const auto& problem = model.updater().logProblem()) {
        widgets::centredWrappedText(*problem, ImGui::GetContentRegionAvail().x - 24.0f * scale);
    }
    widgets::endCentredColumn();
}

void HomePage::buildError() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float iconRadius = 26.0f * scale;
    // The message gets the height that the icon, the heading and the button leave, and scrolls
    // within it, so Retry stays in the window whatever the message's length. Its lines leave room
    // for the scroll bar.
    const float messageRoom = ImGui::GetContentRegionAvail().y - 2 * iconRadius - ImGui::GetTextLineHeight() -
                              ImGui::GetFrameHeight() - 3 * style.ItemSpacing.y;
    const float messageWidth = ImGui::GetContentRegionAvail().x - 24.0f * scale;
    widgets::beginCentredColumn("error");
    widgets::errorIcon(iconRadius);
    widgets::centredText("An error is encountered:");
    errorLayout.layOut(model.errorMessage(), model.textsRevision(),
                       messageWidth - style.ScrollbarSize - style.ItemSpacing.x);
    widgets::centredTextBox("message", errorLayout, messageWidth, messageRoom);
    if (widgets::centredButton("Retry")) {
        model.refresh();
    }
    widgets::endCentredColumn();
}

void HomePage::buildConnecting() {
    widgets::beginCentredColumn("connecting");
    widgets::indeterminateRing(36.0f * scale);
    widgets::centredText("Fetching data..");
    widgets::endCentredColumn();
}

// Opens the modal when the model asks for it, and passes one answer back. dialogOpen makes
// OpenPopup run once per showing rather than in each frame.
void HomePage::buildConfirmDialog() {
    if (model.confirmationShown() && !dialogOpen) {
        ImGui::OpenPopup(dialogTitle);
        dialogOpen = true;
    }
    const ImVec2 centre(ImGui::GetIO().DisplaySize.x * 0.5f, ImGui::GetIO().DisplaySize.y * 0.5f);
    // The pivot of 0.5 puts the dialog's middle, not its corner, on the display's centre, whatever
    // size it takes.
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // EndPopup belongs only to a BeginPopupModal that returned true, so this return skips it.
    if (!ImGui::BeginPopupModal(dialogTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
        return;
    }
    std::optional<ConfirmChoice> choice;
    ImGui::TextUnformatted("Please confirm that X-Plane has been shut down");
    ImGui::Spacing();
    if (colouredButton("Cancel", cancelColour)) {
        choice = ConfirmChoice::no;
    }
    ImGui::SameLine();
    if (colouredButton("Confirm", confirmColour)) {
        choice = ConfirmChoice::yes;
    }
    // ImGui's modal ignores clicks beside it; this one closes, as a dismissed dialog.
    const ImVec2 position = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The left and top edges count as inside, the right and bottom ones do not: a dialog at 100
    // with width 200 covers 100 up to, but not including, 300.
    const bool inside = mouse.x >= position.x && mouse.y >= position.y && mouse.x < position.x + size.x &&
                        mouse.y < position.y + size.y;
    // A button pressed in this frame takes precedence over a click outside.
    if (!choice && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !inside) {
        choice = ConfirmChoice::dismissed;
    }
    if (choice) {
        ImGui::CloseCurrentPopup();
        // Cleared so that a later request can open the dialog again. confirm has to end
        // confirmationShown, or the next frame reopens it.
        dialogOpen = false;
        model.confirm(*choice);
    }
    ImGui::EndPopup();
}

} // namespace updater
