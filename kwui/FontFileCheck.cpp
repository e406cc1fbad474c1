#include "kwui/FontFileCheck.h"

#include <fmt/format.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kwui {

namespace {

using Problem = std::optional<std::string>;

constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
// How deep composite glyphs may nest: stb_truetype recurses once a level.
constexpr int kMaxComponentDepth = 16;
constexpr std::uint32_t kAppleTrueTypeVersion = 0x74727565; // "true"
constexpr std::uint32_t kCollectionTag = 0x74746366;        // "ttcf"
constexpr std::uint32_t kDirectoryHeaderBytes = 12;
constexpr std::uint32_t kTableRecordBytes = 16;
constexpr std::uint32_t kGlyphHeaderBytes = 10;
constexpr std::uint32_t kLastCodePoint = 0xFFFF; // ImGui's characters are 16 bits wide

// Composite glyph flags, as stb_truetype reads them.
constexpr std::uint16_t kArgumentsAreWords = 0x0001;
constexpr std::uint16_t kArgumentsAreOffsets = 0x0002;
constexpr std::uint16_t kHasScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHasXyScale = 0x0040;
constexpr std::uint16_t kHasTwoByTwo = 0x0080;

// Simple glyph point flags.
constexpr std::uint8_t kShortX = 0x02;
constexpr std::uint8_t kShortY = 0x04;
constexpr std::uint8_t kRepeat = 0x08;
constexpr std::uint8_t kSameX = 0x10;
constexpr std::uint8_t kSameY = 0x20;

class Bytes {
public:
    explicit Bytes(std::span<const unsigned char> file) : file(file) {}

    bool holds(std::uint64_t offset, std::uint64_t length) const {
        return offset <= file.size() && length <= file.size() - offset;
    }
    std::uint8_t u8(std::uint64_t offset) const { return file[offset]; }
    std::uint16_t u16(std::uint64_t offset) const {
        return static_cast<std::uint16_t>(file[offset] << 8 | file[offset + 1]);
    }
    std::int16_t s16(std::uint64_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::uint32_t u32(std::uint64_t offset) const {
        return static_cast<std::uint32_t>(u16(offset)) << 16 | u16(offset + 2);
    }

private:
    std::span<const unsigned char> file;
};

struct Table {
    const char* tag;
    std::uint32_t minimumLength;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool present = false;
};

enum TableIndex { head, hhea, maxp, hmtx, cmap, loca, glyf, kTableCount };

struct Font {
    explicit Font(std::span<const unsigned char> file) : bytes(file) {}

    Bytes bytes;
    std::array<Table, kTableCount> tables{
        {{"head", 54}, {"hhea", 36}, {"maxp", 6}, {"hmtx", 4}, {"cmap", 4}, {"loca", 4}, {"glyf", 0}}};
    std::uint32_t glyphCount = 0;
    bool longLocations = false;
    std::uint64_t characterMap = 0; // the subtable stb_truetype picks, from the file's start
    std::uint64_t characterMapEnd = 0;
    // The glyphs each composite glyph is made of; empty for simple ones.
    std::vector<std::vector<std::uint16_t>> components;

    const Table& table(TableIndex index) const { return tables[static_cast<std::size_t>(index)]; }
};

std::string printableTag(const Bytes& bytes, std::uint64_t offset) {
    std::string tag;
    for (std::uint64_t i = 0; i < 4; ++i) {
        const auto c = static_cast<char>(bytes.u8(offset + i));
        tag += c >= ' ' && c <= '~' ? c : '?';
    }
    return tag;
}

Problem checkHeader(const Bytes& bytes) {
    if (!bytes.holds(0, kDirectoryHeaderBytes)) {
        return "it is too short to hold a font's table directory";
    }
    const std::uint32_t version = bytes.u32(0);
    if (version == kCollectionTag) {
        return "it is a font collection, not a single font";
    }
    if (version != kTrueTypeVersion && version != kAppleTrueTypeVersion) {
        return "it holds no TrueType font at offset 0";
    }
    return std::nullopt;
}

// stb_truetype takes the first record of a tag.
Problem readTableDirectory(Font& font) {
    const Bytes& bytes = font.bytes;
    const std::uint16_t tableCount = bytes.u16(4);
    if (tableCount == 0) {
        return "its table directory lists no tables";
    }
    if (!bytes.holds(kDirectoryHeaderBytes, std::uint64_t{tableCount} * kTableRecordBytes)) {
        return "its table directory runs past the end of the file";
    }
    for (std::uint32_t i = 0; i < tableCount; ++i) {
        const std::uint64_t record = kDirectoryHeaderBytes + i * kTableRecordBytes;
        const std::uint32_t offset = bytes.u32(record + 8);
        const std::uint32_t length = bytes.u32(record + 12);
        if (!bytes.holds(offset, length)) {
            return fmt::format("its table '{}' lies past the end of the file", printableTag(bytes, record));
        }
        for (Table& table : font.tables) {
            if (!table.present && printableTag(bytes, record) == table.tag) {
                table = {table.tag, table.minimumLength, offset, length, true};
            }
        }
    }
    for (const Table& table : font.tables) {
        if (!table.present) {
            return fmt::format("it has no '{}' table", table.tag);
        }
        if (table.length < table.minimumLength) {
            return fmt::format("its '{}' table is too short", table.tag);
        }
    }
    return std::nullopt;
}

Problem readMetrics(Font& font) {
    const Bytes& bytes = font.bytes;
    const std::uint16_t locationFormat = bytes.u16(font.table(head).offset + 50);
    if (locationFormat > 1) {
        return fmt::format("its 'head' table names glyph location format {}", locationFormat);
    }
    font.longLocations = locationFormat == 1;
    const std::uint32_t hheaOffset = font.table(hhea).offset;
    // The scale for a pixel height divides by the line's height.
    if (bytes.s16(hheaOffset + 4) - bytes.s16(hheaOffset + 6) <= 0) {
        return "its 'hhea' table gives a line no height";
    }
    font.glyphCount = bytes.u16(font.table(maxp).offset + 4);
    if (font.glyphCount == 0) {
        return "it has no glyphs";
    }
    const std::uint32_t longMetrics = bytes.u16(hheaOffset + 34);
    if (longMetrics == 0 || longMetrics > font.glyphCount) {
        return fmt::format("its 'hhea' table gives {} horizontal metrics for {} glyphs", longMetrics, font.glyphCount);
    }
    if (font.table(hmtx).length < 4 * longMetrics + 2 * (font.glyphCount - longMetrics)) {
        return "its 'hmtx' table is too short for its glyphs";
    }
    return std::nullopt;
}

// The glyph's bytes within 'glyf', from its 'loca' entries.
struct GlyphSpan {
    std::uint64_t start;
    std::uint64_t end;
};

GlyphSpan glyphSpan(const Font& font, std::uint32_t glyph) {
    const Bytes& bytes = font.bytes;
    const std::uint64_t locations = font.table(loca).offset;
    if (font.longLocations) {
        return {bytes.u32(locations + 4ull * glyph), bytes.u32(locations + 4ull * glyph + 4)};
    }
    return {2ull * bytes.u16(locations + 2ull * glyph), 2ull * bytes.u16(locations + 2ull * glyph + 2)};
}

Problem checkSimpleGlyph(const Bytes& bytes, std::uint64_t at, std::uint64_t length, int contours) {
    const std::uint64_t endPoints = at + kGlyphHeaderBytes;
    std::uint64_t used = kGlyphHeaderBytes + 2ull * contours + 2;
    if (used > length) {
        return "its contours run past its end";
    }
    for (int i = 1; i < contours; ++i) {
        if (bytes.u16(endPoints + 2ull * i) <= bytes.u16(endPoints + 2ull * (i - 1))) {
            return "its contours' end points do not increase";
        }
    }
    const std::uint64_t points = bytes.u16(endPoints + 2ull * (contours - 1)) + 1ull;
    used += bytes.u16(endPoints + 2ull * contours);
    std::uint64_t coordinateBytes = 0;
    for (std::uint64_t point = 0; point < points;) {
        if (used >= length) {
            return "its points' flags run past its end";
        }
        const std::uint8_t flags = bytes.u8(at + used++);
        std::uint64_t repeats = 1;
        if ((flags & kRepeat) != 0) {
            if (used >= length) {
                return "its points' flags run past its end";
            }
            repeats += bytes.u8(at + used++);
        }
        repeats = std::min(repeats, points - point);
        point += repeats;
        const int xBytes = (flags & kShortX) != 0 ? 1 : ((flags & kSameX) != 0 ? 0 : 2);
        const int yBytes = (flags & kShortY) != 0 ? 1 : ((flags & kSameY) != 0 ? 0 : 2);
        coordinateBytes += repeats * static_cast<std::uint64_t>(xBytes + yBytes);
    }
    if (used + coordinateBytes > length) {
        return "its points' coordinates run past its end";
    }
    return std::nullopt;
}

Problem readCompositeGlyph(const Font& font, std::uint64_t at, std::uint64_t length,
                           std::vector<std::uint16_t>& parts) {
    const Bytes& bytes = font.bytes;
    std::uint64_t used = kGlyphHeaderBytes;
    std::uint16_t flags = 0;
    do {
        if (used + 4 > length) {
            return "its components run past its end";
        }
        flags = bytes.u16(at + used);
        const std::uint16_t part = bytes.u16(at + used + 2);
        used += 4;
        // stb_truetype asserts on a component placed by matching points.
        if ((flags & kArgumentsAreOffsets) == 0) {
            return "it places a component by points";
        }
        if (part >= font.glyphCount) {
            return fmt::format("it is made of glyph {}, which the font does not have", part);
        }
        used += (flags & kArgumentsAreWords) != 0 ? 4 : 2;
        used += (flags & kHasScale) != 0 ? 2 : ((flags & kHasXyScale) != 0 ? 4 : ((flags & kHasTwoByTwo) != 0 ? 8 : 0));
        if (used > length) {
            return "its components run past its end";
        }
        parts.push_back(part);
    } while ((flags & kMoreComponents) != 0);
    return std::nullopt;
}

Problem readGlyph(Font& font, std::uint32_t glyph) {
    const GlyphSpan span = glyphSpan(font, glyph);
    if (span.end < span.start || span.end > font.table(glyf).length) {
        return "it lies outside the 'glyf' table";
    }
    const std::uint64_t length = span.end - span.start;
    if (length == 0) {
        return std::nullopt;
    }
    if (length < kGlyphHeaderBytes) {
        return "it is too short for a glyph";
    }
    const std::uint64_t at = font.table(glyf).offset + span.start;
    const int contours = font.bytes.s16(at);
    if (contours > 0) {
        return checkSimpleGlyph(font.bytes, at, length, contours);
    }
    if (contours < 0) {
        return readCompositeGlyph(font, at, length, font.components[glyph]);
    }
    return std::nullopt;
}

Problem readGlyphs(Font& font) {
    const std::uint64_t entryBytes = font.longLocations ? 4 : 2;
    if (font.table(loca).length < (font.glyphCount + 1ull) * entryBytes) {
        return "its 'loca' table is too short for its glyphs";
    }
    font.components.resize(font.glyphCount);
    for (std::uint32_t glyph = 0; glyph < font.glyphCount; ++glyph) {
        if (Problem problem = readGlyph(font, glyph)) {
            return fmt::format("its glyph {}: {}", glyph, *problem);
        }
    }
    return std::nullopt;
}

// stb_truetype draws a composite glyph by drawing its parts, recursively: a cycle would never end
// and a deep chain would exhaust the stack.
class ComponentDepths {
public:
    explicit ComponentDepths(const Font& font) : font(font), depths(font.glyphCount, kUnknown) {}

    // Whether the glyph, reached at this level of nesting, is made of itself or nests too deep.
    bool exceedsLimit(std::uint16_t glyph, int level) {
        if (level > kMaxComponentDepth || depths[glyph] == kInProgress) {
            return true;
        }
        if (depths[glyph] == kUnknown) {
            depths[glyph] = kInProgress;
            int deepest = 0;
            for (std::uint16_t part : font.components[glyph]) {
                if (exceedsLimit(part, level + 1)) {
                    return true;
                }
                deepest = std::max(deepest, depths[part]);
            }
            depths[glyph] = deepest + 1;
        }
        return level + depths[glyph] - 1 > kMaxComponentDepth;
    }

private:
    static constexpr int kUnknown = -1;
    static constexpr int kInProgress = -2;
    const Font& font;
    std::vector<int> depths;
};

Problem checkComponentDepths(const Font& font) {
    ComponentDepths depths(font);
    for (std::uint32_t glyph = 0; glyph < font.glyphCount; ++glyph) {
        if (depths.exceedsLimit(static_cast<std::uint16_t>(glyph), 1)) {
            return fmt::format("its glyph {} is made of itself or nests components deeper than {}", glyph,
                               kMaxComponentDepth);
        }
    }
    return std::nullopt;
}

// The subtable stb_truetype picks: the last Unicode one listed.
Problem findCharacterMap(Font& font) {
    const Bytes& bytes = font.bytes;
    const Table& table = font.table(cmap);
    const std::uint16_t subtables = bytes.u16(table.offset + 2);
    if (table.length < 4 + 8ull * subtables) {
        return "its 'cmap' table is too short for its subtables";
    }
    std::optional<std::uint32_t> picked;
    for (std::uint32_t i = 0; i < subtables; ++i) {
        const std::uint64_t record = table.offset + 4 + 8ull * i;
        const std::uint16_t platform = bytes.u16(record);
        const std::uint16_t encoding = bytes.u16(record + 2);
        if (platform == STBTT_PLATFORM_ID_UNICODE ||
            (platform == STBTT_PLATFORM_ID_MICROSOFT &&
             (encoding == STBTT_MS_EID_UNICODE_BMP || encoding == STBTT_MS_EID_UNICODE_FULL))) {
            picked = bytes.u32(record + 4);
        }
    }
    if (!picked) {
        return "its character map has no Unicode subtable";
    }
    if (*picked + 4ull > table.length) {
        return "its character map's Unicode subtable lies outside the 'cmap' table";
    }
    font.characterMap = table.offset + std::uint64_t{*picked};
    font.characterMapEnd = std::uint64_t{table.offset} + table.length;
    return std::nullopt;
}

// The fields its binary search starts from, as a font writer computes them from the segments.
bool segmentSearchFieldsFit(const Bytes& bytes, std::uint64_t at, std::uint32_t segments) {
    std::uint32_t power = 1;
    std::uint16_t selector = 0;
    while (power * 2 <= segments) {
        power *= 2;
        ++selector;
    }
    return bytes.u16(at + 8) == 2 * power && bytes.u16(at + 10) == selector &&
           bytes.u16(at + 12) == 2 * segments - 2 * power;
}

Problem checkSegmentMap(const Font& font, std::uint64_t at, std::uint64_t available) {
    const Bytes& bytes = font.bytes;
    if (available < 14) {
        return "its character map runs past the 'cmap' table";
    }
    const std::uint64_t length = std::min<std::uint64_t>(bytes.u16(at + 2), available);
    const std::uint32_t segments = bytes.u16(at + 6) / 2u;
    if (segments == 0 || 16 + 8ull * segments > length) {
        return "its character map's segments run past its end";
    }
    if (!segmentSearchFieldsFit(bytes, at, segments)) {
        return "its character map's search fields do not fit its segments";
    }
    const std::uint64_t rangeOffsets = at + 16 + 6ull * segments;
    for (std::uint32_t i = 0; i < segments; ++i) {
        const std::uint16_t last = bytes.u16(at + 14 + 2ull * i);
        const std::uint16_t first = bytes.u16(at + 16 + 2ull * segments + 2ull * i);
        const std::uint16_t rangeOffset = bytes.u16(rangeOffsets + 2ull * i);
        const std::uint64_t lastEntry = rangeOffsets + 2ull * i + rangeOffset + 2ull * (last - first);
        if (rangeOffset != 0 && first <= last && lastEntry + 2 > at + length) {
            return "its character map points past its end";
        }
    }
    return std::nullopt;
}

Problem checkGroupMap(const Font& font, std::uint64_t at, std::uint64_t available, std::uint16_t format) {
    const Bytes& bytes = font.bytes;
    if (available < 16) {
        return "its character map runs past the 'cmap' table";
    }
    const std::uint64_t groups = bytes.u32(at + 12);
    if (16 + 12 * groups > std::min<std::uint64_t>(bytes.u32(at + 4), available)) {
        return "its character map's groups run past its end";
    }
    for (std::uint64_t group = 0; group < groups; ++group) {
        const std::uint64_t record = at + 16 + 12 * group;
        const std::uint32_t first = bytes.u32(record);
        const std::uint32_t last = bytes.u32(record + 4);
        const std::uint64_t firstGlyph = bytes.u32(record + 8);
        const std::uint64_t lastGlyph = format == 12 && last >= first ? firstGlyph + (last - first) : firstGlyph;
        if (lastGlyph >= font.glyphCount) {
            return fmt::format("its character map names glyph {} of {}", lastGlyph, font.glyphCount);
        }
    }
    return std::nullopt;
}

Problem checkCharacterMapLayout(const Font& font) {
    const Bytes& bytes = font.bytes;
    const std::uint64_t at = font.characterMap;
    const std::uint64_t available = font.characterMapEnd - at;
    const std::uint16_t format = bytes.u16(at);
    switch (format) {
    case 0:
        return bytes.u16(at + 2) <= available ? Problem{} : "its character map runs past the 'cmap' table";
    case 4:
        return checkSegmentMap(font, at, available);
    case 6:
        return available >= 10 && 10 + 2ull * bytes.u16(at + 8) <= available
                   ? Problem{}
                   : "its character map runs past the 'cmap' table";
    case 12:
    case 13:
        return checkGroupMap(font, at, available, format);
    default:
        return fmt::format("its character map has format {}, which cannot be read", format);
    }
}

// Every character ImGui can ask for leads to a glyph the font has: the glyph's metrics and outline
// are read with no check of their own.
Problem checkMappedGlyphs(const Font& font, const stbtt_fontinfo& info) {
    for (std::uint32_t codePoint = 0; codePoint <= kLastCodePoint; ++codePoint) {
        const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(codePoint));
        if (glyph < 0 || static_cast<std::uint32_t>(glyph) >= font.glyphCount) {
            return fmt::format("its character map names glyph {} of {} for U+{:04X}", glyph, font.glyphCount,
                               codePoint);
        }
    }
    return std::nullopt;
}

template <typename... Steps> Problem firstProblem(Font& font, Steps... steps) {
    Problem problem;
    ((problem = problem ? problem : steps(font)), ...);
    return problem;
}

} // namespace

std::optional<std::string> FontFileCheck::problemOf(std::span<const unsigned char> file) {
    Font font(file);
    if (Problem problem = checkHeader(font.bytes)) {
        return problem;
    }
    if (Problem problem = firstProblem(font, readTableDirectory, readMetrics, readGlyphs, checkComponentDepths,
                                       findCharacterMap, checkCharacterMapLayout)) {
        return problem;
    }
    stbtt_fontinfo info{};
    if (stbtt_InitFont(&info, file.data(), 0) == 0) {
        return "stb_truetype cannot open it";
    }
    return checkMappedGlyphs(font, info);
}

} // namespace kwui
