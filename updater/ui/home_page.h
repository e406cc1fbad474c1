#pragma once

#include "updater/model/ui_params.h"
#include "updater/ui/home_page_model.h"
#include "updater/ui/text_layout.h"
#include "updater/ui/widgets.h"

#include <string>

namespace updater {

// The window's only page: a title bar over the view that the model's state chooses, and the
// confirmation dialog.
class HomePage {
public:
    HomePage(std::string title, HomePageModel& model, const UiParams& params, widgets::Fonts fonts, float scale);

    // Builds one frame into a window that fills the display.
    void draw();

    const std::string& title() const { return pageTitle; }

private:
    void buildTitleBar();
    void buildContent();
    void buildHome(View view);
    void buildUpToDate();
    void buildVersionInconsistent();
    void buildUpdateAvailable();
    void buildChangeLog(float width, float height);
    void buildStoppedInstallNotice();
    void buildUpdating();
    void buildError();
    void buildConnecting();
    void buildConfirmDialog();

    std::string pageTitle;
    HomePageModel& model;
    const UiParams& params;
    widgets::Fonts fonts;
    float scale;
    bool dialogOpen = false;
    TextLayout changeLogLayout;
    TextLayout errorLayout;
};

} // namespace updater
