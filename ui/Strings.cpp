/*
 * Turns one table of texts, written a row per id, into a map per language and answers lookups from
 * it. The constructor runs once, on the first getInstance, and copies each language's column into
 * its own map. get reads the current language anew at each call, tries that language first and
 * english second, and ends with an empty string. The maps are not changed after construction, so
 * the references handed out stay valid.
 */
#include "ui/Strings.h"

#include <array>
#include <string_view>

namespace korvid::ui {

namespace {

struct Texts {
    Strings::Id id;
    std::string_view english, french, german, spanish;
};

// One line per id; every language holds every id.
constexpr std::array<Texts, 26> kTexts{{
    {Strings::presets, "Presets", "Presets", "Preset", "Preajustes"},
    {Strings::save, "Save", "Sauvegarde", "Speichern", "Guardar"},
    {Strings::depthOfField, "Depth of Field", "Profon. champ", "Tiefenschärfe", "Profund. campo"},
    {Strings::autoFocus, "Auto Focus", "Auto Focus", "Autom. Fokus", "Enfoque automático"},
    {Strings::manualFocus, "Manual Focus", "Focus Manuel", "Man. Fokus", "Enfoque manual"},
    {Strings::farBlur, "Far Blur", "Soft Focus (loin)", "Weichz. (fern)", "Desenf. lejano"},
    {Strings::nearBlur, "Near Blur", "Soft Focus (ferm.)", "Weichz. (nah)", "Desenf. cercano"},
    {Strings::focalLength, "Focal Length", "Distance focale", "Brennweite", "Distancia focal"},
    {Strings::lensSpeed, "Lens Speed", "Vit. objectif", "Objektivlicht", "Velocidad lente"},
    {Strings::fieldOfView, "Field of View", "Champ de vision", "Sichtfeld", "Campo de visión"},
    {Strings::contrast, "Contrast", "Contraste", "Kontrast", "Contraste"},
    {Strings::lift, "Lift", "Level d'ombre", "Schattenlevel", "Sombras"},
    {Strings::gamma, "Gamma", "Gamma", "Gamma", "Gamma"},
    {Strings::gain, "Gain", "Gain", "Gain", "Ganancia"},
    {Strings::temperature, "Temperature", "Température", "Temperatur", "Temperatura"},
    {Strings::saturation, "Saturation", "Saturation", "Sättigung", "Saturación"},
    {Strings::sepia, "Sepia", "Sepia", "Sepia", "Sepia"},
    {Strings::filmGrain, "Film Grain", "Grain d'image", "Bildkörnung", "Granulado"},
    {Strings::vignette, "Vignette", "Vignette", "Vignette", "Viñeta"},
    {Strings::sharpening, "Sharpening", "Netteté", "Schärfen", "Ajuste nitidez"},
    {Strings::showHideOverlay, "Show/hide overlay", "Afficher/Masquer le menu", "Overlay ein/ausblenden",
     "Mostrar/Ocultar menú"},
    {Strings::controlPanel, "Control panel", "Control panel", "Einstellungen", "Panel de control"},
    {Strings::advanced, "Advanced", "Fonctionnalités avancees", "Erweiterte Funktionen", "Avanzado"},
    {Strings::effectsControl, "Effects control", "Contrôle des effets", "Effekte", "Control de efectos"},
    {Strings::screenshotOverlay, "Screenshot Overlay", "Screenshot Overlay", "Screenshot Overlay",
     "Screenshot Overlay"},
    {Strings::quickPresets, "Quick Presets", "Quick Presets", "Quick Presets", "Quick Presets"},
}};

// Pairs a language with the member of Texts that holds its text, so one loop can fill all the
// maps. A further language needs a member in Texts, its text in each row and an entry in kColumns.
struct Column {
    Languages language;
    std::string_view Texts::*text;
};

constexpr std::array<Column, 4> kColumns{{
    {Languages::english, &Texts::english},
    {Languages::french, &Texts::french},
    {Languages::german, &Texts::german},
    {Languages::spanish, &Texts::spanish},
}};

} // namespace

Strings::Strings() {
    for (const Column& column : kColumns) {
        auto& row = table[column.language];
        for (const Texts& texts : kTexts) {
            // emplace keeps the first text if an id came twice.
            row.emplace(texts.id, std::string(texts.*column.text));
        }
    }
}

Strings& Strings::getInstance() {
    // Built on first use, and only once even if several threads arrive together.
    static Strings instance;
    return instance;
}

// Null means that the language or the id has no entry; get turns that into its fallbacks.
const std::string* Strings::find(Languages language, Id id) const {
    auto row = table.find(language);
    if (row == table.end()) {
        return nullptr;
    }
    auto text = row->second.find(id);
    return text == row->second.end() ? nullptr : &text->second;
}

const std::string& Strings::get(Id id) {
    // Static because get returns a reference, which must outlive the call.
    static const std::string invalidString;
    const Strings& strings = getInstance();
    auto language = static_cast<Languages>(currentLanguage);
    if (strings.table.find(language) == strings.table.end()) {
        language = Languages::english;
    }
    if (const std::string* text = strings.find(language, id)) {
        return *text;
    }
    if (const std::string* text = strings.find(Languages::english, id)) {
        return *text;
    }
    // Reached by an id without a row: 24, cast to Id, lies between 23 and 34, is found in no
    // language and gives the empty text.
    return invalidString;
}

} // namespace korvid::ui
