/*
 * Makes broken fonts in memory from one intact copy, for tests that expect a font check or a
 * window to cope with them. The bytes come from a simulator root made for the purpose; the lookup
 * helpers walk them from table directory to table to glyph or character map, and the edits in
 * damagedFonts() then overwrite single fields at the offsets found. Lookups trust the offsets they
 * read, so they have to run while the part of the font they walk through is still whole. No state
 * is shared: each damage works on its own copy and returns it.
 */
#pragma once

// The simulator's font damaged in the ways a bad download, a disk fault or a stray file leave it,
// each with the words its refusal names.
#include "simhost/SimRoot.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvid::test {

using FontBytes = std::vector<unsigned char>;

// The font simhost puts in a simulator root, as a user's simulator has it.
inline FontBytes intactSimulatorFont() {
    // The random suffix keeps test processes that run at the same time out of each other's folder,
    // which is deleted again below.
    const auto root =
        std::filesystem::temp_directory_path() / ("korvid-font-" + std::to_string(std::random_device{}()));
    simhost::SimRoot::prepare(root);
    // Without binary mode Windows would translate line ends and change the bytes.
    std::ifstream in(root / "Resources/fonts/Roboto-Regular.ttf", std::ios::binary);
    FontBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(root);
    // A file that could not be opened also arrives here, as a failed stream yields no bytes.
    if (bytes.empty()) {
        throw std::runtime_error("simhost's root holds no font");
    }
    return bytes;
}

// Font fields are big-endian: the bytes 0x12 0x34 read as 0x1234. at() throws std::out_of_range
// for an offset past the end instead of reading there.
inline std::uint32_t readU16(const FontBytes& font, std::size_t at) {
    return static_cast<std::uint32_t>(font.at(at) << 8 | font.at(at + 1));
}
inline std::uint32_t readU32(const FontBytes& font, std::size_t at) {
    return readU16(font, at) << 16 | readU16(font, at + 2);
}
// Keeps the low 16 bits of the value and drops the rest, high byte first.
inline void writeU16(FontBytes& font, std::size_t at, std::uint32_t value) {
    font.at(at) = static_cast<unsigned char>(value >> 8);
    font.at(at + 1) = static_cast<unsigned char>(value);
}
inline void writeU32(FontBytes& font, std::size_t at, std::uint32_t value) {
    writeU16(font, at, value >> 16);
    writeU16(font, at + 2, value & 0xFFFF);
}

// Where the table directory's record of the tag lies.
inline std::size_t tableRecord(const FontBytes& font, const std::string& tag) {
    // The table count is at byte 4. The tag comparison below goes through plain iterators without
    // a bounds check, so the font must still hold its whole directory.
    for (std::size_t i = 0; i < readU16(font, 4); ++i) {
        // Records of 16 bytes follow a 12-byte header, so record 2 starts at 44. Each holds tag,
        // checksum, offset and length, 4 bytes apiece; the offset is therefore at +8 and the
        // length at +12.
        const std::size_t record = 12 + 16 * i;
        if (std::string(font.begin() + static_cast<std::ptrdiff_t>(record),
                        font.begin() + static_cast<std::ptrdiff_t>(record + 4)) == tag) {
            return record;
        }
    }
    throw std::runtime_error("the font has no table " + tag);
}
inline std::size_t tableOffset(const FontBytes& font, const std::string& tag) {
    return readU32(font, tableRecord(font, tag) + 8);
}

// The offsets of a glyph's bytes in the file, from 'loca'.
inline std::pair<std::size_t, std::size_t> glyphBytes(const FontBytes& font, std::uint32_t glyph) {
    // This field of 'head' tells how 'loca' stores its entries: 1 means 32-bit byte offsets, 0
    // means 16-bit halves of them.
    const bool longLocations = readU16(font, tableOffset(font, "head") + 50) == 1;
    const std::size_t loca = tableOffset(font, "loca");
    const std::size_t glyf = tableOffset(font, "glyf");
    if (longLocations) {
        return {glyf + readU32(font, loca + 4 * glyph), glyf + readU32(font, loca + 4 * glyph + 4)};
    }
    // A short entry holds half the offset, so a stored 100 means byte 200 of 'glyf'. A glyph ends
    // where the next one starts, which is why the following entry is read too.
    return {glyf + 2 * readU16(font, loca + 2 * glyph), glyf + 2 * readU16(font, loca + 2 * glyph + 2)};
}

// The first glyph with an outline that is composite (or simple).
inline std::uint32_t firstGlyph(const FontBytes& font, bool composite) {
    const std::uint32_t glyphs = readU16(font, tableOffset(font, "maxp") + 4);
    for (std::uint32_t glyph = 0; glyph < glyphs; ++glyph) {
        const auto [start, end] = glyphBytes(font, glyph);
        // A glyph begins with its signed contour count, and a negative one, with the top bit set,
        // marks a composite. Glyphs without an outline, such as a space, have equal offsets and no
        // header to read, so the length is tested first.
        if (end > start && ((readU16(font, start) & 0x8000) != 0) == composite) {
            return glyph;
        }
    }
    throw std::runtime_error("the font has no such glyph");
}

// The character map's Unicode subtable stb_truetype picks (the font's last Unicode record).
inline std::size_t unicodeCharacterMap(const FontBytes& font) {
    const std::size_t cmap = tableOffset(font, "cmap");
    std::size_t picked = 0;
    for (std::size_t i = 0; i < readU16(font, cmap + 2); ++i) {
        const std::size_t record = cmap + 4 + 8 * i;
        const std::uint32_t platform = readU16(font, record);
        const std::uint32_t encoding = readU16(font, record + 2);
        // Platform 0 is Unicode; platform 3 is Windows, where encoding 1 covers the basic plane
        // and 10 the full range. There is no break, so a later match replaces an earlier one.
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
            picked = cmap + readU32(font, record + 4);
        }
    }
    // Stays 0 when no record matches; unlike the other lookups this one does not throw.
    return picked;
}

inline FontBytes truncated(FontBytes font, std::size_t length) {
    font.resize(length);
    return font;
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. With
// trueTypeVersion set, length must be at least 4 or writeU32 throws.
inline FontBytes randomBytes(std::size_t length, bool trueTypeVersion) {
    std::mt19937 generator(54);
    FontBytes bytes(length);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(generator());
    }
    // A valid version gets the noise past the version test, so that the refusal has to come from
    // its tables.
    if (trueTypeVersion) {
        writeU32(bytes, 0, 0x00010000);
    }
    return bytes;
}

// The name also becomes the GoogleTest parameter name, so it must be unique and made of letters,
// digits and underscores. The refusal is matched as a substring of the message.
struct DamagedFont {
    const char* name;
    std::function<FontBytes(FontBytes)> damage;
    const char* refusal; // words of the reason the check gives
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the object's raw bytes.
inline void PrintTo(const DamagedFont& font, std::ostream* out) {
    *out << font.name;
}

inline std::vector<DamagedFont> damagedFonts() {
    // Turns an edit in place into a function from font to font. The inner lambda takes the font by
    // value, so the caller's intact bytes stay as they were.
    const auto edited = [](std::function<void(FontBytes&)> edit) {
        return [edit](FontBytes font) {
            edit(font);
            return font;
        };
    };
    // HugeTableLength aims at overflow: in 32 bits, an offset plus 0xFFFFFFF0 wraps to the offset
    // minus 16, which would seem to lie inside the file.
    return {
        {"CutToItsVersion", [](FontBytes font) { return truncated(std::move(font), 6); }, "too short"},
        {"CutInItsTableDirectory", [](FontBytes font) { return truncated(std::move(font), 100); }, "table directory"},
        {"CutToTwentyThousandBytes", [](FontBytes font) { return truncated(std::move(font), 20000); },
         "past the end of the file"},
        {"CutInHalf", [](FontBytes font) { return truncated(std::move(font), font.size() / 2); },
         "past the end of the file"},
        {"ItsLastByteMissing", [](FontBytes font) { return truncated(std::move(font), font.size() - 1); },
         "past the end of the file"},
        {"RandomBytes", [](FontBytes) { return randomBytes(4096, false); }, "no TrueType font at offset 0"},
        {"RandomBytesBehindAVersion", [](FontBytes) { return randomBytes(4096, true); }, "its table"},
        {"NoTables",
         [](FontBytes font) {
             // Count and length agree here: no tables are announced and the file stops right after
             // the 12-byte header, so the cut itself is not what is wrong.
             writeU16(font, 4, 0);
             return truncated(std::move(font), 12);
         },
         "lists no tables"},
        {"GlyphTablePastTheEnd",
         edited([](FontBytes& f) { writeU32(f, tableRecord(f, "glyf") + 8, static_cast<std::uint32_t>(f.size())); }),
         "'glyf' lies past the end of the file"},
        {"HugeTableLength", edited([](FontBytes& f) { writeU32(f, tableRecord(f, "cmap") + 12, 0xFFFFFFF0u); }),
         "'cmap' lies past the end of the file"},
        {"NoHorizontalMetrics", edited([](FontBytes& f) { writeU32(f, tableRecord(f, "hmtx"), 0x786D7478); }),
         "no 'hmtx' table"},
        {"EmptyCollection",
         [](FontBytes) {
             FontBytes collection(12, 0);
             // Tag and version are filled in; the third field, the number of fonts, stays zero.
             writeU32(collection, 0, 0x74746366);
             writeU32(collection, 4, 0x00010000);
             return collection;
         },
         "font collection"},
        {"CffOutlines", edited([](FontBytes& f) { writeU32(f, 0, 0x4F54544F); }), "no TrueType font at offset 0"},
        {"UnknownLocationFormat", edited([](FontBytes& f) { writeU16(f, tableOffset(f, "head") + 50, 2); }),
         "glyph location format 2"},
        {"NoHeightToScaleBy", edited([](FontBytes& f) {
             // Ascent and descent. A pixel height is scaled by dividing by their difference, which
             // becomes zero.
             writeU16(f, tableOffset(f, "hhea") + 4, 0);
             writeU16(f, tableOffset(f, "hhea") + 6, 0);
         }),
         "no height"},
        {"MoreGlyphsThanLocations", edited([](FontBytes& f) { writeU16(f, tableOffset(f, "maxp") + 4, 0xFFFF); }),
         "too short for its glyphs"},
        {"NoMetricsForItsGlyphs", edited([](FontBytes& f) { writeU16(f, tableOffset(f, "hhea") + 34, 0); }),
         "horizontal metrics"},
        {"GlyphPastItsTable", edited([](FontBytes& f) {
             // Glyph 1 ends before it starts.
             const std::size_t loca = tableOffset(f, "loca");
             // Entry 2 of 'loca' is the end of glyph 1; it is at byte 8 with 4-byte entries and at
             // byte 4 with 2-byte ones.
             readU16(f, tableOffset(f, "head") + 50) == 1 ? writeU32(f, loca + 8, 0) : writeU16(f, loca + 4, 0);
         }),
         "outside the 'glyf' table"},
        {"GlyphPointsPastItsEnd", edited([](FontBytes& f) {
             // Its instructions' length.
             const std::size_t start = glyphBytes(f, firstGlyph(f, false)).first;
             // A simple glyph has a 10-byte header, then 2 bytes per contour, then this length;
             // with 2 contours it is at start + 14.
             writeU16(f, start + 10 + 2 * readU16(f, start), 0xFFFF);
         }),
         "run past its end"},
        {"CompositeGlyphMadeOfItself", edited([](FontBytes& f) {
             const std::uint32_t glyph = firstGlyph(f, true);
             // The first component's flags follow the 10-byte header, and its glyph index comes at
             // 12. Pointing it at the glyph itself makes a reader that follows components recurse
             // without end.
             writeU16(f, glyphBytes(f, glyph).first + 12, glyph);
         }),
         "made of itself"},
        {"UnreadableCharacterMapFormat", edited([](FontBytes& f) { writeU16(f, unicodeCharacterMap(f), 2); }),
         "format 2"},
        {"CharacterMapSearchFieldsOff", edited([](FontBytes& f) {
             const std::size_t map = unicodeCharacterMap(f);
             if (readU16(f, map) == 4) {
                 // In format 4 this is the range shift, a distance in bytes the segment search may
                 // jump by, here far beyond the subtable.
                 writeU16(f, map + 12, 0xFFFE);
             } else {
                 writeU32(f, map + 12, 0x0FFFFFFF); // groups of format 12
             }
         }),
         "character map"},
        {"NoUnicodeCharacterMap", edited([](FontBytes& f) { writeU16(f, tableOffset(f, "cmap") + 2, 0); }),
         "no Unicode subtable"},
    };
}

} // namespace korvid::test
