/*
 * Looks up interface texts by id while a global language number changes, and compares them with a
 * table written out by hand. The table is two-dimensional: kIds gives the columns, and each row of
 * kRows pairs one language number with its texts in the same order. The fixture's helper writes
 * the global before every lookup, and the tear-down sets it to 0 again, so no test depends on the
 * language another one left behind. Further tests cover the byte encoding, ids without a text and
 * the stability of the returned references.
 */
#include "ui/Strings.h"
#include "plugin/Language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvid::ui::Strings;

// Sets the simulator's language for one test and puts english back.
class StringsTest : public ::testing::Test {
  protected:
    // The language is a global that outlives the fixture, and this runs even when a fatal
    // assertion ended the test early.
    void TearDown() override { korvid::currentLanguage = 0; }
    // Hands on the reference it gets instead of a copy, which the address test below relies on.
    // The language stays set after the call, until the next call or the tear-down.
    static const std::string& in(int language, Strings::Id id) {
        korvid::currentLanguage = language;
        return Strings::get(id);
    }
};

struct LanguageTexts {
    int language;
    std::vector<std::string> texts; // by id in ascending order
};

// Position is the only link between an id and its expected text: kIds[6] is nearBlur, so entry 6
// of every row must be the near blur text. A new id needs an entry at the same place in kEnglish
// and in each translated row.
const std::vector<Strings::Id> kIds{Strings::presets,
                                    Strings::save,
                                    Strings::depthOfField,
                                    Strings::autoFocus,
                                    Strings::manualFocus,
                                    Strings::farBlur,
                                    Strings::nearBlur,
                                    Strings::focalLength,
                                    Strings::lensSpeed,
                                    Strings::fieldOfView,
                                    Strings::contrast,
                                    Strings::lift,
                                    Strings::gamma,
                                    Strings::gain,
                                    Strings::temperature,
                                    Strings::saturation,
                                    Strings::sepia,
                                    Strings::filmGrain,
                                    Strings::vignette,
                                    Strings::sharpening,
                                    Strings::showHideOverlay,
                                    Strings::controlPanel,
                                    Strings::advanced,
                                    Strings::effectsControl,
                                    Strings::screenshotOverlay,
                                    Strings::quickPresets};

// Serves both as the row for language 0 and as the expected fallback in the eight rows at the end
// of kRows.
const std::vector<std::string> kEnglish{"Presets",
                                        "Save",
                                        "Depth of Field",
                                        "Auto Focus",
                                        "Manual Focus",
                                        "Far Blur",
                                        "Near Blur",
                                        "Focal Length",
                                        "Lens Speed",
                                        "Field of View",
                                        "Contrast",
                                        "Lift",
                                        "Gamma",
                                        "Gain",
                                        "Temperature",
                                        "Saturation",
                                        "Sepia",
                                        "Film Grain",
                                        "Vignette",
                                        "Sharpening",
                                        "Show/hide overlay",
                                        "Control panel",
                                        "Advanced",
                                        "Effects control",
                                        "Screenshot Overlay",
                                        "Quick Presets"};

// Must stay below kEnglish: the rows copy it during static initialization, which runs from top to
// bottom within one source file.
const std::vector<LanguageTexts> kRows{
    {0, kEnglish},
    {1,
     {"Presets",
      "Sauvegarde",
      "Profon. champ",
      "Auto Focus",
      "Focus Manuel",
      "Soft Focus (loin)",
      "Soft Focus (ferm.)",
      "Distance focale",
      "Vit. objectif",
      "Champ de vision",
      "Contraste",
      "Level d'ombre",
      "Gamma",
      "Gain",
      "Température",
      "Saturation",
      "Sepia",
      "Grain d'image",
      "Vignette",
      "Netteté",
      "Afficher/Masquer le menu",
      "Control panel",
      "Fonctionnalités avancees",
      "Contrôle des effets",
      "Screenshot Overlay",
      "Quick Presets"}},
    {2,
     {"Preset",
      "Speichern",
      "Tiefenschärfe",
      "Autom. Fokus",
      "Man. Fokus",
      "Weichz. (fern)",
      "Weichz. (nah)",
      "Brennweite",
      "Objektivlicht",
      "Sichtfeld",
      "Kontrast",
      "Schattenlevel",
      "Gamma",
      "Gain",
      "Temperatur",
      "Sättigung",
      "Sepia",
      "Bildkörnung",
      "Vignette",
      "Schärfen",
      "Overlay ein/ausblenden",
      "Einstellungen",
      "Erweiterte Funktionen",
      "Effekte",
      "Screenshot Overlay",
      "Quick Presets"}},
    {5,
     {"Preajustes",
      "Guardar",
      "Profund. campo",
      "Enfoque automático",
      "Enfoque manual",
      "Desenf. lejano",
      "Desenf. cercano",
      "Distancia focal",
      "Velocidad lente",
      "Campo de visión",
      "Contraste",
      "Sombras",
      "Gamma",
      "Ganancia",
      "Temperatura",
      "Saturación",
      "Sepia",
      "Granulado",
      "Viñeta",
      "Ajuste nitidez",
      "Mostrar/Ocultar menú",
      "Panel de control",
      "Avanzado",
      "Control de efectos",
      "Screenshot Overlay",
      "Quick Presets"}},
    // Languages without texts of their own, and values the simulator does not define, read english.
    {3, kEnglish},
    {4, kEnglish},
    {6, kEnglish},
    {7, kEnglish},
    {8, kEnglish},
    {9, kEnglish},
    {-1, kEnglish},
    {1000, kEnglish},
};

TEST_F(StringsTest, EveryIdHasItsTextInEveryLanguage) {
    for (const auto& row : kRows) {
        // Fatal on purpose: a row with too few texts would otherwise be indexed past its end in
        // the loop below.
        ASSERT_EQ(row.texts.size(), kIds.size());
        for (std::size_t i = 0; i < kIds.size(); ++i) {
            EXPECT_EQ(in(row.language, kIds[i]), row.texts[i]) << "language " << row.language << " id " << kIds[i];
        }
    }
}

TEST_F(StringsTest, NonAsciiLettersAreUtf8) {
    // Spelled as bytes, so the expectation holds whatever encoding the compiler assumes for the
    // source: U+00E4 is C3 A4 in UTF-8.
    EXPECT_EQ(in(2, Strings::depthOfField), "Tiefensch\xC3\xA4rfe");
    // The literal is split because a hex escape takes every hex digit that follows. Unsplit, the
    // "e" of "eta" would be read as part of \xB1.
    EXPECT_EQ(in(5, Strings::vignette), "Vi\xC3\xB1"
                                        "eta");
}

TEST_F(StringsTest, AnIdNoLanguageHoldsGivesTheEmptyText) {
    // Tried with a translated language and with english, so neither the first lookup nor the
    // fallback may invent a text or fail on a negative id.
    for (int id : {24, 33, 36, -1}) {
        EXPECT_EQ(in(1, static_cast<Strings::Id>(id)), "") << id;
        EXPECT_EQ(in(0, static_cast<Strings::Id>(id)), "") << id;
    }
}

TEST_F(StringsTest, ATextStaysAtOneAddressAcrossCallsAndLanguageChanges) {
    // Keeps the address, not the text. The english lookup in between would expose a table that is
    // rebuilt, or a shared buffer that is overwritten, whenever the language changes.
    const std::string* first = &in(2, Strings::save);
    in(0, Strings::save);
    EXPECT_EQ(&in(2, Strings::save), first);
    EXPECT_EQ(&Strings::getInstance(), &Strings::getInstance());
}

} // namespace
