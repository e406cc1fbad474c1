/*
 * Converts typed shader values to JSON and back. A new preset starts as an object with one entry
 * per default effect; ValueSetter then writes values into a JSON target as a type name with its
 * data, and setUniVal reads that pair back. Both sides use the same type names and component
 * order, so they must change together. Incomplete entries and unknown type names leave the
 * caller's value alone, while data of the wrong JSON kind throws a type_error.
 */
#include "plugin/Preset.h"

#include "foundation/Logger.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace korvid {

namespace {

using gfx::shader::UniformType;

// The effect text becomes the JSON key exactly as written, so a changed spelling makes a different
// entry.
struct DefaultEntry {
    const char* effect;
    bool active;
};

// The depth of field is listed whether or not it exists in this run.
constexpr std::array<DefaultEntry, 9> kDefaultEntries{{
    {"Color Temp", true},
    {"Contrast [Curves]", true},
    {"Depth of Field", false},
    {"Film Grain", true},
    {"Lift, Gamma & Gain", true},
    {"Saturation", true},
    {"Sepia", true},
    {"Sharpen", true},
    {"Vignette", true},
}};

// Counts floats by size: glm::vec3 is 12 / 4 = 3 and glm::mat3 is 36 / 4 = 9. It holds only for
// types made of floats without padding.
template <typename Components> constexpr std::size_t componentCount = sizeof(Components) / sizeof(float);

// Uses the id 302 that the JSON library gives its own failed conversions, so a caller can catch
// both alike.
[[noreturn]] void raiseTypeError(const nlohmann::json& found, const char* expected) {
    throw nlohmann::json::type_error::create(
        302, fmt::format("type must be {}, but is {}", expected, found.type_name()), &found);
}

// A number or boolean converted as by a cast, integers clamped to their range.
template <typename To> To readNumber(const nlohmann::json& stored) {
    using gfx::shader::numericCast;
    // Reads the number in its stored kind before converting. Parsed text gives 7 as unsigned, -7
    // as integer and 7.0 as float, so one setting can arrive in different kinds.
    switch (stored.type()) {
    case nlohmann::json::value_t::boolean:
        return numericCast<To>(stored.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return numericCast<To>(stored.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return numericCast<To>(stored.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return numericCast<To>(stored.get<double>());
    default:
        // Null, strings, arrays and objects end up here.
        raiseTypeError(stored, "number or boolean");
    }
}

// The first components of an array, in storage order (matrices column by column). A shorter
// array than the type needs is ignored rather than read past its end.
template <typename Components>
void readComponents(UniformValue& value, const nlohmann::json& stored, UniformType type) {
    if (!stored.is_array()) {
        raiseTypeError(stored, "array");
    }
    constexpr std::size_t needed = componentCount<Components>;
    // Extra numbers are accepted: five for a vec3 give its first three. A short array is only
    // logged, unlike a value that is no array, which throws.
    if (stored.size() < needed) {
        logger::log(logger::Level::warn, "json", "a {} value needs {} numbers but has {}; it is ignored",
                    gfx::shader::uniformTypeName(type), needed, stored.size());
        return;
    }
    // Filled aside and assigned at the end, so an element that throws halfway leaves the caller's
    // value as it was.
    Components result{};
    // glm stores matrices by column, so 1, 2, 3, 4 for a mat2 become the columns (1, 2) and (3,
    // 4).
    float* components = glm::value_ptr(result);
    for (std::size_t index = 0; index < needed; ++index) {
        components[index] = readNumber<float>(stored[index]);
    }
    value = result;
}

} // namespace

// Gives each listed effect its active flag, so an effect that nobody writes to afterwards keeps
// its default.
Preset::Preset() {
    json = nlohmann::json::object();
    for (const auto& entry : kDefaultEntries) {
        json[entry.effect] = nlohmann::json::object({{kActive, entry.active}});
    }
}

// Replaces a whole earlier entry of that name. It can be const because it changes the target
// document, not the setter.
void Preset::ValueSetter::store(UniformType type, nlohmann::json value) const {
    (*target)[name] = nlohmann::json::object(
        {{"type", std::string(gfx::shader::uniformTypeName(type))}, {"value", std::move(value)}});
}

// Returns true when the value was dropped, which tells the caller not to store it. JSON has no NaN
// or infinity: the library would write null, which readNumber refuses on loading.
bool Preset::ValueSetter::leftOutUnlessFinite(std::span<const float> components) const {
    if (std::all_of(components.begin(), components.end(), [](float component) { return std::isfinite(component); })) {
        return false;
    }
    logger::log(logger::Level::warn, "json", "{} is not finite and is left out of the preset", name);
    // Removes an earlier finite value, which would otherwise stay as if current. Erasing by key
    // throws on anything but an object, hence the test.
    if (target->is_object()) {
        target->erase(name);
    }
    return true;
}

template <typename FloatComponents>
void Preset::ValueSetter::storeComponents(UniformType type, const FloatComponents& value) const {
    const std::span<const float> components(glm::value_ptr(value), componentCount<FloatComponents>);
    // One bad component drops the whole vector or matrix, since a partial array would be too short
    // to read.
    if (leftOutUnlessFinite(components)) {
        return;
    }
    auto numbers = nlohmann::json::array();
    for (float component : components) {
        // Widening to double is exact, so the value returns to the same float: 0.1f is held as
        // about 0.10000000149.
        numbers.push_back(static_cast<double>(component));
    }
    store(type, std::move(numbers));
}

void Preset::ValueSetter::operator()(bool value) const {
    store(UniformType::boolean, value);
}
void Preset::ValueSetter::operator()(std::int32_t value) const {
    store(UniformType::int32, value);
}
void Preset::ValueSetter::operator()(float value) const {
    // Views the single float as a span of length one, to share the check used for vectors.
    if (!leftOutUnlessFinite({&value, 1})) {
        store(UniformType::float32, static_cast<double>(value));
    }
}
// Stored as the nearest float, the precision every program works in.
void Preset::ValueSetter::operator()(double value) const {
    (*this)(static_cast<float>(value));
}
void Preset::ValueSetter::operator()(std::uint32_t value) const {
    store(UniformType::uint32, value);
}
void Preset::ValueSetter::operator()(const glm::vec2& value) const {
    storeComponents(UniformType::vec2, value);
}
void Preset::ValueSetter::operator()(const glm::vec3& value) const {
    storeComponents(UniformType::vec3, value);
}
void Preset::ValueSetter::operator()(const glm::vec4& value) const {
    storeComponents(UniformType::vec4, value);
}
// Written as four numbers, column by column, the order readComponents expects.
void Preset::ValueSetter::operator()(const glm::mat2& value) const {
    storeComponents(UniformType::mat2, value);
}
void Preset::ValueSetter::operator()(const glm::mat3& value) const {
    storeComponents(UniformType::mat3, value);
}

// The stored type name decides what the value becomes, whatever type it held before.
void Preset::setUniVal(UniformValue& value, const nlohmann::json& encoded) {
    if (!encoded.is_object() || !encoded.contains("type") || !encoded.contains("value")) {
        return;
    }
    // A type that is not a string throws here, while a string that names no known type is skipped
    // below.
    const auto type = gfx::shader::uniformTypeFromName(encoded.at("type").get<std::string>());
    if (!type) {
        return;
    }
    const auto& stored = encoded.at("value");
    switch (*type) {
    case UniformType::boolean:
        // Stricter than the numeric cases: a stored 1 throws here, though readNumber accepts true
        // as a number.
        value = stored.get<bool>();
        break;
    case UniformType::int32:
        value = readNumber<std::int32_t>(stored);
        break;
    case UniformType::uint32:
        value = readNumber<std::uint32_t>(stored);
        break;
    case UniformType::float32:
        value = readNumber<float>(stored);
        break;
    case UniformType::vec2:
        readComponents<glm::vec2>(value, stored, *type);
        break;
    case UniformType::vec3:
        readComponents<glm::vec3>(value, stored, *type);
        break;
    case UniformType::vec4:
        readComponents<glm::vec4>(value, stored, *type);
        break;
    case UniformType::mat2:
        readComponents<glm::mat2>(value, stored, *type);
        break;
    case UniformType::mat3:
        readComponents<glm::mat3>(value, stored, *type);
        break;
    // Neither type has stored data to read, so the value stays unchanged.
    case UniformType::any:
    case UniformType::texture:
        break;
    }
}

} // namespace korvid
