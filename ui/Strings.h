#pragma once

#include "plugin/Language.h"

#include <map>
#include <string>

namespace korvid::ui {

// The texts of the overlay and the menu in the languages the plug-in knows, for the simulator's
// current language.
class Strings {
  public:
    enum Id : int {
        presets = 0,
        save = 1,
        depthOfField = 2,
        autoFocus = 3,
        manualFocus = 4,
        farBlur = 5,
        nearBlur = 6,
        focalLength = 7,
        lensSpeed = 8,
        fieldOfView = 9,
        contrast = 10,
        lift = 11,
        gamma = 12,
        gain = 13,
        temperature = 14,
        saturation = 15,
        sepia = 16,
        filmGrain = 17,
        vignette = 18,
        sharpening = 19,
        showHideOverlay = 20,
        controlPanel = 21,
        advanced = 22,
        effectsControl = 23,
        screenshotOverlay = 34,
        quickPresets = 35,
    };

    // The text in `korvid::currentLanguage`; a language without texts falls back to english, an id
    // no language holds gives the empty text. The reference lives until the program ends.
    static const std::string& get(Id id);
    static Strings& getInstance();

    Strings(const Strings&) = delete;
    Strings& operator=(const Strings&) = delete;

  private:
    Strings();
    const std::string* find(Languages language, Id id) const;

    std::map<Languages, std::map<Id, std::string>> table;
};

} // namespace korvid::ui
