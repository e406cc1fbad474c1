#pragma once

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The order of the alternatives is part of the contract: presets and controls switch on it.
using UniformValue = std::variant<bool, std::int32_t, float, double, std::uint32_t, glm::vec2, glm::vec3, glm::vec4,
                                  glm::mat2, glm::mat3>;

namespace gfx::shader {

// The names are written into preset files, so they never change.
enum class UniformType : std::uint8_t {
    any = 0,
    float32 = 1,
    int32 = 2,
    uint32 = 3,
    boolean = 4,
    vec2 = 5,
    vec3 = 6,
    vec4 = 7,
    mat2 = 8,
    mat3 = 9,
    texture = 10,
};

enum class UiWidget : std::uint8_t {
    none = 0,
    dragInt = 1,
    dragFloat = 2,
    sliderInt = 3,
    sliderFloat = 4,
    sliderFloat2 = 5,
    sliderFloat3 = 6,
    colorPicker3 = 7,
    checkbox = 8,
    combo = 9,
};

// How a value is shown and bounded in the control windows.
struct UiData {
    UniformValue defaultValue;
    UniformValue min;
    UniformValue max;
    UiWidget controlKind = UiWidget::none;
    float step = 0.0f;
    std::vector<const char*> comboItems;
};

template <typename Enum> struct EnumName {
    Enum value;
    std::string_view name;
};

inline constexpr std::array<EnumName<UniformType>, 11> kUniformTypeNames{{
    {UniformType::any, "any"},
    {UniformType::float32, "float32"},
    {UniformType::int32, "int32"},
    {UniformType::uint32, "uint32"},
    {UniformType::boolean, "boolean"},
    {UniformType::vec2, "vec2"},
    {UniformType::vec3, "vec3"},
    {UniformType::vec4, "vec4"},
    {UniformType::mat2, "mat2"},
    {UniformType::mat3, "mat3"},
    {UniformType::texture, "texture"},
}};

inline constexpr std::array<EnumName<UiWidget>, 10> kUiWidgetNames{{
    {UiWidget::none, "none"},
    {UiWidget::dragInt, "dragInt"},
    {UiWidget::dragFloat, "dragFloat"},
    {UiWidget::sliderInt, "sliderInt"},
    {UiWidget::sliderFloat, "sliderFloat"},
    {UiWidget::sliderFloat2, "sliderFloat2"},
    {UiWidget::sliderFloat3, "sliderFloat3"},
    {UiWidget::colorPicker3, "colorPicker3"},
    {UiWidget::checkbox, "checkbox"},
    {UiWidget::combo, "combo"},
}};

// An enumerator outside the table gives the empty text.
template <typename Enum, std::size_t N>
constexpr std::string_view nameIn(const std::array<EnumName<Enum>, N>& table, Enum value) {
    for (const auto& entry : table) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return {};
}

// Exact, case-sensitive match.
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> valueIn(const std::array<EnumName<Enum>, N>& table, std::string_view name) {
    for (const auto& entry : table) {
        if (entry.name == name) {
            return entry.value;
        }
    }
    return std::nullopt;
}

constexpr std::string_view uniformTypeName(UniformType type) {
    return nameIn(kUniformTypeNames, type);
}
constexpr std::optional<UniformType> uniformTypeFromName(std::string_view name) {
    return valueIn(kUniformTypeNames, name);
}
constexpr std::string_view uiWidgetName(UiWidget widget) {
    return nameIn(kUiWidgetNames, widget);
}
constexpr std::optional<UiWidget> uiWidgetFromName(std::string_view name) {
    return valueIn(kUiWidgetNames, name);
}

// The type whose value alternative a UniformValue holds; double is stored as float32.
constexpr UniformType uniformTypeOf(const UniformValue& value) {
    constexpr std::array<UniformType, std::variant_size_v<UniformValue>> byIndex{
        UniformType::boolean, UniformType::int32, UniformType::float32, UniformType::float32, UniformType::uint32,
        UniformType::vec2,    UniformType::vec3,  UniformType::vec4,    UniformType::mat2,    UniformType::mat3};
    return byIndex[value.index()];
}

// A number converted to an integer type, clamped to its range (a plain out-of-range cast is
// undefined behaviour); a fraction is cut off and NaN gives 0.
template <std::integral To, typename From>
requires std::is_arithmetic_v<From>
constexpr To clampedCast(From value) {
    if constexpr (std::is_same_v<From, bool>) {
        return static_cast<To>(value ? 1 : 0);
    } else if constexpr (std::is_integral_v<From>) {
        if (std::cmp_less(value, std::numeric_limits<To>::min())) {
            return std::numeric_limits<To>::min();
        }
        if (std::cmp_greater(value, std::numeric_limits<To>::max())) {
            return std::numeric_limits<To>::max();
        }
        return static_cast<To>(value);
    } else {
        const auto wide = static_cast<long double>(value);
        if (std::isnan(wide)) {
            return 0;
        }
        if (wide <= static_cast<long double>(std::numeric_limits<To>::min())) {
            return std::numeric_limits<To>::min();
        }
        if (wide >= static_cast<long double>(std::numeric_limits<To>::max())) {
            return std::numeric_limits<To>::max();
        }
        return static_cast<To>(wide);
    }
}

// A number converted to the target type, clamped when the target is an integer.
template <typename To, typename From>
requires std::is_arithmetic_v<To> && std::is_arithmetic_v<From>
constexpr To numericCast(From value) {
    if constexpr (std::is_same_v<To, bool>) {
        return value != From{};
    } else if constexpr (std::is_integral_v<To>) {
        return clampedCast<To>(value);
    } else {
        return static_cast<To>(value);
    }
}

// Any scalar alternative (bool, int, float, double, unsigned) read as `To`; nullopt for vectors
// and matrices.
template <typename To>
requires std::is_arithmetic_v<To>
constexpr std::optional<To> numericAs(const UniformValue& value) {
    return std::visit(
        [](const auto& held) -> std::optional<To> {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_arithmetic_v<Held>) {
                return numericCast<To>(held);
            } else {
                return std::nullopt;
            }
        },
        value);
}

} // namespace gfx::shader
